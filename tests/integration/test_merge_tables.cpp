/*
 * Runs the merging of tables in PosState against a back office fixture, then compares the requests
 * that fixture received and the orders it holds. Each test creates its orders through the
 * fixture's own write client, aims a new PosState at the same fixture, brings it to the confirming
 * state and starts the merge. The journal has to be reset just before the merge, or the requests
 * of the preparation would land in the expected sequence. The cart and the table list are loaded
 * after the merge's own writes, so tests that look at them wait for the loading first.
 */
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "services/api_service.h"
#include "shell/log_service.h"
#include "state/active_order/active_order.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/tables/tables.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"

#include <QtTest>

namespace test_merge_tables {

// Merging the open orders of several tables into one, checked by what the stand-in back office
// received and holds afterwards.
namespace {
using Json = nlohmann::ordered_json;

// get throws when the value is not a string, so a field that is absent or null ends the test with
// an error and cannot pass as an empty text.
QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

// An order row for a product. printed is the part of quantity that already went to the kitchen;
// the merge refuses an order in which it is lower, so the tests pass the same number twice unless
// they want that refusal.
Json row(int productId, const char* name, double quantity, double printed, Json extra = Json::object())
{
    Json r{{"productId", productId},     {"productName", name},          {"quantity", quantity},
           {"printedQuantity", printed}, {"discountType", "Percentage"}, {"discountValue", 0.0}};
    // extra is laid over the defaults: a key already present, such as discountValue, gets the new
    // value in its old place, and a new one, such as comment, is added at the end.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r[it.key()] = it.value();
    return r;
}

// A modifier is a row of its own that belongs to the product row above it and is known by the
// indented tree sign before its name. It has no printedQuantity, so a test that adds one must
// place it directly behind its product.
Json modifierRow(int productId, const char* name, double quantity)
{
    return Json{{"productId", productId},
                {"productName", std::string("  \u2514 ") + name},
                {"quantity", quantity},
                {"discountType", "Percentage"},
                {"discountValue", 0.0}};
}

// The item map the merge writes for a line without modifiers, stock unit or expiry.
Json written(int productId, const char* name, double quantity, double printed, const char* discountType = "Percentage",
             double discountValue = 0, double discountAmount = 0, Json comment = nullptr)
{
    // The tests compare dumped text and ordered_json keeps the order of insertion, so the sequence
    // of these keys is part of the expectation, and so are the explicit nulls. The numbers are
    // doubles on purpose: 3 is dumped as 3.0, the form the merge sends.
    return Json{{"productId", productId},           {"productName", name},          {"quantity", quantity},
                {"printedQuantity", printed},       {"discountType", discountType}, {"discountValue", discountValue},
                {"discountAmount", discountAmount}, {"comment", comment},           {"productStockItemId", nullptr},
                {"serialNumber", nullptr},          {"lotBatchNumber", nullptr},    {"expirationDate", nullptr}};
}
} // namespace

// The one fixture serves every test of the class, while each test builds its own PosState. Because
// a class with Q_OBJECT is defined in a source file here, the generated moc code has to be
// included at the end, outside the namespace.
class TestMergeTables : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    // Bound to a part of m_env, so m_env has to stay declared before it: members are initialised
    // in the order of declaration.
    BackofficeFixture& m_backoffice = m_env.backoffice();

