#include "screens/designers/receipt_thermal_preview.h"

#include "state/pos_state.h"

#include <QPainter>

ReceiptThermalPreview::ReceiptThermalPreview(const PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("receiptThermalPreview"));
}

void ReceiptThermalPreview::setConfig(const ReceiptTemplateConfig& config)
{
    m_config = config;
    updateGeometry();
    update();
}

int ReceiptThermalPreview::stripWidth(const QString& paperWidth)
{
    return paperWidth == QLatin1String("58mm") ? 290 : 360;
}

QSize ReceiptThermalPreview::sizeHint() const
{
    return {stripWidth(m_config.paperWidth), 480};
}

void ReceiptThermalPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRect(0, 0, stripWidth(m_config.paperWidth), height()), Qt::white);
}
