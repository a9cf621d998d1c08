#pragma once

#include "printing/sales_history_report_template_config.h"
#include "ui/layer_stack.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <nlohmann/json.hpp>
#include <qcorotask.h>

class AppLocalizations;
class PosState;
class QAbstractButton;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
struct AppTheme;

// Prints the sales history listed now as a report, in a report language. The cashier sees the
// period, the invoice count and the net sales, picks a preset or switches single sections, and
// may keep the choice as the terminal's default report layout. The dialog closes before the
// print starts; what it prints is the list at that moment.
class SalesHistoryPrintDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesHistoryPrintDialog)
public:
    // What the dialog shows of the list; worked out once, when it opens.
    struct Facts {
        QString period;
        int invoiceCount = 0; // orders that are not voided
        int listedCount = 0;  // every listed order
        double netSales = 0;  // "totalAmount" of the orders that are not voided

        static Facts of(const PosState& state);
        // The period in the words of `texts`: a report printed in English from a Khmer screen
        // reads "Current Shift", not the screen's words.
        static QString periodIn(const PosState& state, const AppLocalizations& texts);
    };

    SalesHistoryPrintDialog(PosState& state, Facts facts, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    const SalesHistoryReportTemplateConfig& layoutRecord() const { return m_layout; }
    bool saveAsDefault() const { return m_saveAsDefault; }

    // Opens the dialog over `anchor`'s window, or shows "no sales records" when nothing is
    // listed, and prints when one of the print buttons is pressed. Notices after the print are
    // shown only while the window's page is still shown.
    static QCoro::Task<void> open(QWidget* anchor, PosState& state);

private:
    class OptionRow;
    QHBoxLayout* buildTitle(const AppTheme& theme);
    QWidget* buildContent(const AppTheme& theme);
    QHBoxLayout* buildPrintButtons(const AppTheme& theme);
    QWidget* buildSummary();
    QWidget* buildPresets();
    QWidget* buildSections();
    void setLayoutRecord(const SalesHistoryReportTemplateConfig& layout);
    void refresh();
    // The layout designer over the dialog; a saved layout becomes the working one.
    static QCoro::Task<void> editTemplate(QPointer<SalesHistoryPrintDialog> self);

    PosState& m_state;
    Facts m_facts;
    SalesHistoryReportTemplateConfig m_layout;
    bool m_saveAsDefault = false;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    QList<QPushButton*> m_presetTiles;
    QList<OptionRow*> m_sectionRows;
    OptionRow* m_saveRow = nullptr;
};
