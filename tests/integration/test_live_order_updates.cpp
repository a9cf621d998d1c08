#include "builders.h"
#include "integration_fixture.h"
#include "order_seed.h"
#include "services/api_service.h"
#include "services/hub_connection.h"
#include "services/signalr_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace test_live_order_updates {

// What a terminal does with another terminal's "OrderUpdated": told by the requests it makes.
namespace {
using Json = nlohmann::ordered_json;

QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }
} // namespace

class TestLiveOrderUpdates : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    BackofficeFixture& m_backoffice = m_env.backoffice();

    QStringList requests() { return requestsIn(m_backoffice.journal()); }
    // A terminal of the stand-in with takeaway order 42 open, the journal emptied.
    bool aimWithOpenTakeaway(PosState& state)
    {
        m_backoffice.aim(state.api());
        state.order().presetServiceType(ServiceType::takeaway);
        kit::seed(state.order()).activeOrderId = 42;
        return m_backoffice.resetJournal();
    }
    // A takeaway cart of one latte pushed to the stand-in; its order's id (0 when it did not go).
    int openTakeawayLatte(PosState& state)
    {
        m_backoffice.aim(state.api());
        state.order().presetServiceType(ServiceType::takeaway);
        state.order().addToCart(kit::product(1, QStringLiteral("Latte"), 2.5), DiscountType::percentage, {}, 0);
        const auto pushed = [&state] {
            return state.order().activeOrderId() && !state.order().isSyncingOrder()
                && state.order().syncRequestCount() == 0;
        };
        if (!QTest::qWaitFor(pushed, 10000))
            return 0;
        return *state.order().activeOrderId();
    }
    // Another terminal makes order `id` two lattes.
    void twoLattesElsewhere(int id)
    {
        const Json order = awaitTask(m_backoffice.api().fetchOrderById(id)).value();
        Json document = Json::object();
        document["serviceType"] = "Takeaway";
        document["status"] = order["status"];
        document["items"] =
            Json::array({Json{{"productId", 1}, {"productName", "Latte"}, {"quantity", 2}, {"unitPrice", 2.5}}});
        document["totalAmount"] = 5.0;
        document["subTotal"] = 5.0;
        awaitTask(m_backoffice.orderWrites().updateOrder(id, document));
    }
    static QStringList requestsIn(const Json& journal)
    {
        QStringList out;
        for (const Json& entry : journal)
            out << text(entry["method"]) + QLatin1Char(' ') + text(entry["path"]);
        return out;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_env.start(&error), qPrintable(error));
        // Refreshes follow each other at once here, unless a test asks for their spacing.
        Tables::setLiveRefreshSpacingForTesting(0);
    }
    void cleanup() { m_env.verifyNothingReopened(); }

    void updateIsHandledAsItConcernsTheCart_data()
    {
        QTest::addColumn<QString>("branch"); // the terminal's; empty: none known
        QTest::addColumn<QString>("serviceType");
        QTest::addColumn<int>("table");       // selected table id; 0: none
        QTest::addColumn<int>("activeOrder"); // 0: none
        QTest::addColumn<QString>("passCode");
        QTest::addColumn<bool>("pushing");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("floorReads"); // each table refresh reads the floors, then the orders
        QTest::addColumn<int>("orderListReads");
        QTest::addColumn<QStringList>("reloads");

        const QStringList none;
        QTest::newRow("branch as a number matches its text")
            << "7"
            << "Takeaway" << 0 << 0 << "" << false << R"({"branchId":7,"serviceType":"Delivery"})" << 1 << 1 << none;
        QTest::newRow("no branch known compares with 1")
            << ""
            << "Takeaway" << 0 << 0 << "" << false << R"({"branchId":"2"})" << 0 << 0 << none;
        QTest::newRow("another branch is ignored")
            << "1"
            << "Takeaway" << 0 << 0 << "" << false << R"({"branchId":"2","orderId":42})" << 0 << 0 << none;
        QTest::newRow("own push in flight drops the update")
            << "1"
            << "Takeaway" << 0 << 42 << "" << true << R"({"orderId":42})" << 0 << 0 << none;
        QTest::newRow("same order id as text")
            << "1"
            << "Takeaway" << 0 << 42 << "" << false << R"({"orderId":"42"})" << 1 << 1
            << QStringList{QStringLiteral("GET /api/orders/42"),
                           QStringLiteral("GET /api/orders/service-type/Takeaway/pending")};
        QTest::newRow("an id that is no number matches nothing")
            << "1"
            << "Dine-in" << 5 << 42 << "" << false << R"({"orderId":"abc","tableId":6})" << 1 << 1 << none;
        // The reload leaves the floors to the quiet refresh the update started.
        QTest::newRow("the selected table") << "1"
                                            << "Dine-in" << 5 << 0 << "" << false << R"({"orderId":99,"tableId":5})"
                                            << 1 << 1 << QStringList{QStringLiteral("GET /api/orders/table/5/pending")};
        QTest::newRow("another table only refreshes")
            << "1"
            << "Dine-in" << 5 << 0 << "" << false << R"({"orderId":99,"tableId":6})" << 1 << 1 << none;
        QTest::newRow("order passes without an open pass re-read the list")
            << "1"
            << "Order Pass" << 0 << 0 << "" << false << R"({"serviceType":"Takeaway"})" << 1 << 2 << QStringList{};
        QTest::newRow("a raw payload reloads the open pass")
            << "1"
            << "Order Pass" << 0 << 0 << "K7Q2XM" << false << R"({"raw":"ping"})" << 1 << 2
            << QStringList{QStringLiteral("GET /api/orders/by-passcode/K7Q2XM")};
        QTest::newRow("service type compared loosely")
            << "1"
            << "Takeaway" << 0 << 0 << "" << false << R"({"serviceType":"  takeaway "})" << 1 << 1
            << QStringList{QStringLiteral("GET /api/orders/service-type/Takeaway/pending")};
        QTest::newRow("another service type only refreshes")
            << "1"
            << "Takeaway" << 0 << 0 << "" << false << R"({"serviceType":"Delivery"})" << 1 << 1 << none;
    }
    void updateIsHandledAsItConcernsTheCart()
    {
        QFETCH(QString, branch);
        QFETCH(QString, serviceType);
        QFETCH(int, table);
        QFETCH(int, activeOrder);
        QFETCH(QString, passCode);
        QFETCH(bool, pushing);
        QFETCH(QString, payload);
        QFETCH(int, floorReads);
        QFETCH(int, orderListReads);
        QFETCH(QStringList, reloads);

        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        state.api().setBaseUrl(m_backoffice.apiUrl());
        state.api().setBranchId(branch.isEmpty() ? std::nullopt : std::optional<QString>(branch));
        state.order().presetServiceType(*fromText<ServiceType>(serviceType));
        if (table) {
            TableModel t;
            t.id = table;
            t.name = QStringLiteral("T%1").arg(table);
            kit::seed(state.tables()).selectedTable = t;
        }
        if (activeOrder)
            kit::seed(state.order()).activeOrderId = activeOrder;
        if (!passCode.isEmpty())
            kit::seed(state.order()).passCode = passCode;
        QVERIFY(m_backoffice.resetJournal());
        // The cart's own push, still in flight when the update arrives (not awaited).
        if (pushing)
            state.order().syncActiveOrder();

        awaitTask(state.tables().handleRemoteOrderUpdate(Json::parse(payload.toStdString())));
        QTRY_COMPARE(requests().count(QStringLiteral("GET /api/floors")), floorReads);
        QTRY_COMPARE(requests().count(QStringLiteral("GET /api/orders")), orderListReads);

        const QStringList settled = requestsIn(m_backoffice.settledJournal());
        QStringList seen = settled;
        seen.removeAll(QStringLiteral("GET /api/floors"));
        seen.removeAll(QStringLiteral("GET /api/orders"));
        if (pushing) { // the push itself, the one write here, and the read right before it
            QCOMPARE(seen.takeFirst(), QStringLiteral("GET /api/orders/%1").arg(activeOrder));
            QCOMPARE(seen.takeFirst(), QStringLiteral("PUT /api/orders/%1").arg(activeOrder));
        }
        QCOMPARE(seen, reloads);
        QCOMPARE(settled.count(QStringLiteral("GET /api/floors")), floorReads);
    }

    // A busy branch: updates that arrive while a quiet refresh runs ask for one refresh after it,
    // never one each; the open order is still reloaded for the update that names it.
    void burstDuringARefreshQueuesOneMore_data()
    {
        QTest::addColumn<int>("updates");
        QTest::addColumn<int>("namingTheOrder"); // the update's place in the burst; -1: none
        QTest::addColumn<int>("refreshes");

        QTest::newRow("one update") << 1 << -1 << 1;
        QTest::newRow("a second one queues") << 2 << -1 << 2;
        QTest::newRow("fifty queue one") << 50 << -1 << 2;
        QTest::newRow("one of fifty names the open order") << 50 << 17 << 2;
    }
    void burstDuringARefreshQueuesOneMore()
    {
        QFETCH(int, updates);
        QFETCH(int, namingTheOrder);
        QFETCH(int, refreshes);

        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        QVERIFY(aimWithOpenTakeaway(state));

        // The first starts a refresh that waits on the floors; the rest arrive before it ends.
        for (int i = 0; i < updates; ++i) {
            const Json update = i == namingTheOrder ? Json{{"orderId", 42}, {"serviceType", "Delivery"}}
                                                    : Json{{"orderId", 900 + i}, {"serviceType", "Delivery"}};
            state.tables().handleRemoteOrderUpdate(update); // not awaited, as the hub client calls it
        }
        QTRY_COMPARE(requests().count(QStringLiteral("GET /api/orders")), refreshes);
        QStringList settled = requestsIn(m_backoffice.settledJournal());
        QCOMPARE(settled.count(QStringLiteral("GET /api/floors")), refreshes);
        QCOMPARE(settled.count(QStringLiteral("GET /api/orders/42")), namingTheOrder >= 0 ? 1 : 0);
        for (int i = 0; i < updates; ++i)
            QVERIFY(!settled.contains(QStringLiteral("GET /api/orders/%1").arg(900 + i)));

        // Once the burst is read, the next update refreshes again.
        state.tables().handleRemoteOrderUpdate(Json{{"orderId", 901}, {"serviceType", "Delivery"}});
        QTRY_COMPARE(requests().count(QStringLiteral("GET /api/orders")), refreshes + 1);
        settled = requestsIn(m_backoffice.settledJournal());
        QCOMPARE(settled.count(QStringLiteral("GET /api/floors")), refreshes + 1);
    }

    // Refreshes keep their spacing: updates that come once a refresh has ended, but before the
    // spacing has passed, wait for the next refresh; the cart's read of its open order does not.
    void updatesWithinTheSpacingWaitForTheNextRefresh()
    {
        Tables::setLiveRefreshSpacingForTesting(60000);
        const auto restore = qScopeGuard([] { Tables::setLiveRefreshSpacingForTesting(0); });
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        QVERIFY(aimWithOpenTakeaway(state));
        QSignalSpy refreshed(&state.tables(), &Tables::changed);

        const Json elsewhere{{"orderId", 900}, {"serviceType", "Delivery"}};
        state.tables().handleRemoteOrderUpdate(elsewhere);
        QTRY_COMPARE(requests().count(QStringLiteral("GET /api/orders")), 1);
        QTRY_VERIFY(!refreshed.isEmpty());
        for (int i = 0; i < 5; ++i)
            state.tables().handleRemoteOrderUpdate(elsewhere);
        // Handled once the cart has read its order, which goes out after any refresh they start.
        awaitTask(state.tables().handleRemoteOrderUpdate(Json{{"orderId", 42}, {"serviceType", "Takeaway"}}));
        const QStringList settled = requestsIn(m_backoffice.settledJournal());
        QVERIFY(settled.contains(QStringLiteral("GET /api/orders/42")));
        QCOMPARE(settled.count(QStringLiteral("GET /api/floors")), 1);
        QCOMPARE(settled.count(QStringLiteral("GET /api/orders")), 1);
    }

    // A busy branch through the hub itself: a hundred "OrderUpdated" in one message, every one
    // naming the open order, as the stand-in's hub sends them. The terminal makes one refresh
    // and one read of the order at a time and queues one more of each, whatever the burst's
    // length; the cart, changed elsewhere just before, ends as the back office holds it.
    void hubBurstKeepsRequestsBounded()
    {
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        const int id = openTakeawayLatte(state);
        QVERIFY(id != 0);

        // The hub link; the terminal listens from the burst on.
        SignalRService* hub = SignalRService::instance();
        hub->setSources([&state] { return state.api().baseUrl(); }, [&state] { return state.api().branchId(); });
        int seen = 0;
        QObject listening; // goes with `seen`
        connect(hub, &SignalRService::orderUpdated, &listening, [&seen](const Json&) { ++seen; });
        hub->initAndConnect();
        QTRY_VERIFY_WITH_TIMEOUT(hub->connection()->state() == HubConnection::State::Connected, 10000);

        twoLattesElsewhere(id);
        QTRY_COMPARE(seen, 1);
        connect(hub, &SignalRService::orderUpdated, &state.tables(), &Tables::handleRemoteOrderUpdate);
        QVERIFY(m_backoffice.resetJournal());

        constexpr int burst = 100;
        const Json update{{"orderId", id}, {"tableId", nullptr}, {"serviceType", "Takeaway"}, {"branchId", "1"}};
        const std::string message =
            Json{{"type", 1}, {"target", "OrderUpdated"}, {"arguments", Json::array({update})}}.dump();
        std::string frame;
        for (int i = 0; i < burst; ++i)
            frame += message + '\x1e';
        QCOMPARE(m_backoffice.control("POST", QStringLiteral("hub/send"), Json{{"frame", frame}}).value("sent", Json()),
                 Json(1));
        QTRY_COMPARE(seen, 1 + burst);
        QTRY_COMPARE_WITH_TIMEOUT(state.order().items().value(0).quantity, 2.0, 10000);

        // The first of each runs, the other 99 queue one more: two refreshes (the floors, then
        // every order) and two reads of the open order at most, each followed by a reload at
        // most. The second read is left out when the first one's reload began after the burst
        // had come: that reload read what the burst changed.
        const QString read = QStringLiteral("GET /api/orders/%1").arg(id);
        const QString reload = QStringLiteral("GET /api/orders/service-type/Takeaway/pending");
        QTRY_COMPARE(requests().count(QStringLiteral("GET /api/floors")), 2);
        QTRY_COMPARE(requests().count(QStringLiteral("GET /api/orders")), 2);
        const QStringList settled = requestsIn(m_backoffice.settledJournal());
        const QString seenRequests = settled.join(QStringLiteral(", "));
        QVERIFY2(settled.count(read) >= 1 && settled.count(read) <= 2, qPrintable(seenRequests));
        QVERIFY2(settled.count(reload) >= 1 && settled.count(reload) <= 2, qPrintable(seenRequests));
        QVERIFY2(settled.size() <= 8, qPrintable(seenRequests));
        QCOMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items().at(0).quantity, 2.0);
    }

    // Updates that keep naming the open order, about a hundred a second: its passes start the
    // spacing apart (one read in flight, one queued), and another till's change made meanwhile
    // still shows within a couple of spacings.
    void steadyStreamReadsTheOpenOrderOncePerSpacing()
    {
        constexpr int spacingMs = 250;
        Tables::setLiveRefreshSpacingForTesting(spacingMs);
        const auto restore = qScopeGuard([] { Tables::setLiveRefreshSpacingForTesting(0); });
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        const int id = openTakeawayLatte(state);
        QVERIFY(id != 0);
        QVERIFY(m_backoffice.resetJournal());

        const Json update{{"orderId", id}, {"serviceType", "Takeaway"}, {"branchId", "1"}};
        QElapsedTimer clock;
        clock.start();
        qint64 changedAt = -1;
        qint64 shownAt = -1;
        while (clock.elapsed() < 1500) {
            state.tables().handleRemoteOrderUpdate(update); // as the hub hands it on: not awaited
            if (changedAt < 0 && clock.elapsed() >= 600) {
                twoLattesElsewhere(id);
                changedAt = clock.elapsed();
            }
            if (shownAt < 0 && state.order().items().value(0).quantity == 2.0)
                shownAt = clock.elapsed();
            QTest::qWait(10);
        }
        const qint64 elapsed = clock.elapsed();
        QVERIFY(changedAt >= 0);
        QVERIFY2(shownAt >= 0 && shownAt - changedAt <= 3 * spacingMs,
                 qPrintable(QStringLiteral("changed at %1 ms, shown at %2 ms").arg(changedAt).arg(shownAt)));
        const QString read = QStringLiteral("GET /api/orders/%1").arg(id);
        const qsizetype reads = requestsIn(m_backoffice.settledJournal()).count(read);
        QVERIFY2(reads >= 3 && reads <= elapsed / spacingMs + 2,
                 qPrintable(QStringLiteral("%1 reads in %2 ms").arg(reads).arg(elapsed)));
        QCOMPARE(state.order().items().size(), 1);
    }

    // The back office announces this terminal's own push too. Its echo finds the order as the
    // cart holds it: no reload, so no loading card over the sale. A change made elsewhere still
    // reloads the cart.
    void echoOfOwnPushReloadsNothing()
    {
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        m_backoffice.aim(state.api());
        state.order().presetServiceType(ServiceType::takeaway);
        state.order().addToCart(kit::product(1, QStringLiteral("Latte"), 2.5), DiscountType::percentage, {}, 0);
        state.order().addToCart(kit::product(1, QStringLiteral("Latte"), 2.5), DiscountType::percentage, {}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(state.order().activeOrderId() && !state.order().isSyncingOrder()
                                     && state.order().syncRequestCount() == 0,
                                 10000);
        const int id = *state.order().activeOrderId();
        bool loading = false;
        QObject watch;
        QObject::connect(&state, &PosState::changed, &watch,
                         [&] { loading = loading || state.order().isLoadingOrder(); });
        QVERIFY(m_backoffice.resetJournal());

        awaitTask(state.tables().handleRemoteOrderUpdate(Json{{"orderId", id}, {"serviceType", "Takeaway"}}));
        QVERIFY(!loading);
        QCOMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items()[0].quantity, 2.0);
        QVERIFY(!requests().contains(QStringLiteral("GET /api/orders/service-type/Takeaway/pending")));

        // Another terminal adds a line: the same kind of message now reloads the cart.
        Json order = awaitTask(m_backoffice.api().fetchOrderById(id)).value();
        Json document = Json::object();
        document["serviceType"] = "Takeaway";
        document["status"] = order["status"];
        Json items = Json::array();
        items.push_back(Json{{"productId", 1}, {"productName", "Latte"}, {"quantity", 3}, {"unitPrice", 2.5}});
        document["items"] = items;
        document["totalAmount"] = 7.5;
        document["subTotal"] = 7.5;
        awaitTask(m_backoffice.orderWrites().updateOrder(id, document));
        awaitTask(state.tables().handleRemoteOrderUpdate(Json{{"orderId", id}, {"serviceType", "Takeaway"}}));
        QVERIFY(loading);
        QTRY_COMPARE(state.order().items().size(), 1);
        QTRY_COMPARE(state.order().items()[0].quantity, 3.0);
    }

    // Another till opens a second order on the cart's table. The reload that update asks for
    // reads the table's newest order; when the cashier chooses meanwhile, whether the read is
    // out or still waits for the spacing, the cashier's choice stays: the other party's order
    // never takes the cart's place, nor is the cart's order told ended elsewhere.
    void cashiersChoiceOutlivesAReloadAskedBeforeIt_data()
    {
        QTest::addColumn<bool>("readOut");  // else the reload waits for the spacing
        QTest::addColumn<bool>("takeaway"); // the choice: takeaway, else the party's own order

        QTest::newRow("takeaway while the table is read") << true << true;
        QTest::newRow("the party's order while the reload waits") << false << false;
    }
    void cashiersChoiceOutlivesAReloadAskedBeforeIt()
    {
        QFETCH(bool, readOut);
        QFETCH(bool, takeaway);
        Tables::setLiveRefreshSpacingForTesting(readOut ? 0 : 300);
        const auto restore = qScopeGuard([] { Tables::setLiveRefreshSpacingForTesting(0); });
        QVERIFY(m_backoffice.prepareOrders());
        const auto openOnTable = [this] {
            const Json line{{"productId", 1}, {"productName", "Latte"}, {"quantity", 1}, {"unitPrice", 2.5}};
            const Json order{{"serviceType", "Dine-in"},
                             {"tableId", 5},
                             {"status", "Pending"},
                             {"items", Json::array({line})},
                             {"totalAmount", 2.5}};
            return awaitTask(m_backoffice.orderWrites().createOrder(order))["id"].get<int>();
        };
        const int party = openOnTable();

        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        m_backoffice.aim(state.api());
        TableModel table;
        table.id = 5;
        table.name = QStringLiteral("T5");
        state.order().presetServiceType(ServiceType::dineIn);
        awaitTask(state.tables().selectTable(table, party));
        QCOMPARE(state.order().activeOrderId(), party);
        QSignalSpy ended(&state.order(), &ActiveOrder::orderEndedElsewhere);
        if (!readOut) // a pass a moment ago: the next one waits for the spacing
            awaitTask(state.tables().handleRemoteOrderUpdate(Json{{"orderId", party}, {"tableId", 5}}));
        else
            QVERIFY(m_backoffice.script(
                Json{{"method", "GET"}, {"path", "/api/orders/table/5/pending"}, {"delayMs", 400}, {"times", 1}}));

        const int other = openOnTable();
        QVERIFY(m_backoffice.resetJournal());
        QCoro::Task<void> update = state.tables().handleRemoteOrderUpdate(Json{{"orderId", other}, {"tableId", 5}});
        if (takeaway)
            awaitTask(state.order().setServiceType(ServiceType::takeaway));
        else
            awaitTask(state.tables().selectTable(table, party));
        awaitTask(std::move(update)); // the update's pass has ended

        QCOMPARE(state.order().serviceType(), takeaway ? ServiceType::takeaway : ServiceType::dineIn);
        QCOMPARE(state.order().activeOrderId(), takeaway ? std::optional<int>() : std::optional<int>(party));
        QCOMPARE(state.tables().selectedTable().has_value(), !takeaway);
        QVERIFY(!state.order().isLoadingOrder());
        QVERIFY(ended.isEmpty());
        if (readOut)
            QVERIFY(requests().contains(QStringLiteral("GET /api/orders/table/5/pending"))); // it was read
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestLiveOrderUpdates)
} // namespace test_live_order_updates
#include "test_live_order_updates.moc"
