/*
 * Draws a faint full ring with a stronger arc over it, and turns the arc by a timer that runs only
 * between a show and a hide event.
 */
#include "ui/kit/busy_spinner.h"

#include <QPainter>

BusySpinner::BusySpinner(int diameter, const QColor& color, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_color(color)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BusySpinner::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void BusySpinner::showEvent(QShowEvent* event)
{
    // A repeated show must not start a second timer, as its id would replace the first, which
    // could then no longer be stopped.
    if (!m_timer)
        m_timer = startTimer(16);
    QWidget::showEvent(event);
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    QWidget::hideEvent(event);
}

void BusySpinner::timerEvent(QTimerEvent*)
{
    m_angle = (m_angle + 7) % 360;
    update();
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = qMax(2.0, m_diameter / 10.0);
    // The pen is centred on the line, so the inset keeps its outer half inside the widget.
    const QRectF ring = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    QColor track = m_color;
    track.setAlphaF(0.18);
    p.setPen(QPen(track, stroke));
    p.drawEllipse(ring);
    p.setPen(QPen(m_color, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise, so the minus turns it clockwise.
    p.drawArc(ring, -m_angle * 16, 100 * 16);
}
