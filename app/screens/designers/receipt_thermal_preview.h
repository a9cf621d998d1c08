#pragma once

#include "printing/receipt_template_config.h"

#include <QWidget>

class PosState;

// The live picture of a sample receipt on a strip of thermal paper, laid out by the record being
// edited. It prints nothing and reads no order: the sample content is fixed; only the store
// texts and the signed-in cashier come from the store. The time shown is that of the last
// setConfig(), not a running clock.
class ReceiptThermalPreview : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptThermalPreview(const PosState& state, QWidget* parent = nullptr);

    void setConfig(const ReceiptTemplateConfig& config);
    const ReceiptTemplateConfig& config() const { return m_config; }

    // The strip's width in logical pixels: 290 for "58mm", 360 for any other paper width.
    static int stripWidth(const QString& paperWidth);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PosState& m_state;
    ReceiptTemplateConfig m_config;
};
