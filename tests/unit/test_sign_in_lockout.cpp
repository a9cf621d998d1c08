/*
 * Exercises SignInLockout through its public calls: failures are counted, a success or a long
 * enough pause clears the count, and the fifth failure or a rate limit starts a 300 second
 * lockout. The lockout runs on timers, so tests that wait use the QTRY macros, which keep the
 * event loop turning.
 */
#include "l10n/app_localizations.h"
#include "state/session/sign_in_lockout.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QtTest>

namespace test_sign_in_lockout {

// The failed-attempt count and the lockout shared by PIN sign-in and client setup, with the
// 60 s window and the 1 s step shortened.
class TestSignInLockout : public QObject {
    Q_OBJECT

    static constexpr int windowMs = 200;
    // At 2 ms a step, the 300 steps of a full lockout take about 0.6 s instead of five minutes.
    static constexpr int tickMs = 2;

private slots:
    // lockoutMessage() is compared with an English literal, so the locale is fixed first.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }

    void fifthFailureInASeriesLocks()
    {
        SignInLockout lockout;
        lockout.setTimingsForTesting(60000, 1000);
        // Failures 1 to 4 return false; the fifth, below, returns true.
        for (int i = 1; i < 5; ++i) {
            QVERIFY(!lockout.recordFailure());
            QCOMPARE(lockout.failedAttempts(), i);
        }
        QVERIFY(lockout.recordFailure());
        QVERIFY(lockout.isLockedOut());
        QCOMPARE(lockout.lockoutSeconds(), 300);
        QCOMPARE(lockout.lockoutMessage(),
                 QStringLiteral("Too many failed attempts. Please try again in 300 seconds."));
    }

    void pauseAfterTheLastFailureStartsANewSeries()
    {
        SignInLockout lockout;
        lockout.setTimingsForTesting(windowMs, 1000);
        for (int i = 0; i < 4; ++i)
            lockout.recordFailure();
        // Nothing is called here: the count must drop by itself once the 200 ms window has run
        // out.
        QTRY_COMPARE(lockout.failedAttempts(), 0);
        QVERIFY(!lockout.recordFailure());
        QCOMPARE(lockout.failedAttempts(), 1);
    }

    void successClearsTheCount()
    {
        SignInLockout lockout;
        for (int i = 0; i < 4; ++i)
            lockout.recordFailure();
        lockout.recordSuccess();
        // Had the four earlier failures survived, this would be the fifth and return true.
        QVERIFY(!lockout.recordFailure());
        QCOMPARE(lockout.failedAttempts(), 1);
    }

    void rateLimitLocksAtOnceAndCountsDown()
    {
        SignInLockout lockout;
        lockout.setTimingsForTesting(60000, tickMs);
        lockout.recordFailure();
        QVERIFY(SignInLockout::isRateLimited(QStringLiteral("Exception: TOO_MANY_REQUESTS")));
        QVERIFY(!SignInLockout::isRateLimited(QStringLiteral("Exception: Invalid PIN")));
        // The spies start after recordFailure(), so its signals stay out of the totals below.
        QSignalSpy steps(&lockout, &SignInLockout::changed);
        QSignalSpy ended(&lockout, &SignInLockout::lockoutEnded);
        lockout.startLockout();
        QCOMPARE(lockout.failedAttempts(), 1); // kept until the unlock
        QCOMPARE(lockout.lockoutSeconds(), 300);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
        QCOMPARE(steps.size(), 1 + 300); // the start, 299 steps down to 1, the unlock
        QCOMPARE(lockout.lockoutSeconds(), 0);
        QCOMPARE(lockout.failedAttempts(), 0);
        QVERIFY(lockout.lockoutMessage().isEmpty());
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestSignInLockout)
} // namespace test_sign_in_lockout
#include "test_sign_in_lockout.moc"
