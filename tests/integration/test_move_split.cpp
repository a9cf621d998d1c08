/*
 * Moves whole orders and parts of them between tables, and splits one order into two, by driving
 * the Tables and cart parts of a PosState against a back office fixture. A test creates orders
 * through the fixture, opens a table so that its order sits in the cart and the journal is clean,
 * runs the move or split, and then compares the writes, the stored orders and the cart. The order
 * of the writes is checked as closely as their content, because it decides where the lines stand
 * if a later one fails. The last two tests check the quantity and subtotal arithmetic without any
 * requests.
 */
#include "builders.h"
#include "integration_fixture.h"
#include "order_seed.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QtTest>

namespace test_move_split {

// Orders carried between tables and split in two, checked by what the stand-in back office
// received and holds afterwards.
namespace {
using Json = nlohmann::ordered_json;

// Throws on anything but a string, so a field that was not sent shows up as an error and not as an
// empty match.
QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

// quantity is what was ordered and printed the part the kitchen already has. Both are divided or
// added up when lines are moved, so the tests follow them separately.
Json row(int productId, const char* name, double quantity, double printed, Json extra = Json::object())
{
    Json line{{"productId", productId},     {"productName", name},          {"quantity", quantity},
              {"printedQuantity", printed}, {"discountType", "Percentage"}, {"discountValue", 0.0}};
    // Values in extra replace a default of the same name or are added behind the defaults.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        line[it.key()] = it.value();
    return line;
}

// Belongs to the product row directly before it in the list, and is recognised by the indented
// tree sign in its name. No printed quantity or discount is given for it.
Json modifierRow(int productId, const char* name, double quantity)
{
    return Json{{"productId", productId}, {"productName", std::string("  \u2514 ") + name}, {"quantity", quantity}};
}

// ordered_json keeps the order of insertion, so comparing this list tests the layout of a body,
// and an extra key fails as surely as an absent one.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

// A cart line made without an order behind it, for tests on a cart that was never pushed and for
// the plain arithmetic. The price has to be given here, whereas order rows are sent without one.
CartItem cartLine(int productId, const QString& name, double price, double quantity, double printed)
{
    return kit::addedLine(productId, name, price, quantity, printed);
}
} // namespace

// All tests share the fixture, but init() gives each one a new PosState. The helpers read that
// state, so they can be used only between init() and cleanup().
class TestMoveSplit : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    // Refers into m_env, which must therefore be declared, and so initialised, before it.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    // A pointer, so that the state can be replaced for each test and destroyed at a chosen moment
    // in cleanup().
    std::unique_ptr<PosState> m_state;

    // Method and path of every order request since the last reset, with its body.
    QList<std::pair<QString, Json>> orderWrites()
    {
        // Reads are left out, which lets the tests state the exact sequence of writes without
        // depending on how often an order is looked up in between.
        QList<std::pair<QString, Json>> out;
        for (const Json& entry : m_backoffice.journal()) {
            const QString path = text(entry["path"]);
            const QString method = text(entry["method"]);
            if (!path.startsWith(QLatin1String("/api/orders")) || method == QLatin1String("GET"))
                continue;
            // A request may come without a body, and parsing an empty text would throw; such a
            // request is listed with a null value.
            const std::string body = entry["body"].get<std::string>();
            out.append({method + QLatin1Char(' ') + path, body.empty() ? Json() : Json::parse(body)});
        }
        return out;
    }
    QStringList writeLines()
    {
        QStringList out;
        for (const auto& write : orderWrites())
            out << write.first;
        return out;
    }
    // Tells whether the table list was fetched again after everything was written. The flag goes
    // up at a request for the floors and down at any other request that is not a GET: PUT then
    // floors gives true, floors then PUT gives false. Other reads leave it as it is.
    bool floorsReadAfterLastWrite()
    {
        bool read = false;
        for (const Json& entry : m_backoffice.journal()) {
            const QString path = text(entry["path"]);
            if (path == QLatin1String("/api/floors"))
                read = true;
            else if (text(entry["method"]) != QLatin1String("GET"))
                read = false;
        }
        return read;
    }
    // Looks into the fixture's data directly instead of asking through the API. A stored order has
    // its rows under orderItems, while the bodies sent have them under items; an unknown id gives
    // null.
    Json storedOrder(int id)
    {
        const Json data = m_backoffice.data();
        for (const Json& order : data["orders"])
            if (order["id"].get<int>() == id)
                return order;
        return {};
    }
    // Creates an order past the PosState under test and returns its id. The service type names no
    // table on purpose, so a body that does name one shows that the move or split built it anew.
    int createOrder(int tableId, Json items, const char* status = "Pending", Json header = Json::object())
    {
        Json document{{"cashierId", "c1"},   {"paymentMethod", "Cash"}, {"serviceType", "Dine-in"},
                      {"tableId", tableId},  {"status", status},        {"discountType", "Percentage"},
                      {"discountValue", 0.0}};
        for (auto it = header.begin(); it != header.end(); ++it)
            document[it.key()] = it.value();
        // Set after the header fields, so a header can never replace the rows.
        document["items"] = std::move(items);
        return awaitTask(m_backoffice.orderWrites().createOrder(document))["id"].get<int>();
    }
    // For an id on no loaded floor it makes up a table, X99 for 99, which the move to an unknown
    // table relies on. The same happens to every id before the tables are read, so refreshTables()
    // has to come first.
    TableModel tableById(int id)
    {
        for (const FloorModel& floor : m_state->tables().floors())
            for (const TableModel& table : floor.tables)
                if (table.id == id)
                    return table;
        TableModel none;
        none.id = id;
        none.name = QStringLiteral("X%1").arg(id);
        return none;
    }
    // The store with the open order of `tableId` in its cart, and a clean journal.
    void openTable(int tableId)
    {
        // The refresh comes first, as the lookup needs the floors, and the journal is cleared
        // last, so that neither reading the tables nor loading the cart counts as traffic of the
        // test.
        awaitTask(m_state->tables().refreshTables());
        awaitTask(m_state->tables().selectTable(tableById(tableId)));
        QVERIFY(m_backoffice.resetJournal());
    }
    // The index must be one of a loaded floor, since at() does not accept one out of range.
    QString floorName(int index) const { return m_state->tables().floors().at(index).name; }

private slots:
    void init()
    {
        QVERIFY(m_env.prepare());
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(m_state->api());
        m_state->order().presetServiceType(ServiceType::dineIn);
        // Differs from the cashier of the created orders, so a body shows that the session's
        // cashier is written.
        m_state->session().cashierId = QStringLiteral("cashier-7");
    }
    void cleanup()
    {
        // The state is destroyed first, so no PosState of this test is left while the fixture
        // makes its closing check.
        m_state.reset();
        m_env.verifyNothingReopened();
    }

