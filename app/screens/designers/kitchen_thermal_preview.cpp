#include "screens/designers/kitchen_thermal_preview.h"

#include "state/pos_state.h"

#include <QPainter>

KitchenThermalPreview::KitchenThermalPreview(const PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("kitchenThermalPreview"));
}

void KitchenThermalPreview::setConfig(const KitchenOrderTemplateConfig& config)
{
    m_config = config;
    updateGeometry();
    update();
}

int KitchenThermalPreview::stripWidth(const QString& paperWidth)
{
    return paperWidth == QLatin1String("58mm") ? 290 : 360;
}

QSize KitchenThermalPreview::sizeHint() const
{
    return {stripWidth(m_config.paperWidth), 480};
}

void KitchenThermalPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRect(0, 0, stripWidth(m_config.paperWidth), height()), Qt::white);
}
