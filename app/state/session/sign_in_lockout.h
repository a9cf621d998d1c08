#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The failed-attempt count and lockout of the PIN sign-in and client setup screens. Five
// failures, each within 60 s of the one before, lock for 300 s; so does a rate-limit refusal
// ("TOO_MANY_REQUESTS") at once. The countdown steps once a second. Nothing of it is stored: the
// screen that owns the object forgets it when it goes.
class SignInLockout : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInLockout)
public:
    static constexpr int maxFailures = 5;
    static constexpr int lockoutDurationSeconds = 300;

    explicit SignInLockout(QObject* parent = nullptr);

    int failedAttempts() const { return m_failedAttempts; }
    int lockoutSeconds() const { return m_lockoutSeconds; }
    bool isLockedOut() const { return m_lockoutSeconds > 0; }

    // Counts one failure and restarts the 60 s window. Returns true when this failure started
    // the lockout (the screen then shows lockoutMessage() instead of the failure's own text).
    bool recordFailure();
    // A success: the count goes back to 0 and the window timer stops.
    void recordSuccess();
    // Locks at once for 300 s; the count stays until the unlock sets it to 0.
    void startLockout();

    // `rate_limit_exceeded` filled with the seconds left; empty when not locked.
    QString lockoutMessage() const;
    // The error texts that start a lockout at once.
    static bool isRateLimited(const QString& errorText);

    // Tests shorten the 60 s window and the 1 s step.
    void setTimingsForTesting(int failureWindowMs, int tickMs);

signals:
    // After every change the screen shows: each countdown step, the start and the end of a lockout.
    void changed();
    void lockoutEnded();

private:
    void tick();

    int m_failedAttempts = 0;
    int m_lockoutSeconds = 0;
    QTimer m_failureResetTimer;
    QTimer m_lockoutTimer;
};
