#pragma once

#include "printing/sales_history_report_layout.h"
#include "printing/sales_history_report_template_config.h"
#include "screens/designers/paper_preview.h"

#include <QList>
#include <nlohmann/json.hpp>

class PosState;

// The sales-history designer's live picture: a sample report of thirteen invoices (one voided)
// drawn by the report printing itself, its sections one below the other as they come out of the
// printer, on a strip 380 px wide whatever paper the record names. The paper is the one the
// report would print on. Only the store's texts, the signed-in user's name and the language of
// the interface come from the store; the figures, the period and the time printed are fixed.
class SalesHistoryDesignerPreview : public PaperPreview {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesHistoryDesignerPreview)
public:
    static constexpr int stripWidth = 380;

    explicit SalesHistoryDesignerPreview(const PosState& state, QWidget* parent = nullptr);

    void setConfig(const SalesHistoryReportTemplateConfig& config);

    // What the sample report is made of: its orders (in dollars), its context, language and
    // period, and the page the printing makes of them.
    static QList<nlohmann::ordered_json> sampleOrders();
    static SalesHistoryReportContext sampleContext(const PosState& state);
    static QString sampleLanguage(const PosState& state);
    static QString samplePeriod(const QString& language);
    static Page pageFor(const PosState& state, const SalesHistoryReportTemplateConfig& config);

private:
    const PosState& m_state;
    SalesHistoryReportTemplateConfig m_config;
};
