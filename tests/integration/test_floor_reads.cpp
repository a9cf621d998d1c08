#include "integration_fixture.h"
#include "models/record_error.h"
#include "order_writes.h"
#include "services/api_service.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QtTest>

namespace test_floor_reads {

// The floors' read: the branch's order list is read one order at a time and only the open orders
// on tables are kept; refreshes that ask together share one read, and one that asks after the
// orders may have changed reads again. Demo data: floor 1 holds tables 1-6, floor 2 tables 7-10.
namespace {
using Json = nlohmann::ordered_json;

QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

Json tableOrder(int tableId, const char* status)
{
    return Json{{"serviceType", "Dine-in"}, {"tableId", tableId}, {"status", status}, {"items", Json::array()}};
}

QString statusOf(const PosState& state, int tableId)
{
    for (const FloorModel& floor : state.tables().floors())
        for (const TableModel& table : floor.tables)
            if (table.id == tableId)
                return table.status.text();
    return {};
}
} // namespace

class TestFloorReads : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    BackofficeFixture& m_backoffice = m_env.backoffice();

    // How many times `path` was read since the journal was reset.
    int reads(const char* path)
    {
        int count = 0;
        for (const Json& entry : m_backoffice.settledJournal())
            count += text(entry["method"]) == QLatin1String("GET") && text(entry["path"]) == QLatin1String(path);
        return count;
    }
    Json createOrder(const Json& document) { return awaitTask(m_backoffice.orderWrites().createOrder(document)); }

private slots:
    void init()
    {
        QVERIFY(m_env.prepare());
        Tables::setLiveRefreshSpacingForTesting(0);
    }
    void cleanup() { m_env.verifyNothingReopened(); }
    void cleanupTestCase() { Tables::setLiveRefreshSpacingForTesting(1000); }

    // Refreshes asked while one read is on its way (the floor plan's timer, a live update, the
    // panel's button) wait for it instead of reading the floors and every order again; each still
    // ends as a refresh of its own kind.
    void refreshesAskedTogetherShareOneRead()
    {
        createOrder(tableOrder(1, "Pending"));
        createOrder(tableOrder(2, "Billing"));
        for (int i = 0; i < 5; ++i)
            createOrder(Json{{"serviceType", "Takeaway"}, {"status", "Invoice"}, {"items", Json::array()}});
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        QVERIFY(m_backoffice.script(Json{{"method", "GET"}, {"path", "/api/floors"}, {"delayMs", 300}}));
        QVERIFY(m_backoffice.resetJournal());

        QCoro::Task<void> visible = state.tables().refreshTables();
        QVERIFY(state.tables().isLoadingTables());
        QCoro::Task<void> silent = state.tables().refreshTables(true);
        QCoro::Task<void> again = state.tables().refreshTables();
        awaitTask(std::move(silent));
        awaitTask(std::move(visible));
        awaitTask(std::move(again));

        QCOMPARE(reads("/api/floors"), 1);
        QCOMPARE(reads("/api/orders"), 1);
        QVERIFY(!state.tables().isLoadingTables());
        QVERIFY(!state.tables().tablesError());
        QCOMPARE(statusOf(state, 1), QStringLiteral("Occupied"));
        QCOMPARE(statusOf(state, 2), QStringLiteral("Billing"));
        QCOMPARE(statusOf(state, 3), QStringLiteral("Available"));
        // Only the open orders on tables are kept of the list.
        QCOMPARE(state.tables().tableOrders().keys(), (QList<int>{1, 2}));
        QCOMPARE(state.tables().tableOrders()[1].size(), 1);
        QCOMPARE(text(state.tables().tableOrders()[2][0]["status"]), QStringLiteral("Billing"));

        // Once that read has been answered, the next refresh reads afresh.
        awaitTask(state.tables().refreshTables(true));
        QCOMPARE(reads("/api/orders"), 2);
    }

