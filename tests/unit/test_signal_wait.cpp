#include "shell/signal_wait.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QTimer>
#include <QtTest>
#include <coroutine>
#include <qcoro/qcorotask.h>

namespace test_signal_wait {

class Emitter : public QObject {
    Q_OBJECT
public:
    void ping() { emit pinged(); }
    void value(int v) { emit valued(v); }
    void pair(int v, const QString& text) { emit paired(v, text); }
signals:
    void pinged();
    void valued(int value);
    void paired(int value, const QString& text);
};

// What a waiting coroutine saw: how often it went on past its wait, and with what.
struct Seen {
    int resumed = 0;
    std::optional<int> value;
    bool ended = false;
};

QCoro::Task<void> waitOnce(Emitter* emitter, Seen* seen, std::chrono::milliseconds timeout)
{
    const std::optional<int> value = co_await SignalWait(emitter, &Emitter::valued, timeout);
    ++seen->resumed;
    seen->value = value;
    seen->ended = true;
}

// As the floor reads wait: again and again until the value asked for comes.
QCoro::Task<void> waitUntil(Emitter* emitter, Seen* seen, int wanted)
{
    while (!seen->value || *seen->value != wanted) {
        seen->value = co_await SignalWait(emitter, &Emitter::valued);
        ++seen->resumed;
    }
    seen->ended = true;
}

// A coroutine whose frame the test destroys while it waits, as QCoro's tasks never allow.
struct Bare {
    struct promise_type {
        Bare get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { }
        void unhandled_exception() { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

Bare waitBare(Emitter* emitter, Seen* seen, std::chrono::milliseconds timeout)
{
    seen->value = co_await SignalWait(emitter, &Emitter::valued, timeout);
    ++seen->resumed;
}

// Every queued call posted so far is delivered: a zero timer queued after them fires last.
void drain()
{
    bool passed = false;
    QTimer::singleShot(0, [&passed] { passed = true; });
    QTRY_VERIFY(passed);
    QCoreApplication::sendPostedEvents();
}

class TestSignalWait : public QObject {
    Q_OBJECT

private slots:
    void argumentsAsQCoroGivesThem()
    {
        static_assert(
            std::is_same_v<SignalWait<Emitter, decltype(&Emitter::pinged)>::Result, std::optional<std::tuple<>>>);
        static_assert(std::is_same_v<SignalWait<Emitter, decltype(&Emitter::valued)>::Result, std::optional<int>>);
        static_assert(std::is_same_v<SignalWait<Emitter, decltype(&Emitter::paired)>::Result,
                                     std::optional<std::tuple<int, QString>>>);
        // Qt's private-signal tag is no argument of the caller's.
        static_assert(
            std::is_same_v<SignalWait<QTimer, decltype(&QTimer::timeout)>::Result, std::optional<std::tuple<>>>);

        Emitter emitter;
        auto pairWait = [](Emitter* e) -> QCoro::Task<std::optional<std::tuple<int, QString>>> {
            co_return co_await SignalWait(e, &Emitter::paired);
        };
        QTimer::singleShot(0, &emitter, [&emitter] { emitter.pair(7, QStringLiteral("seven")); });
        const auto pair = awaitTask(pairWait(&emitter));
        QVERIFY(pair);
        QCOMPARE(std::get<0>(*pair), 7);
        QCOMPARE(std::get<1>(*pair), QStringLiteral("seven"));

        QTimer timer;
        timer.setSingleShot(true);
        auto tickWait = [](QTimer* t) -> QCoro::Task<bool> {
            co_return bool(co_await SignalWait(t, &QTimer::timeout));
        };
        timer.start(0);
        QVERIFY(awaitTask(tickWait(&timer)));
    }

    // The crash after Print Bill: two emissions queued before the first resumed the waiter.
    void emittedTwiceBeforeTheWaiterRuns_data()
    {
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("no time-out") << -1;
        QTest::newRow("with a time-out") << 60000;
    }
    void emittedTwiceBeforeTheWaiterRuns()
    {
        QFETCH(int, timeoutMs);
        Emitter emitter;
        Seen seen;
        QCoro::Task<void> task = waitOnce(&emitter, &seen, std::chrono::milliseconds(timeoutMs));
        emitter.value(1);
        emitter.value(2);
        emitter.value(3);
        QTRY_VERIFY(seen.ended);
        drain();
        QCOMPARE(seen.resumed, 1);
        QCOMPARE(seen.value, std::optional<int>(1));
    }

    // A waiter that waits again at once hears the emissions made after its new wait, not the
    // ones queued for the wait it left.
    void aNewWaitHearsOnlyLaterEmissions()
    {
        Emitter emitter;
        Seen seen;
        QCoro::Task<void> task = waitUntil(&emitter, &seen, 3);
        emitter.value(1);
        emitter.value(3); // queued for the first wait, which is gone when it arrives
        QTRY_COMPARE(seen.resumed, 1);
        drain();
        QCOMPARE(seen.resumed, 1);
        QVERIFY(!seen.ended);
        emitter.value(3);
        QTRY_VERIFY(seen.ended);
        QCOMPARE(seen.resumed, 2);
    }

    void emittedAfterTheTimeout()
    {
        Emitter emitter;
        Seen seen;
        QCoro::Task<void> task = waitOnce(&emitter, &seen, std::chrono::milliseconds(1));
        QTRY_VERIFY(seen.ended);
        QVERIFY(!seen.value);
        emitter.value(1);
        emitter.value(2);
        drain();
        QCOMPARE(seen.resumed, 1);
    }

    // The time-out and the signal both queued before either reached the waiter: the first one
    // decides, the other finds the wait gone.
    void timeoutRacingTheSignal()
    {
        Emitter emitter;
        Seen seen;
        QCoro::Task<void> task = waitOnce(&emitter, &seen, std::chrono::milliseconds(0));
        QTimer racer;
        racer.setTimerType(Qt::PreciseTimer);
        racer.setSingleShot(true);
        connect(&racer, &QTimer::timeout, &emitter, [&emitter] {
            emitter.value(1);
            emitter.value(2);
        });
        racer.start(0);
        QTRY_VERIFY(seen.ended);
        drain();
        QCOMPARE(seen.resumed, 1);
        QVERIFY(!seen.value || *seen.value == 1);
    }

    void waiterDestroyedBeforeTheSignal_data()
    {
        QTest::addColumn<bool>("queuedBeforeTheEnd");
        QTest::newRow("signal queued, then the waiter destroyed") << true;
        QTest::newRow("waiter destroyed, then the signal") << false;
    }
    void waiterDestroyedBeforeTheSignal()
    {
        QFETCH(bool, queuedBeforeTheEnd);
        Emitter emitter;
        Seen seen;
        Bare bare = waitBare(&emitter, &seen, std::chrono::milliseconds(0));
        QVERIFY(!bare.handle.done());
        if (queuedBeforeTheEnd)
            emitter.value(1);
        bare.handle.destroy();
        emitter.value(2);
        drain(); // past the wait's own time-out too

        QCOMPARE(seen.resumed, 0);
    }

    // The sender is most often the waiter's own object: code after the wait must not run on it.
    void senderDestroyedLeavesTheWaiterAsleep_data()
    {
        QTest::addColumn<bool>("emittedFirst");
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("no time-out") << false << -1;
        QTest::newRow("past its time-out") << false << 0;
        QTest::newRow("an emission queued before the end") << true << 0;
    }
    void senderDestroyedLeavesTheWaiterAsleep()
    {
        QFETCH(bool, emittedFirst);
        QFETCH(int, timeoutMs);
        auto* emitter = new Emitter;
        Seen seen;
        Bare bare = waitBare(emitter, &seen, std::chrono::milliseconds(timeoutMs));
        if (emittedFirst)
            emitter->value(1);
        delete emitter;
        drain();
        QCOMPARE(seen.resumed, 0);
        QVERIFY(!bare.handle.done());
        bare.handle.destroy();
    }

    // Made before the action that emits and awaited after it, the wait still hears it.
    void madeBeforeTheEmission()
    {
        Emitter emitter;
        auto waitAfter = [](Emitter* e) -> QCoro::Task<std::optional<int>> {
            SignalWait wait(e, &Emitter::valued);
            e->value(5);
            co_return co_await std::move(wait);
        };
        QCOMPARE(awaitTask(waitAfter(&emitter)), std::optional<int>(5));
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestSignalWait)
} // namespace test_signal_wait
#include "test_signal_wait.moc"
