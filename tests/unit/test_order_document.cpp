/*
 * Checks both directions between the open order and the JSON of the back office:
 * buildOrderDocument() writes the order out, and readOrderLines() turns item rows back into cart
 * lines. In that JSON a modifier is a row of its own below its line, known by the "└" in front of
 * its name, so the order of rows carries meaning. Each case makes its own PosState and seeds
 * tables, order or catalogue directly. Between the two directions, one long case edits a single
 * order step by step and compares its kept document with freshly written rows.
 */
#include "builders.h"
#include "models/money_format.h"
#include "models/record_error.h"
#include "order_seed.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/tables/tables.h"
#include "tables_seed.h"
#include "test_registry.h"

#include <QtTest>

namespace test_order_document {

// The open order as the back office receives it, and the cart lines read back from it.
namespace {
using Json = nlohmann::ordered_json;

using kit::product;
using kit::table;

// The id is the same for every floor made here, since the cases use just the name, which shows up
// in the service type label.
FloorModel floor(const QString& name) { return kit::floor(1, name); }
} // namespace

class TestOrderDocument : public QObject {
    Q_OBJECT

private slots:
    // The place is added in brackets for dine-in and order pass when a table is selected. A floor
    // alone adds nothing, as the pass at the counter shows, and takeaway ignores both.
    void serviceTypeLabel_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("withFloor");
        QTest::addColumn<bool>("withTable");
        QTest::addColumn<QString>("label");
        QTest::newRow("dine-in on a table") << "Dine-in" << true << true << "Dine-in (Ground - T4)";
        QTest::newRow("dine-in, table without floor") << "Dine-in" << false << true << "Dine-in (T4)";
        QTest::newRow("pass on a table") << "Order Pass" << true << true << "Order Pass (Ground - T4)";
        QTest::newRow("pass at the counter") << "Order Pass" << true << false << "Order Pass";
        QTest::newRow("takeaway ignores the table") << "Takeaway" << true << true << "Takeaway";
    }
    void serviceTypeLabel()
    {
        QFETCH(QString, type);
        QFETCH(bool, withFloor);
        QFETCH(bool, withTable);
        QFETCH(QString, label);
        PosState state;
        // The result of fromText() is dereferenced without a check, so the type column must hold a
        // text that names a service type.
        state.order().presetServiceType(*fromText<ServiceType>(type));
        if (withFloor)
            kit::seed(state.tables()).selectedFloor = floor(QStringLiteral("Ground"));
        if (withTable)
            kit::seed(state.tables()).selectedTable = table(4, QStringLiteral("T4"));
        QCOMPARE(state.order().serviceTypeLabel(), label);
    }

