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
