#pragma once

#include "printing/kitchen_order_template_config.h"
#include "screens/designers/thermal_paper.h"

class PosState;

// The live picture of a sample kitchen ticket on a strip of thermal paper, laid out by the record being
// edited. It prints nothing and reads no order: the sample content is fixed; only the store
// texts and the signed-in cashier come from the store. The time shown is that of the last
// setConfig(), not a running clock. The widget itself is transparent: the ground of the screen
// shows around the strip and its torn edges.
class KitchenThermalPreview : public ThermalStripView {
    Q_OBJECT
public:
    explicit KitchenThermalPreview(const PosState& state, QWidget* parent = nullptr);

    void setConfig(const KitchenOrderTemplateConfig& config);
    const KitchenOrderTemplateConfig& config() const { return m_config; }
    // The sample ticket laid out by `config` with the store's texts, cashier and time in `facts`.
    static ThermalLayout layOut(const KitchenOrderTemplateConfig& config, const ThermalFacts& facts);

private:
    KitchenOrderTemplateConfig m_config;
};