    // Key order, number forms and the modifier rows are what the back office reads.
    void documentListsEveryLineWithItsModifierRows()
    {
        PosState state;
        state.order().presetServiceType(ServiceType::dineIn);
        kit::seed(state.tables()).selectedFloor = floor(QStringLiteral("Ground"));
        kit::seed(state.tables()).selectedTable = table(4, QStringLiteral("T4"));
        state.session().cashierId = QStringLiteral("EMP-7");
        CustomerModel customer;
        customer.id = 12;
        customer.name = QStringLiteral("Sokha");
        customer.phone = QStringLiteral("012345678");
        kit::seed(state.order()).selectedCustomer = customer;

        // One line at (3.00 + 0.50) × 2 = 7.00, which with 10 % tax on top gives the subTotal 7.0
        // and taxAmount 0.7 expected below.
        CartItem line;
        line.product = product(5, QStringLiteral("Latte"), 3.0);
        line.quantity = 2;
        line.printedQuantity = 1;
        line.selectedModifiers = {{31, QStringLiteral("Milk - Oat"), 0.5}, {0, QStringLiteral("Less sugar"), 0}};
        line.comment = QStringLiteral("hot");
        // Given in UTC so that the written time is midnight with a Z on any machine; a local time
        // would shift with the time zone.
        line.expirationDate = QDateTime(QDate(2027, 1, 31), QTime(0, 0), Qt::UTC);
        kit::seed(state.order()).items = {line};

        // The raw strings need the j delimiter, because the text holds a bracket followed by a
        // quote, as in (Ground - T4)", which would end a plain raw string. The pieces join without
        // line breaks into one compact document. Ids are whole numbers while quantities and
        // amounts keep a decimal, and a modifier row repeats the quantity of its line. A line
        // without a discount has a null type, but its modifier rows say "Percentage".
        const std::string expected =
            R"j({"cashierId":"EMP-7","paymentMethod":"Cash","serviceType":"Dine-in (Ground - T4)","tableId":4,)j"
            R"j("customerId":12,"customerName":"Sokha","customerPhone":"012345678","loyaltyPointsRedeemed":0,)j"
            R"j("loyaltyPointsDiscountAmount":0.0,"loyaltyPointsEarned":0,"status":"Pending","paidAmount":0.0,)j"
            R"j("discountType":"Percentage","discountValue":0.0,"discountAmount":0.0,"taxAmount":0.7,"subTotal":7.0,)j"
            R"j("items":[{"productId":5,"productName":"Latte","quantity":2.0,"printedQuantity":1.0,"discountType":null,)j"
            R"j("discountValue":0.0,"discountAmount":0.0,"comment":"hot","productStockItemId":null,"serialNumber":null,)j"
            R"j("lotBatchNumber":null,"expirationDate":"2027-01-31T00:00:00.000Z"},)j"
            R"j({"productId":31,"productName":"  └ Milk - Oat","quantity":2.0,"discountType":"Percentage","discountValue":0.0,"discountAmount":0.0},)j"
            R"j({"productId":0,"productName":"  └ Less sugar","quantity":2.0,"discountType":"Percentage","discountValue":0.0,"discountAmount":0.0}]})j";
        // Compared as text and not as JSON values, because 2 and 2.0 are equal as values and would
        // hide a changed number form.
        QCOMPARE(QString::fromStdString(state.order().buildOrderDocument().dump()), QString::fromStdString(expected));
    }

    // The order keeps its document and writes again only the lines that changed: after every kind
    // of edit its rows must equal rows written afresh.
    void keptDocumentFollowsEveryEdit()
    {
        PosState state;
        ActiveOrder& order = state.order();
        // Holds the rows kept by the order against rows written from nothing out of the same
        // items. It runs after each edit, so that one change at a time has to be picked up;
        // calling it once at the end would let a later edit cover a missed one.
        auto same = [&] {
            return order.buildOrderDocument()["items"]
                == ActiveOrder::buildItemsList(order.items(), state.money().decimals());
        };
        for (int id = 1; id <= 6; ++id) {
            CartItem line;
            line.product = product(id, QStringLiteral("Item %1").arg(id), 1.5 * id);
            line.quantity = 1;
            // Lines with an odd id take two rows and the others one, so six lines make nine rows.
            // The position of a line in the cart then differs from the position of its row.
            if (id % 2)
                line.selectedModifiers = {{100 + id, QStringLiteral("Shot"), 0.5}};
            kit::seed(order).items.append(line);
            QVERIFY2(same(), "add");
        }
        // This line has a modifier whose row repeats the quantity, so two rows have to change
        // together.
        kit::seed(order).items[2].quantity = 3;
        QVERIFY2(same(), "quantity");
        // The line had no modifier until now; its new row pushes all later rows down by one.
        kit::seed(order).items[1].selectedModifiers.append({7, QStringLiteral("Oat"), 0.25});
        QVERIFY2(same(), "a modifier more");
        kit::seed(order).items[0].selectedModifiers.clear();
        QVERIFY2(same(), "modifiers cleared");
        // The lines behind the gap are unchanged but move up, so a row kept by position alone
        // would now belong to the wrong line.
        kit::seed(order).items.removeAt(3);
        QVERIFY2(same(), "a middle line removed");
        kit::seed(order).items.removeFirst();
        QVERIFY2(same(), "the first line removed");
        // Type and value are set together before the check, because they make up one discount.
        kit::seed(order).items[0].discountType = DiscountType::percentage;
        kit::seed(order).items[0].discountValue = 10;
        QVERIFY2(same(), "a line discount");
        kit::seed(order).items[1].product.price = 9.99;
        QVERIFY2(same(), "a new price");
        // Both lines have one modifier at this point, so the number of rows stays the same and the
        // contents alone reveal the swap.
        std::swap(kit::seed(order).items[0], kit::seed(order).items[1]);
        QVERIFY2(same(), "two lines swapped");
        kit::seed(order).items.removeLast();
        QVERIFY2(same(), "the last line removed");
        kit::seed(order).items.clear();
        QVERIFY2(same(), "cart emptied");
        // Equality with the fresh rows says nothing about what they hold, so the emptied cart is
        // also checked on its own.
        QVERIFY(order.buildOrderDocument()["items"].empty());
    }

