/*
 * Fills a PosState by hand, asks ReceiptDocumentBuilder for a document and compares the JSON with
 * the expected text. The bill tests share one cart from fillBillCart, so the same figures return
 * in the order form and in the printed form of the bill. The reprint tests start from a stored
 * order in JSON and use the state for what the order lacks, such as store texts, printer location
 * and waiting number. Each test makes its own PosState, so nothing carries over, and where a time
 * is needed it is passed in as kNow.
 */
#include "builders.h"
#include "models/record_error.h"
#include "order_seed.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/receipt_document_builder.h"
#include "state/session/session.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "test_registry.h"

#include <QtTest>
#include <limits>

namespace test_receipt_documents {

// The bill, the reprinted receipt and the membership receipt as documents: every key, in order,
// with the number forms the layouts and the back office read.
namespace {
using Json = nlohmann::ordered_json;

// The 125 ms are there to be seen: a document dated from this value is expected to write
// 2026-01-05T02:30:00.125Z, with the milliseconds and the UTC mark.
const QDateTime kNow(QDate(2026, 1, 5), QTime(2, 30, 0, 125), Qt::UTC);

using kit::product;

// Both sides are compared as dumped text. Json is ordered_json, which keeps keys in the order of
// insertion, so a key that moves fails the test just as a wrong value does. Parsing the expected
// text first removes its line breaks and indentation but keeps the number form: 2 dumps as 2 and
// 2.0 as 2.0, so an integer where a real is expected fails as well.
void compareJson(const Json& actual, const char* expected)
{
    QCOMPARE(QString::fromStdString(actual.dump()), QString::fromStdString(Json::parse(expected).dump()));
}

// Writes to the active profile directly, without the profile's activate(). It has to run before
// the document is built, as the store lines and the cashier are read from the state at that point.
void setStoreTexts(PosState& state)
{
    state.profile().active.storeName = QStringLiteral("Mekong Café");
    state.profile().active.storeAddress = QStringLiteral("12 Riverside");
    state.profile().active.storePhone = QStringLiteral("012 345 678");
    state.profile().active.receiptFooter = QStringLiteral("Thank you");
    state.session().cashierId = QStringLiteral("EMP-7");
}

// A table's cart with modifiers, a line discount larger than its line, an order discount, a
// loyalty redemption and a customer.
void fillBillCart(PosState& state)
{
    setStoreTexts(state);
    state.order().presetServiceType(ServiceType::dineIn);
    FloorModel floor;
    floor.id = 1;
    floor.name = QStringLiteral("Ground");
    kit::seed(state.tables()).selectedFloor = floor;
    TableModel table;
    table.id = 4;
    table.name = QStringLiteral("T4");
    kit::seed(state.tables()).selectedTable = table;
    CustomerModel customer;
    customer.id = 12;
    customer.name = QStringLiteral("Sokha");
    customer.phone = QStringLiteral("012345678");
    kit::seed(state.order()).selectedCustomer = customer;
    // With a threshold of 2 the cart is expected to earn 2 points: 5.30 is left after both
    // discounts, or 5.83 with tax, and either amount holds two whole steps of 2.
    state.settings().loyaltySpendThreshold = 2;
    kit::seed(state.order()).loyaltyPointsRedeemed = 100;
    // Redeemed points and the order percentage are separate reductions. On the subtotal of 7.00
    // the 10 % makes 0.70 and the points take off 1.00; the bill reports them apart and together,
    // as 1.70.
    kit::seed(state.order()).loyaltyDiscountAmount = 1;
    kit::seed(state.order()).discountPercentage = 10;

    CartItem latte;
    latte.product = product(5, QStringLiteral("Latte"), 3.0);
    latte.product.printerLocation = QStringLiteral("Bar");
    // Two lattes at 3.00 with a modifier of 0.50 make (3.00 + 0.50) x 2 = 7.00. One of the two is
    // marked as printed, which has to show up as printedQuantity 1.0 in the order document.
    latte.quantity = 2;
    latte.printedQuantity = 1;
    // One modifier has an id and a price, the other has id 0 and costs nothing, which covers both
    // label forms: "Milk - Oat (+$0.50)" and plain "Less sugar".
    latte.selectedModifiers = {{31, QStringLiteral("Milk - Oat"), 0.5}, {0, QStringLiteral("Less sugar"), 0}};
    latte.comment = QStringLiteral("hot");
    latte.productStockItemId = 3;
    CartItem cake;
    cake.product = product(6, QStringLiteral("Cake"), 2.0);
    cake.product.trackingUnit = QStringLiteral("slice");
    cake.quantity = 1;
    cake.discountType = DiscountType::fixedAmount;
    // The fixed discount of 5 exceeds the 2.00 the cake costs. The line is expected to stop at
    // 0.00 and not go to -3.00, so the subtotal stays at the latte's 7.00. The documents still
    // report the full discount value of 5.0.
    cake.discountValue = 5;
    cake.serialNumber = QStringLiteral("SN-1");
    kit::seed(state.order()).items = {latte, cake};
}
} // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills the rows for the test of
// the same name, which then runs once per row and reads its columns with QFETCH.
class TestReceiptDocuments : public QObject {
    Q_OBJECT

private slots:
    // Status "Billing", the order discount alone, and seven keys per line.
    void billOrderDocument()
    {
        PosState state;
        fillBillCart(state);
        // The order itself is pending, yet the document is expected to say "Billing", so the
        // status cannot be copied straight from the order.
        kit::seed(state.order()).activeOrderStatus = OrderStatus::pending;
        // Tax is taken after both reductions: 7.00 - 0.70 - 1.00 = 5.30, and 10 % of that is 0.53.
        // discountAmount holds the order's 0.70, with the points in their own key. Modifiers
        // follow their item as rows of their own, marked by an indented corner sign; they take the
        // item's quantity and have no printedQuantity, while the cake's untouched count comes out
        // as 0.0.
        compareJson(ReceiptDocumentBuilder::billOrderDocument(state), R"j({
            "cashierId": "EMP-7", "paymentMethod": "Cash", "serviceType": "Dine-in (Ground - T4)", "tableId": 4,
            "customerId": 12, "customerName": "Sokha", "customerPhone": "012345678",
            "loyaltyPointsRedeemed": 100, "loyaltyPointsDiscountAmount": 1.0, "loyaltyPointsEarned": 2,
            "status": "Billing", "paidAmount": 0.0, "discountType": "Percentage", "discountValue": 10.0,
            "discountAmount": 0.7, "taxAmount": 0.53, "subTotal": 7.0,
            "items": [
                {"productId": 5, "productName": "Latte", "quantity": 2.0, "printedQuantity": 1.0,
                 "discountType": null, "discountValue": 0.0, "discountAmount": 0.0},
                {"productId": 31, "productName": "  └ Milk - Oat", "quantity": 2.0, "discountType": "Percentage",
                 "discountValue": 0.0, "discountAmount": 0.0},
                {"productId": 0, "productName": "  └ Less sugar", "quantity": 2.0, "discountType": "Percentage",
                 "discountValue": 0.0, "discountAmount": 0.0},
                {"productId": 6, "productName": "Cake", "quantity": 1.0, "printedQuantity": 0.0,
                 "discountType": "FixedAmount", "discountValue": 5.0, "discountAmount": 5.0}]})j");
    }

