#include "ui/kit/slow_wait_line.h"

#include <algorithm>

SlowWaitLine::SlowWaitLine(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setObjectName(QStringLiteral("slowWaitLine"));
    setWordWrap(true);
    hide();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer); // said before the request's own limit, never after
    connect(&m_timer, &QTimer::timeout, this, [this] {
        show();
        emit appeared();
    });
}

SlowWaitLine::SlowWaitLine(const QString& text, int afterMs, QWidget* parent) : SlowWaitLine(text, parent)
{
    begin(afterMs);
}

void SlowWaitLine::begin(int afterMs)
{
    m_waiting = true;
    m_timer.start(std::max(1, afterMs));
}

void SlowWaitLine::settle()
{
    m_waiting = false;
    m_timer.stop();
    hide();
}

void SlowWaitLine::follow(bool waiting, int afterMs)
{
    if (waiting && !m_waiting)
        begin(afterMs);
    else if (!waiting && m_waiting)
        settle();
}
