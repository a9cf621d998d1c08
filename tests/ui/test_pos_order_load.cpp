#include "builders.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "sale_screen.h"
#include "screens/tables/floor_plan_panel.h"
#include "shell/connectivity_service.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "widget_taps.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace test_pos_order_load {

using namespace saleScreen;
using Json = nlohmann::ordered_json;

// The card over the sale while the open order is read: what it says when the read fails or gets
// no answer, what Retry and Dismiss do, and that a reconnection does not read again behind it.
class TestPosOrderLoad : public QObject {
    Q_OBJECT
    // The stand-in back office, for the cases that read from it or write to it.
    IntegrationFixture m_env;
    BackofficeFixture& m_backoffice = m_env.backoffice();
    // Points the store at the stand-in with a short request limit, wired to the connectivity
    // watch as the root view wires it: network failures mark it offline, its probe aims there.
    void aimWithShortLimit(PosState& state)
    {
        m_backoffice.aim(state.api());
        state.api().setTimeouts({.requestMs = 300});
        ConnectivityService* watch = ConnectivityService::instance();
        watch->setBaseUrlProvider([&state] { return state.api().baseUrl(); });
        connect(&state.api(), &ApiService::networkFailure, watch, &ConnectivityService::markOffline);
    }
    // How many requests for `path` have reached the stand-in.
    int reads(const std::string& path)
    {
        int count = 0;
        for (const Json& entry : m_backoffice.settledJournal())
            count += entry["path"] == path;
        return count;
    }

private slots:
    void initTestCase() { setUpProgram(); }
    void init() { clearToasts(); }
    void cleanup() { m_env.verifyNothingReopened(); }

    // The card over the sale while the open order is read, and after a read failed: its retry
    // reads again, its dismiss forgets the failure. The back office behind is a closed port.
    void orderLoadCard()
    {
        PosState state;
        fillSellingStore(state);
        Shown screen(state);
        auto* overlay = screen.screen->findChild<QWidget*>(QStringLiteral("orderLoadOverlay"));
        auto* detail = screen.screen->findChild<QLabel*>(QStringLiteral("orderLoadErrorText"));
        QVERIFY(!overlay->isVisible());

        state.order().loadPendingOrderForServiceType(ServiceType::takeaway); // in flight
        QVERIFY(state.order().isLoadingOrder());
        QVERIFY(overlay->isVisible());
        QVERIFY(!detail->isVisible());
        QTRY_VERIFY(!state.order().isLoadingOrder());
        QVERIFY(state.order().orderLoadError() && state.order().canRetryOrderLoad());
        QVERIFY(overlay->isVisible());
        QVERIFY(detail->isVisible());

        QTest::mouseClick(screen.screen->findChild<QPushButton*>(QStringLiteral("orderLoadRetry")), Qt::LeftButton);
        QVERIFY(state.order().isLoadingOrder());
        QVERIFY(!state.order().orderLoadError());
        QTRY_VERIFY(state.order().orderLoadError());
        QTest::mouseClick(screen.screen->findChild<QPushButton*>(QStringLiteral("orderLoadDismiss")), Qt::LeftButton);
        QVERIFY(!state.order().orderLoadError());
        QVERIFY(!state.order().canRetryOrderLoad());
        QVERIFY(!overlay->isVisible());
    }

