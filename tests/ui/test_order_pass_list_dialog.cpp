/*
 * Opens the unpaid-pass list over a blank page and checks which orders become cards, what the
 * cards say, how the layout follows the window's width, and what a tap, a refresh and a close do.
 * Each case scripts the back office's answer first and opens the dialog afterwards, because the
 * dialog starts loading as soon as it is shown. It then waits for isLoading() to end before it
 * reads any card. init() builds a fresh clock, state and connection for every case, and cleanup()
 * takes them down in the opposite order.
 */
#include "ink_pixels.h"
#include "integration_fixture.h"
#include "models/money_format.h"
#include "screens/tables/order_pass_list_dialog.h"
#include "services/api_service.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "test_registry.h"
#include "test_support.h"
#include "ui/kit/app_theme.h"
#include "ui/layer_stack.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace test_order_pass_list_dialog {

// The unpaid-pass list over a stand-in sale screen, fed by the stand-in back office's order list.
namespace {
using Json = nlohmann::ordered_json;

// The clock stands still at this moment, so a pass without an order date has a time that can be
// foretold: the second card must read 10:20.
const QDateTime kNow{QDate(2026, 3, 9), QTime(3, 20), Qt::UTC}; // 10:20 in UTC+7

Json passes()
{
    // Five orders, each for one rule: 11 is complete, 12 has neither code, date, total nor items,
    // 13 has an empty item array, 14 has an item without a quantity, and 15 is already an invoice
    // and must be left out. The cards keep this order, so card index 1 is order 12 and index 3 is
    // order 14.
    return Json::array({{{"id", 11},
                         {"orderNumber", "ORD-20260309-0011"},
                         {"orderDate", "2026-03-08T22:45:00Z"},
                         {"status", "Billing"},
                         {"serviceType", "Order Pass (Ground - T1)"},
                         {"passCode", "K7M2QX"},
                         {"totalAmount", 12.5},
                         {"orderItems", Json::array({{{"productName", "Latte"}, {"quantity", 2}}})}},
                        {{"id", 12}, {"status", "Pending"}, {"serviceType", "Order Pass"}},
                        {{"id", 13},
                         {"orderNumber", "ORD-20260309-0013"},
                         {"orderDate", "2026-03-09T02:05:00Z"},
                         {"status", "Pending"},
                         {"serviceType", "Order Pass"},
                         {"passCode", "P4ZZ9A"},
                         {"totalAmount", 3},
                         {"orderItems", Json::array()}},
                        {{"id", 14},
                         {"orderNumber", "ORD-20260309-0014"},
                         {"orderDate", "2026-03-09T03:00:00Z"},
                         {"status", "Billing"},
                         {"serviceType", "Order Pass"},
                         {"passCode", "QW8RT2"},
                         {"totalAmount", 7.25},
                         {"orderItems", Json::array({{{"productName", "Tea"}}})}},
                        {{"id", 15}, {"status", "Invoice"}, {"serviceType", "Order Pass"}, {"passCode", "PAID01"}}});
}

// A missing label gives a text no card shows, so the comparison fails with a readable message
// where a null pointer would crash the run.
QString labelText(QWidget* card, const char* name)
{
    auto* label = card->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// The colour at the middle of a card's left border.
QColor borderColour(QWidget* card) { return card->grab().toImage().pixelColor(1, card->height() / 2); }

// Each channel may be off by up to 23, which leaves room for blending at the edge. Against
// 0xFF10B981, whose red is 16, a red of 39 passes and 40 does not; amber has a red of 245 and
// cannot be taken for green. Alpha is not compared.
bool near(const QColor& a, QRgb b)
{
    const QColor c = QColor::fromRgb(b);
    return std::abs(a.red() - c.red()) < 24 && std::abs(a.green() - c.green()) < 24
        && std::abs(a.blue() - c.blue()) < 24;
}
} // namespace

class TestOrderPassListDialog : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    // Must stay below m_env: members are initialised in the order of declaration, and this
    // reference is taken from the fixture.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    // The clock is made before the state and released after it, so the state never runs without
    // the fixed time.
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<PosState> m_state;
    std::unique_ptr<LayerStack> m_stack;

    // A delay holds the answer back long enough for a case to see the loading state, which an
    // immediate reply could end too soon.
    void scriptOrders(const Json& orders, int delayMs = 0)
    {
        QVERIFY(m_backoffice.script(Json{{"method", "GET"},
                                         {"path", "/api/orders"},
                                         {"status", 200},
                                         {"body", orders.dump()},
                                         {"delayMs", delayMs}}));
    }

