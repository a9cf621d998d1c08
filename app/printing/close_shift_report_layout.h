#pragma once

#include "printing/close_shift_report_figures.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

// The close-shift report on thermal paper: a summary, the membership activity, then the items
// sold in pages of 25 rows (or one empty items section), each drawn as its own picture at the
// paper's width, sent as raster images and ended with a cut. Texts are set in the report's own
// language with the bundled fonts, so every script prints whatever fonts the printer holds.
class CloseShiftReportLayout {
public:
    struct Context {
        QString language = QStringLiteral("en"); // a translation table code: every label is its text
        bool is58mm = false;
        QString storeName;
        QString userName; // the signed-in user's full name, else the cashier id
        QString usdSymbol = QStringLiteral("$");
        QString khrSymbol = QStringLiteral("៛");
        QDateTime start; // business time
        QDateTime end;   // business time: the shift's own end, else now
    };

    static constexpr int rowsPerPage = 25;

    // One picture per section, in print order; a section that lays out to nothing is left out.
    static QList<QImage> renderSections(const CloseShiftFigures& figures, const Context& context);
    // The job: the pictures as raster images (the first one centred once), then the cut when
    // at least one picture was made. No initialise command.
    static QByteArray render(const CloseShiftFigures& figures, const Context& context);

    // 05-03-2026 9:07:03 PM, from the value's own calendar fields.
    static QString formatDateTimeLocal(const QDateTime& time);
    // Two decimals, halves away from zero; a negative amount keeps its "-" even at 0.00.
    static QString fmtUsd(double amount);
    // No decimals, "." between groups of three digits: 1.234.567.
    static QString fmtKhr(double amount);
};
