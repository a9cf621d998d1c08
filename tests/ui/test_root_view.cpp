/*
 * Drives complete MyApp windows from outside: store changes must swap pages, language settings
 * must change the locale, awaited dialogs must hand back results, and notices must land in their
 * slots. Every test builds its own window, but the notice service is one shared instance, so tests
 * that raise notices dismiss them before they end. Much of the behaviour finishes through the
 * event loop, so those checks poll with QTRY macros, while plain checks pin what must already hold
 * when a call returns.
 */
#include "root/my_app.h"
#include "shell/installation_settings.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "ui/layer_stack.h"
#include "ui/toast_layer.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <qcorotask.h>

namespace test_root_view {

namespace {
// Parameters live in the coroutine frame; lambda captures would not outlive the lambda.
QCoro::Task<> awaitModal(LayerStack* layers, ModalDialog* dialog, bool dismissible, std::optional<QVariant>* out)
{
    *out = co_await layers->openModal(dialog, dismissible);
}
} // namespace

// The listening socket is a member so that its port stays open for all the tests, not just during
// initTestCase().
class TestRootView : public QObject {
    Q_OBJECT
    QTcpServer m_backOffice;
private slots:
    void initTestCase()
    {
        // A short leave lets the later polls for an empty notice list finish well inside their
        // timeout.
        ToastService::instance()->setLeaveDurationForTesting(20);
        // A reachable back office, so the offline veil stays out of these tests.
        QVERIFY(m_backOffice.listen(QHostAddress::LocalHost, 0));
        // Port 0 makes the system pick a free port, so the URL can only be built after listen()
        // has succeeded. If it picks 50123, that number replaces %1.
        InstallationSettings::setForTesting(
            {{QStringLiteral("environment"), QStringLiteral("prod")},
             {QStringLiteral("apiUrl"), QStringLiteral("http://127.0.0.1:%1/api").arg(m_backOffice.serverPort())}});
    }

    void pageFollowsStoreAndKeepsState()
    {
        // The flag is set before MyApp is built, so the loading page is checked without any
        // notify().
        auto* state = new PosState;
        state->isLoading = true;
        MyApp app(state);
        app.resize(1280, 800);
        app.show();
        QCOMPARE(app.currentPage(), FirstPage::loading);

        state->isLoading = false;
        state->session().clientCode = QStringLiteral("CAFE01");
        state->notify();
        QCOMPARE(app.currentPage(), FirstPage::signIn);
        QCOMPARE(app.title(), QStringLiteral("KIRRALO Cashier Screen"));
        // QPointer turns null when the page is deleted, which lets the test tell a replaced page
        // from a destroyed one.
        QPointer<QWidget> signIn = app.layers()->page();

        state->notify(); // same rule: the page keeps its state
        QCOMPARE(app.layers()->page(), signIn.data());

        state->session().isLoggedIn = true;
        state->notify();
        QCOMPARE(app.currentPage(), FirstPage::sale);
        QVERIFY(app.layers()->page() != signIn.data());
        // The old page may outlive the switch briefly, so its deletion is polled for.
        QTRY_VERIFY(signIn.isNull());

        // isLoggedIn is still true here: an empty client code outranks the login and leads back to
        // setup.
        state->session().clientCode.clear();
        state->notify();
        QCOMPARE(app.currentPage(), FirstPage::clientSetup);
        QCOMPARE(app.title(), QStringLiteral("KIRRALO Client Setup"));
    }

    void languageSetsLocale()
    {
        MyApp app;
        // Codes are mapped, not passed through: "ch" comes out as "zh" and "fr" as "km". No
        // notify() is needed after setLanguage().
        app.state().settings().setLanguage(QStringLiteral("ch"));
        QCOMPARE(app.localeName(), QStringLiteral("zh"));
        app.state().settings().setLanguage(QStringLiteral("fr"));
        QCOMPARE(app.localeName(), QStringLiteral("km"));
        app.state().settings().setLanguage(QStringLiteral("en"));
        QCOMPARE(app.localeName(), QStringLiteral("en"));
    }

