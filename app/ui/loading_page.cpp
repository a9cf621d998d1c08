#include "ui/loading_page.h"

#include "ui/kit/app_theme.h"

#include <QPainter>

LoadingPage::LoadingPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    m_timer = startTimer(16);
}

void LoadingPage::timerEvent(QTimerEvent*)
{
    m_angle = (m_angle + 6) % 360;
    update();
}

void LoadingPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int size = 40;
    const QRectF ring(width() / 2.0 - size / 2.0, height() / 2.0 - size / 2.0, size, size);
    QPen pen(AppTheme::light().primary, 4.0, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawArc(ring, -m_angle * 16, 270 * 16);
}
