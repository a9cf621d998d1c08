/*
 * Draws a disc with an icon in its middle and picks the theme colours at each paint, so a change
 * of mode needs only a repaint. The diameter is stored beside the fixed size because the size hint
 * and the icon's scale read it; both must change together, as in setDiameter.
 */
#include "ui/kit/emblem_badge.h"

#include "ui/kit/app_theme.h"

#include <QPainter>

EmblemBadge::EmblemBadge(AppIcons::Kind icon, int diameter, bool filled, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_diameter(diameter), m_filled(filled)
{
    setFixedSize(diameter, diameter);
}

void EmblemBadge::setDark(bool dark)
{
    m_dark = dark;
    update();
}

void EmblemBadge::setDiameter(int diameter)
{
    m_diameter = diameter;
    setFixedSize(diameter, diameter);
    update();
}

void EmblemBadge::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::forMode(m_dark);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor ink;
    if (m_filled) {
        // A soft halo, then the brand disc with a light top edge.
        QLinearGradient fill(disc.topLeft(), disc.bottomRight());
        fill.setColorAt(0, theme.brandLight);
        fill.setColorAt(1, theme.primary);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(disc);
        ink = theme.onBrand;
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.brandSoft);
        p.drawEllipse(disc);
        ink = theme.accent;
    }
    // A diameter of 44 gives 21.12, cut to 21; dividing by 2.0 below then keeps the half pixel of
    // the offset, 11.5.
    const int iconSize = int(m_diameter * 0.48);
    const QPixmap icon = AppIcons::pixmap(m_icon, iconSize, ink, devicePixelRatioF());
    p.drawPixmap(QPointF((width() - iconSize) / 2.0, (height() - iconSize) / 2.0), icon);
}
