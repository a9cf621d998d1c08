#pragma once

#include "printing/receipt_data.h"
#include "printing/receipt_template_config.h"
#include "screens/designers/paper_preview.h"

class PosState;

// The receipt designer's live picture: the test print's sample receipt (Devices), laid out by the record
// being edited and drawn by the receipt printing itself, on a strip 290 px wide for "58mm" paper
// and 360 px for any other. Only the store's texts, logo and money, the signed-in cashier and
// the time come from the store; the time is that of the last setConfig(), not a running clock.
class ReceiptThermalPreview : public PaperPreview {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReceiptThermalPreview)
public:
    explicit ReceiptThermalPreview(const PosState& state, QWidget* parent = nullptr);

    void setConfig(const ReceiptTemplateConfig& config);
    const ReceiptTemplateConfig& config() const { return m_config; }

    // The page the printing makes of the sample.
    static Page pageFor(const PosState& state, const ReceiptTemplateConfig& config);

private:
    const PosState& m_state;
    ReceiptTemplateConfig m_config;
};
