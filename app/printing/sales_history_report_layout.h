#pragma once

#include "models/currency_code.h"
#include "printing/raster_canvas.h"
#include "printing/sales_history_figures.h"
#include "printing/sales_history_report_template_config.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

// What the sales-history report reads of the terminal besides the orders: the store lines, who
// prints it, the money columns and the catalogue that names a line's category. The store fills
// one when it prints; tests build their own.
struct SalesHistoryReportContext {
    QString storeName;
    QString storeAddress;
    QString storePhone;
    QString cashierName; // the signed-in user's full name, else the cashier id
    CurrencyCode baseCurrency = CurrencyCode::usd;
    double exchangeRate = 4000; // riel per dollar
    QDateTime printedAt;        // business time (UTC+7 wall clock)
    SalesHistoryCatalog catalog;
};

// The sales-history report on the cashier's receipt printer: a column of sections (the heading,
// each table, each page of at most 15 rows), each drawn on its own white picture exactly as tall
// as its content and sent as one raster block, then the end gap and one cut. Every label comes
// from the translation table in the report's language (a table code such as "km" or "en").
class SalesHistoryReportLayout {
public:
    static constexpr int rowsPerPage = 15;

    // The pictures in print order: 384 dots wide when use58mm, else 576. Throws RecordError for
    // an order that holds a value of the wrong kind. The texts they paint go to `transcript`
    // when one is given, placed as on the paper where the pictures follow each other.
    static QList<QImage> sections(const QList<nlohmann::ordered_json>& orders, const QString& period,
                                  const QString& language, bool use58mm, const SalesHistoryReportTemplateConfig& config,
                                  const SalesHistoryReportContext& context, CanvasTranscript* transcript = nullptr);

    // The whole job: no initialise command, ESC a 1 once before the first block, FS . and GS v 0
    // per section, then five line feeds and a full cut. Empty when no section has a height.
    static QByteArray generate(const QList<nlohmann::ordered_json>& orders, const QString& period,
                               const QString& language, bool use58mm, const SalesHistoryReportTemplateConfig& config,
                               const SalesHistoryReportContext& context);

    // 3 for a whole number, else one decimal: 2.5, 0.3.
    static QString quantityText(double quantity);
    // Two decimals, no sign or grouping: 12.50.
    static QString usdText(double amount);
    // Whole riel (halves away from zero) grouped by full stops: 1.234.568.
    static QString khrText(double amount);
    // 05-03-2025 9:07:02 PM
    static QString dateTimeText(const QDateTime& businessTime);
    // 9:07 PM
    static QString timeText(const QDateTime& businessTime);
};