    // Creates an order without going through the PosState under test and returns the id the back
    // office gave it. It is Pending with no discount fields unless header says otherwise, and
    // header may also replace a default such as paymentMethod.
    int openOrder(int tableId, const Json& items, const Json& header = Json::object())
    {
        Json document{{"cashierId", "Brisvel_Cashier_1"},
                      {"paymentMethod", "Cash"},
                      {"serviceType", "Dine-in (Ground Floor - T" + std::to_string(tableId) + ")"},
                      {"tableId", tableId},
                      {"status", "Pending"},
                      {"items", items}};
        for (auto it = header.begin(); it != header.end(); ++it)
            document[it.key()] = it.value();
        return awaitTask(m_backoffice.orderWrites().createOrder(document))["id"].get<int>();
    }
    // When no order comes back the result is an empty object, and text() on one of its fields then
    // throws instead of comparing equal to something.
    Json storedOrder(int id) { return awaitTask(m_backoffice.api().fetchOrderById(id)).value_or(Json::object()); }
    // Method and path of every order and floor request since the last reset.
    QStringList requests()
    {
        // Requests for other paths are dropped, so that whatever else the state loads does not
        // disturb the compared sequence. The prefix match lets the longer paths through too, such
        // as /api/orders/table/3/pending.
        QStringList out;
        for (const Json& entry : m_backoffice.journal()) {
            const QString path = text(entry["path"]);
            if (path.startsWith(QLatin1String("/api/orders")) || path.startsWith(QLatin1String("/api/floors")))
                out << text(entry["method"]) + QLatin1Char(' ') + path;
        }
        return out;
    }
    Json lastBody(const QString& method, const QString& path)
    {
        // Each match replaces the one before, which leaves the latest body. With no match the
        // value stays null and the checks on its fields fail.
        Json body;
        for (const Json& entry : m_backoffice.journal()) {
            if (text(entry["method"]) == method && text(entry["path"]) == path)
                body = Json::parse(entry["body"].get<std::string>());
        }
        return body;
    }
    // Gives a copy of the table as the state knows it now. To see a status change it must be
    // called again, which is what the polling checks do by repeating the whole expression; an id
    // on no floor gives a default table.
    static TableModel tableOf(const PosState& state, int id)
    {
        for (const FloorModel& floor : state.tables().floors())
            for (const TableModel& table : floor.tables)
                if (table.id == id)
                    return table;
        return {};
    }
    // A store in the confirming state: the tables read, the sources chosen, the target set.
    void choose(PosState& state, const QList<int>& sources, int target)
    {
        // The floors have to be loaded before the selection, since tableOf finds nothing in an
        // empty list and would hand default tables to the merge.
        awaitTask(state.tables().refreshTables());
        state.tables().toggleMergingTablesMode();
        for (int id : sources)
            state.tables().toggleTableSelectionForMerge(tableOf(state, id));
        // Moves from picking sources to picking the target, so it comes after the last source and
        // before setMergeTarget.
        state.tables().startSelectingMergeTarget();
        state.tables().setMergeTarget(tableOf(state, target));
    }
    // After a failure the whole choice must still stand, so that the cashier can confirm again:
    // both modes on, sources and target kept, and the running flag down. A failed check returns
    // from this helper only; the calling test is marked as failed but goes on with its next line.
    static void verifyConfirming(const PosState& state, int sourceCount, int target)
    {
        QVERIFY(state.tables().isMergingTables());
        QVERIFY(state.tables().isSelectingMergeTarget());
        QCOMPARE(state.tables().mergeSourceTables().size(), sourceCount);
        // Tested by itself because the next check dereferences it.
        QVERIFY(state.tables().mergeTargetTable());
        QCOMPARE(state.tables().mergeTargetTable()->id, target);
        QVERIFY(!state.tables().isMergeRunning());
    }
    // Turns the exception of a refused merge into its text. A merge that raises nothing gives an
    // empty string, which contains none of the expected messages, so the caller fails as it
    // should.
    static QString mergeError(PosState& state)
    {
        try {
            awaitTask(state.tables().mergeSelectedTablesAndCheckout());
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one, so
    // every row starts from a newly prepared fixture.
    void init()
    {
        LogService::clear();
        QVERIFY(m_env.prepare());
    }
    void cleanup() { m_env.verifyNothingReopened(); }

    // The full course with two sources and a target that has an order. The rows are picked so that
    // some must join and some must not: the rice and the latte occur on both sources, while the
    // Kuy Teav on the second source has a discount that the target's lacks.
    void mergesSourcesIntoTheTargetOrder()
    {
        const int source1 = openOrder(1,
                                      Json::array({row(20, "Bai Sach Chrouk", 2, 2, {{"comment", "no chili"}}),
                                                   row(1, "Iced Latte", 1, 1), modifierRow(0, "Sugar - Less", 1)}));
        // The comment differs from the first source's only by the spaces around it, which must not
        // keep the two lines apart. The customer and the 5 percent discount of this order must not
        // show up on the merged one.
        const int source2 = openOrder(
            2,
            Json::array({row(20, "Bai Sach Chrouk", 3, 3, {{"comment", "  no chili "}}), row(1, "Iced Latte", 2, 2),
                         modifierRow(0, "Sugar - Less", 2), row(21, "Kuy Teav", 1, 1, {{"discountValue", 10.0}})}),
            {{"customerId", 1}, {"discountType", "Percentage"}, {"discountValue", 5.0}});
        // Payment method, status and discount all differ from the sources', so the written body
        // shows whose header was kept.
        const int target = openOrder(3, Json::array({row(21, "Kuy Teav", 1, 1)}),
                                     {{"paymentMethod", "KHQR"},
                                      {"status", "Billing"},
                                      {"discountType", "FixedAmount"},
                                      {"discountValue", 1.5}});
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        // Differs from the cashier of the created orders: the merged order has to carry the one of
        // the current session.
        state.session().cashierId = QStringLiteral("Cashier_7");
        choose(state, {1, 2}, 3);
        // From here on the journal holds the merge's own requests.
        QVERIFY(m_backoffice.resetJournal());

        awaitTask(state.tables().mergeSelectedTablesAndCheckout());

        // Merge mode is left and the target's order is being loaded into the cart.
        QVERIFY(!state.tables().isMergingTables());
        QVERIFY(!state.tables().isSelectingMergeTarget());
        QVERIFY(state.tables().mergeSourceTables().isEmpty());
        QVERIFY(!state.tables().mergeTargetTable());
        QVERIFY(!state.tables().isMergeRunning());
        QVERIFY(state.tables().selectedTable());
        QCOMPARE(state.tables().selectedTable()->id, 3);
        // The merge's task may end before the cart has finished loading, so the order id is
        // compared only once loading is over.
        QTRY_VERIFY_WITH_TIMEOUT(!state.order().isLoadingOrder(), 10000);
        QCOMPARE(state.order().activeOrderId(), std::optional<int>(target));

        const QStringList sent = requests();
        const QString put = QStringLiteral("PUT /api/orders/%1").arg(target);
        // The target is looked up first, then the sources in the order they were chosen. The
        // merged order is written before the first void, so a failure in between leaves lines on
        // two orders and never on none.
        const QStringList before{
            QStringLiteral("GET /api/orders/table/3/pending"), QStringLiteral("GET /api/orders/table/1/pending"),
            QStringLiteral("GET /api/orders/table/2/pending"),
            QStringLiteral("GET /api/orders/%1").arg(target), // read right before it is written
            put,
            // each source read right before its void: a line added there since stays
            QStringLiteral("GET /api/orders/%1").arg(source1), QStringLiteral("POST /api/orders/%1/void").arg(source1),
            QStringLiteral("GET /api/orders/%1").arg(source2), QStringLiteral("POST /api/orders/%1/void").arg(source2)};
        // mid() stops at the end of the list, so a sequence that is too short fails the comparison
        // without reading past it.
        QCOMPARE(sent.mid(0, before.size()), before);
        // Afterwards: the target's order read for the cart and a full table refresh.
        const QStringList after = sent.mid(before.size());
        // Only the presence of these three is checked, not their order, which this test leaves
        // open.
        QVERIFY(after.contains(QStringLiteral("GET /api/orders/table/3/pending")));
        QVERIFY(after.contains(QStringLiteral("GET /api/floors")));
        QVERIFY(after.contains(QStringLiteral("GET /api/orders")));

        const Json body = lastBody(QStringLiteral("PUT"), QStringLiteral("/api/orders/%1").arg(target));
        const Json latte = written(1, "Iced Latte", 3, 3);
        // The target's line leads, then the sources' lines by first appearance. Rice is 2 + 3 = 5,
        // the latte 1 + 2 = 3 and its modifier row also 1 + 2 = 3. The discounted Kuy Teav stays a
        // line of its own; its discountAmount of 0.3 is 10 percent of the unit price of 3.00.
        const Json expectedItems = Json::array(
            {written(21, "Kuy Teav", 1, 1), written(20, "Bai Sach Chrouk", 5, 5, "Percentage", 0, 0, "no chili"), latte,
             Json{{"productId", 0},
                  {"productName", "  \u2514 Sugar - Less"},
                  {"quantity", 3.0},
                  {"discountType", "Percentage"},
                  {"discountValue", 0.0},
                  {"discountAmount", 0.0}},
             written(21, "Kuy Teav", 1, 1, "Percentage", 10, 0.3)});
        // The header comes from the target except for the cashier, and the service type is put
        // together anew from the floor and table names. There is no customerId, although the
        // second source had one.
        const Json expected{{"cashierId", "Cashier_7"},
                            {"paymentMethod", "KHQR"},
                            {"serviceType", "Dine-in (" + state.tables().floors()[0].name.toStdString() + " - T3)"},
                            {"tableId", 3},
                            {"status", "Billing"},
                            {"paidAmount", 0.0},
                            {"discountType", "FixedAmount"},
                            {"discountValue", 1.5},
                            {"items", expectedItems},
                            // the write's own reference, which a read-back finds it by
                            {"transactionNumber", body.value("transactionNumber", Json())}};
        // The expected body takes over this value from the sent one, so the comparison below
        // cannot test it; this check of the prefix does.
        QVERIFY(text(body["transactionNumber"]).startsWith(QStringLiteral("POS-")));
        // The items are compared before the whole body, so that a wrong line is reported by
        // itself. The indented dump makes the difference readable and takes key order into
        // account.
        QCOMPARE(QString::fromStdString(body["items"].dump(1)), QString::fromStdString(expectedItems.dump(1)));
        QCOMPARE(QString::fromStdString(body.dump(1)), QString::fromStdString(expected.dump(1)));

        QCOMPARE(text(storedOrder(source1)["status"]), QStringLiteral("Voided"));
        QCOMPARE(text(storedOrder(source2)["status"]), QStringLiteral("Voided"));
        QCOMPARE(text(storedOrder(target)["status"]), QStringLiteral("Billing"));

        // The cart holds the merged lines, all printed: nothing goes to the kitchen again.
        QCOMPARE(state.order().items().size(), 4);
        QCOMPARE(state.order().items()[1].quantity, 5.0);
        // Five rows were written but the cart has four lines, because the modifier row is read
        // back as part of the latte, which stands at index 2.
        QCOMPARE(state.order().items()[2].selectedModifiers.size(), 1);
        QVERIFY(!state.order().hasKitchenChanges());
        // The table list may still be refreshing, hence the polling. Once table 1 is free, the
        // other two are compared without a further wait.
        QTRY_COMPARE_WITH_TIMEOUT(tableOf(state, 1).status, TableStatus::available, 10000);
        QCOMPARE(tableOf(state, 2).status, TableStatus::available);
        QCOMPARE(tableOf(state, 3).status, TableStatus::billing);
    }

    // A target without an open order gets a new one; a target also chosen as a source is read
    // once, as the target, and never voided.
    void targetWithoutOrderGetsANewOne()
    {
        const int source = openOrder(7, Json::array({row(4, "Americano", 2, 2, {{"serialNumber", "SN-1"}})}));
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        choose(state, {7, 8}, 8);
        QVERIFY(m_backoffice.resetJournal());

        awaitTask(state.tables().mergeSelectedTablesAndCheckout());

        const QStringList sent = requests();
        // Table 8 is looked up once, before table 7, although it was chosen as the second source
        // and again as the target. As no order id exists for it, the merged order goes out as a
        // POST and there is no read of an order ahead of it.
        const QStringList before{QStringLiteral("GET /api/orders/table/8/pending"),
                                 QStringLiteral("GET /api/orders/table/7/pending"), QStringLiteral("POST /api/orders"),
                                 QStringLiteral("GET /api/orders/%1").arg(source),
                                 QStringLiteral("POST /api/orders/%1/void").arg(source)};
        QCOMPARE(sent.mid(0, before.size()), before);

        const Json body = lastBody(QStringLiteral("POST"), QStringLiteral("/api/orders"));
        QCOMPARE(text(body["serviceType"]),
                 QStringLiteral("Dine-in (") + state.tables().floors()[1].name + QStringLiteral(" - R2)"));
        QCOMPARE(body["tableId"].get<int>(), 8);
        // There is no target order to take the header from, so it gets defaults: cash, pending and
        // a percentage discount of zero.
        QCOMPARE(text(body["paymentMethod"]), QStringLiteral("Cash"));
        QCOMPARE(text(body["status"]), QStringLiteral("Pending"));
        QCOMPARE(text(body["discountType"]), QStringLiteral("Percentage"));
        QCOMPARE(body["discountValue"].get<double>(), 0.0);
        QCOMPARE(body["items"].size(), std::size_t(1));
        // The serial number was given only on the source row and has to travel with the line into
        // the new order.
        QCOMPARE(text(body["items"][0]["serialNumber"]), QStringLiteral("SN-1"));
        // The wait also matters for the count below, since the cart's own lookup may not be in the
        // journal before its loading ends.
        QTRY_VERIFY_WITH_TIMEOUT(!state.order().isLoadingOrder(), 10000);
        // Read once by the merge, once by the cart's load.
        QCOMPARE(requests().count(QStringLiteral("GET /api/orders/table/8/pending")), 2);
        QCOMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items()[0].quantity, 2.0);
    }

    // A source whose order was closed elsewhere is skipped; an order whose first row is named
    // like a modifier reads that row as a line of its own.
    void closedSourceSkippedAndLeadingTreeRowIsALine()
    {
        const int target = openOrder(2, Json::array({row(0, "\u2514 Ice", 1, 1), row(9, "Thai Milk Tea", 1, 1)}));
        const int gone = openOrder(5, Json::array({row(9, "Thai Milk Tea", 1, 1)}));
        const int source = openOrder(4, Json::array({row(9, "Thai Milk Tea", 2, 2)}));
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        choose(state, {5, 4}, 2);
        // Voided after the tables were read and chosen, so the state still counts table 5 as a
        // source and learns only from its lookup that nothing is open there.
        awaitTask(m_backoffice.orderWrites().voidOrder(gone));
        QVERIFY(m_backoffice.resetJournal());

        awaitTask(state.tables().mergeSelectedTablesAndCheckout());

        const QStringList sent = requests();
        QVERIFY(!sent.contains(QStringLiteral("POST /api/orders/%1/void").arg(gone)));
        QVERIFY(sent.contains(QStringLiteral("POST /api/orders/%1/void").arg(source)));
        const Json items = lastBody(QStringLiteral("PUT"), QStringLiteral("/api/orders/%1").arg(target))["items"];
        // The ice row is written with the full set of product keys instead of the short modifier
        // set. The milk tea is 1 from the target plus 2 from table 4; had the closed order been
        // counted too, it would be 4.
        const Json expected = Json::array({written(0, "\u2514 Ice", 1, 1), written(9, "Thai Milk Tea", 3, 3)});
        QCOMPARE(QString::fromStdString(items.dump(1)), QString::fromStdString(expected.dump(1)));
    }

    // Refusals and failures before anything is written raise, keep merge mode confirming and
    // write nothing: the merged order goes first, so a refused write leaves every order as it was.
    void refusalsAndFailures_data()
    {
        // The number only selects the preparation: 0 and 1 leave a unit unprinted on the source or
        // the target, 2 falsifies an answer and 4 refuses the write.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("unprinted on a source")
            << 0
            << QStringLiteral("One or more tables have unprinted items. Please send to "
                              "kitchen first.");
        QTest::newRow("unprinted on the target")
            << 1
            << QStringLiteral("One or more tables have unprinted items. Please send "
                              "to kitchen first.");
        // The expected text is just a part of the message, as the check uses contains().
        QTest::newRow("product id not whole") << 2 << QStringLiteral("productId");
        QTest::newRow("update refused") << 4 << QStringLiteral("Failed to update order: ");
    }
    void refusalsAndFailures()
    {
        QFETCH(int, fault);
        QFETCH(QString, error);

        // With fault 0 the source has 2 ordered and 1 printed, so one unit is still open;
        // otherwise both are 2.
        const int source = openOrder(1, Json::array({row(20, "Bai Sach Chrouk", 2, fault == 0 ? 1 : 2)}));
        // With fault 1 the target has 2 ordered and 1 printed, otherwise 1 and 1.
        const int target = openOrder(3, Json::array({row(21, "Kuy Teav", fault == 1 ? 2 : 1, 1)}));
        if (fault == 2) {
            // Another terminal's order with a product id that is no whole number.
            Json order = storedOrder(source);
            // Only the copy used as the scripted answer is changed. The stored order keeps its
            // whole number, so the checks at the end read it normally.
            order["orderItems"][0]["productId"] = 20.5;
            QVERIFY(m_backoffice.script(Json{
                {"method", "GET"}, {"path", "/api/orders/table/1/pending"}, {"status", 200}, {"body", order.dump()}}));
        }
        if (fault == 4)
            QVERIFY(m_backoffice.script(Json{{"method", "PUT"},
                                             {"path", "/api/orders/" + std::to_string(target)},
                                             {"status", 500},
                                             {"body", R"j({"message":"locked"})j"}}));
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        choose(state, {1}, 3);
        QVERIFY(m_backoffice.resetJournal());

        const QString raised = mergeError(state);
        QVERIFY2(raised.contains(error), qPrintable(raised));
        verifyConfirming(state, 1, 3);
        // No table was selected, so the state did not go on to open the target's order.
        QVERIFY(!state.tables().selectedTable());
        QCOMPARE(text(storedOrder(source)["status"]), QStringLiteral("Pending"));
        QCOMPARE(text(storedOrder(target)["status"]), QStringLiteral("Pending"));
        // Still the single row it was created with: nothing of the source reached the target.
        QCOMPARE(storedOrder(target)["orderItems"].size(), std::size_t(1));
        // Only the row with the refused update may show a PUT. For the others, the merge has to
        // stop while it is still reading.
        for (const QString& request : requests())
            QVERIFY2(!request.startsWith(QLatin1String("PUT")) || fault == 4, qPrintable(request));
    }

    // A source's void refused after the merged order was written: the merge is not undone nor
    // lost. Its lines stand on both orders for a moment, never on none; the cashier is told, and
    // the void goes again once the back office takes it.
    void aVoidRefusedAfterTheMergedOrderIsSentAgain()
    {
        const int source = openOrder(1, Json::array({row(20, "Bai Sach Chrouk", 2, 2)}));
        const int target = openOrder(3, Json::array({row(21, "Kuy Teav", 1, 1)}));
        // This answer is meant for the first void alone; the repeated one further down has to
        // reach the real handling to turn the order into Voided.
        QVERIFY(m_backoffice.script(Json{{"method", "POST"},
                                         {"path", "/api/orders/" + std::to_string(source) + "/void"},
                                         {"status", 500},
                                         {"body", R"j({"message":"locked"})j"}}));
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        choose(state, {1}, 3);
        // Removes earlier messages, which could otherwise satisfy the toast check below.
        clearToasts();

        // The result is false and nothing is thrown, unlike a refusal before the write: the merged
        // order exists, so merge mode is left although a void is still owed.
        QVERIFY(!awaitTask(state.tables().mergeSelectedTablesAndCheckout()));
        QVERIFY(!state.tables().isMergingTables());
        QCOMPARE(storedOrder(target)["orderItems"].size(), std::size_t(2));
        QCOMPARE(text(storedOrder(source)["status"]), QStringLiteral("Pending"));
        // The translated message has a placeholder in braces that is filled in when shown, so only
        // the part before the first brace is searched for.
        QVERIFY2(toastTexts()
                     .join(QLatin1Char('\n'))
                     .contains(::tr(QStringLiteral("op_merge_owed")).section(QLatin1Char('{'), 0, 0)),
                 qPrintable(toastTexts().join(QLatin1Char('\n'))));

        QVERIFY(awaitTask(state.pendingWrites().finishOperations()));
        QCOMPARE(text(storedOrder(source)["status"]), QStringLiteral("Voided"));
        // Still two rows: sending the owed void again did not write the source's lines to the
        // target a second time.
        QCOMPARE(storedOrder(target)["orderItems"].size(), std::size_t(2));
        QVERIFY(state.pendingWrites().owedOperations().isEmpty());
    }

    // A target without a source is no error. The merge ends before its first request, raises
    // nothing and leaves merge mode on, so that a source can still be chosen.
    void nothingChosenDoesNothing()
    {
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        awaitTask(state.tables().refreshTables());
        state.tables().toggleMergingTablesMode();
        state.tables().startSelectingMergeTarget();
        state.tables().setMergeTarget(tableOf(state, 3));
        QVERIFY(m_backoffice.resetJournal());
        awaitTask(state.tables().mergeSelectedTablesAndCheckout());
        QVERIFY(requests().isEmpty());
        QVERIFY(state.tables().isMergingTables());
    }
};

KIRRALO_TEST_MAIN(TestMergeTables)
} // namespace test_merge_tables
#include "test_merge_tables.moc"
