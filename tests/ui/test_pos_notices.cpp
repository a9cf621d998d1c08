/*
 * Drives a real sale screen, filled from seeded state, to measure where notices land and what the
 * bell's dialog does, and calls the notification parsing functions directly with table rows. Qt
 * Test calls each `_data` function first and then its partner once per row. The notice case pushes
 * toasts through the process-wide ToastService, lets a ToastLayer lay them out, then compares
 * their rectangles with the cart's controls in the coordinates of the window stack. The dialog
 * case loads its list from the fixture's back office, while the screenshot case writes its list
 * straight into the state and runs only when a folder is set.
 */
#include "builders.h"
#include "integration_fixture.h"
#include "look_cases.h"
#include "sale_screen.h"
#include "screens/cart/cart_lines_list.h"
#include "screens/sale/notifications_dialog.h"
#include "screens/sale/sale_app_bar.h"
#include "shell/date_helper.h"
#include "shell/toast_service.h"
#include "state/notification_center/notification_center.h"
#include "state/notification_center/notification_message.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "ui/toast_layer.h"
#include "widget_taps.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QToolButton>
#include <QtTest>
#include <algorithm>

// QTest::addColumn and QFETCH carry the list through Qt's meta type system, and this macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(QList<NotificationMessage::Piece>)

namespace test_pos_notices {

using namespace saleScreen;
using Json = nlohmann::ordered_json;

// What the sale screen tells the cashier: its notices, which keep clear of the cart's tools, and
// the bell's notifications, their words, times and dialog.
class TestPosNotices : public QObject {
    Q_OBJECT
    // The stand-in back office, for the cases that read from it or write to it.
    IntegrationFixture m_env;
    // Bound to an object inside m_env, so it must stay declared after it: members are initialised
    // in declaration order.
    BackofficeFixture& m_backoffice = m_env.backoffice();

private slots:
    void initTestCase() { setUpProgram(); }
    // The notice case expects exactly three active notices, and its 60-second ones outlive a row
    // that fails before dismissing them, so every row has to start with none.
    void init() { clearToasts(); }
    // Qt Test calls this after each row, failed and skipped ones too, so cases that never call
    // prepare() also pass through this check.
    void cleanup() { m_env.verifyNothingReopened(); }

