#pragma once

#include "printing/receipt_template_config.h"
#include "screens/designers/thermal_paper.h"

class PosState;

// The live picture of a sample receipt on a strip of thermal paper, laid out by the record being
// edited. It prints nothing and reads no order: the sample content is fixed; only the store
// texts and the signed-in cashier come from the store. The time shown is that of the last
// setConfig(), not a running clock. The widget itself is transparent: the ground of the screen
// shows around the strip and its torn edges.
class ReceiptThermalPreview : public ThermalStripView {
    Q_OBJECT
public:
    explicit ReceiptThermalPreview(const PosState& state, QWidget* parent = nullptr);

    void setConfig(const ReceiptTemplateConfig& config);
    const ReceiptTemplateConfig& config() const { return m_config; }
    // The sample receipt laid out by `config` with the store's texts, cashier and time in `facts`.
    static ThermalLayout layOut(const ReceiptTemplateConfig& config, const ThermalFacts& facts);

    // The cashier shown when nobody's id is known.
    static QString sampleCashier();

private:
    ReceiptTemplateConfig m_config;
};