    // A refresh asked after the orders may have changed never takes a read sent before: not
    // after a write of this terminal ended, nor after the hub told of another till's change.
    void aRefreshAfterAChangeReadsAgain_data()
    {
        QTest::addColumn<bool>("ownWrite");
        QTest::newRow("this terminal's write") << true;
        QTest::newRow("another till's change, told by the hub") << false;
    }
    void aRefreshAfterAChangeReadsAgain()
    {
        QFETCH(bool, ownWrite);
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        // The first read's floors come late, so that it is still on its way when the change lands.
        QVERIFY(m_backoffice.script(Json{{"method", "GET"}, {"path", "/api/floors"}, {"delayMs", 400}}));
        QVERIFY(m_backoffice.resetJournal());
        QCoro::Task<void> before = state.tables().refreshTables(true);

        if (ownWrite) {
            awaitTask(orderWritesForTests(state.api()).createOrder(tableOrder(4, "Pending")));
            awaitTask(state.tables().refreshTables());
        } else {
            const Json created = createOrder(tableOrder(4, "Pending"));
            awaitTask(state.tables().handleRemoteOrderUpdate(
                Json{{"orderId", created["id"]}, {"tableId", 4}, {"serviceType", "Dine-in"}, {"branchId", "1"}}));
            QTRY_COMPARE_WITH_TIMEOUT(reads("/api/floors"), 2, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(statusOf(state, 4), QStringLiteral("Occupied"), 5000);
        }
        QCOMPARE(reads("/api/floors"), 2);
        QCOMPARE(statusOf(state, 4), QStringLiteral("Occupied"));
        QCOMPARE(state.tables().tableOrders().value(4).size(), 1);

        // The older read ends last and changes nothing the newer one showed.
        awaitTask(std::move(before));
        QCOMPARE(statusOf(state, 4), QStringLiteral("Occupied"));
        QCOMPARE(state.tables().tableOrders().value(4).size(), 1);
        QCOMPARE(reads("/api/orders"), 2);
    }

    // The hub tells this terminal of its own writes too: that echo shares the read sent after the
    // write ended. A second update for the same order is another change and reads again.
    void theEchoOfAnOwnWriteSharesTheRead()
    {
        const int id = createOrder(tableOrder(5, "Pending"))["id"].get<int>();
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        // Through the door, as every order write of the terminal goes: it tells which order it wrote.
        awaitTask(state.pendingWrites().send(PendingWrites::OrderWrite::Kind::update, id, tableOrder(5, "Billing")));
        QVERIFY(m_backoffice.script(Json{{"method", "GET"}, {"path", "/api/floors"}, {"delayMs", 300}}));
        QVERIFY(m_backoffice.resetJournal());
        QCoro::Task<void> afterTheWrite = state.tables().refreshTables();
        const Json update{{"orderId", id}, {"tableId", 5}, {"serviceType", "Dine-in"}, {"branchId", "1"}};
        awaitTask(state.tables().handleRemoteOrderUpdate(update));
        awaitTask(std::move(afterTheWrite));
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(state, 5), QStringLiteral("Billing"), 5000);
        QCOMPARE(reads("/api/floors"), 1);

        awaitTask(state.tables().handleRemoteOrderUpdate(update));
        QTRY_COMPARE_WITH_TIMEOUT(reads("/api/floors"), 2, 5000);
    }