    // A back office that takes the request and never answers: the read ends at the request
    // limit and the card says why, with Retry and Dismiss. The probe still connects, so the
    // terminal comes back online at once; that must not start the same read again and cover the
    // sale with "Loading" until the cashier gives up.
    void silentBackOfficeEndsTheLoadAtTheLimit()
    {
        QVERIFY(m_env.prepare());
        const std::string path = "/api/orders/service-type/Takeaway/pending";
        QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", path}, {"delayMs", 60000}, {"times", -1}}));
        QVERIFY(m_backoffice.resetJournal());
        PosState state;
        fillSellingStore(state);
        aimWithShortLimit(state);
        ConnectivityService* watch = ConnectivityService::instance();
        Shown screen(state);
        auto* overlay = screen.screen->findChild<QWidget*>(QStringLiteral("orderLoadOverlay"));
        auto* detail = screen.screen->findChild<QLabel*>(QStringLiteral("orderLoadErrorText"));

        for (int attempt = 1; attempt <= 2; ++attempt) {
            if (attempt == 1)
                state.order().loadPendingOrderForServiceType(ServiceType::takeaway);
            else { // by keys: the card gave Retry the keyboard
                auto* retry = screen.screen->findChild<QPushButton*>(QStringLiteral("orderLoadRetry"));
                QCOMPARE(retry->window()->focusWidget(), retry);
                QTest::keyClick(retry, Qt::Key_Return);
            }
            QVERIFY(state.order().isLoadingOrder());
            QTRY_VERIFY(!state.order().isLoadingOrder());
            QVERIFY(!watch->isOnline()); // the time-out counts as a network failure
            QVERIFY(state.order().orderLoadTimedOut());
            QVERIFY(overlay->isVisible());
            QVERIFY(detail->isVisible());
            QCOMPARE(detail->text(), ::tr(QStringLiteral("back_office_no_answer")));
            if (attempt == 1 && !qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS")) {
                for (const QLocale::Language language : {QLocale::Khmer, QLocale::English}) {
                    QLocale::setDefault(QLocale(language)); // as the root view sets it
                    state.settings().setLanguage(language == QLocale::Khmer ? QStringLiteral("kh")
                                                                            : QStringLiteral("en"));
                    saveScreenshot(&screen.stack,
                                   QStringLiteral("order-no-answer-") + state.settings().selectedLanguage);
                }
            }
            // The probe connects: online again, and the card stays for the cashier to answer.
            QVERIFY(awaitTask(watch->checkConnection()));
            QVERIFY(!state.order().isLoadingOrder());
            QVERIFY(state.order().orderLoadError() && state.order().canRetryOrderLoad());
            QCOMPARE(reads(path), attempt);
        }

        // Dismissed, the sale is the cashier's again; a later reconnection leaves it so.
        QTest::mouseClick(screen.screen->findChild<QPushButton*>(QStringLiteral("orderLoadDismiss")), Qt::LeftButton);
        QVERIFY(!overlay->isVisible());
        watch->markOffline();
        QVERIFY(awaitTask(watch->checkConnection()));
        QVERIFY(!state.order().isLoadingOrder());
        QVERIFY(!overlay->isVisible());
        QCOMPARE(reads(path), 2);
        watch->setBaseUrlProvider({});
        QVERIFY(m_backoffice.clearScripts());
    }

    // The cart's reload of a table reads the tables first. When that read gets no answer within
    // the limit the order is not read as well (another limit under the loading card): the card
    // says why at once, and its Retry runs the whole reload again.
    void silentTablesEndTheTableReloadAtTheLimit()
    {
        QVERIFY(m_env.prepare());
        QVERIFY(m_backoffice.prepareOrders());
        QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", "/api/floors"}, {"delayMs", 60000}, {"times", 1}}));
        QVERIFY(m_backoffice.resetJournal());
        PosState state;
        fillSellingStore(state);
        seatAtTable(state, QStringLiteral("Ground"));
        aimWithShortLimit(state);
        ConnectivityService* watch = ConnectivityService::instance();
        Shown screen(state);
        auto* detail = screen.screen->findChild<QLabel*>(QStringLiteral("orderLoadErrorText"));

        QTest::mouseClick(named<QToolButton>(screen.screen, QStringLiteral("reloadTable")), Qt::LeftButton);
        QVERIFY(state.order().isLoadingOrder());
        QTRY_VERIFY(!state.order().isLoadingOrder());
        QVERIFY(state.order().orderLoadTimedOut());
        QVERIFY(state.order().canRetryOrderLoad());
        QVERIFY(detail->isVisible());
        QCOMPARE(detail->text(), ::tr(QStringLiteral("back_office_no_answer")));
        QCOMPARE(reads("/api/floors"), 1);
        QCOMPARE(reads("/api/orders/table/5/pending"), 0);
        QVERIFY(awaitTask(watch->checkConnection())); // online again; the card stays
        QVERIFY(!state.order().isLoadingOrder());

        // The back office answers again: Retry reads the tables, then the table's order.
        QTest::mouseClick(screen.screen->findChild<QPushButton*>(QStringLiteral("orderLoadRetry")), Qt::LeftButton);
        QVERIFY(state.order().isLoadingOrder());
        QTRY_VERIFY(!state.order().isLoadingOrder());
        QVERIFY(!state.order().orderLoadError());
        QCOMPARE(reads("/api/floors"), 2);
        QCOMPARE(reads("/api/orders/table/5/pending"), 1);
        watch->setBaseUrlProvider({});
        QVERIFY(m_backoffice.clearScripts());
    }

