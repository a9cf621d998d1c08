#include "ui/kit/slow_wait_line.h"

#include <algorithm>

SlowWaitLine::SlowWaitLine(const QString& text, int afterMs, QWidget* parent) : QLabel(text, parent)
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
    m_timer.start(std::max(1, afterMs));
}

void SlowWaitLine::settle()
{
    m_timer.stop();
    hide();
}
