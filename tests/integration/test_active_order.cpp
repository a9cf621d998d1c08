#include "builders.h"
#include "checkout_seed.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "order_seed.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QtTest>

namespace test_active_order {

// The cart kept in step with the back office: pushes, read-backs, tables and whole-order
// actions, checked by what the stand-in back office received.
namespace {
using Json = nlohmann::ordered_json;

using kit::table;

// Each call builds an equal product, and the cart folds equal products into one line: ten adds
// give one line of quantity 10.
Product latte() { return kit::product(1, QStringLiteral("Latte"), 2.5); }

// A value that is not a JSON string throws here instead of passing as empty text.
QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

// A `printed` above 0 stands for a quantity the kitchen already has, so voiding the order owes it
// a cancellation ticket. The default of 0 owes none.
CartItem line(const Product& product, double quantity, double printed = 0)
{
    return kit::cartLine(product, quantity, printed);
}
} // namespace

// The fixtures are members and so shared by the cases, while a PosState is local to its case, so
// no cart in memory carries over. Qt Test calls init and cleanup around each data row, not just
// once for each test function.
class TestActiveOrder : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.printers = 1}};
    // This reference and the next point into m_env, which therefore has to stay declared before
    // them: members are built in the order of their declaration.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    VirtualPrinterFixture& m_kitchen = m_env.printer();

    // Method and path of every order request since the last reset.
    QStringList orderRequests()
    {
        QStringList out;
        // Takes the journal as it stands at the call, so a case first awaits its task or waits for
        // its pushes. orderWrites() reads the settled journal, as it is used to show that nothing
        // was sent.
        for (const Json& entry : m_backoffice.journal()) {
            const QString path = text(entry["path"]);
            // The prefix also lets in longer paths such as /api/orders/5/void, while a read of
            // /api/floors stays out.
            if (path.startsWith(QLatin1String("/api/orders")))
                out << text(entry["method"]) + QLatin1Char(' ') + path;
        }
        return out;
    }
    // `orderRequest` counts from 0 over the same requests, in the same order, as orderRequests()
    // lists them, reads included. After a POST, a GET and a PUT, the body of the PUT is number 2.
    // An index past the last request gives a null value.
    Json bodyOf(int orderRequest)
    {
        int n = 0;
        for (const Json& entry : m_backoffice.journal()) {
            if (!text(entry["path"]).startsWith(QLatin1String("/api/orders")))
                continue;
            if (n++ == orderRequest)
                return Json::parse(entry["body"].get<std::string>());
        }
        return {};
    }
    // Puts an order into the back office without the till under test. This is an order write
    // itself, so a case that later checks for writes resets the journal after it.
    Json createOrder(const Json& document) { return awaitTask(m_backoffice.orderWrites().createOrder(document)); }
    // The order writes (anything but a read) that reached the stand-in since the last reset.
    QStringList orderWrites()
    {
        QStringList out;
        for (const Json& entry : m_backoffice.settledJournal()) {
            if (text(entry["path"]).startsWith(QLatin1String("/api/orders")) && entry["method"] != "GET")
                out << text(entry["method"]) + QLatin1Char(' ') + text(entry["path"]);
        }
        return out;
    }
    // Order `id` as the back office holds it.
    Json storedOrder(int id) { return awaitTask(m_backoffice.api().fetchOrderById(id)).value_or(Json()); }
    // The QTRY macro runs the event loop while it polls, which lets the network answers come in; a
    // blocking wait would hold them back. On a timeout it marks the case failed and returns from
    // this helper only, so the caller's next lines still run.
    static void waitForPushes(PosState& state) { QTRY_VERIFY_WITH_TIMEOUT(!state.order().isSyncingOrder(), 10000); }