    // An order list that cannot be read leaves every table free and keeps nothing of the part
    // read before the fault; the floors still load.
    void anUnreadableOrderListLeavesTheTablesFree_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::newRow("refused") << 500 << QStringLiteral(R"({"message":"down"})");
        QTest::newRow("not a list") << 200 << QStringLiteral(R"({"orders":[]})");
        QTest::newRow("broken after an open order")
            << 200 << QStringLiteral(R"([{"id":1,"tableId":1,"status":"Pending"},{"id":2,"tableId":)");
        QTest::newRow("an element that is no order, then a broken one")
            << 200 << QStringLiteral(R"([{"id":1,"tableId":1,"status":"Pending"},7,{"id":)");
    }
    void anUnreadableOrderListLeavesTheTablesFree()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        createOrder(tableOrder(2, "Pending"));
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        awaitTask(state.tables().refreshTables());
        QCOMPARE(statusOf(state, 2), QStringLiteral("Occupied"));

        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", status}, {"body", body.toStdString()}}));
        awaitTask(state.tables().refreshTables());
        QCOMPARE(state.tables().floors().size(), 2);
        QVERIFY(state.tables().tableOrders().isEmpty());
        QCOMPARE(statusOf(state, 1), QStringLiteral("Available"));
        QCOMPARE(statusOf(state, 2), QStringLiteral("Available"));
        QVERIFY(!state.tables().tablesError());
    }

    // A list read whole but holding an element that is no order: the open orders before it keep
    // their tables, those after it are not reached.
    void anElementThatIsNoOrderKeepsTheOrdersBeforeIt_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QList<int>>("occupied");
        // An open order on `table`, with the id 100 + table.
        const auto on = [](int table) {
            return QStringLiteral(R"({"id":%1,"tableId":%2,"status":"Pending"})").arg(100 + table).arg(table);
        };
        QTest::newRow("a number after an open order") << QStringLiteral("[%1,7,%2]").arg(on(1), on(3)) << QList<int>{1};
        QTest::newRow("a text between open orders")
            << QStringLiteral(R"([%1,%2,"x",%3])").arg(on(1), on(3), on(4)) << QList<int>{1, 3};
        QTest::newRow("a list first") << QStringLiteral("[[],%1]").arg(on(1)) << QList<int>{};
        QTest::newRow("null last") << QStringLiteral("[%1,%2,null]").arg(on(1), on(3)) << QList<int>{1, 3};
    }
    void anElementThatIsNoOrderKeepsTheOrdersBeforeIt()
    {
        QFETCH(QString, body);
        QFETCH(QList<int>, occupied);
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", body.toStdString()}}));
        awaitTask(state.tables().refreshTables());
        QCOMPARE(state.tables().floors().size(), 2);
        QCOMPARE(state.tables().tableOrders().keys(), occupied);
        for (int table = 1; table <= 4; ++table)
            QCOMPARE(statusOf(state, table),
                     occupied.contains(table) ? QStringLiteral("Occupied") : QStringLiteral("Available"));
        for (const int table : occupied)
            QCOMPARE(state.tables().tableOrders().value(table).first()["id"].get<int>(), 100 + table);
        QVERIFY(!state.tables().tablesError());
    }

    // The client's reading one order at a time: every order in list order, the faults as the
    // whole-list reading reports them, and what the caller raised.
    void readingOrdersOneAtATime()
    {
        const int first = createOrder(tableOrder(1, "Pending"))["id"].get<int>();
        const int second = createOrder(tableOrder(2, "Invoice"))["id"].get<int>();
        ApiService& api = m_backoffice.api();
        QList<int> seen;
        const std::function<void(const Json&)> each = [&seen](const Json& order) { seen << order["id"].get<int>(); };
        awaitTask(api.readOrders(each));
        QCOMPARE(seen, (QList<int>{first, second}));
        seen.clear();
        awaitTask(api.readOrders(each, {"status", [](std::string_view status) { return status != "Invoice"; }}));
        QCOMPARE(seen, QList<int>{first});

        const std::function<void(const Json&)> refuse = [](const Json&) {
            throw std::runtime_error("the caller's own fault");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(api.readOrders(refuse)));

        QVERIFY(
            m_backoffice.script(Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", "[1]"}}));
        QVERIFY_THROWS_EXCEPTION(ApiService::ListElementError, awaitTask(api.readOrders(each)));
        QVERIFY(
            m_backoffice.script(Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", "[1,"}}));
        seen.clear();
        try {
            awaitTask(api.readOrders(each));
            QFAIL("a broken list was read");
        } catch (const ApiService::ListElementError&) {
            QFAIL("a broken list was taken for a sound one");
        } catch (const RecordError&) { }
        QVERIFY(m_backoffice.script(Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", 404}, {"body", "{}"}}));
        QVERIFY_THROWS_EXCEPTION(ApiError, awaitTask(api.readOrders(each)));
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestFloorReads)
} // namespace test_floor_reads
#include "test_floor_reads.moc"