    // Replaces the window of an earlier call. The stack owns the dialog, so the returned pointer
    // holds only while the dialog is open; it is null if the top modal is of another type.
    OrderPassListDialog* open(int width, int height)
    {
        m_stack = std::make_unique<LayerStack>();
        m_stack->setPage(new QWidget);
        m_stack->resize(width, height);
        m_stack->show();
        OrderPassListDialog::show(m_stack->page(), *m_state);
        return qobject_cast<OrderPassListDialog*>(m_stack->topModal());
    }

    // Cards are numbered from 0 without gaps, so the first number that is missing or hidden ends
    // the list. Hidden cards therefore do not count.
    QList<QWidget*> cards(OrderPassListDialog* dialog)
    {
        QList<QWidget*> out;
        for (int i = 0;; ++i) {
            auto* card = dialog->findChild<QWidget*>(QStringLiteral("orderPassCard%1").arg(i));
            if (!card || !card->isVisible())
                return out;
            out.append(card);
        }
    }

    void shoot(QWidget& w, const char* name)
    {
        if (qEnvironmentVariableIsSet("KIRRALO_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("KIRRALO_SCREENSHOTS") + QLatin1Char('/') + QLatin1String(name));
    }

private slots:
    // Fixes the default locale, so that texts formatted with it do not follow the machine the test
    // runs on.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }

    void init()
    {
        QVERIFY(m_env.prepare());
        m_clock = std::make_unique<FixedClock>(kNow);
        m_state = std::make_unique<PosState>(PosState::Options::scratch());
        m_backoffice.aim(m_state->api());
        m_state->order().presetServiceType(ServiceType::orderPass);
    }

    void cleanup()
    {
        // The dialog works on the state, so the stack goes first, then the state, and the clock
        // last.
        m_stack.reset();
        m_state.reset();
        m_clock.reset();
        m_env.verifyNothingReopened();
    }

    void cardsShowTheUnpaidPasses()
    {
        // The 300 ms delay keeps the request open while the spinner is checked just below.
        scriptOrders(passes(), 300);
        OrderPassListDialog* dialog = open(1024, 700);
        QVERIFY(dialog);
        QVERIFY(dialog->isLoading());
        QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("orderPassSpinner"))->isVisible());
        QTRY_VERIFY(!dialog->isLoading());

        const QList<QWidget*> shown = cards(dialog);
        QCOMPARE(shown.size(), 4); // the paid pass is not listed
        QCOMPARE(dialog->columnCount(), 3);
        // There is room for the full wide body here: 1024 less 32 for the layer's edges and 48 for
        // the frame leaves 944, more than the 700 wanted.
        QCOMPARE(dialog->findChild<QStackedWidget*>()->size(), QSize(700, 480));

        QCOMPARE(labelText(shown[0], "statusBadge"), QStringLiteral("BILLING"));
        QCOMPARE(labelText(shown[0], "itemsBadge"), QStringLiteral("ITEMS"));
        QCOMPARE(labelText(shown[0], "passTime"), QStringLiteral("05:45")); // the next morning in UTC+7
        QCOMPARE(labelText(shown[0], "passCode"), QStringLiteral("K7M2QX"));
        QCOMPARE(labelText(shown[0], "passOrderNumber"), QStringLiteral("ORD-20260309-0011"));
        QCOMPARE(labelText(shown[0], "passTotal"), m_state->money().formatPrice(12.5));

        // Nothing but a status: the fallbacks.
        QCOMPARE(labelText(shown[1], "statusBadge"), QStringLiteral("PENDING"));
        QCOMPARE(labelText(shown[1], "itemsBadge"), QStringLiteral("EMPTY"));
        // Order 12 has no date, so the card falls back on the fixed clock: 03:20 UTC is 10:20 in
        // UTC+7.
        QCOMPARE(labelText(shown[1], "passTime"), QStringLiteral("10:20"));
        QCOMPARE(labelText(shown[1], "passCode"), QStringLiteral("N/A"));
        QCOMPARE(labelText(shown[1], "passOrderNumber"), QStringLiteral("N/A"));
        QCOMPARE(labelText(shown[1], "passTotal"), m_state->money().formatPrice(0));
        QCOMPARE(labelText(shown[2], "itemsBadge"), QStringLiteral("EMPTY"));

        // Cards are wider than high by 1.6 on a wide screen, 12 px apart.
        QVERIFY(std::abs(shown[0]->width() / double(shown[0]->height()) - 1.6) < 0.02);
        // QRect::right() is the last pixel inside the card, one less than x plus width. A card at
        // 0 that is 200 wide has its right at 199, so a neighbour at 212 gives 212 - 199 - 1 = 12.
        QCOMPARE(shown[1]->x() - shown[0]->geometry().right() - 1, 12);

        QVERIFY(near(borderColour(shown[0]), 0xFF10B981)); // Billing: green
        QVERIFY(near(borderColour(shown[1]), 0xFFF59E0B)); // Pending: amber
        QVERIFY(near(borderColour(shown[3]), 0xFF10B981));
        shoot(*m_stack, "order_pass_list_wide.png");
    }