    void modalAwaitsResultAndStacks()
    {
        MyApp app;
        app.resize(1024, 700);
        app.show();
        auto* first = new ModalDialog;
        first->setMinimumSize(300, 200);
        std::optional<QVariant> firstResult;
        // A QCoro task starts at once and runs to its first suspension, so the dialog is already
        // on the stack when this returns. The optional stays empty until the wait ends.
        auto task = awaitModal(app.layers(), first, false, &firstResult);
        QCOMPARE(app.layers()->modalCount(), 1);
        QCOMPARE(app.layers()->topModal(), first);

        auto* second = new ModalDialog;
        std::optional<QVariant> secondResult;
        auto task2 = awaitModal(app.layers(), second, true, &secondResult);
        QCOMPARE(app.layers()->topModal(), second);
        // A tap outside a dismissible dialog ends it without a result.
        QTest::mouseClick(app.layers()->childAt(5, 5), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(secondResult.has_value());
        // A filled optional holding an invalid QVariant means the dialog ended without a value,
        // unlike an empty optional, which means it is still open.
        QVERIFY(!secondResult->isValid());

        first->done(42);
        QTRY_VERIFY(firstResult.has_value());
        QCOMPARE(firstResult->toInt(), 42);
        QTRY_COMPARE(app.layers()->modalCount(), 0);
    }

    void destroyedDialogEndsTheWait()
    {
        MyApp app;
        auto* dialog = new ModalDialog;
        std::optional<QVariant> result;
        auto task = awaitModal(app.layers(), dialog, false, &result);
        // Deleting the dialog without done() must still resume the waiting coroutine, or its
        // caller would hang. Only the end of the wait is checked, not the value.
        delete dialog;
        QTRY_VERIFY(result.has_value());
    }

    void noticesStackAtTheTopRight()
    {
        MyApp app;
        app.resize(1280, 800);
        app.show();
        ToastService::success(QStringLiteral("Saved"), 60000);
        ToastService::error(QStringLiteral("Printer offline"), 60000);
        ToastService::warning(QStringLiteral("Low paper"));
        // This is a copy, so the ids remain usable after notices are dismissed.
        const auto toasts = ToastService::instance()->activeToasts();
        auto* layer = app.layers()->findChild<ToastWidget*>();
        QVERIFY(layer);
        QList<ToastWidget*> widgets = app.layers()->findChildren<ToastWidget*>();
        QCOMPARE(widgets.size(), 3);
        // The first 20 px below the window's top, the next ones 70 px apart.
        QCOMPARE(ToastLayer::top(), 20);
        // Position in the list decides the slot: y is 20, 90 and 160. Widgets are matched by id,
        // so the order of findChildren() doesn't matter.
        for (int i = 0; i < 3; ++i) {
            const int y = 20 + 70 * i;
            ToastWidget* w = nullptr;
            for (auto* c : widgets)
                if (c->toastId() == toasts[i].id)
                    w = c;
            QVERIFY(w);
            QTRY_COMPARE(w->pos(), QPoint(1280 - 20 - ToastWidget::width, y));
        }
        // A notice sits above an open dialog.
        auto* dialog = new ModalDialog;
        auto task = app.layers()->openModal(dialog);
        ToastService::info(QStringLiteral("Above the dialog"));
        const auto toastOnTop = [&app] {
            // Probes 10 px into the fourth slot, at y = 20 + 210 + 10 = 240.
            QWidget* top = app.layers()->childAt(1280 - 100, 20 + 70 * 3 + 10);
            // childAt() returns the innermost widget, which may be a label inside the notice,
            // hence the look at its parent.
            return top && (qobject_cast<ToastWidget*>(top) || qobject_cast<ToastWidget*>(top->parentWidget()));
        };
        QTRY_VERIFY(toastOnTop());
        if (qEnvironmentVariableIsSet("KIRRALO_SCREENSHOTS"))
            app.grab().save(qEnvironmentVariable("KIRRALO_SCREENSHOTS") + QStringLiteral("/notices.png"));
        dialog->done();

        // Closing the first lets the others move up.
        ToastService::instance()->dismiss(toasts[0].id);
        QTRY_COMPARE(ToastService::instance()->slotOf(toasts[1].id), 0);
        // Leftover notices would take slots in the next test, which expects exactly two.
        for (const auto& t : ToastService::instance()->activeToasts())
            ToastService::instance()->dismiss(t.id);
        QTRY_VERIFY(ToastService::instance()->activeToasts().isEmpty());
    }

    // A new notice is drawn in the first slot first, then glides down to its own as it slides
    // in from the right.
    void aNewNoticeStartsInTheFirstSlot()
    {
        QTRY_VERIFY(ToastService::instance()->activeToasts().isEmpty());
        MyApp app;
        app.resize(1280, 800);
        app.show();
        const int column = 1280 - 20 - ToastWidget::width;
        ToastService::success(QStringLiteral("Saved"), 60000);
        ToastService::error(QStringLiteral("Printer offline"), 60000);
        const auto toasts = ToastService::instance()->activeToasts();
        QCOMPARE(toasts.size(), 2);
        ToastWidget* second = nullptr;
        for (auto* widget : app.layers()->findChildren<ToastWidget*>())
            if (widget->toastId() == toasts[1].id)
                second = widget;
        QVERIFY(second);
        // Checked without polling, since running the event loop would let the glide move the
        // notice off its starting point. Its own slot is at y = 90.
        QCOMPARE(second->y(), 20);
        QVERIFY(second->x() > column);
        QTRY_COMPARE(second->pos(), QPoint(column, 90));
        for (const auto& t : ToastService::instance()->activeToasts())
            ToastService::instance()->dismiss(t.id);
        QTRY_VERIFY(ToastService::instance()->activeToasts().isEmpty());
    }

    // A cashier tabbing past a notice as it goes: the keyboard goes on to the next stop, never
    // away with the notice's close mark.
    void aGoingNoticeHandsTheKeyboardOn()
    {
        MyApp app;
        app.resize(1280, 800);
        app.show();
        // A widget only gets keyboard focus in an active window, so the focus checks below depend
        // on this.
        QVERIFY(QTest::qWaitForWindowActive(&app));
        auto* next = new QPushButton(QStringLiteral("Pay"), app.layers()->page());
        next->show();
        ToastService::success(QStringLiteral("Saved"), 60000);
        // Finds the right widget only because earlier tests left no notices behind.
        QPointer<ToastWidget> notice = app.layers()->findChild<ToastWidget*>();
        QVERIFY(notice);
        auto* close = notice->findChild<QToolButton*>(QStringLiteral("toastClose"));
        close->setFocus(Qt::TabFocusReason);
        QVERIFY(close->hasFocus());

        ToastService::instance()->dismiss(notice->toastId());
        // Focus is checked only once the notice is destroyed, so a hand-over that didn't last
        // until then would fail.
        QTRY_VERIFY(!notice);
        QCOMPARE(QApplication::focusWidget(), next);
    }
};

KIRRALO_TEST_MAIN(TestRootView)
} // namespace test_root_view
#include "test_root_view.moc"
