#include "ui/kit/slow_wait_line.h"

#include "l10n/app_localizations.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"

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

SlowWaitLine* SlowWaitLine::underSpinner(const AppTheme& theme, QWidget* parent)
{
    auto* line = new SlowWaitLine(::tr(QStringLiteral("startup_waiting_title")), parent);
    line->setAlignment(Qt::AlignCenter);
    line->setContentsMargins(0, AppTheme::Space::lg, 0, 0);
    Look::text(line, theme, AppTheme::Type::body, &AppTheme::textSecondary);
    return line;
}

SlowWaitLine* SlowWaitLine::underSpinner(const AppTheme& theme, int afterMs, QWidget* parent)
{
    SlowWaitLine* line = underSpinner(theme, parent);
    line->begin(afterMs);
    return line;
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
