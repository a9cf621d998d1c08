#pragma once

#include "printing/sales_history_report_layout.h"
#include "printing/sales_history_report_template_config.h"
#include "screens/designers/paper_preview.h"

class PosState;

// The sales-history designer's live picture: the test print's sample report (Devices) drawn by
// the report printing itself, its sections one below the other as they come out of the
// printer, on a strip 380 px wide whatever paper the record names. The paper is the one the
// report would print on.
class SalesHistoryDesignerPreview : public PaperPreview {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesHistoryDesignerPreview)
public:
    static constexpr int stripWidth = 380;

    explicit SalesHistoryDesignerPreview(const PosState& state, QWidget* parent = nullptr);

    void setConfig(const SalesHistoryReportTemplateConfig& config);

    // The page the report printing makes of the test print's sample (Devices).
    static Page pageFor(const PosState& state, const SalesHistoryReportTemplateConfig& config);

private:
    const PosState& m_state;
    SalesHistoryReportTemplateConfig m_config;
};
