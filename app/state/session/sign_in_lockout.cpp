/*
 * Counts failed attempts and runs the lockout countdown on two timers. One clears the count after
 * a quiet minute, the other takes a second off the countdown at each step. The failure that
 * reaches the limit stops the first and starts the second, and the last step clears both numbers.
 */
#include "state/session/sign_in_lockout.h"

#include "l10n/app_localizations.h"

SignInLockout::SignInLockout(QObject* parent) : QObject(parent)
{
    m_failureResetTimer.setSingleShot(true);
    m_failureResetTimer.setInterval(60000);
    // The count restarts 60 s after the last failure; the text shown stays as it is.
    connect(&m_failureResetTimer, &QTimer::timeout, this, [this] { m_failedAttempts = 0; });
    m_lockoutTimer.setInterval(1000);
    connect(&m_lockoutTimer, &QTimer::timeout, this, &SignInLockout::tick);
}

bool SignInLockout::recordFailure()
{
    ++m_failedAttempts;
    // Starting a running timer begins its interval anew, so failures at 0, 50 and 100 s count as
    // three.
    m_failureResetTimer.start();
    if (m_failedAttempts < maxFailures)
        return false;
    startLockout();
    return true;
}

void SignInLockout::recordSuccess()
{
    m_failedAttempts = 0;
    m_failureResetTimer.stop();
}

void SignInLockout::startLockout()
{
    m_failureResetTimer.stop();
    m_lockoutSeconds = lockoutDurationSeconds;
    m_lockoutTimer.start();
    emit changed();
}

void SignInLockout::tick()
{
    // The step from 1 goes straight to 0, so 300 takes 300 steps. Both numbers are cleared before
    // the signals, so receivers already find the lock lifted.
    if (m_lockoutSeconds <= 1) {
        m_lockoutSeconds = 0;
        m_failedAttempts = 0;
        m_lockoutTimer.stop();
        emit changed();
        emit lockoutEnded();
        return;
    }
    --m_lockoutSeconds;
    emit changed();
}

QString SignInLockout::lockoutMessage() const
{
    if (m_lockoutSeconds <= 0)
        return {};
    return AppLocalizations::fill(::tr(QStringLiteral("rate_limit_exceeded")),
                                  {{QStringLiteral("seconds"), QString::number(m_lockoutSeconds)}});
}

bool SignInLockout::isRateLimited(const QString& errorText)
{
    return errorText.contains(QStringLiteral("TOO_MANY_REQUESTS"));
}

void SignInLockout::setTimingsForTesting(int failureWindowMs, int tickMs)
{
    m_failureResetTimer.setInterval(failureWindowMs);
    m_lockoutTimer.setInterval(tickMs);
}
