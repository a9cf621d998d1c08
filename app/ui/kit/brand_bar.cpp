/*
 * Fills a bar of fixed height with a gradient read from the theme at paint time, and renders a
 * letter mark into a pixmap from theme colours alone.
 */
#include "ui/kit/brand_bar.h"

#include "ui/kit/app_theme.h"

#include <QLinearGradient>
#include <QPainter>

BrandBar::BrandBar(std::function<const AppTheme&()> theme, QWidget* parent) : QWidget(parent), m_theme(std::move(theme))
{
    setFixedHeight(AppTheme::Size::headerBar);
}

void BrandBar::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = m_theme();
    QPainter p(this);
    QLinearGradient fill(0, 0, width(), 0);
    fill.setColorAt(0, theme.barStart);
    fill.setColorAt(1, theme.barEnd);
    p.fillRect(rect(), fill);
}

QPixmap BrandBar::mark(int size, const AppTheme& theme)
{
    const qreal ratio = 2.0;
    // Twice the pixels at a ratio of 2 keep the drawing below in logical units: size 40 gives an
    // 80 by 80 pixmap painted as 0 to 40.
    QPixmap pm(QSize(size, size) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.onBrand);
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.28, size * 0.28);
    QFont font(theme.fontFamily);
    font.setPixelSize(int(size * 0.62));
    font.setBold(true);
    p.setFont(font);
    p.setPen(theme.primary);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("K"));
    return pm;
}
