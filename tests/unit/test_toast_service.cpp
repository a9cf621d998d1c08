/*
 * Exercises the shared toast service: toasts are raised through static calls, then followed by id
 * through their slots and the leaving and removed signals. Dismissing is a two-step affair, since
 * a toast keeps its slot for the leave duration before it is removed. As the service outlives each
 * test, the stack is drained after every one.
 */
#include "shell/toast_service.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QtTest>

namespace test_toast_service {

class TestToastService : public QObject {
    Q_OBJECT
    ToastService* service() { return ToastService::instance(); }

    void drain()
    {
        // Dismissing only starts the leaving, so the wait below is needed before the stack is
        // really empty.
        for (const auto& t : service()->activeToasts())
            service()->dismiss(t.id);
        QTRY_VERIFY(service()->activeToasts().isEmpty());
    }

private slots:
    // 20 ms keeps the waits for removal short.
    void initTestCase() { service()->setLeaveDurationForTesting(20); }
    void cleanup() { drain(); }

    void stackAndRestack()
    {
        // A minute of lifetime keeps the toasts from expiring by themselves during the test.
        ToastService::success(QStringLiteral("one"), 60000);
        ToastService::error(QStringLiteral("two"), 60000);
        ToastService::show(QStringLiteral("three"), ToastType::info, 60000);
        auto toasts = service()->activeToasts();
        QCOMPARE(toasts.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(service()->slotOf(toasts[i].id), i);

        service()->dismiss(toasts[0].id);
        // Still in its slot while it leaves, then the others move up.
        QCOMPARE(service()->slotOf(toasts[1].id), 1);
        QTRY_COMPARE(service()->activeToasts().size(), 2);
        QCOMPARE(service()->slotOf(toasts[1].id), 0);
        QCOMPARE(service()->slotOf(toasts[2].id), 1);
    }

    // A second dismiss of a leaving toast has no effect. Two signals of each kind therefore mean
    // one per toast, not two for the first.
    void dismissedOnce()
    {
        ToastService::info(QStringLiteral("tap me"));
        const int id = service()->activeToasts().last().id;
        QSignalSpy removed(service(), &ToastService::toastRemoved);
        QSignalSpy leaving(service(), &ToastService::toastLeaving);
        service()->dismiss(id);
        service()->dismiss(id);
        // Barrier: a toast dismissed afterwards leaves after any second removal of the first.
        ToastService::info(QStringLiteral("barrier"));
        const int barrier = service()->activeToasts().last().id;
        service()->dismiss(barrier);
        QTRY_VERIFY(!removed.isEmpty() && removed.last().at(0).toInt() == barrier);
        QCOMPARE(leaving.count(), 2);
        QCOMPARE(removed.count(), 2);
        QCOMPARE(removed.first().at(0).toInt(), id);
    }

    void lifetimeFollowsDuration()
    {
        QSignalSpy leaving(service(), &ToastService::toastLeaving);
        ToastService::success(QStringLiteral("short"), 30);
        QCOMPARE(leaving.count(), 0);
        QTRY_COMPARE(leaving.count(), 1);
        QTRY_VERIFY(service()->activeToasts().isEmpty());
    }

    // Without a duration, warning and info last 3000 ms; a duration passed in is taken as it is.
    void fixedDurations()
    {
        ToastService::warning(QStringLiteral("w"));
        ToastService::info(QStringLiteral("i"));
        ToastService::error(QStringLiteral("e"), 2000);
        ToastService::success(QStringLiteral("s"), 4000);
        const auto toasts = service()->activeToasts();
        QCOMPARE(toasts[0].durationMs, 3000);
        QCOMPARE(toasts[1].durationMs, 3000);
        QCOMPARE(toasts[2].durationMs, 2000);
        QCOMPARE(toasts[3].durationMs, 4000);
        QCOMPARE(toasts[0].type, ToastType::warning);
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestToastService)
} // namespace test_toast_service
#include "test_toast_service.moc"
