#pragma once

#include "printing/kitchen_order_template_config.h"
#include "screens/designers/paper_preview.h"

class PosState;

// The kitchen ticket designer's live picture: the test print's sample ticket (Devices), laid out
// by the record being edited and drawn by the ticket printing itself, on a strip 290 px wide for "58mm"
// paper and 360 px for any other. The time is that of the last setConfig().
class KitchenThermalPreview : public PaperPreview {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KitchenThermalPreview)
public:
    explicit KitchenThermalPreview(const PosState& state, QWidget* parent = nullptr);

    void setConfig(const KitchenOrderTemplateConfig& config);
    const KitchenOrderTemplateConfig& config() const { return m_config; }

    // The page the printing makes of the sample.
    static Page pageFor(const PosState& state, const KitchenOrderTemplateConfig& config);

private:
    const PosState& m_state;
    KitchenOrderTemplateConfig m_config;
};
