/*
 * Drives the drawer menu of a sale screen from the tap that opens it to what its rows lead to:
 * dialogs behind a permission, logout, the cash drawer and the exit. Most cases fill a PosState,
 * put it on screen with Shown, tap the logo and take the drawer from the top of the layer stack;
 * some ask DrawerMenu directly without a window. A store change rebuilds the rows while the drawer
 * is open, so rows are looked up by name again after each notify(). Toasts, log entries, added
 * menu entries and the exit handler are shared by the whole process, so they are cleared or put
 * back around the cases that use them.
 */
#include "builders.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "sale_screen.h"
#include "screens/common/drawer_menu.h"
#include "screens/signin/exit_confirm_dialog.h"
#include "shell/log_service.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"
#include "touch_drag.h"
#include "ui/kit/app_icons.h"
#include "widget_taps.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QtTest>
#include <algorithm>

namespace test_pos_drawer {

using namespace saleScreen;

// The sale screen's drawer: the rows it shows and the rights they ask for, the keyboard and the
// finger in it at a low window, logout, the cash drawer and the exit.
namespace {
using Json = nlohmann::ordered_json;

// A finger scrolls the drawer's row into view before tapping it: the rows outgrow a low window.
void tapDrawerRow(QWidget* drawer, const QString& name)
{
    auto* scroll = named<QScrollArea>(drawer, QStringLiteral("drawerScroll"));
    auto* row = named<QWidget>(drawer, name);
    QVERIFY2(scroll && row, qPrintable(name));
    scroll->ensureWidgetVisible(row);
    // Lets the scrolling and any pending layout take effect, so that the tap is aimed at where the
    // row now is.
    QCoreApplication::processEvents();
    tap(drawer, name);
}

// The rows the drawer shows, top to bottom.
QStringList drawerRows(QWidget* drawer)
{
    QList<QWidget*> rows;
    for (QWidget* w : drawer->findChildren<QWidget*>()) {
        // Visibility is asked relative to the drawer, so this also works for a drawer that was
        // never shown itself, as in drawerWithoutShiftIsEmpty. The language row is let in by name
        // because it need not be a button, and the logout button is left out.
        if (w->objectName().startsWith(QLatin1String("drawer")) && w->isVisibleTo(drawer)
            && (qobject_cast<QAbstractButton*>(w) || w->objectName() == QLatin1String("drawerLanguage"))
            && w->objectName() != QLatin1String("drawerLogout"))
            rows.append(w);
    }
    // findChildren follows the object tree and not the screen, so the rows are sorted by height.
    // Positions are mapped to the drawer, because y values under different parents cannot be
    // compared.
    std::sort(rows.begin(), rows.end(),
              [&](QWidget* a, QWidget* b) { return a->mapTo(drawer, QPoint()).y() < b->mapTo(drawer, QPoint()).y(); });
    QStringList names;
    for (QWidget* w : rows)
        names << w->objectName();
    return names;
}
} // namespace

class TestPosDrawer : public QObject {
    Q_OBJECT
    // The stand-in back office, for the cases that read from it or write to it.
    IntegrationFixture m_env;
    // Must stay below m_env, which has to exist before the reference is taken.
    BackofficeFixture& m_backoffice = m_env.backoffice();

private slots:
    void initTestCase() { setUpProgram(); }
    // Toasts outlive a case; without this, one left by an earlier case could satisfy a later
    // check.
    void init() { clearToasts(); }
    void cleanup() { m_env.verifyNothingReopened(); }

