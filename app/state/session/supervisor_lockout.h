#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Failed supervisor PINs and the lockout they lead to. Held by the session for the life of the
// process, so closing and reopening the approval dialog neither forgets failures nor lifts a
// lockout. Five failures, each within 60 s of the one before, lock for 300 s. Everything is read
// from one clock (milliseconds, steady) that tests replace; the 1 s timer only prompts a re-read
// while locked, so a test moves the clock and calls refresh() instead of waiting. A running
// lockout is also kept on disk by its end in UTC (persistTo), so that it outlives a restart.
class SupervisorLockout : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupervisorLockout)
public:
    static constexpr int maxFailures = 5;
    static constexpr qint64 failureWindowMs = 60000;
    static constexpr int lockoutDurationSeconds = 300;

    explicit SupervisorLockout(QObject* parent = nullptr);

    int failedAttempts() const;
    // Whole seconds left, counted down once a second from 300 to 1; 0 when not locked.
    int lockoutSeconds() const;
    bool isLockedOut() const { return lockoutSeconds() > 0; }

    // Counts one failure; true when it started the lockout.
    bool recordFailure();
    void recordSuccess();
    // Locks at once for 300 s.
    void startLockout();
    // `rate_limit_exceeded` with the seconds left; empty when not locked.
    QString lockoutMessage() const;

    // Re-reads the clock: emits changed() when the seconds shown moved, and ends a lockout whose
    // time is up.
    void refresh();
    void setClockForTesting(std::function<qint64()> nowMs);
    // Keeps a lockout in `path` (a small JSON file of the terminal's data folder) by its end in
    // UTC, and takes up one that was still running there: a restart does not lift it.
    // A file there that cannot be read (not a plain file, too large, not a JSON object) is set
    // aside; takeSetAside answers where, once.
    void persistTo(const QString& path);
    QString takeSetAside();

signals:
    void changed();

private:
    qint64 now() const;
    void save() const;
    QString m_path;
    QString m_setAside; // a damaged file set aside by persistTo(), not yet reported

    std::function<qint64()> m_clock;
    int m_failures = 0;
    qint64 m_lastFailureMs = 0;
    qint64 m_lockedUntilMs = 0; // 0: not locked
    int m_shownSeconds = 0;
    QTimer m_tick;
};