    // A table's order that cannot be read empties the cart under the failure card. Dismissed,
    // by tap or by Escape, the floor plan is back as before the tap: no table, no order, so
    // nothing the cashier does next opens a second order on the table. Tapping it again reads
    // the order the back office still holds.
    void dismissedTableLoadLeavesTheTable_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("tap") << false;
        QTest::newRow("escape") << true;
    }
    void dismissedTableLoadLeavesTheTable()
    {
        QFETCH(bool, byKey);
        QVERIFY(m_env.prepare());
        QVERIFY(m_backoffice.prepareOrders());
        const Json seeded = awaitTask(m_backoffice.orderWrites().createOrder(
            {{"serviceType", "Dine-in"},
             {"tableId", 5},
             {"status", "Pending"},
             {"items", Json::array({Json{{"productId", 10}, {"productName", "Latte"}, {"quantity", 2.0}}})}}));
        const std::string orderPath = "/api/orders/" + std::to_string(seeded["id"].get<int>());
        PosState state;
        fillSellingStore(state);
        m_backoffice.aim(state.api());
        state.order().presetServiceType(ServiceType::dineIn);
        awaitTask(state.tables().refreshTables());
        std::optional<TableModel> table;
        for (const FloorModel& floor : state.tables().floors())
            for (const TableModel& t : floor.tables)
                if (t.id == 5)
                    table = t;
        QVERIFY(table);
        QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", orderPath}, {"status", 500}, {"times", -1}}));
        QVERIFY(m_backoffice.resetJournal());
        Shown screen(state);
        auto* overlay = screen.screen->findChild<QWidget*>(QStringLiteral("orderLoadOverlay"));
        QWidget* plan = screen.screen->floorPlan();
        QVERIFY(plan->isVisible());

        FloorPlanPanel::applyTapRule(state, *table, plan); // the table's one order, by its id
        QTRY_VERIFY(!state.order().isLoadingOrder());
        QVERIFY(state.order().orderLoadError());
        QVERIFY(overlay->isVisible());
        if (byKey) {
            QWidget* focus = screen.stack.focusWidget();
            QVERIFY(focus && overlay->isAncestorOf(focus));
            QTest::keyClick(focus, Qt::Key_Escape);
        } else {
            QTest::mouseClick(named<QPushButton>(screen.screen, QStringLiteral("orderLoadDismiss")), Qt::LeftButton);
        }
        QVERIFY(!overlay->isVisible());
        QVERIFY(plan->isVisible());
        QVERIFY(!state.tables().selectedTable());
        QVERIFY(!state.order().activeOrderId());
        QVERIFY(state.order().items().isEmpty());
        state.order().addToCartWithQuantity(state.catalogue().products.first(), 1); // a scan under the plan
        QVERIFY(!state.order().isSyncingOrder());

        QVERIFY(m_backoffice.clearScripts());
        FloorPlanPanel::applyTapRule(state, *table, plan);
        QTRY_VERIFY(!state.order().isLoadingOrder());
        QCOMPARE(state.order().activeOrderId(), seeded["id"].get<int>());
        QCOMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items().first().quantity, 2.0);
        QCOMPARE(awaitTask(m_backoffice.api().fetchOrders()).size(), 1);
        for (const Json& entry : m_backoffice.settledJournal())
            QVERIFY2(entry["method"] != "POST", entry.dump().c_str());
    }
};

KIRRALO_TEST_MAIN(TestPosOrderLoad)
} // namespace test_pos_order_load
#include "test_pos_order_load.moc"
