/*
 * Shows a waiting text once a wait has lasted long enough, measured either in the back office's
 * worked time or on the clock. follow() starts and settles a wait, a single-shot timer brings the
 * line up, and countOn() sets that timer again whenever the back office starts or stops work.
 */
#include "ui/kit/slow_wait_line.h"

#include "l10n/app_localizations.h"
#include "shell/back_office_watch.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"

#include <algorithm>
#include <limits>

SlowWaitLine::SlowWaitLine(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setObjectName(QStringLiteral("slowWaitLine"));
    setWordWrap(true);
    hide();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer); // said before the request's own limit, never after
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The timer runs on real time, so the worked time is checked again before the line shows;
        // if it falls short, the rest is counted.
        if (!m_byClock && BackOfficeWatch::instance()->workedMs() < m_dueAtWorkedMs) {
            countOn();
            return;
        }
        show();
        emit appeared();
    });
    connect(BackOfficeWatch::instance(), &BackOfficeWatch::atWorkChanged, this, [this] {
        if (m_waiting && !m_byClock && isHidden())
            countOn();
    });
}

SlowWaitLine::SlowWaitLine(const QString& text, Since since, QWidget* parent) : SlowWaitLine(text, parent)
{
    begin(since);
}

SlowWaitLine::Since SlowWaitLine::sinceNow() { return {BackOfficeWatch::instance()->workedMs()}; }

SlowWaitLine* SlowWaitLine::underSpinner(const AppTheme& theme, QWidget* parent)
{
    auto* line = new SlowWaitLine(::tr(QStringLiteral("startup_waiting_title")), parent);
    line->setAlignment(Qt::AlignCenter);
    line->setContentsMargins(0, AppTheme::Space::lg, 0, 0);
    Look::text(line, theme, AppTheme::Type::body, &AppTheme::textSecondary);
    return line;
}

SlowWaitLine* SlowWaitLine::underSpinner(const AppTheme& theme, Since since, QWidget* parent)
{
    SlowWaitLine* line = underSpinner(theme, parent);
    line->begin(since);
    return line;
}

void SlowWaitLine::begin(Since since)
{
    m_waiting = true;
    m_byClock = false;
    // With a limit of 10000 the share is 3000, so a wait that began at 5000 worked is due at 8000.
    m_dueAtWorkedMs = since.workedMs + afterShareOf(BackOfficeWatch::instance()->requestLimitMs());
    countOn();
}

void SlowWaitLine::beginByClock(int afterMs)
{
    m_waiting = true;
    m_byClock = true;
    m_timer.start(std::max(1, afterMs));
}

void SlowWaitLine::countOn()
{
    const BackOfficeWatch& watch = *BackOfficeWatch::instance();
    // Due at 8000 with 6500 worked, 1500 is left: the timer runs for that while a request is out,
    // else it stops until atWorkChanged. An overdue wait gets 1 ms, so the line appears from the
    // event loop, not inside this call.
    const qint64 left = m_dueAtWorkedMs - watch.workedMs();
    // A share already worked is said at once, whether or not a request is out now.
    if (left > 0 && !watch.isAtWork())
        m_timer.stop();
    else
        m_timer.start(int(std::clamp<qint64>(left, 1, std::numeric_limits<int>::max())));
}

void SlowWaitLine::settle()
{
    m_waiting = false;
    m_timer.stop();
    hide();
}

void SlowWaitLine::follow(bool waiting, Since since)
{
    // Only a change of `waiting` acts, so a repeated true leaves the first `since` in force.
    if (waiting && !m_waiting)
        begin(since);
    else if (!waiting && m_waiting)
        settle();
}

void SlowWaitLine::follow(bool waiting, int afterMs)
{
    if (waiting && !m_waiting)
        beginByClock(afterMs);
    else if (!waiting && m_waiting)
        settle();
}