    // ---- moving ------------------------------------------------------------------------

    void wholeMoveToAFreeTableRepointsTheOrder_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("floorIndex");
        // The floor index tells which floor's name must stand in the service type. Table 99 is on
        // none of them, and the text then falls back to the floor at index 0.
        QTest::newRow("same floor") << 3 << 0;
        QTest::newRow("another floor") << 8 << 1;
        QTest::newRow("on no floor: the first floor") << 99 << 0;
    }
    void wholeMoveToAFreeTableRepointsTheOrder()
    {
        QFETCH(int, target);
        QFETCH(int, floorIndex);
        // Status and discount differ from the defaults, so the checks can tell a header that was
        // carried over from one that was made new.
        const int id = createOrder(1, Json::array({row(1, "Iced Latte", 2, 2), row(17, "Banana Cake", 1, 1)}),
                                   "Billing", Json{{"discountType", "Percentage"}, {"discountValue", 10.0}});
        openTable(1);
        QCOMPARE(m_state->order().activeOrderId(), std::optional<int>(id));
        const TableModel to = tableById(target);

        // The flag is true here to move the order as a whole. A later test passes false with lines
        // that cover everything and expects the same single write.
        awaitTask(m_state->tables().moveTable(m_state->tables().wholeOrderLines(), true, to));

        const auto writes = orderWrites();
        // A single PUT on the same id: the order keeps its identity and only its table changes,
        // with no new order and no void.
        QCOMPARE(writeLines(), QStringList{QStringLiteral("PUT /api/orders/%1").arg(id)});
        const Json& body = writes[0].second;
        QCOMPARE(keysOf(body),
                 (QStringList{"cashierId", "paymentMethod", "serviceType", "tableId", "status", "discountType",
                              "discountValue", "items", "transactionNumber"}));
        QCOMPARE(text(body["cashierId"]), QStringLiteral("cashier-7"));
        QCOMPARE(text(body["serviceType"]), QStringLiteral("Dine-in (%1 - %2)").arg(floorName(floorIndex), to.name));
        QCOMPARE(body["tableId"].get<int>(), target);
        QCOMPARE(text(body["status"]), QStringLiteral("Billing"));
        QCOMPARE(body["discountValue"].get<double>(), 10.0);
        QCOMPARE(body["items"].size(), size_t(2));
        QVERIFY(floorsReadAfterLastWrite());

        // The cart followed the order to its new table.
        QCOMPARE(m_state->tables().selectedTable()->id, target);
        QCOMPARE(m_state->order().activeOrderId(), std::optional<int>(id));
        QCOMPARE(m_state->order().items().size(), 2);
        QCOMPARE(m_state->order().discountPercentage(), 10.0);
        // The old table has no entry at all, not an empty list.
        QVERIFY(!m_state->tables().tableOrders().contains(1));
        QCOMPARE(storedOrder(id)["tableId"].get<int>(), target);
    }

    // Both orders hold the same products in a different sequence, so lines can join only by what
    // they are and not by where they stand. The source's latte has quantity 2 and the target's 1,
    // each with its modifier.
    void wholeMoveToAnOccupiedTableJoinsAndVoidsTheSource()
    {
        const int source = createOrder(
            1, Json::array({row(1, "Iced Latte", 2, 2), modifierRow(21, "Extra Shot", 2), row(4, "Americano", 1, 1)}));
        // The discount is given as the whole number 5 here, which the check for a floating-point
        // value below depends on.
        const int target = createOrder(
            2, Json::array({row(4, "Americano", 1, 1), row(1, "Iced Latte", 1, 1), modifierRow(21, "Extra Shot", 1)}),
            "Billing", Json{{"paymentMethod", "KHQR"}, {"discountValue", 5}});
        openTable(1);

        awaitTask(m_state->tables().moveTable(m_state->tables().wholeOrderLines(), false, tableById(2)));

        const auto writes = orderWrites();
        // The joined order goes out first and the source is emptied afterwards, so a failure
        // between the two leaves the lines doubled and not lost.
        QCOMPARE(writeLines(),
                 (QStringList{QStringLiteral("PUT /api/orders/%1").arg(target),
                              QStringLiteral("PUT /api/orders/%1").arg(source)}));
        const Json& joined = writes[0].second;
        QCOMPARE(keysOf(joined),
                 (QStringList{"cashierId", "paymentMethod", "serviceType", "tableId", "status", "discountType",
                              "discountValue", "items", "transactionNumber"}));
        QCOMPARE(text(joined["paymentMethod"]), QStringLiteral("KHQR"));
        QCOMPARE(text(joined["status"]), QStringLiteral("Billing"));
        QCOMPARE(joined["discountValue"].get<double>(), 5.0);
        // 5.0 equals 5 in a comparison of values, so the type is tested separately.
        QVERIFY(joined["discountValue"].is_number_float());
        // The target's lines first, each moved line joined into its like.
        const Json& items = joined["items"];
        // Three rows in the target's sequence: Americano 1 + 1 = 2, latte 1 + 2 = 3 and its extra
        // shot 1 + 2 = 3. Printed quantities are added in the same way, so the joined Americano
        // counts as fully printed.
        QCOMPARE(items.size(), size_t(3));
        QCOMPARE(text(items[0]["productName"]), QStringLiteral("Americano"));
        QCOMPARE(items[0]["quantity"].get<double>(), 2.0);
        QCOMPARE(items[0]["printedQuantity"].get<double>(), 2.0);
        QCOMPARE(text(items[1]["productName"]), QStringLiteral("Iced Latte"));
        QCOMPARE(items[1]["quantity"].get<double>(), 3.0);
        QCOMPARE(text(items[2]["productName"]), QStringLiteral("  \u2514 Extra Shot"));
        QCOMPARE(items[2]["quantity"].get<double>(), 3.0);

        const Json& emptied = writes[1].second;
        // The source is closed by an ordinary update: no rows, status Voided and a null tableId,
        // which frees the table. The service type is the bare one, as no table belongs to it any
        // more.
        Json emptiedExpected =
            Json::parse(R"({"cashierId": "cashier-7", "paymentMethod": "Cash", "serviceType": "Dine-in",
            "tableId": null, "status": "Voided", "discountType": "Percentage", "discountValue": 0.0, "items": []})");
        // The reference is taken over from the sent body, so the comparison cannot judge it; the
        // check of its prefix does that.
        emptiedExpected["transactionNumber"] = emptied.value("transactionNumber", Json()); // the write's own reference
        QVERIFY(text(emptied["transactionNumber"]).startsWith(QStringLiteral("POS-")));
        QCOMPARE(emptied, emptiedExpected);

        QCOMPARE(m_state->tables().selectedTable()->id, 2);
        QCOMPARE(m_state->order().activeOrderId(), std::optional<int>(target));
        // Two cart lines stand for the three rows, as the extra shot is read back into its latte.
        QCOMPARE(m_state->order().items().size(), 2);
        QCOMPARE(tableById(1).status, TableStatus::available);
        QCOMPARE(tableById(2).status, TableStatus::billing);
    }

    // The lines are picked one by one and the flag is false, but nothing would be left behind.
    // That has to count as moving the order whole, instead of creating a second order and voiding
    // the first.
    void chosenLinesCoveringTheWholeOrderMoveItWhole()
    {
        const int id = createOrder(1, Json::array({row(1, "Iced Latte", 2, 2), row(4, "Americano", 1, 1)}));
        openTable(1);
        QList<Tables::MovedLine> lines;
        // The index is the line's place in the cart and the last argument the quantity to take,
        // here all of it.
        for (int i = 0; i < m_state->order().items().size(); ++i)
            lines << Tables::movedLine(m_state->order().items()[i], i, m_state->order().items()[i].quantity);

        awaitTask(m_state->tables().moveTable(lines, false, tableById(5)));

        QCOMPARE(writeLines(), QStringList{QStringLiteral("PUT /api/orders/%1").arg(id)});
        QCOMPARE(storedOrder(id)["tableId"].get<int>(), 5);
        QCOMPARE(m_state->tables().selectedTable()->id, 5);
    }

    void partialMoveToAFreeTableCreatesAnOrderAndKeepsTheRest()
    {
        const int id = createOrder(1, Json::array({row(1, "Iced Latte", 5, 5), row(4, "Americano", 1, 1)}), "Billing");
        openTable(1);
        // Takes 2 of the 5 lattes from the line at index 0 and leaves the Americano alone.
        const QList<Tables::MovedLine> lines{Tables::movedLine(m_state->order().items()[0], 0, 2)};

        awaitTask(m_state->tables().moveTable(lines, false, tableById(7)));

        const auto writes = orderWrites();
        QCOMPARE(writes.size(), 2);
        // The moved part is stored as a new order before the source is reduced, so the lines are
        // never absent from both.
        QCOMPARE(writes[0].first, QStringLiteral("POST /api/orders"));
        const Json& created = writes[0].second;
        // A new order also states its paidAmount, which the updates in the earlier tests do not
        // have.
        QCOMPARE(keysOf(created),
                 (QStringList{"cashierId", "paymentMethod", "serviceType", "tableId", "status", "paidAmount",
                              "discountType", "discountValue", "items", "transactionNumber"}));
        // The source is Billing, but the new order starts as Pending.
        QCOMPARE(text(created["status"]), QStringLiteral("Pending"));
        QCOMPARE(created["tableId"].get<int>(), 7);
        QCOMPARE(text(created["serviceType"]), QStringLiteral("Dine-in (%1 - R1)").arg(floorName(1)));
        QCOMPARE(created["items"].size(), size_t(1));
        // All 5 were printed, and the printed units are divided along with the quantity: 2 of 2
        // here and 3 of 3 on the source. Neither order then has anything left for the kitchen.
        QCOMPARE(created["items"][0]["quantity"].get<double>(), 2.0);
        QCOMPARE(created["items"][0]["printedQuantity"].get<double>(), 2.0);

        // The reduced cart went back to the source order, which stays on its table.
        QCOMPARE(writes[1].first, QStringLiteral("PUT /api/orders/%1").arg(id));
        QCOMPARE(writes[1].second["items"][0]["quantity"].get<double>(), 3.0);
        QCOMPARE(writes[1].second["items"][0]["printedQuantity"].get<double>(), 3.0);
        QVERIFY(floorsReadAfterLastWrite());

        QCOMPARE(m_state->tables().selectedTable()->id, 1);
        // The cart stays with the source order after a partial move, whereas a whole move takes it
        // along to the new table.
        QCOMPARE(m_state->order().activeOrderId(), std::optional<int>(id));
        QCOMPARE(m_state->order().items().size(), 2);
        QCOMPARE(m_state->order().items()[0].quantity, 3.0);
        QCOMPARE(m_state->order().items()[0].printedQuantity, 3.0);
        QCOMPARE(m_state->tables().tableOrders().value(7).size(), 1);
        // The source keeps its Billing status, although a part of it was taken away.
        QCOMPARE(tableById(1).status, TableStatus::billing);
    }

    // The cart's own push still running: the reload after the move waits for the reduced cart
    // to reach the back office instead of bringing the moved quantities back.
    void partialMoveWhileAPushRunsKeepsTheReducedCart()
    {
        const int id = createOrder(1, Json::array({row(1, "Iced Latte", 5, 5)}));
        openTable(1);
        // Holds back the answer to the cart's own PUT for 400 ms, long enough for the move to
        // begin while that push is still running.
        QVERIFY(m_backoffice.script(Json{
            {"method", "PUT"}, {"path", QStringLiteral("/api/orders/%1").arg(id).toStdString()}, {"delayMs", 400}}));
        m_state->order().syncActiveOrder(); // not awaited: its PUT is on its way
        // Makes sure the overlap really exists; without a running push the rest would pass and
        // prove nothing about it.
        QVERIFY(m_state->order().isSyncingOrder());
        const QList<Tables::MovedLine> lines{Tables::movedLine(m_state->order().items()[0], 0, 2)};

        awaitTask(m_state->tables().moveTable(lines, false, tableById(7)));

        QCOMPARE(m_state->order().activeOrderId(), std::optional<int>(id));
        QCOMPARE(m_state->order().items().size(), 1);
        QCOMPARE(m_state->order().items()[0].quantity, 3.0);
        // The push under way still carried 5 lattes. The stored 3 shows that the reduced cart was
        // written after it and was not overtaken.
        QCOMPARE(storedOrder(id)["orderItems"][0]["quantity"].get<double>(), 3.0);
    }

    void partialMoveJoinsAlikeMovedLinesAndLeavesAPartBehind()
    {
        // Every line chosen, one only in part: the part left stays on the source table.
        const int id = createOrder(1,
                                   Json::array({row(9, "Thai Milk Tea", 2, 2, Json{{"comment", "less ice"}}),
                                                row(9, "Thai Milk Tea", 3, 3, Json{{"comment", " less ice "}})}));
        openTable(1);
        // Takes 2 of 2 from the first line and 1 of 3 from the second. The comments are alike
        // apart from outer spaces, so the new order gets one row of 2 + 1 = 3, and the second
        // line's other 2 stay on the source.
        const QList<Tables::MovedLine> lines{Tables::movedLine(m_state->order().items()[0], 0, 2),
                                             Tables::movedLine(m_state->order().items()[1], 1, 1)};

        awaitTask(m_state->tables().moveTable(lines, false, tableById(4)));

        const auto writes = orderWrites();
        QCOMPARE(writes[0].first, QStringLiteral("POST /api/orders"));
        QCOMPARE(writes[0].second["items"].size(), size_t(1));
        QCOMPARE(writes[0].second["items"][0]["quantity"].get<double>(), 3.0);
        QCOMPARE(writes[1].first, QStringLiteral("PUT /api/orders/%1").arg(id));
        QCOMPARE(writes[1].second["items"].size(), size_t(1));
        QCOMPARE(writes[1].second["items"][0]["quantity"].get<double>(), 2.0);
        // The first line was taken completely and is gone from the cart, without an empty line
        // left in its place.
        QCOMPARE(m_state->order().items().size(), 1);
    }

    // The cart has the same product twice, once with a discount, so the product id alone cannot
    // tell which line a moved quantity came from.
    void partialMoveTakesFromTheLineItWasMadeFrom()
    {
        createOrder(1,
                    Json::array({row(4, "Americano", 2, 2), row(4, "Americano", 3, 3, Json{{"discountValue", 10.0}})}));
        const int target = createOrder(2, Json::array({row(4, "Americano", 1, 1, Json{{"discountValue", 10.0}})}));
        openTable(1);
        // Index 1 is the discounted line with quantity 3.
        const QList<Tables::MovedLine> lines{Tables::movedLine(m_state->order().items()[1], 1, 1)};

        awaitTask(m_state->tables().moveTable(lines, false, tableById(2)));

        const auto writes = orderWrites();
        QCOMPARE(writes[0].first, QStringLiteral("PUT /api/orders/%1").arg(target));
        QCOMPARE(writes[0].second["items"].size(), size_t(1));
        // The moved unit has the same discount as the target's line and joins it: 1 + 1 = 2.
        QCOMPARE(writes[0].second["items"][0]["quantity"].get<double>(), 2.0);
        QCOMPARE(m_state->order().items().size(), 2);
        QCOMPARE(m_state->order().items()[0].quantity, 2.0);
        // 3 - 1 = 2 on the discounted line, while the plain one keeps its 2. Taken from the wrong
        // line, they would read 3 and 1.
        QCOMPARE(m_state->order().items()[1].quantity, 2.0);
        QCOMPARE(m_state->order().items()[1].discountValue, 10.0);
    }

    void moveChangesNothingWithoutAnOrderOrToTheSameTable()
    {
        createOrder(1, Json::array({row(1, "Iced Latte", 1, 1)}));
        openTable(1);
        // Source and target are the same table, so the move ends before any request, reads
        // included.
        awaitTask(m_state->tables().moveTable(m_state->tables().wholeOrderLines(), true, tableById(1)));
        QVERIFY(m_backoffice.journal().empty());
        QCOMPARE(m_state->order().items().size(), 1);

        // Without an order id, the cart looks as if it had never been sent, though its lines and
        // its table are still there. There is then no order to move.
        kit::seed(m_state->order()).activeOrderId.reset(); // never pushed
        awaitTask(m_state->tables().moveTable(m_state->tables().wholeOrderLines(), true, tableById(3)));
        QVERIFY(m_backoffice.journal().empty());
        QCOMPARE(m_state->tables().selectedTable()->id, 1);
    }

    void aFailedWriteReachesTheCallerAndEndsTheMove()
    {
        const int id = createOrder(1, Json::array({row(1, "Iced Latte", 1, 1)}));
        openTable(1);
        // Refuses the one write that a whole move makes.
        QVERIFY(m_backoffice.script(Json{{"method", "PUT"},
                                         {"path", QStringLiteral("/api/orders/%1").arg(id).toStdString()},
                                         {"status", 500},
                                         {"body", R"({"message":"database busy"})"}}));
        QString error;
        try {
            awaitTask(m_state->tables().moveTable(m_state->tables().wholeOrderLines(), true, tableById(3)));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // moveTable passes the failure on as an exception, so the caller has to catch it; a failed
        // split reports by its result instead.
        QVERIFY2(error.startsWith(QLatin1String("Exception: Failed to update order: ")), qPrintable(error));
        // The cart was emptied before the write; the final refresh did not run.
        QVERIFY(m_state->order().items().isEmpty());
        QVERIFY(!m_state->order().activeOrderId());
        QVERIFY(!floorsReadAfterLastWrite());
        // The stored order still points to table 1, so its lines are not lost even though the cart
        // is empty.
        QCOMPARE(storedOrder(id)["tableId"].get<int>(), 1);
    }

    // ---- splitting ---------------------------------------------------------------------

    void splitMovesChosenQuantitiesToANewOrder()
    {
        // The cake is not printed and the order is Billing: a split is not held up by open kitchen
        // items, and the kept order goes back to Pending.
        const int id =
            createOrder(1, Json::array({row(1, "Iced Latte", 3, 3), row(17, "Banana Cake", 1, 0)}), "Billing");
        openTable(1);
        QList<CartItem> split;
        QList<CartItem> remaining;
        // One chosen quantity for each cart line, in the same order: 1 of the 3 lattes and none of
        // the cake. The two lists filled here are what splitOrder takes.
        Tables::divideForSplit(m_state->order().items(), {1, 0}, &split, &remaining);

        QVERIFY(awaitTask(m_state->tables().splitOrder(split, remaining)));

        const auto writes = orderWrites();
        // The new order is made before the old one is reduced, as with a partial move.
        QCOMPARE(writeLines(),
                 (QStringList{QStringLiteral("POST /api/orders"), QStringLiteral("PUT /api/orders/%1").arg(id)}));
        const Json& kept = writes[1].second;
        // A split also writes the discount, tax and subtotal amounts, which the bodies of a move
        // do not contain. They have to be worked out again for each part.
        QCOMPARE(
            keysOf(kept),
            (QStringList{"cashierId", "paymentMethod", "serviceType", "tableId", "status", "discountType",
                         "discountValue", "discountAmount", "taxAmount", "subTotal", "items", "transactionNumber"}));
        QCOMPARE(text(kept["status"]), QStringLiteral("Pending")); // whatever it was
        QCOMPARE(text(kept["serviceType"]), QStringLiteral("Dine-in (%1 - T1)").arg(floorName(0)));
        QCOMPARE(kept["items"][0]["quantity"].get<double>(), 2.0);
        QCOMPARE(kept["items"][0]["printedQuantity"].get<double>(), 2.0);
        // Two lattes at 2.50 and a cake at 1.50 make 6.50; the part split off is one latte at
        // 2.50.
        QCOMPARE(kept["subTotal"].get<double>(), 2 * 2.5 + 1.5);
        const Json& created = writes[0].second;
        QCOMPARE(
            keysOf(created),
            (QStringList{"cashierId", "paymentMethod", "serviceType", "tableId", "status", "paidAmount", "discountType",
                         "discountValue", "discountAmount", "taxAmount", "subTotal", "items", "transactionNumber"}));
        QCOMPARE(created["tableId"].get<int>(), 1);
        QCOMPARE(created["items"].size(), size_t(1));
        QCOMPARE(created["items"][0]["quantity"].get<double>(), 1.0);
        QCOMPARE(created["items"][0]["printedQuantity"].get<double>(), 1.0);
        QCOMPARE(created["subTotal"].get<double>(), 2.5);
        // 10 % tax, exclusive, on each part alone.
        QCOMPARE(created["taxAmount"].get<double>(), 0.25);
        // 10 percent of 6.50 is 0.65. With the 0.25 of the other part it comes to 0.90, the tax on
        // the undivided 9.00.
        QCOMPARE(kept["taxAmount"].get<double>(), 0.65);
        QVERIFY(floorsReadAfterLastWrite());

        QCOMPARE(m_state->tables().selectedTable()->id, 1);
        // The table stays selected but now has two open orders, and neither is loaded: the cart is
        // empty and has no order id.
        QVERIFY(!m_state->order().activeOrderId());
        QVERIFY(m_state->order().items().isEmpty());
        QCOMPARE(m_state->tables().tableOrders().value(1).size(), 2);
    }

    void splittingEveryLineVoidsTheOldOrder()
    {
        const int id = createOrder(1, Json::array({row(1, "Iced Latte", 2, 2)}));
        openTable(1);
        QList<CartItem> split;
        QList<CartItem> remaining;
        // Choosing both lattes leaves the remaining list empty, which is what makes splitOrder
        // void the old order instead of updating it.
        Tables::divideForSplit(m_state->order().items(), {2}, &split, &remaining);
        QVERIFY(remaining.isEmpty());

        QVERIFY(awaitTask(m_state->tables().splitOrder(split, remaining)));

        // The old order is closed through the void path here, whereas a whole move onto an
        // occupied table closes it with an update.
        QCOMPARE(writeLines(),
                 (QStringList{QStringLiteral("POST /api/orders"), QStringLiteral("POST /api/orders/%1/void").arg(id)}));
        QCOMPARE(text(storedOrder(id)["status"]), QStringLiteral("Voided"));
        const QList<Json> open = m_state->tables().tableOrders().value(1);
        QCOMPARE(open.size(), 1);
        // The open order must be the newly made one, not the old one under its old id.
        QVERIFY(open[0]["id"].get<int>() != id);
        QCOMPARE(open[0]["orderItems"][0]["quantity"].get<double>(), 2.0);
    }

    void aFixedOrderDiscountIsSharedByThePartsOnce()
    {
        createOrder(1, Json::array({row(1, "Iced Latte", 2, 2), row(21, "Kuy Teav", 1, 1)}), "Pending",
                    Json{{"discountType", "FixedAmount"}, {"discountValue", 2.0}});
        openTable(1);
        // Switches tax off, so that only the division of the discount is at work.
        m_state->settings().enableTax = false;
        QCOMPARE(m_state->order().fixedDiscountAmount(), 2.0);
        QList<CartItem> split;
        QList<CartItem> remaining;
        // Splits off two lattes, 2 × 2.50 = 5.00, and keeps the Kuy Teav at 3.00, 8.00 together.
        Tables::divideForSplit(m_state->order().items(), {2, 0}, &split, &remaining); // 5.00 and 3.00

        QVERIFY(awaitTask(m_state->tables().splitOrder(split, remaining)));

        const auto writes = orderWrites();
        const Json& kept = writes[1].second;
        const Json& created = writes[0].second;
        QCOMPARE(text(created["discountType"]), QStringLiteral("FixedAmount"));
        // The 2.00 is shared by value: 2.00 × 5 / 8 = 1.25 here and 2.00 × 3 / 8 = 0.75 on the
        // kept order. Copying the discount to both parts would take off 4.00.
        QCOMPARE(created["discountValue"].get<double>(), 1.25);
        QCOMPARE(created["discountAmount"].get<double>(), 1.25);
        QCOMPARE(kept["discountValue"].get<double>(), 0.75);
        QCOMPARE(kept["discountAmount"].get<double>(), 0.75);
        QCOMPARE(created["taxAmount"].get<double>(), 0.0);
    }

    // The new order is made first: refused, nothing was written and the cart keeps every line.
    void aFailedSplitKeepsTheCart()
    {
        const int id = createOrder(1, Json::array({row(1, "Iced Latte", 3, 3)}));
        openTable(1);
        QVERIFY(m_backoffice.script(Json{
            {"method", "POST"}, {"path", "/api/orders"}, {"status", 500}, {"body", R"({"message":"database busy"})"}}));
        QList<CartItem> split;
        QList<CartItem> remaining;
        Tables::divideForSplit(m_state->order().items(), {1}, &split, &remaining);

        // The refusal comes back as false and not as an exception, so the caller has to look at
        // the result.
        QVERIFY(!awaitTask(m_state->tables().splitOrder(split, remaining)));

        // Nothing follows the refused POST: the old order was neither reduced nor voided.
        QCOMPARE(writeLines(), QStringList{QStringLiteral("POST /api/orders")});
        QCOMPARE(m_state->order().activeOrderId(), std::optional<int>(id));
        QCOMPARE(m_state->order().items().size(), 1);
        QCOMPARE(m_state->order().items()[0].quantity, 3.0);
    }

    void anOrderNeverPushedKeepsWhatStaysOnAnOrderOfItsOwn()
    {
        awaitTask(m_state->tables().refreshTables());
        // Table and cart are set directly, which leaves the cart without an order id, unlike one
        // filled by opening a table.
        kit::seed(m_state->tables()).selectedTable = tableById(2);
        kit::seed(m_state->order()).items = {cartLine(1, QStringLiteral("Iced Latte"), 2.5, 2, 2)};
        QVERIFY(m_backoffice.resetJournal());
        QList<CartItem> split;
        QList<CartItem> remaining;
        Tables::divideForSplit(m_state->order().items(), {1}, &split, &remaining);

        QVERIFY(awaitTask(m_state->tables().splitOrder(split, remaining)));

        // With no stored order to update, the kept part needs a POST of its own, so two orders are
        // created.
        QCOMPARE(writeLines(), (QStringList{QStringLiteral("POST /api/orders"), QStringLiteral("POST /api/orders")}));
        QCOMPARE(m_state->tables().tableOrders().value(2).size(), 2);
    }

    void splitWithoutATableDoesNothing()
    {
        // The cart has a line but no table was ever selected in this new state.
        kit::seed(m_state->order()).items = {cartLine(1, QStringLiteral("Iced Latte"), 2.5, 1, 1)};
        QVERIFY(m_backoffice.resetJournal());
        // The result is false and the cart keeps its line, so the refusal costs the cashier
        // nothing.
        QVERIFY(!awaitTask(m_state->tables().splitOrder(m_state->order().items(), {})));
        QVERIFY(writeLines().isEmpty());
        QCOMPARE(m_state->order().items().size(), 1);
    }

    // ---- the split's arithmetic --------------------------------------------------------

    void divideForSplit_data()
    {
        // Each row gives a line's quantity, its printed part and the quantity chosen, then what
        // must come out on both sides. For every row the two results add up to what went in.
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("printed");
        QTest::addColumn<double>("chosen");
        QTest::addColumn<QList<double>>("splitLine"); // quantity, printed; empty: none
        QTest::addColumn<QList<double>>("remainingLine");
        QTest::newRow("one of three, all printed") << 3.0 << 3.0 << 1.0 << QList<double>{1, 1} << QList<double>{2, 2};
        // Printed units go with the split part first: of 3 with 1 printed, the chosen 1 takes the
        // printed one along and the other 2 have none.
        QTest::newRow("one of three, one printed") << 3.0 << 1.0 << 1.0 << QList<double>{1, 1} << QList<double>{2, 0};
        QTest::newRow("two of three, nothing printed")
            << 3.0 << 0.0 << 2.0 << QList<double>{2, 0} << QList<double>{1, 0};
        // No line of quantity zero is made for an empty side; the list simply stays empty, here
        // and when everything is chosen.
        QTest::newRow("none chosen") << 3.0 << 2.0 << 0.0 << QList<double>{} << QList<double>{3, 2};
        QTest::newRow("all chosen") << 2.5 << 2.5 << 2.5 << QList<double>{2.5, 2.5} << QList<double>{};
    }
    void divideForSplit()
    {
        QFETCH(double, quantity);
        QFETCH(double, printed);
        QFETCH(double, chosen);
        QFETCH(QList<double>, splitLine);
        QFETCH(QList<double>, remainingLine);
        CartItem line = cartLine(1, QStringLiteral("Latte"), 2, quantity, printed);
        // Set so that the check can see it disappear: the promotion label must be gone from both
        // parts, even from a line that was not divided, while the comment stays.
        line.promoLabel = QStringLiteral("Happy hour");
        line.comment = QStringLiteral("hot");
        QList<CartItem> split;
        QList<CartItem> remaining;
        Tables::divideForSplit({line}, {chosen}, &split, &remaining);
        // The quantities are small whole numbers or 2.5, which a double holds exactly, so
        // comparing with == is enough. An empty expectation stands for no line at all.
        auto check = [](const QList<CartItem>& lines, const QList<double>& expected) {
            if (expected.isEmpty())
                return lines.isEmpty();
            return lines.size() == 1 && lines[0].quantity == expected[0] && lines[0].printedQuantity == expected[1]
                && lines[0].promoLabel.isEmpty() && lines[0].comment == QStringLiteral("hot");
        };
        QVERIFY(check(split, splitLine));
        QVERIFY(check(remaining, remainingLine));
    }

    void calculateSubtotal_data()
    {
        // The expected totals by hand: 2.70 × 2 = 5.40 with the modifiers and the percentage,
        // (5.00 - 1.00) × 3 = 12.00 with the fixed amount, and 1.50 × 4 = 6.00 without a discount.
        QTest::addColumn<QString>("discountType");
        QTest::addColumn<double>("discountValue");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("subtotal");
        // (2.00 + 2 × 0.50) less 10 % = 2.70 a unit.
        QTest::newRow("modifiers and a percentage") << "Percentage" << 10.0 << 2.0 << 2 << 2.0 << 5.4;
        // A fixed line discount counts once per unit.
        QTest::newRow("fixed amount per unit") << "FixedAmount" << 1.0 << 5.0 << 0 << 3.0 << 12.0;
        QTest::newRow("no discount") << "Percentage" << 0.0 << 1.5 << 0 << 4.0 << 6.0;
    }
    void calculateSubtotal()
    {
        QFETCH(QString, discountType);
        QFETCH(double, discountValue);
        QFETCH(double, price);
        QFETCH(int, modifiers);
        QFETCH(double, quantity);
        QFETCH(double, subtotal);
        // Nothing is printed on this line, which has no bearing on the price.
        CartItem line = cartLine(1, QStringLiteral("Latte"), price, quantity, 0);
        line.discountType = StoredWord<DiscountType>::fromStored(discountType);
        line.discountValue = discountValue;
        // Each modifier adds 0.50 to the unit price before the discount is taken, so a percentage
        // lowers the modifiers too.
        for (int i = 0; i < modifiers; ++i)
            line.selectedModifiers.append(CartItemModifier{21 + i, QStringLiteral("Shot"), 0.5});
        // A percentage such as 10 cannot be worked out exactly in binary fractions, so a tiny
        // difference is allowed.
        QVERIFY(qAbs(Tables::calculateSubtotal({line}) - subtotal) < 1e-9);
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestMoveSplit)
} // namespace test_move_split
#include "test_move_split.moc"