    void documentOutsideDineInHasNoTableAndKeepsTheStatus()
    {
        // A table is selected, and the label of an order pass would name it, yet the document
        // gives no tableId outside dine-in. Both discount fields are filled on purpose: with a
        // fixed discount the document must take 1.25 and leave the 50 alone.
        PosState state;
        state.order().presetServiceType(ServiceType::orderPass);
        kit::seed(state.tables()).selectedTable = table(4, QStringLiteral("T4"));
        kit::seed(state.order()).activeOrderStatus = OrderStatus::billing;
        kit::seed(state.order()).discountType = DiscountType::fixedAmount;
        kit::seed(state.order()).fixedDiscountAmount = 1.25;
        kit::seed(state.order()).discountPercentage = 50;
        const Json document = state.order().buildOrderDocument();
        QVERIFY(document["tableId"].is_null());
        QCOMPARE(document["status"].get<std::string>(), std::string("Billing"));
        QCOMPARE(document["discountValue"].get<double>(), 1.25);
        QVERIFY(document["items"].empty());
    }

    void orderRowsBecomeLinesAndModifiers()
    {
        PosState state;
        Product coffee = product(1, QStringLiteral("Iced Coffee"), 2.5);
        coffee.printerLocation = QStringLiteral("Bar");
        coffee.description = QStringLiteral("house blend");
        state.catalogue().products = {coffee};
        ProductSize large;
        // A size is sold under a product id of its own, 101, and points to its parent through
        // productId 1. That link lets an order row with id 101 find the printer station of the
        // coffee.
        large.id = QStringLiteral("L");
        large.productId = 1;
        large.name = QStringLiteral("Large");
        large.price = 3.5;
        large.sizeProductId = 101;
        state.catalogue().productSizes = {large};

        // Six rows for four lines: the first row has the modifier mark but no line before it, and
        // the two marked rows after the coffee belong to it. Fields are left out in places to show
        // the defaults, a quantity of 1 and a percentage discount type.
        const Json rows = Json::parse(R"j([
            {"productId": 40, "productName": "  └ Orphan", "unitPrice": 0.25},
            {"productId": 1, "productName": "Old name", "unitPrice": 9.99, "quantity": 2, "printedQuantity": 1.0,
             "discountType": "FixedAmount", "discountValue": 0.5, "comment": "no ice", "productStockItemId": 7,
             "serialNumber": "SN-1", "lotBatchNumber": null, "expirationDate": "not a date"},
            {"productId": 31, "productName": "  └ Milk - Oat", "unitPrice": 0.5},
            {"productId": 32.0, "productName": "└Shot ", "unitPrice": 1},
            {"productId": 101, "productName": "Iced Coffee (Large)", "unitPrice": 3.5},
            {"productId": 999, "productName": "Retired cake", "unitPrice": 4.0}
        ])j");
        const QList<CartItem> lines = state.order().readOrderLines(rows);
        QCOMPARE(lines.size(), 4);