private slots:
    // If the preparation fails, init fails with it, and Qt Test does not run the test function for
    // that row.
    void init() { QVERIFY(m_env.prepare()); }
    // Runs after a failed case as well as after a passed one.
    void cleanup() { m_env.verifyNothingReopened(); }

    // Ten adds while the create is still on its way must end as one create and one update. The
    // first add sends the POST with quantity 1, the other nine only ask for another pass, and once
    // the answer is in, a single follow-up carries the quantity of 10.
    void changesDuringASlowCreateMakeOneMoreUpdate()
    {
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        state.order().presetServiceType(ServiceType::takeaway);
        // Holding the answer back keeps the create open well past the loop below, so the later
        // adds fall within its pass.
        QVERIFY(m_backoffice.script(Json{{"method", "POST"}, {"path", "/api/orders"}, {"delayMs", 600}}));

        for (int i = 0; i < 10; ++i)
            state.order().addToCart(latte(), DiscountType::percentage, {}, 0);
        // Read before the event loop turns again, so no answer has been handled yet and the ten
        // adds stand as ten requests. The count is back at 0 once the pushes end.
        QCOMPARE(state.order().syncRequestCount(), 10);
        waitForPushes(state);

        QVERIFY(state.order().activeOrderId().has_value());
        // The update reads the order right before it goes.
        const QStringList expected{QStringLiteral("POST /api/orders"),
                                   QStringLiteral("GET /api/orders/%1").arg(*state.order().activeOrderId()),
                                   QStringLiteral("PUT /api/orders/%1").arg(*state.order().activeOrderId())};
        QCOMPARE(orderRequests(), expected);
        // Body 0 belongs to the POST, built at the first add. The GET takes number 1, so the PUT
        // with the final quantity is number 2.
        QCOMPARE(bodyOf(0)["items"][0]["quantity"].get<double>(), 1.0);
        QCOMPARE(bodyOf(2)["items"][0]["quantity"].get<double>(), 10.0);
        QCOMPARE(state.order().syncRequestCount(), 0);
        QVERIFY(!state.order().syncRequestedAgain());
        QVERIFY(state.order().activeOrderStatus() == OrderStatus::pending);
    }

    // A dine-in order belongs to a table, so with none selected the add asks for no push and the
    // cart stays in the till.
    void dineInWithoutATablePushesNothing()
    {
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        state.order().presetServiceType(ServiceType::dineIn);
        state.order().addToCart(latte(), DiscountType::percentage, {}, 0);
        QCOMPARE(state.order().syncRequestCount(), 0);
        QVERIFY(!state.order().isSyncingOrder());
        // Called outright to show that the push itself stops without a table, and not just the add
        // that would have asked for it.
        awaitTask(state.order().syncActiveOrder());
        QVERIFY(orderRequests().isEmpty());
    }

    // A failed push does not try again by itself, and it drops the requests gathered while it ran.
    // The cart keeps its quantity of 2 and no order id is set, so the next change sends a second
    // create, now with quantity 3, rather than an update.
    void aFailedPushKeepsTheCartAndTheNextChangeRetries()
    {
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        state.order().presetServiceType(ServiceType::walkIn);
        QVERIFY(m_backoffice.script(Json{{"method", "POST"},
                                         {"path", "/api/orders"},
                                         {"status", 500},
                                         {"delayMs", 300},
                                         {"body", R"j({"message":"database busy"})j"}}));
        state.order().addToCart(latte(), DiscountType::percentage, {}, 0);
        state.order().addToCart(latte(), DiscountType::percentage, {},
                                0); // asked for during the failing pass: dropped with it
        waitForPushes(state);
        QVERIFY(!state.order().activeOrderId());
        QCOMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items()[0].quantity, 2.0);
        QCOMPARE(state.order().syncRequestCount(), 0);
        QVERIFY(!state.order().syncRequestedAgain());
        QCOMPARE(orderRequests().size(), 1);

        state.order().increaseQuantity(state.order().items()[0]);
        waitForPushes(state);
        QVERIFY(state.order().activeOrderId().has_value());
        QCOMPARE(orderRequests(),
                 (QStringList{QStringLiteral("POST /api/orders"), QStringLiteral("POST /api/orders")}));
        QCOMPARE(bodyOf(1)["items"][0]["quantity"].get<double>(), 3.0);
    }

    // The create for table 1 is still unanswered when the selection moves to table 2. Its answer
    // must not set the order id then, or later changes made at table 2 would go to the order of
    // table 1. The request still names table 1, as its body was built before the move.
    void anAnswerForATableLeftBehindIsDropped()
    {
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        state.order().presetServiceType(ServiceType::dineIn);
        // Planted instead of chosen through selectTable(), which would read the table's open order
        // first and so take number 0 in the journal from the POST.
        kit::seed(state.tables()).selectedTable = table(1, QStringLiteral("T1"));
        QVERIFY(m_backoffice.script(Json{{"method", "POST"}, {"path", "/api/orders"}, {"delayMs", 400}}));
        state.order().addToCart(latte(), DiscountType::percentage, {}, 0);
        kit::seed(state.tables()).selectedTable = table(2, QStringLiteral("T2"));
        waitForPushes(state);
        QVERIFY(!state.order().activeOrderId());
        QCOMPARE(bodyOf(0)["tableId"].get<int>(), 1);
    }

    // A table's open order comes back with its modifier rows, discount and remembered number.
    void selectingATableLoadsItsOpenOrder()
    {
        // The second row is a modifier in the flat form the back office stores: product 0 and a
        // name led by the "└" mark. Loading folds it into the Latte before it and cuts the mark
        // off, so two stored rows become one cart line with the modifier "Milk - Oat".
        const Json created = createOrder(Json::parse(R"j({
            "cashierId": "c", "serviceType": "Dine-in (Ground - T3)", "tableId": 3, "status": "Billing",
            "discountType": "FixedAmount", "discountValue": 1.5,
            "items": [{"productId": 1, "productName": "Latte", "quantity": 2.0, "printedQuantity": 2.0},
                      {"productId": 0, "productName": "  └ Milk - Oat", "quantity": 2.0, "unitPrice": 0.5}]})j"));
        const int id = created["id"].get<int>();

        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        // Two different numbers are planted so that the result shows which one wins: 007,
        // remembered for this order, replaces the 099 left in the cart.
        kit::seed(state.tables()).orderWaitingNumbers.insert(id, QStringLiteral("007"));
        kit::seed(state.order()).waitingNumber = QStringLiteral("099");
        awaitTask(state.tables().selectTable(table(3, QStringLiteral("T3"))));

        QCOMPARE(state.order().activeOrderId(), std::optional<int>(id));
        QVERIFY(state.order().activeOrderStatus() == OrderStatus::billing);
        QCOMPARE(state.order().waitingNumber(), std::optional<QString>(QStringLiteral("007")));
        QCOMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items()[0].printedQuantity, 2.0);
        QCOMPARE(state.order().items()[0].selectedModifiers.size(), 1);
        QCOMPARE(state.order().items()[0].selectedModifiers[0].name, QStringLiteral("Milk - Oat"));
        QVERIFY(state.order().discountType() == DiscountType::fixedAmount);
        QCOMPARE(state.order().fixedDiscountAmount(), 1.5);
        QVERIFY(!state.order().orderLoadError());
        QVERIFY(!state.order().isLoadingOrder());
        QVERIFY(!state.tables().isChangingTable());
        // Both Lattes were stored as printed, so an order that has just been loaded owes the
        // kitchen nothing.
        QVERIFY(!state.order().hasKitchenChanges());
    }

    // Only a real "no order" leaves an empty table; a server error is a failed load with a retry,
    // or the next push would open a second order on the table.
    void aTableLoadThatFailsIsNotAnEmptyTable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("failed");
        QTest::newRow("server error") << 500 << true;
        QTest::newRow("bad gateway") << 502 << true;
        QTest::newRow("not found means no order") << 404 << false;
    }
    void aTableLoadThatFailsIsNotAnEmptyTable()
    {
        QFETCH(int, status);
        QFETCH(bool, failed);
        // The table number in this path has to match the one given to selectTable() below, or the
        // scripted status would not meet the load.
        QVERIFY(m_backoffice.script(Json{{"path", "/api/orders/table/5/pending"}, {"status", status}}));
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        awaitTask(state.tables().selectTable(table(5, QStringLiteral("T5"))));
        QCOMPARE(state.order().orderLoadError().has_value(), failed);
        // The retry is offered after a 404 as well as after an error, and no row may leave an
        // order id behind.
        QVERIFY(state.order().canRetryOrderLoad());
        QVERIFY(!state.order().activeOrderId());
        QVERIFY(!state.order().isLoadingOrder());
        // The exception's own prefix has to be cut off before the text is kept as the load error.
        if (failed)
            QVERIFY(!state.order().orderLoadError()->contains(QLatin1String("Exception: ")));
    }

    // Table 1 has a Pending and a Billing order and shows Billing; two Editing orders make table 2
    // Occupied. Tables 3 and 4 stay Available, because lower-case "billing" is not taken for an
    // open status and neither are Invoice and Voided. The takeaway order names no table and
    // changes none.
    void tableStatusesFollowTheOpenOrders()
    {
        auto open = [this](int tableId, const char* status) {
            createOrder(
                Json{{"serviceType", "Dine-in"}, {"tableId", tableId}, {"status", status}, {"items", Json::array()}});
        };
        open(1, "Pending");
        open(1, "Billing");
        open(2, "Editing");
        open(2, "Editing");
        open(3, "billing");
        open(4, "Invoice");
        open(4, "Voided");
        createOrder(Json{{"serviceType", "Takeaway"}, {"status", "Pending"}, {"items", Json::array()}});

        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        awaitTask(state.tables().refreshTables());
        QCOMPARE(state.tables().floors().size(), 2);
        // No floor was chosen before, so the refresh selects the first one.
        QCOMPARE(state.tables().selectedFloor()->id, state.tables().floors().first().id);
        QMap<int, QString> statuses;
        for (const TableModel& t : state.tables().floors().first().tables)
            statuses[t.id] = t.status.text();
        QCOMPARE(statuses[1], QStringLiteral("Billing"));
        QCOMPARE(statuses[2], QStringLiteral("Occupied"));
        QCOMPARE(statuses[3], QStringLiteral("Available"));
        QCOMPARE(statuses[4], QStringLiteral("Available"));
        // Tables 3 and 4 have no entry at all, rather than one with an empty list, while table 1
        // keeps both of its orders.
        QCOMPARE(state.tables().tableOrders().keys(), (QList<int>{1, 2}));
        QCOMPARE(state.tables().tableOrders()[1].size(), 2);
        QVERIFY(!state.tables().isLoadingTables());
        QVERIFY(!state.tables().tablesError());
    }

    void aFailedFloorReadKeepsTheOldPlan_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("visible") << false;
        QTest::newRow("silent") << true;
    }
    // The first read fills the plan and the second one fails. Both floors and the selected table
    // must outlive the failure in either row; the rows differ in the error, which a visible
    // refresh reports and a silent one does not.
    void aFailedFloorReadKeepsTheOldPlan()
    {
        QFETCH(bool, silent);
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        awaitTask(state.tables().refreshTables());
        // Index 2 on the first floor is the table with id 3, which is looked for again after the
        // failed read.
        kit::seed(state.tables()).selectedTable = state.tables().floors()[0].tables[2];
        // Scripted only now, as the first refresh has to succeed for there to be an old plan to
        // keep.
        QVERIFY(m_backoffice.script(Json{{"path", "/api/floors"}, {"status", 500}}));
        awaitTask(state.tables().refreshTables(silent));
        QCOMPARE(state.tables().floors().size(), 2);
        QCOMPARE(state.tables().selectedTable()->id, 3);
        QCOMPARE(state.tables().tablesError().has_value(), !silent);
        QVERIFY(!state.tables().isLoadingTables());
    }

    // The takeaway order that is found names no customer, so customer 77, picked at the till,
    // stays with it. The delivery load finds no order, and then the lines, the order id and the
    // customer are cleared together.
    void aServiceTypeLoadKeepsALocalCustomerWhenTheOrderHasNone()
    {
        createOrder(
            Json{{"serviceType", "Takeaway"},
                 {"status", "Pending"},
                 {"items", Json::array({Json{{"productId", 1}, {"productName", "Latte"}, {"quantity", 1.0}}})}});
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        CustomerModel walkIn;
        walkIn.id = 77;
        kit::seed(state.order()).selectedCustomer = walkIn;
        awaitTask(state.order().loadPendingOrderForServiceType(ServiceType::takeaway));
        QCOMPARE(state.order().items().size(), 1);
        QVERIFY(state.order().activeOrderId().has_value());
        QCOMPARE(state.order().selectedCustomer()->id, 77);

        awaitTask(state.order().loadPendingOrderForServiceType(ServiceType::delivery));
        QVERIFY(!state.order().activeOrderId());
        QVERIFY(state.order().items().isEmpty());
        QVERIFY(!state.order().selectedCustomer());
    }

    // As for a table: a server error is a failed load with a retry, and the cart and its order
    // stay; only a real "no order" empties them.
    void aServiceTypeLoadThatFailsKeepsTheCart_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("failed");
        QTest::newRow("server error") << 500 << true;
        QTest::newRow("bad gateway") << 502 << true;
        QTest::newRow("not found means no order") << 404 << false;
    }
    // The cart starts with one line and order 41, which need not exist at the back office because
    // the scripted status stands in for the lookup. With takeaway set and no table selected, the
    // reload asks by service type. A 500 or 502 leaves the line and the id in place, and a 404
    // removes both.
    void aServiceTypeLoadThatFailsKeepsTheCart()
    {
        QFETCH(int, status);
        QFETCH(bool, failed);
        QVERIFY(m_backoffice.script(Json{{"path", "/api/orders/service-type/Takeaway/pending"}, {"status", status}}));
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        state.order().presetServiceType(ServiceType::takeaway);
        kit::seed(state.order()).items = {line(latte(), 2)};
        kit::seed(state.order()).activeOrderId = 41;
        awaitTask(state.order().reloadCurrentOrder());
        QCOMPARE(state.order().orderLoadError().has_value(), failed);
        QVERIFY(state.order().canRetryOrderLoad());
        QVERIFY(!state.order().isLoadingOrder());
        QCOMPARE(state.order().items().size(), failed ? 1 : 0);
        QCOMPARE(state.order().activeOrderId(), failed ? std::optional<int>(41) : std::nullopt);
        if (failed)
            QVERIFY(!state.order().orderLoadError()->contains(QLatin1String("Exception: ")));
    }

    // A switch starts from no order, whatever the new type's load finds or fails to find.
    void switchingServiceTypeLoadsThatTypesOrder_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("scriptedStatus"); // 0: the stand-in answers
        QTest::addColumn<bool>("hasOrder");
        QTest::newRow("open order there") << "Takeaway" << 0 << true;
        QTest::newRow("none there") << "Delivery" << 0 << false;
        QTest::newRow("load fails") << "Delivery" << 500 << false;
        QTest::newRow("dine-in asks for a table") << "Dine-in" << 0 << false;
    }
    // The till starts with leftovers of a walk-in sale: a line, an order id, the Billing status, a
    // pass code and table 2. None of them may survive the switch. The order created first is a
    // takeaway one, so of the rows only "Takeaway" finds something to load.
    void switchingServiceTypeLoadsThatTypesOrder()
    {
        QFETCH(QString, type);
        QFETCH(int, scriptedStatus);
        QFETCH(bool, hasOrder);
        const Json created = createOrder(
            Json{{"serviceType", "Takeaway"},
                 {"status", "Pending"},
                 {"items", Json::array({Json{{"productId", 1}, {"productName", "Latte"}, {"quantity", 3.0}}})}});
        if (scriptedStatus)
            QVERIFY(m_backoffice.script(Json{{"path", "/api/orders/service-type/" + type.toStdString() + "/pending"},
                                             {"status", scriptedStatus}}));
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        state.order().presetServiceType(ServiceType::walkIn);
        kit::seed(state.order()).items = {line(latte(), 1)};
        // An id 100 above the created order's, so that keeping the old id cannot pass for having
        // loaded the new order.
        kit::seed(state.order()).activeOrderId = created["id"].get<int>() + 100;
        kit::seed(state.order()).activeOrderStatus = OrderStatus::billing;
        kit::seed(state.order()).passCode = QStringLiteral("P-1");
        kit::seed(state.tables()).selectedTable = table(2, QStringLiteral("T2"));

        // The result is dereferenced at once, so each `type` in the rows has to be a name that
        // fromText() knows.
        const ServiceType kind = *fromText<ServiceType>(type);
        awaitTask(state.order().setServiceType(kind));
        QCOMPARE(state.order().serviceType(), kind);
        QVERIFY(!state.tables().selectedTable());
        QVERIFY(!state.order().passCode());
        QCOMPARE(state.order().orderLoadError().has_value(), scriptedStatus != 0);
        if (hasOrder) {
            QCOMPARE(state.order().activeOrderId(), std::optional<int>(created["id"].get<int>()));
            QVERIFY(state.order().activeOrderStatus() == OrderStatus::pending);
            QCOMPARE(state.order().items().size(), 1);
            QCOMPARE(state.order().items()[0].quantity, 3.0);
        } else {
            // The row with the 500 ends here too. The old lines belong to the type just left, so,
            // unlike after a failed reload of the same type, they do not stay.
            QVERIFY(!state.order().activeOrderId());
            QVERIFY(!state.order().activeOrderStatus());
            QVERIFY(state.order().items().isEmpty());
        }
        if (kind == ServiceType::dineIn) {
            // Dine-in starts the choice of a table and a read of the tables that may outlast the
            // awaited task. The wait lets that read end before the state is destroyed.
            QVERIFY(state.tables().isChangingTable());
            QTRY_VERIFY_WITH_TIMEOUT(!state.tables().isLoadingTables(), 10000);
        }
    }

    // Read back, the cart is what the back office holds, not what the terminal had.
    void reloadingReadsTheCurrentOrderBack_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("tableId"); // 0: none
        QTest::newRow("service type") << "Takeaway" << 0;
        QTest::newRow("table") << "Dine-in" << 3;
    }
    // The till begins with one unprinted Latte under Pending, while the back office holds four
    // printed ones under Billing, so each value compared afterwards shows which side it came from.
    // The rows cover the lookup by service type and the one by table.
    void reloadingReadsTheCurrentOrderBack()
    {
        QFETCH(QString, type);
        QFETCH(int, tableId);
        Json document{{"serviceType", type.toStdString()},
                      {"status", "Billing"},
                      {"items",
                       Json::array({Json{
                           {"productId", 1}, {"productName", "Latte"}, {"quantity", 4.0}, {"printedQuantity", 4.0}}})}};
        // The service-type row leaves the key out altogether instead of sending a table 0.
        if (tableId)
            document["tableId"] = tableId;
        const int id = createOrder(document)["id"].get<int>();
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        state.order().presetServiceType(*fromText<ServiceType>(type));
        if (tableId)
            kit::seed(state.tables()).selectedTable = table(tableId, QStringLiteral("T%1").arg(tableId));
        kit::seed(state.order()).items = {line(latte(), 1)};
        kit::seed(state.order()).activeOrderId = id;
        kit::seed(state.order()).activeOrderStatus = OrderStatus::pending;

        awaitTask(state.order().reloadCurrentOrder());
        QCOMPARE(state.order().activeOrderId(), std::optional<int>(id));
        QVERIFY(state.order().activeOrderStatus() == OrderStatus::billing);
        QCOMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items()[0].quantity, 4.0);
        QCOMPARE(state.order().items()[0].printedQuantity, 4.0);
        QVERIFY(!state.order().orderLoadError());
    }

    void clearingTheItemsOfABillKeepsTheOrderAsPending()
    {
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        state.order().presetServiceType(ServiceType::takeaway);
        state.order().addToCart(latte(), DiscountType::percentage, {}, 0);
        waitForPushes(state);
        const int id = *state.order().activeOrderId();
        // The status alone is planted. The id comes from a create that really went out, so the
        // clear-items request names an order the back office knows, and the move from Billing back
        // to Pending can be seen.
        kit::seed(state.order()).activeOrderStatus = OrderStatus::billing;

        awaitTask(state.order().clearOrderItems());
        QCOMPARE(state.order().activeOrderId(), std::optional<int>(id));
        QVERIFY(state.order().activeOrderStatus() == OrderStatus::pending);
        QVERIFY(state.order().items().isEmpty());
        QVERIFY(orderRequests().contains(QStringLiteral("POST /api/orders/%1/clear-items").arg(id)));
    }

    // The kitchen hears of the taken-back dishes before the order is voided.
    void voidingAPrintedOrderPrintsItsCancellationsFirst_data()
    {
        QTest::addColumn<double>("printed");
        QTest::addColumn<int>("tickets");
        QTest::addColumn<bool>("removedBefore"); // the printed line was taken off, its record waits
        QTest::newRow("printed") << 2.0 << 1 << false;
        QTest::newRow("never printed") << 0.0 << 0 << false;
        QTest::newRow("cart emptied, its record waits") << 2.0 << 1 << true;
    }
    // The cancellation comes either from a printed line still in the cart or from the record left
    // by a printed line that was removed earlier. Both print one ticket, and a line that was never
    // printed prints none.
    void voidingAPrintedOrderPrintsItsCancellationsFirst()
    {
        QFETCH(double, printed);
        QFETCH(int, tickets);
        QFETCH(bool, removedBefore);
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        // The printer and the soup below carry the same location, Kitchen, which is how the
        // cancellation finds its way to the fixture's printer.
        state.settings().printerLocationConfigs = {kit::networkPrinter(QStringLiteral("Kitchen"), m_kitchen.port())};
        state.order().presetServiceType(ServiceType::takeaway);
        Product soup = latte();
        soup.name = QStringLiteral("Soup");
        soup.printerLocation = QStringLiteral("Kitchen");
        kit::seed(state.order()).items = {line(soup, 2, printed)};
        // Planting lines asks for no push, so this call creates the order and brings the id that
        // is read below.
        awaitTask(state.order().syncActiveOrder());
        if (removedBefore)
            state.order().removeCartItem(state.order().items().first());
        const int id = *state.order().activeOrderId();
        // Counted after the set-up, so that only what the void itself prints is compared.
        const int jobsBefore = m_kitchen.settledJobCount();
        // Clears the set-up's create, leaving just the requests made by the void to be looked at.
        QVERIFY(m_backoffice.resetJournal());

        awaitTask(state.order().voidOrder());
        QVERIFY(m_kitchen.waitForJobs(jobsBefore + tickets));
        // The wait above shows that the expected ticket came; the settled count shows that no
        // further one followed. For the row with 0 tickets this line is the whole check.
        QCOMPARE(m_kitchen.settledJobCount(), jobsBefore + tickets);
        const QStringList requests = orderRequests();
        QCOMPARE(requests.last(), QStringLiteral("POST /api/orders/%1/void").arg(id));
        if (tickets > 0
            && !removedBefore) // marked printed (pushed) only after the ticket went out, and before the void
            QCOMPARE(requests.count(QStringLiteral("PUT /api/orders/%1").arg(id)), 2);
        QVERIFY(!state.order().activeOrderId());
        QVERIFY(state.order().items().isEmpty());
        QVERIFY(state.order().pendingCancellations().isEmpty());
        const Json data = m_backoffice.data(); // the loop below reads into it: keep it alive
        for (const Json& order : data["orders"])
            if (order["id"].get<int>() == id)
                QCOMPARE(text(order["status"]), QStringLiteral("Voided"));
    }

    // An order no till can sell, however the cart comes to read it: the cart takes none of it,
    // the load's card says why, and nothing is written to the order nor paid. 500 rows is the
    // most a till takes.
    void anOrderThatCannotBeASaleIsRefused_data()
    {
        QTest::addColumn<QString>("how");     // counter, table, pass (code), reload (of the cart's own order)
        QTest::addColumn<QByteArray>("rows"); // one turn of "orderItems"
        QTest::addColumn<int>("turns");       // how many times the rows repeat
        QTest::addColumn<QString>("key");     // the sentence the cashier reads; "" when the cart takes it
        QTest::addColumn<QString>("shown");   // the value it names
        const QByteArray plain = R"j([{"productId": 1, "productName": "Latte", "quantity": 1, "unitPrice": 2.5}])j";
        // The base for three variants made by replacing text: quantity 0, price -2.75 and quantity
        // 1e300. A replacement changes each match it finds, so "-3" and "2.75" must both stay
        // unique in this row.
        const QByteArray icedLatte = R"j([{"productId": 7, "productName": "Iced Latte", "quantity": -3,
                                            "unitPrice": 2.75}])j";
        const QByteArray withOption = R"j([{"productId": 1, "productName": "Latte", "quantity": 1, "unitPrice": 2.5},
            {"productId": 0, "productName": "  └ Milk - Oat", "quantity": 1, "unitPrice": 0.5}])j";
        const QByteArray withTwo = R"j([{"productId": 1, "productName": "Latte", "quantity": 1, "unitPrice": 2.5},
            {"productId": 0, "productName": "  └ Milk - Oat", "quantity": 1, "unitPrice": 0.5},
            {"productId": 0, "productName": "  └ Shot - Extra", "quantity": 1, "unitPrice": 0.75}])j";
        QByteArray none = icedLatte;
        none.replace("-3", "0");
        QByteArray belowZero = icedLatte;
        // The quantity is made a good one first, so the price is the one thing wrong and its
        // sentence is the one to expect.
        belowZero.replace("\"quantity\": -3", "\"quantity\": 1").replace("2.75", "-2.75");
        QByteArray overflow = icedLatte;
        overflow.replace("-3", "1e300");
        QByteArray freeMilk = withOption;
        // "0.5" matches the option's price alone, as the Latte's 2.5 does not contain it. The main
        // line stays good, and the refusal has to come from the option.
        freeMilk.replace("0.5", "-0.5");
        const QString quantity = QStringLiteral("order_line_quantity_not_a_sale");
        const QString price = QStringLiteral("order_line_price_not_a_sale");
        const QString tooMany = QStringLiteral("order_too_many_lines");
        QTest::newRow("negative quantity at the counter") << "counter" << icedLatte << 1 << quantity << "-3";
        QTest::newRow("no quantity on a table") << "table" << none << 1 << quantity << "0";
        QTest::newRow("negative price by pass code") << "pass" << belowZero << 1 << price << "-2.75";
        QTest::newRow("overflowing quantity read again") << "reload" << overflow << 1 << quantity << "1e+300";
        QTest::newRow("option of negative price on a table") << "table" << freeMilk << 1 << price << "-0.5";
        QTest::newRow("10,000 lines at the counter") << "counter" << plain << 10000 << tooMany << "10000";
        // Option rows count towards the limit: 167 turns of three rows make 501, one too many,
        // although only 167 products are on the order. In the last row 250 turns of two make
        // exactly 500, which loads as 250 cart lines.
        QTest::newRow("501 rows with their options on a table") << "table" << withTwo << 167 << tooMany << "501";
        QTest::newRow("500 rows with their options") << "counter" << withOption << 250 << ""
                                                     << "";
    }
    // Creates the order, brings it to the cart by the way named in `how`, then checks either that
    // it was taken whole, when `key` is empty, or that the till refused it and left the back
    // office's copy alone.
    void anOrderThatCannotBeASaleIsRefused()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, rows);
        QFETCH(int, turns);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        const Json turn = Json::parse(rows.toStdString());
        Json items = Json::array();
        // The turns are laid end to end, so each option row stays right behind its own product.
        for (int i = 0; i < turns; ++i)
            items.insert(items.end(), turn.begin(), turn.end());
        const Json good = Json::array({Json{{"productId", 1}, {"productName", "Latte"}, {"quantity", 1.0}}});
        // A reload needs an order the cart has already taken, so that row starts from a good one
        // and gets its bad rows by an update further down.
        Json document{
            {"cashierId", "c"}, {"status", "Pending"}, {"items", how == QLatin1String("reload") ? good : items}};
        // The service type decides which lookup can find the order: by table, by pass code, or by
        // the takeaway type that the counter and reload rows share.
        document["serviceType"] = how == QLatin1String("table") ? "Dine-in (Ground - T3)"
            : how == QLatin1String("pass")                      ? "Order Pass"
                                                                : "Takeaway";
        if (how == QLatin1String("table"))
            document["tableId"] = 3;
        const Json created = createOrder(document);
        const int id = created["id"].get<int>();

        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        state.order().presetServiceType(ServiceType::takeaway);
        if (how == QLatin1String("reload")) {
            // The cart holds the order, which then changes at the back office.
            awaitTask(state.order().loadPendingOrderForServiceType(ServiceType::takeaway));
            QCOMPARE(state.order().activeOrderId(), std::optional<int>(id));
            document["items"] = items;
            awaitTask(m_backoffice.orderWrites().updateOrder(id, document));
        }
        // The create, and the update in the reload row, are writes of the set-up; left in the
        // journal they would fail the check that the till wrote nothing.
        QVERIFY(m_backoffice.resetJournal());

        // The pass-code load is judged by its result too, false for a refusal. For the other ways
        // the state they leave behind is what counts.
        if (how == QLatin1String("table"))
            awaitTask(state.tables().selectTable(table(3, QStringLiteral("T3"))));
        else if (how == QLatin1String("pass"))
            QCOMPARE(awaitTask(state.order().loadOrderByPassCode(text(created["passCode"]))), false);
        else if (how == QLatin1String("reload"))
            awaitTask(state.order().reloadCurrentOrder());
        else
            awaitTask(state.order().loadPendingOrderForServiceType(ServiceType::takeaway));
        QVERIFY(!state.order().isLoadingOrder());

        if (key.isEmpty()) {
            QCOMPARE(state.order().activeOrderId(), std::optional<int>(id));
            QCOMPARE(state.order().items().size(), turns);
            QVERIFY(!state.order().orderLoadError());
            return;
        }
        QVERIFY(state.order().items().isEmpty());
        QVERIFY(!state.order().activeOrderId());
        const std::optional<QString> said = state.order().orderLoadError();
        QVERIFY(said.has_value());
        // The sentence is compared up to its first placeholder, since what follows depends on the
        // value filled in; that value is looked for on the next line. The leading :: is needed
        // because a plain tr() inside this class would be the one inherited from QObject.
        QVERIFY2(said->startsWith(::tr(key).section(QLatin1Char('{'), 0, 0)), qPrintable(*said));
        QVERIFY2(said->contains(shown), qPrintable(*said));
        QVERIFY(state.order().canRetryOrderLoad());
        // Nothing to pay, and nothing written over the order: the back office keeps it as it was.
        kit::seed(state.checkout()).cashReceived = 100;
        // Cash was planted first, so a lack of money cannot be what stops the payment; the refusal
        // has to come from the empty cart.
        QCOMPARE(awaitTask(state.saleCompletion().finalizePayment()).errorKey, QStringLiteral("cart_is_empty"));
        QVERIFY2(orderWrites().isEmpty(), qPrintable(orderWrites().join(QLatin1String(", "))));
        const Json kept = storedOrder(id);
        QCOMPARE(text(kept["status"]), QStringLiteral("Pending"));
        // A write names the rows "items" and a read gives them back as "orderItems". The count
        // includes the option rows, so even a partial rewrite of the order would show.
        QCOMPARE(kept["orderItems"].size(), items.size());
        QCOMPARE(kept["orderItems"][0]["quantity"], items[0]["quantity"]);
    }

    // A cart line no sale can have (planted, as no read lets one in) never leaves the till: the
    // push sends nothing and the payment is refused before anything is written.
    void aCartThatCannotBeASaleIsNeitherPushedNorPaid_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("lines");
        QTest::newRow("negative quantity") << -3.0 << 2.75 << 1;
        QTest::newRow("no quantity") << 0.0 << 2.75 << 1;
        QTest::newRow("negative price") << 1.0 << -2.75 << 1;
        QTest::newRow("price beyond any amount") << 1.0 << 1e300 << 1;
        QTest::newRow("more lines than a till holds") << 1.0 << 2.5 << 501;
    }
    // The same bad cart is tried on both ways out of the till, first the push and then the
    // payment. Neither may write to the order, and the cart itself is left as it was.
    void aCartThatCannotBeASaleIsNeitherPushedNorPaid()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(int, lines);
        const Json created = createOrder(
            Json{{"serviceType", "Takeaway"},
                 {"status", "Pending"},
                 {"items", Json::array({Json{{"productId", 1}, {"productName", "Latte"}, {"quantity", 1.0}}})}});
        const int id = created["id"].get<int>();
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        state.order().presetServiceType(ServiceType::takeaway);
        // The id of an order that exists, so a push let through would be an update of it and would
        // show in the journal as well as in the stored rows.
        kit::seed(state.order()).activeOrderId = id;
        kit::seed(state.order()).activeOrderStatus = OrderStatus::pending;
        // A reference to the cart's own list: appending to it goes around addToCart(), which would
        // ask for a push of its own.
        QList<CartItem>& planted = kit::seed(state.order()).items;
        // Each line gets its own product, with ids from 100 upwards, so that no two of the 501
        // could be taken for the same one.
        for (int i = 0; i < lines; ++i)
            planted.append(line(kit::product(100 + i, QStringLiteral("Iced Latte %1").arg(i), price), quantity));
        QVERIFY(m_backoffice.resetJournal());

        awaitTask(state.order().syncActiveOrder());
        // Well above the 1252.5 that 501 lines at 2.5 add up to, so in that row too little cash
        // cannot be the reason for the refusal.
        kit::seed(state.checkout()).cashReceived = 10000;
        const SaleCompletion::Result paid = awaitTask(state.saleCompletion().finalizePayment());
        QCOMPARE(paid.errorKey, QStringLiteral("cart_not_a_sale"));
        QVERIFY(!paid.saved);
        QVERIFY2(orderWrites().isEmpty(), qPrintable(orderWrites().join(QLatin1String(", "))));
        const Json kept = storedOrder(id);
        QCOMPARE(text(kept["status"]), QStringLiteral("Pending"));
        QCOMPARE(kept["orderItems"].size(), std::size_t(1));
        QCOMPARE(state.order().items().size(), lines); // the cashier still sees what is wrong
    }

    // Without an order id there is nothing to void or delete at the back office, yet both calls
    // still empty the cart.
    void voidAndDeleteWithoutAnOrderSendNothing()
    {
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        state.order().presetServiceType(ServiceType::dineIn);
        kit::seed(state.order()).items.append(line(latte(), 1));
        awaitTask(state.order().voidOrder());
        QVERIFY(state.order().items().isEmpty());
        // The void has just emptied the cart, so the delete needs a line of its own to clear.
        kit::seed(state.order()).items.append(line(latte(), 1));
        awaitTask(state.order().deleteOrder());
        QVERIFY(state.order().items().isEmpty());
        // A journal with no order requests passes as well; a read of the order list is allowed
        // here but not required.
        for (const QString& request : orderRequests())
            QVERIFY2(request == QLatin1String("GET /api/orders"), qPrintable(request)); // table refreshes only
    }
};

KIRRALO_TEST_MAIN(TestActiveOrder)
} // namespace test_active_order
#include "test_active_order.moc"