    // The first notice stands 20 px from the window's top, on the top bar; none covers the cart
    // header, its table tools or the line at the top of the cart, each stands below the one
    // before it, inside the window; a long Khmer line (no blanks to break at) wraps instead of
    // running past the notice's edge, and a notice too tall for the bar stands below the tools.
    void noticesKeepClearOfTheCartTools_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("longFirst");
        // Three sizes by two orders make six rows; the order decides whether the short or the
        // wrapping notice gets the topmost slot.
        for (const QSize size : {QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080)})
            for (const bool longFirst : {false, true})
                QTest::addRow("%dx%d %s", size.width(), size.height(), longFirst ? "long first" : "short first")
                    << size << longFirst;
    }
    void noticesKeepClearOfTheCartTools()
    {
        QFETCH(QSize, size);
        QFETCH(bool, longFirst);
        PosState state;
        fillSellingStore(state);
        state.settings().setLanguage(QStringLiteral("kh"));
        fillTableWithOptions(state, true);
        Shown shown(state, size);
        state.notify();
        // Declared after `shown`, so it is destroyed first and never outlives the stack widget it
        // was built on.
        ToastLayer layer(&shown.stack);
        const QString unbroken = QStringLiteral("ម៉ាស៊ីនបោះពុម្ពផ្ទះបាយមិនទាន់បានកំណត់សម្រាប់ស្ថានីយនេះនៅឡើយទេសូមពិនិត្យការកំណត់");
        // Shown far longer than the case takes on a loaded machine: none leaves while it is measured.
        constexpr int shownMs = 60000;
        // The long notice goes in either first or second, never last: the order is long, Saved,
        // Sent or Saved, long, Sent. The index picked for `wrapped` further down relies on this.
        if (longFirst)
            ToastService::show(unbroken, ToastType::warning, shownMs);
        ToastService::success(QStringLiteral("Saved"), shownMs);
        if (!longFirst)
            ToastService::show(unbroken, ToastType::warning, shownMs);
        ToastService::show(QStringLiteral("Sent to Kitchen!"), ToastType::info, shownMs);
        QList<ToastWidget*> widgets;
        // The checks below take widgets[i] to be the notice shown i-th, so this list must keep the
        // order in which the notices were shown.
        for (const Toast& toast : ToastService::instance()->activeToasts())
            widgets << layer.widgetFor(toast.id);
        QCOMPARE(widgets.size(), 3);
        // Positions are compared to the pixel below, so nothing may be measured while a notice is
        // still entering. A widget without this property reads as false and does not hold up the
        // wait.
        QTRY_VERIFY(std::none_of(widgets.begin(), widgets.end(),
                                 [](ToastWidget* w) { return w->property("entering").toBool(); }));
        QTest::qWait(300);

        QWidget* bar = shown.screen->appBar();
        // Mapped from the bar's height, this is the first row below the bar, in the same stack
        // coordinates as the notices' geometry.
        const int barBottom = bar->mapTo(&shown.stack, QPoint(0, bar->height())).y();
        // The edge just past the notices, 20 px in from the window's right. At 1024 wide it is
        // 1004, so a notice's last column is 1003, which is why the loop below compares
        // QRect::right() with `right - 1`.
        const int right = size.width() - 20;
        // A short first notice stands where its slot is, over the bar and the header's margin; a
        // tall one would cover the header's controls and stands lower.
        if (!longFirst)
            QCOMPARE(widgets[0]->pos(), QPoint(right - ToastWidget::width, 20));
        else
            QVERIFY(widgets[0]->y() > barBottom);
        // What the notices leave in view: the header's and the table strip's controls, and the
        // cart's first line.
        QList<QPair<QString, QRect>> kept;
        // The search goes through all nested children but keeps only visible buttons and combo
        // boxes: labels and containers may be covered, and a hidden control has no place to
        // protect.
        for (const char* strip : {"cartHeader", "tableStrip"}) {
            auto* holder = named<QWidget>(shown.screen, QLatin1String(strip));
            QVERIFY2(holder && holder->isVisible(), strip);
            for (QWidget* control : holder->findChildren<QWidget*>()) {
                if (control->isVisible()
                    && (qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)))
                    kept.append(
                        {control->objectName(), QRect(control->mapTo(&shown.stack, QPoint(0, 0)), control->size())});
            }
        }
        auto* lines = shown.screen->findChild<CartLinesList*>();
        QVERIFY(lines && lines->isVisible());
        // The first line that starts in view as the list is scrolled (a new line scrolls the list
        // to its end), with what shows of the one above it.
        const QModelIndex top = lines->indexAt(QPoint(1, 1));
        // If the top row is cut off, the next row is joined to it and the result clipped to the
        // viewport. With 80 px rows scrolled by 30, the top row spans -30 to 49 and the next 50 to
        // 129, so 0 to 129 must stay clear. With no row at (1, 1) the rectangle is empty and the
        // height check fails.
        QRect first = lines->visualRect(top);
        if (first.top() < 0)
            first |= lines->visualRect(top.siblingAtRow(top.row() + 1));
        first = first.intersected(lines->viewport()->rect());
        QVERIFY(first.height() > 0);
        kept.append({QStringLiteral("first line"),
                     QRect(lines->viewport()->mapTo(&shown.stack, first.topLeft()), first.size())});
        // Keeps the overlap checks from passing on an almost empty list: besides the cart line, at
        // least six controls must have been found.
        QVERIFY(kept.size() > 6);
        for (int i = 0; i < widgets.size(); ++i) {
            const QRect at = widgets[i]->geometry();
            QVERIFY(shown.stack.rect().contains(at));
            QCOMPARE(at.right(), right - 1);
            // QRect::bottom() is the last row inside the rectangle, so a notice ending at 59 lets
            // the next start at 60; touching is allowed, sharing a row is not.
            if (i > 0)
                QVERIFY(at.top() > widgets[i - 1]->geometry().bottom());
            for (const auto& [name, place] : kept)
                QVERIFY2(!at.intersects(place), qPrintable(QStringLiteral("%1 covers %2").arg(i).arg(name)));
        }
        ToastWidget* wrapped = widgets[longFirst ? 0 : 1];
        auto* message = wrapped->findChild<QWidget*>(QStringLiteral("toastMessage"));
        QVERIFY(message);
        const int oneLine = message->fontMetrics().height();
        // On one line the text would take more than twice the label's width, so it needs at least
        // three lines. Without this check a wide label could make the height check below
        // meaningless.
        QVERIFY(message->fontMetrics().horizontalAdvance(unbroken) > 2 * message->width());
        QVERIFY2(message->height() >= 2 * oneLine, qPrintable(QString::number(message->height())));
        saveScreenshot(&shown.stack,
                       QStringLiteral("sale-notices-%1x%2-%3")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(longFirst ? QStringLiteral("long") : QStringLiteral("short")));
        // With their 60-second life the notices would otherwise stay in the shared service after
        // this row's layer is gone.
        for (const Toast& toast : ToastService::instance()->activeToasts())
            ToastService::instance()->dismiss(toast.id);
    }

    void notificationMessagePieces_data()
    {
        using P = NotificationMessage::Piece;
        // `symbol` is the base currency's sign. A piece holds its text, then a flag for text
        // between paired marks, then a flag for marked text that is an amount.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QList<P>>("pieces");
        // An empty message gives one default piece, not an empty list.
        QTest::newRow("empty") << ""
                               << "$" << QList<P>{P{}};
        QTest::newRow("one pair and an unpaired mark") << "a **b** c **d"
                                                       << "$" << QList<P>{{"a "}, {"b", true}, {" c **d"}};
        // The first mark meets a line break before another mark, so it stays as text. The mark
        // after `y` is then free to open and pairs with the one before `z`, which makes the blank
        // between them the marked piece and leaves `z**` plain.
        QTest::newRow("marks close on their own line only") << "**x\ny** **z**"
                                                            << "$" << QList<P>{{"**x\ny"}, {" ", true}, {"z**"}};
        // The dollar sign counts even when the base symbol is the riel, but only in front: `5$` is
        // marked without being flagged as an amount.
        QTest::newRow("dollars in red with a riel base")
            << "**$5** **៛200** **5$**"
            << "៛" << QList<P>{{"$5", true, true}, {" "}, {"៛200", true, true}, {" "}, {"5$", true}};
        QTest::newRow("markup stays text") << "<b>x</b>"
                                           << "$" << QList<P>{{"<b>x</b>"}};
    }
    void notificationMessagePieces()
    {
        QFETCH(QString, message);
        QFETCH(QString, symbol);
        QFETCH(QList<NotificationMessage::Piece>, pieces);
        QVERIFY(NotificationMessage::pieces(message, symbol) == pieces);
    }

    void notificationTimes_data()
    {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("shown");
        // Times are read as UTC, with or without the zone mark, and shown seven hours later:
        // 07:05:09 becomes 14:05:09.
        QTest::newRow("zone mark") << "2025-01-10T07:05:09Z"
                                   << "2025-01-10 14:05:09";
        QTest::newRow("no zone mark, a blank") << "2025-01-10 07:05:09"
                                               << "2025-01-10 14:05:09";
        // 17:30 plus seven hours is 00:30, so the date has to move on as well.
        QTest::newRow("after 17:00 UTC") << "2025-01-10T17:30:00Z"
                                         << "2025-01-11 00:30:00";
    }
    void notificationTimes()
    {
        QFETCH(QString, timestamp);
        QTEST(NotificationMessage::timeText(Json{{"timestamp", timestamp.toStdString()}}), "shown");
        // A notification without a timestamp gives empty text, not the current time.
        QCOMPARE(NotificationMessage::timeText(Json{{"id", 1}}), QString());
    }

    // A field of another kind than its own reads as absent: the message as the fallback, the
    // notification as unread, no id (an id beyond int's range included, which must never turn
    // into another notification's), and a time that cannot be read as now.
    void notificationWrongKinds_data()
    {
        QTest::addColumn<QString>("notification");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("id"); // -1: none
        QTest::addColumn<QString>("time");
        // The clock that the test body sets, 07:05:09 UTC, seven hours on. Change the two
        // together.
        const QString now = QStringLiteral("2025-01-10 14:05:09");
        QTest::newRow("as sent") << R"({"id":3,"message":"Hi","isRead":true,"timestamp":"2025-01-01T00:00:00Z"})"
                                 << "Hi" << true << 3 << "2025-01-01 07:00:00";
        QTest::newRow("absent") << "{}"
                                << "-" << false << -1 << "";
        // Null counts as absent, so the time is empty; only a value that is present but unreadable
        // falls back to now, as in the rows below.
        QTest::newRow("nulls") << R"({"id":null,"message":null,"isRead":null,"timestamp":null})"
                               << "-" << false << -1 << "";
        QTest::newRow("numbers and truth values as text")
            << R"({"id":"3","message":"Hi","isRead":"true","timestamp":"yesterday"})"
            << "Hi" << false << -1 << now;
        // `3.0` parses as a floating-point number and so is no id, and 1 is not taken for true.
        QTest::newRow("text as number, time as number") << R"({"id":3.0,"message":5,"isRead":1,"timestamp":1736492709})"
                                                        << "-" << false << -1 << now;
        // 4294967299 is 2^32 + 3: cut to 32 bits it would become 3, the id of a different
        // notification.
        QTest::newRow("id beyond int") << R"({"id":4294967299,"message":["Hi"],"timestamp":{}})"
                                       << "-" << false << -1 << now;
    }
    void notificationWrongKinds()
    {
        QFETCH(QString, notification);
        QFETCH(int, id);
        DateHelper::setClock([] { return QDateTime(QDate(2025, 1, 10), QTime(7, 5, 9), Qt::UTC); });
        // A failing check returns from the function at once, so the guard is what gives later
        // cases their normal clock back.
        const auto resetClock = qScopeGuard([] { DateHelper::resetClock(); });
        const Json n = Json::parse(notification.toStdString());
        QTEST(NotificationMessage::text(n, "message", QStringLiteral("-")), "message");
        QTEST(NotificationMessage::isRead(n), "read");
        // -1 stands for "no id" on both sides; a row whose notification really had the id -1 could
        // not be told apart from that.
        QCOMPARE(NotificationMessage::id(n).value_or(-1), id);
        QTEST(NotificationMessage::timeText(n), "time");
    }

    void notificationsDialogFromTheBell()
    {
        QVERIFY(m_env.prepare());
        PosState state;
        fillSellingStore(state);
        // Has to come before the load, which goes through this state's api.
        m_backoffice.aim(state.api());
        awaitTask(state.notifications().loadNotifications());
        QCOMPARE(state.notifications().notifications.size(), 2);
        Shown shown(state, {680, 560});
        tap(shown.screen, QStringLiteral("notificationsButton"));
        auto* dialog = qobject_cast<NotificationsDialog*>(shown.stack.topModal());
        QVERIFY(dialog);
        // 625.6 must round to the nearest pixel; cutting it off would give 625.
        QCOMPARE(NotificationsDialog::widthFor({680, 560}), 626); // 625.6
        QCOMPARE(NotificationsDialog::listHeightFor({680, 560}), 364);
        QCOMPARE(dialog->findChildren<QToolButton*>(QStringLiteral("notificationMarkRead")).size(), 2);
        // Marking one read keeps the dialog open and shows the store's new list.
        dialog->findChildren<QToolButton*>(QStringLiteral("notificationMarkRead")).first()->click();
        // The list changes only some time after the click, hence the retry. The buttons are looked
        // up afresh on each try, as the earlier pointers may not survive the change.
        QTRY_COMPARE(dialog->findChildren<QToolButton*>(QStringLiteral("notificationMarkRead")).size(), 1);
        QCOMPARE(shown.stack.topModal(), dialog);
        tap(dialog, QStringLiteral("notificationsClearAll"));
        QTRY_VERIFY(named(dialog, QStringLiteral("notificationsEmpty")));
        // The button must be hidden, not removed: the lookup's result is dereferenced here.
        QVERIFY(!named<QWidget>(dialog, QStringLiteral("notificationsClearAll"))->isVisible());
        tap(dialog, QStringLiteral("notificationsClose"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
    }

    // The drawer and the notifications for a person to look at (KIRRALO_SCREENSHOTS).
    void lookAtDrawerAndNotifications_data() { addLookRowsAt({QSize(1366, 768)}); }
    void lookAtDrawerAndNotifications()
    {
        // An empty value counts as unset, so ordinary runs skip each row before building a screen.
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const LookRow row(language, dark, size);
        PosState state;
        fillSellingStore(state);
        state.settings().setLanguage(language);
        state.settings().isDarkMode = dark;
        state.session().loggedInUserFullName = QStringLiteral("Sokha Chan");
        state.session().roles = {QStringLiteral("cashier")};
        // Dereferences the active shift, so fillSellingStore must have left one open.
        state.shifts().activeShift->totalSales = 152.75;
        // Set directly, with no back office involved. The entries mix read and unread, Latin and
        // Khmer titles, and `**` marks, so one picture shows all of these.
        state.notifications().notifications = {Json{{"id", 1},
                                                    {"type", "LowStock"},
                                                    {"title", "Low stock"},
                                                    {"message", "**Ground Coffee 250 g** has **4** left."},
                                                    {"isRead", false},
                                                    {"createdAt", "2026-12-14T02:15:00Z"}},
                                               Json{{"id", 2},
                                                    {"type", "Success"},
                                                    {"title", "ការបញ្ជាទិញថ្មី"},
                                                    {"message", "Order **#41** paid at table T4."},
                                                    {"isRead", false},
                                                    {"createdAt", "2026-12-14T01:05:00Z"}},
                                               Json{{"id", 3},
                                                    {"type", "Warning"},
                                                    {"title", "Shift open for 10 hours"},
                                                    {"message", "Close the shift of **sokha**."},
                                                    {"isRead", true},
                                                    {"createdAt", "2026-12-13T11:00:00Z"}}};
        Shown shown(state, size);
        state.notify();
        tap(shown.screen, QStringLiteral("saleLogo"));
        QTRY_VERIFY(shown.stack.topModal());
        saveScreenshot(&shown.stack, QStringLiteral("sale-drawer-") + row.tag);
        shown.stack.topModal()->done();
        // The drawer must be gone before the bell is tapped; otherwise topModal() could still be
        // the drawer and the second picture would show the wrong thing.
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        tap(shown.screen, QStringLiteral("notificationsButton"));
        QTRY_VERIFY(shown.stack.topModal());
        saveScreenshot(&shown.stack, QStringLiteral("sale-notifications-") + row.tag);
        shown.stack.topModal()->done();
    }
};

// The class uses Q_OBJECT inside a .cpp file, so moc's output is included at the very end, once
// the class is defined.
KIRRALO_TEST_MAIN(TestPosNotices)
} // namespace test_pos_notices
#include "test_pos_notices.moc"