    void drawerShowsTheRowsWhoseScreensExist()
    {
        PosState state;
        fillSellingStore(state);
        state.session().loggedInUserFullName = QStringLiteral("sokha Chan");
        // The blanks and capitals are deliberate: the label must read "Supervisor, barista", so a
        // known role is trimmed and given its display name, while the other stays as it was sent.
        state.session().roles = {QStringLiteral(" SUPERVISOR "), QStringLiteral("barista")};
        state.shifts().activeShift->totalSales = 1234.5;
        Shown shown(state);
        tap(shown.screen, QStringLiteral("saleLogo"));
        auto* drawer = qobject_cast<DrawerMenu*>(shown.stack.topModal());
        QVERIFY(drawer);
        // The panel lies at the left edge and takes the window's full height.
        QCOMPARE(drawer->geometry(), QRect(0, 0, DrawerMenu::panelWidth, 768));
        QCOMPARE(drawerRows(drawer),
                 (QStringList{"drawerTheme", "drawerLanguage", "drawerSalesHistory", "drawerShiftHistory",
                              "drawerPrinterRouting", "drawerKitchenDesigner", "drawerReceiptDesigner",
                              "drawerSalesHistoryDesigner", "drawerStoreProfile", "drawerManageCategories",
                              "drawerManageItems", "drawerCashDrawer", "drawerMembershipCard", "drawerCloseShift",
                              "drawerLockout", "drawerExit"}));
        // The name begins with a small letter, so the badge also shows that its letter is made a
        // capital.
        QCOMPARE(named<QLabel>(drawer, "drawerUserBadge")->text(), QStringLiteral("S"));
        QCOMPARE(named<QLabel>(drawer, "drawerUserRoles")->text(), QStringLiteral("Supervisor, barista"));
        // Only the end is compared, which leaves the caption before the amount free. 1234.5 must
        // get its thousands comma and second decimal.
        QVERIFY(named<QLabel>(drawer, "drawerShiftSales")->text().endsWith(QStringLiteral("$1,234.50")));
        // A later screen joins with one call, at its place.
        DrawerMenu::addEntry({DrawerMenu::salesHistory,
                              QStringLiteral("drawerTestHistory"),
                              AppIcons::Kind::receipt,
                              QStringLiteral("sales_history"),
                              false,
                              false,
                              {},
                              {},
                              [](QWidget*, PosState&) -> QCoro::Task<void> { co_return; }});
        state.notify();
        // Theme, language and sales history hold places 0 to 2, so an entry put after sales
        // history is at 3. The rows are rebuilt some time after notify(), hence the retry.
        QTRY_COMPARE(drawerRows(drawer).indexOf(QStringLiteral("drawerTestHistory")), 3);
        // The entries belong to the class and not to this drawer, so one left behind would turn up
        // in the row lists of later cases.
        DrawerMenu::removeEntry(QStringLiteral("drawerTestHistory"));
    }

    // The drawer keeps the keyboard while it is open: a store change that rebuilds its rows leaves
    // it on its row, and focus that falls behind the drawer (a control destroyed under it hands it
    // on through the whole window) comes back to it, so a Space never reaches the bar behind.
    void drawerKeepsTheKeyboard()
    {
        PosState state;
        fillSellingStore(state);
        Shown shown(state);
        shown.stack.activateWindow();
        // Qt reports a focus widget only for an active window, and all the checks below depend on
        // it.
        QVERIFY(QTest::qWaitForWindowActive(&shown.stack));
        tap(shown.screen, QStringLiteral("saleLogo"));
        auto* drawer = qobject_cast<DrawerMenu*>(shown.stack.topModal());
        QVERIFY(drawer);
        named(drawer, QStringLiteral("drawerSalesHistory"))->setFocus(Qt::TabFocusReason);
        // A guarded pointer, because the rebuild may delete the very row that has the focus.
        const QPointer<QWidget> before = QApplication::focusWidget();
        state.notify();
        QTRY_VERIFY(!before || !before->isVisible()); // the rebuilt rows may have deleted it
        // If the old row was deleted, before is null, and this line then also proves that some
        // widget has the focus, which the next line needs before it asks for a name.
        QVERIFY(QApplication::focusWidget() != before);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("drawerSalesHistory"));
        QVERIFY(drawer->isAncestorOf(QApplication::focusWidget()));

