/*
 * Counts failures and, once maxFailures of them come close enough together, runs a timed lockout.
 * recordFailure adds to the count and hands over to startLockout, whose one-second timer drives
 * refresh until the deadline has passed and the state is cleared. The reading methods work out
 * their answer from m_clock at the moment of the call and change nothing.
 */
#include "state/supervisor_lockout.h"

#include "l10n/app_localizations.h"

#include <QElapsedTimer>

namespace {
qint64 steadyNowMs()
{
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Offset so that 0 never stands for a real moment.
    return started.elapsed() + 1;
}
} // namespace

SupervisorLockout::SupervisorLockout(QObject* parent) : QObject(parent), m_clock(steadyNowMs)
{
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &SupervisorLockout::refresh);
}

qint64 SupervisorLockout::now() const { return m_clock(); }

int SupervisorLockout::failedAttempts() const
{
    // The window runs from the latest failure, so a new one extends it. A stale count reads as 0
    // here though m_failures still holds it, and recordFailure then starts again from 1.
    if (m_failures > 0 && now() - m_lastFailureMs >= failureWindowMs)
        return 0;
    return m_failures;
}

int SupervisorLockout::lockoutSeconds() const
{
    if (m_lockedUntilMs == 0)
        return 0;
    const qint64 left = m_lockedUntilMs - now();
    if (left <= 0)
        return 0;
    // Rounded up, so the last part of a second still shows: 1500 ms left gives 2499 / 1000 = 2,
    // and 1 ms gives 1.
    return int((left + 999) / 1000);
}

bool SupervisorLockout::recordFailure()
{
    m_failures = failedAttempts() + 1;
    m_lastFailureMs = now();
    if (m_failures < maxFailures) {
        emit changed();
        return false;
    }
    startLockout();
    return true;
}

void SupervisorLockout::recordSuccess()
{
    m_failures = 0;
    emit changed();
}

void SupervisorLockout::startLockout()
{
    m_lockedUntilMs = now() + qint64(lockoutDurationSeconds) * 1000;
    m_shownSeconds = lockoutDurationSeconds;
    m_tick.start();
    emit changed();
}

void SupervisorLockout::refresh()
{
    if (m_lockedUntilMs == 0)
        return;
    const int seconds = lockoutSeconds();
    // A tick that finds the same whole second left stays silent, so listeners hear of changes
    // only.
    if (seconds == m_shownSeconds)
        return;
    m_shownSeconds = seconds;
    if (seconds == 0) {
        // The lockout's end forgets the failures that led to it.
        m_lockedUntilMs = 0;
        m_failures = 0;
        m_tick.stop();
    }
    emit changed();
}

QString SupervisorLockout::lockoutMessage() const
{
    const int seconds = lockoutSeconds();
    if (seconds <= 0)
        return {};
    return AppLocalizations::fill(::tr(QStringLiteral("rate_limit_exceeded")),
                                  {{QStringLiteral("seconds"), QString::number(seconds)}});
}

void SupervisorLockout::setClockForTesting(std::function<qint64()> nowMs) { m_clock = std::move(nowMs); }