    void columnsFollowTheScreenWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QSize>("body");
        // 95 % and 70 % of the screen, or 700 by 480, as far as the layer's 16 px edge and the
        // dialog's own frame leave room.
        QTest::newRow("599: narrow") << 599 << 1 << QSize(599 - 32 - 32, 560);
        // 600 is the first wide width, and the body shrinks there from 535 to 520, because the
        // wide frame takes 48 where the narrow one takes 32. The narrow height of 560 is 70 % of
        // the 800 the window is opened with.
        QTest::newRow("600: wide") << 600 << 3 << QSize(600 - 32 - 48, 480);
        // 95 % of 360 would be 342, but only 296 is left beside the edges and the frame, so the
        // room decides and not the percentage.
        QTest::newRow("360: phone") << 360 << 1 << QSize(360 - 32 - 32, 560);
    }

    void columnsFollowTheScreenWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(QSize, body);
        scriptOrders(passes());
        OrderPassListDialog* dialog = open(width, 800);
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(dialog->columnCount(), columns);
        QCOMPARE(dialog->findChild<QStackedWidget*>()->size(), body);
        const QList<QWidget*> shown = cards(dialog);
        QCOMPARE(shown.size(), 4);
        // One column has flatter cards than three. The 0.02 allows for sizes rounded to whole
        // pixels.
        const double ratio = columns == 1 ? 2.2 : 1.6;
        QVERIFY(std::abs(shown[0]->width() / double(shown[0]->height()) - ratio) < 0.02);
        if (columns == 1)
            shoot(*m_stack, "order_pass_list_narrow.png");
    }

    void tapLoadsThePassAndCloses()
    {
        scriptOrders(passes());
        OrderPassListDialog* dialog = open(1024, 700);
        QTRY_VERIFY(!dialog->isLoading());
        // Turns null when the dialog is deleted, which is how the case sees it close; the plain
        // pointer must not be used after the tap.
        QPointer<OrderPassListDialog> watch(dialog);
        // Cleared after the list has arrived, so the journal read below holds only what the tap
        // sets off.
        QVERIFY(m_backoffice.resetJournal());

        QTest::mouseClick(cards(dialog)[1], Qt::LeftButton); // the card without a pass code

        QTRY_VERIFY(!watch);
        // The dialog may be gone before the order has finished loading, and the journal and the
        // toasts are complete only after that.
        QTRY_VERIFY(!m_state->order().isLoadingOrder());
        bool asked = false;
        // The slash in the code must travel escaped as %2F; a bare one would split the code into
        // two path segments.
        for (const Json& entry : m_backoffice.journal())
            asked = asked || entry["path"] == "/api/orders/by-passcode/N%2FA";
        QVERIFY(asked);
        const QList<Toast> toasts = ToastService::instance()->activeToasts();
        QVERIFY(!toasts.isEmpty());
        QCOMPARE(toasts.last().message, QStringLiteral("Loaded Pass Code: N/A"));
        QCOMPARE(toasts.last().type, ToastType::success);
    }

    void emptyListThenRefresh()
    {
        scriptOrders(Json::array());
        OrderPassListDialog* dialog = open(1024, 700);
        QTRY_VERIFY(!dialog->isLoading());
        auto* empty = dialog->findChild<QLabel*>(QStringLiteral("orderPassEmpty"));
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("No unpaid Order Pass invoices found"));
        shoot(*m_stack, "order_pass_list_empty.png");
        // The refresh is a glyph of its own in the title, and shows.
        QVERIFY(inkPixels(dialog->findChild<QPushButton*>(QStringLiteral("orderPassRefresh")), AppTheme::light().accent,
                          AppTheme::light().card)
                >= 8);

        // Scripted before the click, since the click sends the request at once. The delay again
        // makes the loading state visible.
        scriptOrders(passes(), 200);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("orderPassRefresh")), Qt::LeftButton);
        QVERIFY(dialog->isLoading());
        QTRY_VERIFY(!dialog->isLoading());
        // The same label as before the refresh is asked, so it has to be hidden and not deleted
        // when cards arrive.
        QVERIFY(!empty->isVisible());
        QCOMPARE(cards(dialog).size(), 4);

        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("orderPassClose")), Qt::LeftButton);
        QVERIFY(dialog->isDone());
    }
};

KIRRALO_TEST_MAIN(TestOrderPassListDialog)
} // namespace test_order_pass_list_dialog
#include "test_order_pass_list_dialog.moc"