        // Puts the focus on a button of the screen behind, as if it had been handed on there; the
        // drawer has to take it back unasked.
        named(shown.screen, QStringLiteral("exitAppButton"))->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(QApplication::focusWidget() == drawer || drawer->isAncestorOf(QApplication::focusWidget()));
        // Forty steps are more than twice the sixteen rows listed in the first case, so the walk
        // goes past the end of the list and shows where Tab leads from there.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(drawer->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(QApplication::focusWidget()->objectName()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(shown.stack.modalCount(), 0);
    }

    // At a low window the drawer's last rows lie below the fold: the wheel and a drag bring Close
    // Shift up, a tap where it is shown lands on it, and a store change while the drawer is open
    // (a shift refresh) keeps the rows where the finger left them.
    void drawerScrollsToItsLastRows_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("wheel");
        // Two sizes, two languages and two ways of scrolling make eight rows. The language matters
        // because its texts and font can change the height of the rows.
        for (const QSize size : {QSize(1024, 768), QSize(1366, 768)})
            for (const char* language : {"kh", "en"})
                for (const bool wheel : {true, false})
                    QTest::addRow("%dx%d %s %s", size.width(), size.height(), language, wheel ? "wheel" : "drag")
                        << size << QString::fromLatin1(language) << wheel;
    }
    void drawerScrollsToItsLastRows()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(bool, wheel);
        // Without the root view nothing turns the store's language into the interface's: the
        // row's language is set here, or the drawer reads English whatever the row says.
        const InterfaceLanguage shownIn(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English);
        PosState state;
        fillSellingStore(state);
        state.settings().setLanguage(language);
        Shown shown(state, size);
        shown.stack.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shown.stack));
        tap(shown.screen, QStringLiteral("saleLogo"));
        auto* drawer = qobject_cast<DrawerMenu*>(shown.stack.topModal());
        QVERIFY(drawer);
        // The area and the row are found anew at each call: the store change below rebuilds the
        // rows, and a pointer kept from before could point at a deleted one.
        const auto scroll = [&] { return named<QScrollArea>(drawer, QStringLiteral("drawerScroll")); };
        const auto row = [&] { return named<QWidget>(drawer, QStringLiteral("drawerCloseShift")); };
        const auto rowShown = [&] {
            QWidget* viewport = scroll()->viewport();
            // The whole row must lie inside the viewport; one cut by the edge does not count as
            // shown.
            const QRect at(row()->mapTo(viewport, QPoint(0, 0)), row()->size());
            return viewport->rect().contains(at);
        };
        QTRY_VERIFY(scroll() && row());
        // The row must start out of sight, or the scrolling below would prove nothing.
        QVERIFY(!rowShown());
        QWidget* viewport = scroll()->viewport();
        // Stops as soon as the row is in sight; the limit of twelve makes a drawer that does not
        // scroll fail instead of looping for ever.
        for (int i = 0; i < 12 && !rowShown(); ++i) {
            if (wheel)
                wheelAt(viewport, viewport->rect().center(), 1);
            else
                dragBy(viewport, QPoint(viewport->width() / 2, viewport->height() - 20), QPoint(0, -200));
            // A drag is given time to run out before the next one begins. A wait of 0 for the
            // wheel only lets pending events through.
            QTest::qWait(wheel ? 0 : 400);
        }
        QTRY_VERIFY(rowShown());
        // A list still gliding would change the scroll value by itself and spoil the comparison
        // below, and a press on it could be taken as stopping the glide and not as a tap.
        if (!wheel)
            QTRY_COMPARE(QScroller::scroller(viewport)->state(), QScroller::Inactive);
        else
            saveScreenshot(
                &shown.stack,
                QStringLiteral("drawer-scrolled-%1x%2-%3").arg(size.width()).arg(size.height()).arg(language));

        // The store changes under the open drawer: the rows stay where they were.
        const int scrolled = scroll()->verticalScrollBar()->value();
        state.notify();
        // The expected result is that nothing moves, so there is no change to wait for; the pause
        // gives the rebuild time to happen.
        QTest::qWait(50);
        QCOMPARE(scroll()->verticalScrollBar()->value(), scrolled);
        QVERIFY(rowShown());

        QString tapped;
        // Connected only after the store change, since buttons made by a rebuild would not carry
        // the connection. Every button is watched, so a press that lands on a neighbour is
        // reported by that neighbour's name.
        for (auto* button : drawer->findChildren<QAbstractButton*>())
            connect(button, &QAbstractButton::pressed, drawer, [&tapped, button] { tapped = button->objectName(); });
        const QPoint at = row()->mapTo(&shown.stack, row()->rect().center());
        // Sent to the window and not to the row, so Qt itself has to find what lies under the
        // point. A click sent straight to the row would pass even if something else covered it.
        QTest::mousePress(shown.stack.windowHandle(), Qt::LeftButton, {}, at);
        // The scroller may hold a press back until it knows that it is not a drag, so the release
        // has to wait for the press to arrive.
        QTRY_COMPARE(tapped, QStringLiteral("drawerCloseShift"));
        QTest::mouseRelease(shown.stack.windowHandle(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!qobject_cast<DrawerMenu*>(shown.stack.topModal()));
        // Close Shift may leave dialogs of its own open. They are closed from the top down, and
        // events run in between so that each one leaves the stack before the next is asked for.
        while (shown.stack.topModal()) {
            shown.stack.topModal()->done();
            QCoreApplication::processEvents();
        }
    }

    // The rows whose screens need a right: a cashier without it is asked for a supervisor, and a
    // refusal opens nothing; with the right the screen opens at once.
    void drawerRowsAskForTheirRights_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("screen");
        QTest::newRow("sales history") << "drawerSalesHistory"
                                       << "view_sales_history"
                                       << "salesHistorySheet";
        QTest::newRow("shift history") << "drawerShiftHistory"
                                       << "view_shifts"
                                       << "shiftHistoryDialog";
        QTest::newRow("kitchen designer") << "drawerKitchenDesigner"
                                          << "manage_settings"
                                          << "kitchenTemplateDesigner";
        QTest::newRow("receipt designer") << "drawerReceiptDesigner"
                                          << "manage_settings"
                                          << "receiptTemplateDesigner";
        // Three designers share one permission, but each has its own row, so a row tied to the
        // wrong screen is found out.
        QTest::newRow("report designer") << "drawerSalesHistoryDesigner"
                                         << "manage_settings"
                                         << "salesHistoryTemplateDesigner";
    }
    void drawerRowsAskForTheirRights()
    {
        QFETCH(QString, row);
        QFETCH(QString, permission);
        QFETCH(QString, screen);
        PosState state;
        fillSellingStore(state);
        state.session().roles = {QStringLiteral("cashier")};
        // The permissions count as loaded and are empty, so the cashier is known to have none,
        // which differs from a list that has not arrived yet.
        state.session().permissionsLoaded = true;
        Shown shown(state);
        // Gives an empty name when no modal is open, so it can be polled while one dialog closes
        // and the next opens.
        const auto top = [&] { return shown.stack.topModal() ? shown.stack.topModal()->objectName() : QString(); };

        tap(shown.screen, QStringLiteral("saleLogo"));
        tapDrawerRow(shown.stack.topModal(), row);
        QTRY_COMPARE(top(), QStringLiteral("supervisorPinDialog"));
        tap(shown.stack.topModal(), QStringLiteral("supervisorCancel"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        // Gives a screen that would open in spite of the refusal the chance to appear before its
        // absence is checked.
        QCoreApplication::processEvents();
        QVERIFY(!named(&shown.stack, screen));
        // The leading :: is needed: inside a QObject class a plain tr would find QObject::tr and
        // not the application's own lookup.
        QVERIFY(toastTexts().contains(::tr(QStringLiteral("supervisor_auth_failed"))));

        // Granted on the same running screen, so the right must be read when the row is tapped and
        // not when the screen was built.
        state.session().permissions = {permission};
        tap(shown.screen, QStringLiteral("saleLogo"));
        tapDrawerRow(shown.stack.topModal(), row);
        QTRY_COMPARE(top(), screen);
        shown.stack.topModal()->done();
        QTRY_COMPARE(shown.stack.modalCount(), 0);
    }

    // Logout from the drawer asks first, then for the settings right, and releases the tenant.
    void drawerLogoutReleasesTheTenant()
    {
        PosState state;
        fillSellingStore(state);
        state.session().clientCode = QStringLiteral("DEMO");
        state.session().permissionsLoaded = true;
        // With the right in hand no supervisor prompt comes between the confirmation and the
        // logout.
        state.session().permissions = {QStringLiteral("manage_settings")};
        Shown shown(state);
        tap(shown.screen, QStringLiteral("saleLogo"));
        QTRY_VERIFY(qobject_cast<DrawerMenu*>(shown.stack.topModal()));
        tap(shown.stack.topModal(), QStringLiteral("drawerLogout"));
        QTRY_VERIFY(shown.stack.topModal() && shown.stack.topModal()->objectName() == QLatin1String("logoutDialog"));
        tap(shown.stack.topModal(), QStringLiteral("logoutConfirm"));
        // The emptied client code is what shows that the tenant was let go.
        QTRY_VERIFY(state.session().clientCode.isEmpty());
        QTRY_COMPARE(shown.stack.modalCount(), 0);
    }

    void drawerUserBadge_data()
    {
        // The rows follow the order of the fallbacks: the full name first, then the cashier id,
        // and "U" when both are empty.
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("cashierId");
        QTest::addColumn<QString>("letter");
        QTest::newRow("full name") << "dara Vann"
                                   << "dara"
                                   << "D";
        QTest::newRow("cashier id without a name") << ""
                                                   << "sreymom"
                                                   << "S";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "U";
    }
    void drawerUserBadge()
    {
        QFETCH(QString, fullName);
        QFETCH(QString, cashierId);
        PosState state;
        state.session().loggedInUserFullName = fullName;
        state.session().cashierId = cashierId;
        QTEST(DrawerMenu::badgeLetter(state), "letter");
    }

    void drawerWithoutShiftIsEmpty()
    {
        PosState state;
        fillSellingStore(state);
        // An ordinary store without an open shift gets no rows at all, not even the exit.
        state.shifts().activeShift.reset();
        DrawerMenu drawer(state);
        QVERIFY(drawerRows(&drawer).isEmpty());
        state.settings().businessType = BusinessType::attendanceTracker;
        // A second drawer is built after the change of business type. An attendance store has rows
        // without a shift, but no shift sales, as there is no shift to total.
        DrawerMenu attendance(state);
        QVERIFY(drawerRows(&attendance).contains(QStringLiteral("drawerExit")));
        QVERIFY(!named(&attendance, QStringLiteral("drawerShiftSales")));
    }

    // Opening the cash drawer from the menu is guarded and logged; the Cashier Printer is "None".
    void cashDrawerFromTheMenu_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("opened");
        QTest::newRow("cashier: refused") << QStringList{"cashier"} << false;
        QTest::newRow("admin") << QStringList{"admin"} << true;
    }
    void cashDrawerFromTheMenu()
    {
        QFETCH(QStringList, roles);
        QFETCH(bool, opened);
        PosState state;
        fillSellingStore(state);
        state.session().roles = roles;
        state.session().cashierId = QStringLiteral("sokha");
        state.session().permissionsLoaded = true;
        // The log is shared, so the admin's entry could otherwise be found when another row runs.
        LogService::clear();
        Shown shown(state);
        tap(shown.screen, QStringLiteral("saleLogo"));
        tapDrawerRow(shown.stack.topModal(), QStringLiteral("drawerCashDrawer"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        const auto logged = [] {
            for (const LogEntry& entry : LogService::logs())
                if (entry.message.contains(QStringLiteral("Cash drawer opened from the menu by sokha")))
                    return true;
            return false;
        };
        // Only the permitted opening has something to wait for. A refusal leaves no entry, so that
        // row runs the pending events and then checks that the log still has none.
        if (opened)
            QTRY_VERIFY(logged());
        QCoreApplication::processEvents();
        QCOMPARE(logged(), opened);
    }

    void exitAsksAndWaitsForThePush_data()
    {
        QTest::addColumn<bool>("pushing");
        QTest::addColumn<bool>("pushEnds");
        QTest::addColumn<int>("exits");
        QTest::newRow("nothing to wait for") << false << false << 1;
        QTest::newRow("the push ends in time") << true << true << 1;
        QTest::newRow("the push outlasts the wait") << true << false << 0;
    }
    void exitAsksAndWaitsForThePush()
    {
        QFETCH(bool, pushing);
        QFETCH(bool, pushEnds);
        QFETCH(int, exits);
        int exited = 0;
        // The handler stands in for the real exit, so that exits can be counted and the test goes
        // on running.
        ExitConfirmDialog::setExitHandler([&exited] { ++exited; });
        // The wait is set against the delay of the push: 1000 ms fits into 5000, while 10000 is
        // far longer than 30. When nothing is pushed, the 30 plays no part.
        ExitConfirmDialog::setPushWaitForTesting(pushEnds ? 5000 : 30);
        PosState state;
        fillSellingStore(state);
        if (pushing) {
            // The cart's push is held by the back office: a second in time, ten past the wait.
            QVERIFY(m_env.prepare());
            // The rows script the same path with different delays, so a script left from the row
            // before must go first.
            QVERIFY(m_backoffice.clearScripts());
            m_backoffice.aim(state.api());
            QVERIFY(m_backoffice.script(
                Json{{"method", "POST"}, {"path", "/api/orders"}, {"delayMs", pushEnds ? 1000 : 10000}}));
        }
        Shown shown(state);
        tap(shown.screen, QStringLiteral("saleLogo"));
        tapDrawerRow(shown.stack.topModal(), QStringLiteral("drawerExit"));
        QTRY_VERIFY(qobject_cast<ExitConfirmDialog*>(shown.stack.topModal()));
        // Cancel changes nothing.
        tap(shown.stack.topModal(), QStringLiteral("exitCancel"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QCOMPARE(exited, 0);
        // The second time the exit is asked for from the sale screen's own button, so both ways to
        // the dialog are covered.
        tap(shown.screen, QStringLiteral("exitAppButton"));
        // Started before the confirmation, so that the push is already under way when the exit
        // looks for one.
        if (pushing)
            state.order().syncActiveOrder(); // not awaited: it is what the exit waits for
        tap(shown.stack.topModal(), QStringLiteral("exitConfirm"));
        if (pushEnds) {
            QTRY_VERIFY(toastTexts().contains(QStringLiteral("Saving the order before exiting...")));
            // The toast shows that the exit is waiting, and the count that it has not gone ahead
            // while the push is held.
            QCOMPARE(exited, 0);
        }
        if (exits)
            QTRY_COMPARE(exited, exits);
        else
            QTRY_VERIFY(
                toastTexts().contains(QStringLiteral("The order is not saved yet. Try exiting again in a moment.")));
        // Repeated after both branches: for the push that outlasts the wait, this is the check
        // that the program did not exit.
        QCOMPARE(exited, exits);
        // The old handler refers to a local counter, so it has to be replaced before this method
        // returns. The push wait is put back as well, since it is shared.
        ExitConfirmDialog::setExitHandler([] {});
        ExitConfirmDialog::setPushWaitForTesting(8000);
    }
};

KIRRALO_TEST_MAIN(TestPosDrawer)
} // namespace test_pos_drawer
#include "test_pos_drawer.moc"