    // "#" is written \u0023 below: moc misreads a raw string that holds it.
    void billDocument()
    {
        PosState state;
        fillBillCart(state);
        // With an id the order number prints as the id behind a number sign; without one it is
        // DRAFT, as billWithoutOrderOrCustomer checks.
        kit::seed(state.order()).activeOrderId = 42;
        kit::seed(state.order()).passCode = QStringLiteral("K7P2");
        state.settings().printOrderWaitingNumber = true;
        // The item rows are built first and handed in, so a caller can pass other rows, as the
        // next test does with an empty array.
        const Json items = ReceiptDocumentBuilder::billReceiptItems(state);
        // The total follows from the shared cart: 5.30 after both reductions plus 0.53 exclusive
        // tax makes 5.83. Unlike the order document, this one lists modifiers as texts inside
        // their item, and the item's total of 7.0 contains the modifier price although unitPrice
        // stays at 3.0. The latte, given no tracking unit here, comes out as "pcs".
        compareJson(ReceiptDocumentBuilder::billDocument(state, items, QStringLiteral("003"), kNow), R"j({
            "orderNumber": "\u002342", "waitingNumber": "003", "printOrderWaitingNumber": true,
            "orderDate": "2026-01-05T02:30:00.125Z", "paymentMethod": "UNPAID BILL",
            "serviceType": "Dine-in (Ground - T4)", "passCode": "K7P2", "cashierId": "EMP-7",
            "storeName": "Mekong Café", "storeAddress": "12 Riverside", "storePhone": "012 345 678",
            "receiptFooter": "Thank you",
            "subTotal": 7.0, "discountAmount": 0.7, "totalDiscountAmount": 1.7, "discountType": "Percentage",
            "discountValue": 10.0, "taxAmount": 0.53, "taxPercentage": 10.0, "taxType": "Exclusive",
            "totalAmount": 5.83, "customerId": 12, "customerName": "Sokha", "customerPhone": "012345678",
            "loyaltyPointsEarned": 2, "loyaltyPointsRedeemed": 100, "loyaltyPointsDiscountAmount": 1.0,
            "receiptItems": [
                {"name": "Latte", "qty": 2.0, "unitPrice": 3.0, "total": 7.0,
                 "modifiers": ["Milk - Oat (+$0.50)", "Less sugar"], "printerLocation": "Bar", "comment": "hot",
                 "discountType": null, "discountValue": 0.0, "itemDeductUnit": "pcs", "serialNumber": null},
                {"name": "Cake", "qty": 1.0, "unitPrice": 2.0, "total": 0.0, "modifiers": [],
                 "printerLocation": null, "comment": null, "discountType": "FixedAmount", "discountValue": 5.0,
                 "itemDeductUnit": "slice", "serialNumber": "SN-1"}]})j");
    }

    void billWithoutOrderOrCustomer()
    {
        PosState state;
        state.order().presetServiceType(ServiceType::takeaway);
        const Json document = ReceiptDocumentBuilder::billDocument(state, Json::array(), std::nullopt, kNow);
        // A bill with no order and no customer must still have its full set of 28 keys: missing
        // values are written as null, not left out. Checking the size first also matters for the
        // lookups below, because operator[] on a const Json needs the key to exist.
        QCOMPARE(document.size(), std::size_t(28));
        QCOMPARE(document["orderNumber"].get<std::string>(), std::string("DRAFT"));
        QCOMPARE(document["serviceType"].get<std::string>(), std::string("Takeaway"));
        for (const char* key : {"waitingNumber", "passCode", "customerId", "customerName", "customerPhone"})
            QVERIFY2(document[key].is_null(), key);
    }

    // A card sale read back: stored values, the terminal's store texts and tax rate where the
    // order has none, modifier rows folded into their item (their prices into its total), the
    // recorded waiting number.
    void reprintDocument()
    {
        PosState state;
        setStoreTexts(state);
        Product coffee = product(1, QStringLiteral("Iced Coffee"), 2.5);
        coffee.printerLocation = QStringLiteral("Bar");
        // The catalogue knows product 1 but not 999. The coffee therefore gets its printer
        // location from here, while the retired cake is expected to have null.
        state.catalogue().products = {coffee};
        // The stored order has no waiting number of its own, so 007 has to be found in this table
        // by the order id 42.
        kit::seed(state.tables()).orderWaitingNumbers.insert(42, QStringLiteral("007"));
        // Whole and real numbers are mixed in the input; money must come out real (9 becomes 9.0)
        // and points whole (200.0 becomes 200). The two modifier rows differ in the spaces before
        // the corner sign, and both must be recognised. The last row has no quantity, which then
        // counts as 1.
        const Json order = Json::parse(R"j({
            "id": 42, "orderNumber": "ORD-20260105-0042", "orderDate": "2026-01-05T03:00:00Z",
            "serviceType": "Dine-in (Ground - T3)", "cashierId": "EMP-2", "paymentMethod": "Card",
            "cardNumber": "4111111111111234", "cardholderName": "S. Dara", "transactionNumber": "APP-77",
            "subTotal": 9, "discountType": "FixedAmount", "discountValue": 1, "discountAmount": 3,
            "loyaltyPointsDiscountAmount": 2, "loyaltyPointsRedeemed": 200.0, "loyaltyPointsEarned": 1,
            "customerId": 12, "customerName": "Sokha", "taxAmount": 0.6, "taxType": "Exclusive",
            "totalAmount": 6.6, "cashReceived": 10, "membershipCardNumber": "MC-9", "membershipBalance": 5,
            "orderItems": [
                {"productId": 1, "productName": "Iced Coffee", "unitPrice": 2.5, "quantity": 2, "subTotal": 5.5,
                 "discountType": "Percentage", "discountValue": 0, "serialNumber": null,
                 "product": {"trackingUnit": "cup"}},
                {"productId": 31, "productName": "  └ Milk - Oat", "unitPrice": 0.5, "quantity": 2, "subTotal": 1.0},
                {"productId": 0, "productName": "└ Less sugar", "unitPrice": 0},
                {"productId": 999, "productName": "Retired cake", "unitPrice": 4, "subTotal": 3.5,
                 "serialNumber": "SN-1"}]})j");
        // The stored discountAmount of 3 includes the 2 for points, so the order discount is 3 - 2
        // = 1 and the total discount stays 3. The coffee's total is its stored 5.5 plus the oat
        // milk's 1.0 = 6.5; the cake keeps its stored 3.5, not the unit price of 4. As the sale
        // was paid by card, the stored cashReceived turns into null and the card number is cut to
        // its last four digits.
        compareJson(ReceiptDocumentBuilder::reprintDocument(state, order, kNow), R"j({
            "orderNumber": "ORD-20260105-0042", "waitingNumber": "007", "printOrderWaitingNumber": false,
            "orderDate": "2026-01-05T03:00:00Z", "paymentMethod": "Card", "serviceType": "Dine-in (Ground - T3)",
            "cashierId": "EMP-2", "storeName": "Mekong Café", "storeAddress": "12 Riverside",
            "storePhone": "012 345 678", "receiptFooter": "Thank you",
            "subTotal": 9.0, "discountAmount": 1.0, "totalDiscountAmount": 3.0, "discountType": "FixedAmount",
            "discountValue": 1.0, "loyaltyPointsRedeemed": 200, "loyaltyPointsDiscountAmount": 2.0,
            "loyaltyPointsEarned": 1, "customerId": 12, "customerName": "Sokha", "customerPhone": null,
            "taxAmount": 0.6, "taxPercentage": 10.0, "taxType": "Exclusive", "totalAmount": 6.6,
            "cashReceived": null, "cashChange": null, "cardName": "S. Dara", "cardSuffix": "1234",
            "approvalCode": "APP-77", "qrRef": null, "membershipCardNumber": "MC-9",
            "membershipOldBalance": null, "membershipPaidAmount": null, "membershipBalance": 5.0,
            "receiptItems": [
                {"name": "Iced Coffee", "qty": 2.0, "unitPrice": 2.5, "total": 6.5,
                 "modifiers": ["Milk - Oat (+$0.50)", "Less sugar"], "printerLocation": "Bar",
                 "discountType": "Percentage", "discountValue": 0.0, "itemDeductUnit": "cup", "serialNumber": null},
                {"name": "Retired cake", "qty": 1.0, "unitPrice": 4.0, "total": 3.5, "modifiers": [],
                 "printerLocation": null, "discountType": "Percentage", "discountValue": 0.0,
                 "itemDeductUnit": "pcs", "serialNumber": "SN-1"}]})j");
    }

    // An order from another terminal with next to nothing stored.
    void reprintOfABareOrder()
    {
        PosState state;
        // The terminal has a record for order 42 but the reprint is for order 43, so the number
        // must not be picked up.
        kit::seed(state.tables()).orderWaitingNumbers.insert(42, QStringLiteral("007"));
        const Json document = ReceiptDocumentBuilder::reprintDocument(state, Json{{"id", 43}}, kNow);
        // An order that stores nothing but its id still gives 37 keys, so missing data shows as
        // null or a default and not as an absent key.
        QCOMPARE(document.size(), std::size_t(37));
        QVERIFY(document["waitingNumber"].is_null());
        QCOMPARE(document["orderNumber"].get<std::string>(), std::string(""));
        // Without a stored date, the time handed in takes its place.
        QCOMPARE(document["orderDate"].get<std::string>(), std::string("2026-01-05T02:30:00.125Z"));
        QCOMPARE(document["paymentMethod"].get<std::string>(), std::string("Unknown"));
        QCOMPARE(document["serviceType"].get<std::string>(), std::string("Walk-in"));
        // Neither the order nor the session was given a cashier here, so the builder's fixed
        // fallback is expected.
        QCOMPARE(document["cashierId"].get<std::string>(), std::string("Brisvel_Cashier_1"));
        QCOMPARE(document["taxType"].get<std::string>(), std::string("Exclusive"));
        QVERIFY(document["receiptItems"].empty());
    }

    void reprintTenderKeys_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("tender");
        // Cash amounts and card details are stored side by side and put in for %1, so the rows
        // show that the payment method picks the keys: the same T-1 becomes approvalCode for a
        // card and qrRef for QR, and is dropped for cash.
        const char* stored = R"j("cashReceived": 20, "cashChange": 3.5, "cardholderName": "S. Dara",
                                  "transactionNumber": "T-1")j";
        QTest::newRow("cash") << QString::fromUtf8(R"j({"paymentMethod": "Cash", %1})j").arg(QLatin1String(stored))
                              << R"j({"cashReceived": 20.0, "cashChange": 3.5, "cardName": null, "cardSuffix": null,
                                     "approvalCode": null, "qrRef": null})j";
        QTest::newRow("cash, no amounts") << R"j({"paymentMethod": "Cash"})j"
                                          << R"j({"cashReceived": null, "cashChange": null, "cardName": null,
                                                 "cardSuffix": null, "approvalCode": null, "qrRef": null})j";
        // A number with fewer than four digits is given whole: 123 stays 123.
        QTest::newRow("card, short number")
            << QString::fromUtf8(R"j({"paymentMethod": "Card", "cardNumber": "123", %1})j").arg(QLatin1String(stored))
            << R"j({"cashReceived": null, "cashChange": null, "cardName": "S. Dara", "cardSuffix": "123",
                   "approvalCode": "T-1", "qrRef": null})j";
        // Without a card number the suffix is null, but the holder's name and the approval code
        // are still taken over.
        QTest::newRow("card, no number")
            << QString::fromUtf8(R"j({"paymentMethod": "Card", %1})j").arg(QLatin1String(stored))
            << R"j({"cashReceived": null, "cashChange": null, "cardName": "S. Dara", "cardSuffix": null,
                   "approvalCode": "T-1", "qrRef": null})j";
        QTest::newRow("qr") << QString::fromUtf8(R"j({"paymentMethod": "QR", %1})j").arg(QLatin1String(stored))
                            << R"j({"cashReceived": null, "cashChange": null, "cardName": null, "cardSuffix": null,
                                   "approvalCode": null, "qrRef": "T-1"})j";
    }
    void reprintTenderKeys()
    {
        QFETCH(QString, order);
        QFETCH(QString, tender);
        PosState state;
        const Json document = ReceiptDocumentBuilder::reprintDocument(state, Json::parse(order.toStdString()), kNow);
        // The keys are copied in the sequence the expected texts use, because compareJson also
        // compares their order.
        Json keys = Json::object();
        for (const char* key : {"cashReceived", "cashChange", "cardName", "cardSuffix", "approvalCode", "qrRef"})
            keys[key] = document[key];
        compareJson(keys, tender.toUtf8().constData());
    }

    void reprintOrderDiscount_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<double>("orderDiscount");
        QTest::addColumn<double>("totalDiscount");
        // The stored discountAmount is the sum of both reductions: 5 with 2 for points leaves 3
        // for the order.
        QTest::newRow("loyalty inside") << R"j({"discountAmount": 5, "loyaltyPointsDiscountAmount": 2})j" << 3.0 << 5.0;
        // 1 - 4 would be negative, so the order discount is held at 0 while the total stays at the
        // stored 1.
        QTest::newRow("loyalty larger") << R"j({"discountAmount": 1, "loyaltyPointsDiscountAmount": 4})j" << 0.0 << 1.0;
        QTest::newRow("none stored") << R"j({})j" << 0.0 << 0.0;
    }
    void reprintOrderDiscount()
    {
        QFETCH(QString, order);
        QFETCH(double, orderDiscount);
        QFETCH(double, totalDiscount);
        PosState state;
        const Json document = ReceiptDocumentBuilder::reprintDocument(state, Json::parse(order.toStdString()), kNow);
        QCOMPARE(document["discountAmount"].get<double>(), orderDiscount);
        QCOMPARE(document["totalDiscountAmount"].get<double>(), totalDiscount);
    }

    // The order's own number wins over the one the terminal recorded.
    void reprintKeepsTheOrdersWaitingNumber()
    {
        PosState state;
        kit::seed(state.tables()).orderWaitingNumbers.insert(42, QStringLiteral("007"));
        const Json order{{"id", 42}, {"waitingNumber", "011"}};
        QCOMPARE(ReceiptDocumentBuilder::reprintDocument(state, order, kNow)["waitingNumber"].get<std::string>(),
                 std::string("011"));
    }

    // The terminal's record by the order's id; an id beyond int's range matches no record (an
    // unchecked cast would land on one of the range's ends).
    void reprintLooksUpTheWaitingNumberById_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("waitingNumber"); // empty: none
        QTest::newRow("whole id") << R"j({"id": 42})j"
                                  << "007";
        // 42.9 loses its fraction and so still finds the record of order 42.
        QTest::newRow("real id, cut") << R"j({"id": 42.9})j"
                                      << "007";
        QTest::newRow("id beyond int") << R"j({"id": 1e20})j"
                                       << "";
        QTest::newRow("id below int") << R"j({"id": -1e20})j"
                                      << "";
        // 2147483648 is one more than the largest 32-bit int. Unlike 1e20 it is parsed as a whole
        // number, so the range check has to hold for integers as well as for reals.
        QTest::newRow("id just beyond int") << R"j({"id": 2147483648})j"
                                            << "";
    }
    void reprintLooksUpTheWaitingNumberById()
    {
        QFETCH(QString, order);
        QFETCH(QString, waitingNumber);
        PosState state;
        kit::seed(state.tables()).orderWaitingNumbers.insert(42, QStringLiteral("007"));
        // Records at both ends of int's range act as traps: an id forced into the range would
        // return "low" or "high" where null is expected.
        kit::seed(state.tables()).orderWaitingNumbers.insert(std::numeric_limits<int>::min(), QStringLiteral("low"));
        kit::seed(state.tables()).orderWaitingNumbers.insert(std::numeric_limits<int>::max(), QStringLiteral("high"));
        const Json document = ReceiptDocumentBuilder::reprintDocument(state, Json::parse(order.toStdString()), kNow);
        if (waitingNumber.isEmpty())
            QVERIFY(document["waitingNumber"].is_null());
        else
            QCOMPARE(QString::fromStdString(document["waitingNumber"].get<std::string>()), waitingNumber);
    }

    // A value of the wrong type must stop the reprint with a RecordError instead of being
    // converted or skipped. That includes text holding a number, such as "9.00", and a points
    // count or product id too large for int. An order id beyond int is treated differently: it
    // just finds no waiting number, as the test before this one shows.
    void reprintRefusesValuesOfTheWrongType_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("number as product name") << R"j({"orderItems": [{"productName": 5}]})j";
        QTest::newRow("number as waiting number") << R"j({"waitingNumber": 7})j";
        QTest::newRow("text as subtotal") << R"j({"subTotal": "9.00"})j";
        QTest::newRow("text as line quantity") << R"j({"orderItems": [{"productName": "Tea", "quantity": "2"}]})j";
        QTest::newRow("items not a list") << R"j({"orderItems": {"productName": "Tea"}})j";
        QTest::newRow("text as id") << R"j({"id": "42"})j";
        QTest::newRow("points beyond int") << R"j({"loyaltyPointsRedeemed": 1e20})j";
        QTest::newRow("product id beyond int") << R"j({"orderItems": [{"productName": "Tea", "productId": 1e20}]})j";
    }
    void reprintRefusesValuesOfTheWrongType()
    {
        QFETCH(QString, order);
        PosState state;
        // The row is parsed inside the checked expression. A row that is not valid JSON would
        // throw the library's parse error, which is not a RecordError, and so would fail instead
        // of passing by accident.
        QVERIFY_THROWS_EXCEPTION(
            RecordError, ReceiptDocumentBuilder::reprintDocument(state, Json::parse(order.toStdString()), kNow));
    }

    // The caller supplies all three amounts, 5 + 20 = 25, and they must appear as reals.
    // referenceNo and notes are not set here and come out as empty texts, unlike the missing texts
    // of a bill, which are null.
    void membershipDocument()
    {
        PosState state;
        setStoreTexts(state);
        ReceiptDocumentBuilder::MembershipActivity activity;
        activity.activityType = MembershipTransactionType::topUp;
        activity.cardNumber = QStringLiteral("MC-9");
        activity.customerName = QStringLiteral("Sokha");
        activity.customerPhone = QStringLiteral("012345678");
        activity.amount = 20;
        activity.balanceAfter = 25;
        activity.balanceBefore = 5;
        activity.paymentMethod = QStringLiteral("Cash");
        compareJson(ReceiptDocumentBuilder::membershipDocument(state, activity, kNow), R"j({
            "storeName": "Mekong Café", "storeAddress": "12 Riverside", "storePhone": "012 345 678",
            "receiptFooter": "Thank you", "isMembershipActivity": true, "membershipActivityType": "TopUp",
            "cardNumber": "MC-9", "customerName": "Sokha", "customerPhone": "012345678", "amount": 20.0,
            "paymentMethod": "Cash", "balanceBefore": 5.0, "balanceAfter": 25.0, "referenceNo": "", "notes": "",
            "cashierId": "EMP-7", "orderDate": "2026-01-05T02:30:00.125Z"})j");
    }
};

// The class is defined in a .cpp file, so its moc output has to be included after it; without the
// include below, the code that Q_OBJECT declares would be missing at link time.
KIRRALO_TEST_GUILESS_MAIN(TestReceiptDocuments)
} // namespace test_receipt_documents
#include "test_receipt_documents.moc"