        // A modifier row before any line is a line of its own, name unchanged.
        QCOMPARE(lines[0].product.name, QStringLiteral("  └ Orphan"));
        QCOMPARE(lines[0].quantity, 1.0);
        QCOMPARE(lines[0].discountTypeText(), std::optional<QString>(QStringLiteral("Percentage")));

        // A catalogue product keeps today's name and price, not the order's.
        QCOMPARE(lines[1].product, coffee);
        QCOMPARE(lines[1].quantity, 2.0);
        QCOMPARE(lines[1].printedQuantity, 1.0);
        QCOMPARE(lines[1].discountValue, 0.5);
        QCOMPARE(lines[1].productStockItemId, std::optional<int>(7));
        QCOMPARE(lines[1].serialNumber, std::optional<QString>(QStringLiteral("SN-1")));
        // A null and a text that is no date both leave the field empty. Neither stops the reading,
        // unlike a number of the wrong kind.
        QVERIFY(!lines[1].lotBatchNumber);
        QVERIFY(!lines[1].expirationDate);
        // The mark and the blanks around the name are removed, with or without spaces before the
        // mark: "└Shot " becomes "Shot". An id written as 32.0 is accepted, since it is a whole
        // number.
        const QList<CartItemModifier> modifiers{{31, QStringLiteral("Milk - Oat"), 0.5},
                                                {32, QStringLiteral("Shot"), 1.0}};
        QCOMPARE(lines[1].selectedModifiers, modifiers);

        // A size takes the order's name and price and its parent's station.
        QCOMPARE(lines[2].product.id, 101);
        QCOMPARE(lines[2].product.name, QStringLiteral("Iced Coffee (Large)"));
        QCOMPARE(lines[2].product.price, 3.5);
        QCOMPARE(lines[2].product.printerLocation, std::optional<QString>(QStringLiteral("Bar")));
        QVERIFY(lines[2].product.description.isEmpty());

        // A product gone from the catalogue keeps what the order says.
        QCOMPARE(lines[3].product.name, QStringLiteral("Retired cake"));
        QCOMPARE(lines[3].product.price, 4.0);
        // The row names no unit, so the line gets "pcs".
        QCOMPARE(lines[3].product.trackingUnit, QStringLiteral("pcs"));
    }

    void aRowOfTheWrongKindFailsTheReading_data()
    {
        QTest::addColumn<QString>("badRow");
        QTest::newRow("quantity as text") << R"j({"productName": "Cake", "quantity": "two"})j";
        // Numbers that do not fit the field are of the wrong kind too, never cast.
        QTest::newRow("product id beyond int") << R"j({"productName": "Cake", "productId": 3000000000})j";
        // Written as a real number and so read on a different path from the whole number above;
        // both must be refused, because an int ends at 2147483647.
        QTest::newRow("product id real beyond int") << R"j({"productName": "Cake", "productId": 1e20})j";
        QTest::newRow("stock unit below int") << R"j({"productName": "Cake", "productStockItemId": -3000000000})j";
    }
    void aRowOfTheWrongKindFailsTheReading()
    {
        QFETCH(QString, badRow);
        PosState state;
        // A good row goes first, so that there is something to keep when the second one fails.
        Json rows = Json::parse(R"j([{"productId": 1, "productName": "Tea"}])j");
        rows.push_back(Json::parse(badRow.toStdString()));
        QList<CartItem> built;
        // The lines go into the caller's list while the rows are read, since a thrown error leaves
        // no return value to take them from.
        QVERIFY_THROWS_EXCEPTION(RecordError, state.order().readOrderLines(rows, &built));
        QCOMPARE(built.size(), 1); // what was read before the fault stays readable
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestOrderDocument)
} // namespace test_order_document
#include "test_order_document.moc"
