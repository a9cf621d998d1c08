#pragma once

#include "printing/kitchen_order_template_config.h"

#include <QWidget>

class PosState;

// The live picture of a sample kitchen ticket on a strip of thermal paper, laid out by the record being
// edited. It prints nothing and reads no order: the sample content is fixed; only the store
// texts and the signed-in cashier come from the store. The time shown is that of the last
// setConfig(), not a running clock.
class KitchenThermalPreview : public QWidget {
    Q_OBJECT
public:
    explicit KitchenThermalPreview(const PosState& state, QWidget* parent = nullptr);

    void setConfig(const KitchenOrderTemplateConfig& config);
    const KitchenOrderTemplateConfig& config() const { return m_config; }

    // The strip's width in logical pixels: 290 for "58mm", 360 for any other paper width.
    static int stripWidth(const QString& paperWidth);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PosState& m_state;
    KitchenOrderTemplateConfig m_config;
};
