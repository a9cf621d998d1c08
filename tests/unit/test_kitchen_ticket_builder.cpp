/*
 * Runs a cart through the steps of a kitchen print and checks each result against values written
 * out by hand. Collecting compares ordered with printed quantities and gives ticket lines plus a
 * record of what was taken; grouping splits lines by station, and marking later applies that
 * record to a cart that may have changed meanwhile. Printed quantities held in order rows can also
 * be merged into the cart. A station ticket is built in two steps, a shared part first and then a
 * copy for the station. Most JSON is compared as text, so key order counts too.
 */
#include "builders.h"
#include "models/money_format.h"
#include "order_seed.h"
#include "state/active_order/active_order.h"
#include "state/active_order/kitchen_ticket_builder.h"
#include "state/pos_state.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"

#include <QtTest>

namespace test_kitchen_ticket_builder {

namespace {
using Json = nlohmann::ordered_json;

// The unit price is fixed at 4, so a line of 3 has a total of 12 in the expectations below.
// Passing std::nullopt as location gives a line without a station, which differs from an empty
// name.
CartItem line(int id, const QString& name, double quantity, double printed,
              const std::optional<QString>& location = QStringLiteral("Kitchen"))
{
    return kit::cartLine(id, name, 4, quantity, printed, location);
}

// ordered_json dumps keys in insertion order and writes a real as 2.0, so comparing these texts
// also catches a moved key or a quantity that turned into an integer.
QString text(const Json& json) { return QString::fromStdString(json.dump()); }

QString text(const QList<Json>& list)
{
    // Starting from an explicit array makes an empty list print as [] where a default Json would
    // print as null.
    Json array = Json::array();
    for (const Json& item : list)
        array.push_back(item);
    return text(array);
}

// The values come in cart order, one for each line, so a comparison also fails when a line is
// lost, added or moved.
QList<double> printed(const QList<CartItem>& items)
{
    QList<double> list;
    for (const CartItem& item : items)
        list.append(item.printedQuantity);
    return list;
}
} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the rows for
// the slot it is named after. The shared state serves just for its money format; the ticket test
// seeds a state of its own, so nothing it sets reaches the other tests.
class TestKitchenTicketBuilder : public QObject {
    Q_OBJECT

    PosState m_state;

    MoneyFormat money() { return m_state.money(); }

private slots:
    void ticketLinesOfAChangedCart()
    {
        // Three ordered and one printed leaves 2 to send. The total stays 3 x 4 = 12, with neither
        // the modifier's 0.5 nor the discount of 1.5 worked into it.
        CartItem burger = line(1, QStringLiteral("Burger"), 3, 1);
        // A modifier with a price gets it appended, as in "Extra - Cheese (+$0.50)", while one
        // priced 0 is printed by its name alone.
        burger.selectedModifiers = {{0, QStringLiteral("Extra - Cheese"), 0.5}, {0, QStringLiteral("No onion"), 0}};
        burger.comment = QStringLiteral("well done");
        burger.discountType = DiscountType::fixedAmount;
        burger.discountValue = 1.5;
        // One ordered but three printed means the kitchen made 2 too many: the line goes out as
        // cancelled with the positive quantity 2 and a total of 0.
        CartItem beer = line(2, QStringLiteral("Beer"), 1, 3, QStringLiteral("Bar"));
        beer.product.trackingUnit = QStringLiteral("can");
        // Two ordered and two printed leaves nothing to send, so this line must not show up even
        // though it sits between two that do.
        const CartItem water = line(3, QStringLiteral("Water"), 2, 2, std::nullopt);
        // A line already taken out of the cart lives on as a ready ticket line. It has to come
        // through unchanged, after the lines made from the cart.
        const Json removed = {{"name", "Fries"},
                              {"isCancelled", true},
                              {"qty", 1.0},
                              {"unitPrice", 3.0},
                              {"total", 0},
                              {"modifiers", Json::array()},
                              {"printerLocation", "Kitchen"},
                              {"comment", nullptr}};

        // Water is placed in the middle on purpose: it is skipped, so positions in the result and
        // positions in the cart drift apart.
        const auto collection = KitchenTicketBuilder::collect({burger, water, beer}, {removed}, money());

        // The new part of a line carries the whole line's total; a line in step gives nothing.
        const Json expected = Json::array({{{"name", "Burger"},
                                            {"qty", 2.0},
                                            {"unitPrice", 4.0},
                                            {"total", 12.0},
                                            {"modifiers", {"Extra - Cheese (+$0.50)", "No onion"}},
                                            {"printerLocation", "Kitchen"},
                                            {"comment", "well done"},
                                            {"discountType", "FixedAmount"},
                                            {"discountValue", 1.5},
                                            {"itemDeductUnit", "pcs"}},
                                           {{"name", "Beer"},
                                            {"isCancelled", true},
                                            {"qty", 2.0},
                                            {"unitPrice", 4.0},
                                            {"total", 0},
                                            {"modifiers", Json::array()},
                                            {"printerLocation", "Bar"},
                                            {"comment", nullptr},
                                            {"itemDeductUnit", "can"}},
                                           removed});
        QCOMPARE(text(collection.ticketLines), text(expected));
        // Just burger and beer were taken. The index recorded for beer is its place in the cart,
        // 2, and not its place among the taken lines, 1, because marking has to find the cart line
        // again.
        QCOMPARE(collection.cartLines.size(), 2);
        QCOMPARE(collection.cartLines[1].index, 2);
        QCOMPARE(collection.cancellations.size(), 1);
    }

    void groupByLocation_data()
    {
        // Each expected group reads as station, colon and the positions of its lines in the input,
        // with a blank between groups.
        QTest::addColumn<QStringList>("locations"); // "-" stands for none
        QTest::addColumn<QString>("groups");
        QTest::newRow("first appearance orders the stations")
            << QStringList{"Bar", "Kitchen", "Bar", "Kitchen"} << "Bar:0,2 Kitchen:1,3";
        // Four of the five lines are dropped, yet Bar's line keeps its number 3, which shows that
        // the right line was kept.
        QTest::newRow("no station, empty and the cashier's printer print nowhere")
            << QStringList{"-", "", "Cashier Printer", "Bar", "-"} << "Bar:3";
        QTest::newRow("names are compared exactly") << QStringList{"Bar", "bar"} << "Bar:0 bar:1";
    }

    void groupByLocation()
    {
        QFETCH(QStringList, locations);
        QFETCH(QString, groups);
        QList<Json> lines;
        for (int i = 0; i < locations.size(); ++i) {
            // "-" becomes JSON null while an empty string stays a string, so the two ways of
            // having no station are tested apart.
            const Json location = locations[i] == QLatin1String("-") ? Json() : Json(locations[i].toStdString());
            // The position serves as the line's name, which lets the result be traced back to the
            // input after grouping.
            lines.append(Json{{"name", std::to_string(i)}, {"printerLocation", location}});
        }
        QStringList described;
        for (const auto& [name, stationLines] : KitchenTicketBuilder::groupByLocation(lines)) {
            QStringList numbers;
            for (const Json& l : stationLines)
                numbers << QString::fromStdString(l["name"].get<std::string>());
            described << name + QLatin1Char(':') + numbers.join(QLatin1Char(','));
        }
        // The groups are joined in the order returned, so a result sorted by name instead of first
        // appearance would fail when the names do not happen to be sorted.
        QCOMPARE(described.join(QLatin1Char(' ')), groups);
    }

    void takeOverPrintedQuantities_data()
    {
        QTest::addColumn<QString>("orderItems");
        QTest::addColumn<QList<int>>("productIds");
        QTest::addColumn<QList<double>>("printedBefore");
        QTest::addColumn<QList<double>>("printedAfter");
        QTest::newRow("raised to what the back office holds")
            << R"([{"productId":1,"productName":"Burger","printedQuantity":2}])" << QList<int>{1} << QList<double>{0}
            << QList<double>{2};
        // The cart already has 3 printed and the row says 1; the larger number stays, since
        // lowering it would send the same 2 items to the kitchen again.
        QTest::newRow("never lowered") << R"([{"productId":1,"productName":"Burger","printedQuantity":1}])"
                                       << QList<int>{1} << QList<double>{3} << QList<double>{3};
        QTest::newRow("modifier rows are not lines") << R"([{"productId":1,"productName":"Burger","printedQuantity":2},
                   {"productId":9,"productName":"  └ Cheese","printedQuantity":7},
                   {"productId":9,"productName":"└ Bacon","printedQuantity":7},
                   {"productId":2,"productName":"Tea","printedQuantity":1}])"
                                                     << QList<int>{1, 2} << QList<double>{0, 0} << QList<double>{2, 1};
        QTest::newRow("one product on two lines pairs by place")
            << R"([{"productId":1,"productName":"Burger","printedQuantity":2},
                   {"productId":1,"productName":"Burger","printedQuantity":1}])"
            << QList<int>{1, 1} << QList<double>{0, 0} << QList<double>{2, 1};
        // Both products exist on both sides but in swapped places. Pairing does not search for a
        // match elsewhere, so both lines stay at 0.
        QTest::newRow("another product at that place is no pair")
            << R"([{"productId":2,"productName":"Tea","printedQuantity":4},
                   {"productId":1,"productName":"Burger","printedQuantity":4}])"
            << QList<int>{1, 2} << QList<double>{0, 0} << QList<double>{0, 0};
        // For B the null counts as 0 and the cart's own 1 stays. For C the text "5" is not
        // converted, so the line remains at 0.
        QTest::newRow("missing, null or text printed quantity counts as 0")
            << R"([{"productId":1,"productName":"A"},{"productId":2,"productName":"B","printedQuantity":null},
                   {"productId":3,"productName":"C","printedQuantity":"5"}])"
            << QList<int>{1, 2, 3} << QList<double>{0, 1, 0} << QList<double>{0, 1, 0};
        QTest::newRow("more rows than lines")
            << R"([{"productId":1,"printedQuantity":2},{"productId":2,"printedQuantity":2}])" << QList<int>{1}
            << QList<double>{0} << QList<double>{2};
        QTest::newRow("not a list") << R"({"productId":1,"printedQuantity":2})" << QList<int>{1} << QList<double>{0}
                                    << QList<double>{0};
    }

    void takeOverPrintedQuantities()
    {
        QFETCH(QString, orderItems);
        QFETCH(QList<int>, productIds);
        QFETCH(QList<double>, printedBefore);
        QFETCH(QList<double>, printedAfter);
        QList<CartItem> items;
        // The cart lines are all named "Item" while the rows carry other names, so a match can
        // rest on product id and place but not on the name.
        for (int i = 0; i < productIds.size(); ++i)
            items.append(line(productIds[i], QStringLiteral("Item"), 3, printedBefore[i]));
        KitchenTicketBuilder::takeOverPrintedQuantities(items, Json::parse(orderItems.toStdString()));
        QCOMPARE(printed(items), printedAfter);
    }

    void markingAfterChangesWhilePrinting_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<double>>("printedAfter");
        // The cart when collected: Burger 3 (1 printed), Burger with cheese 2 (2 printed), Tea 1.
        QTest::newRow("unchanged") << "none" << QList<double>{3, 2, 1};
        // The kitchen got 3: the 2 added meanwhile stay to be sent.
        QTest::newRow("line raised meanwhile") << "raise" << QList<double>{3, 2, 1};
        // The kitchen got 3 of a line now 1: the next send takes 2 back.
        QTest::newRow("line lowered meanwhile") << "lower" << QList<double>{3, 2, 1};
        // The cheese line moves up into the removed line's place but is another line, and the tea
        // is no longer where it was: neither is marked (the tea is sent again rather than lost).
        QTest::newRow("line removed meanwhile") << "remove" << QList<double>{2, 0};
        // A line marked by another send in between keeps that mark.
        QTest::newRow("line marked meanwhile") << "mark" << QList<double>{2.5, 2, 1};
    }

    void markingAfterChangesWhilePrinting()
    {
        QFETCH(QString, change);
        QFETCH(QList<double>, printedAfter);
        // Same product as the first line but with a modifier, and fully printed, so it is not
        // collected. When the first line is removed this one moves to place 0, where matching on
        // product id alone would wrongly set it to 3.
        CartItem cheese = line(1, QStringLiteral("Burger"), 2, 2);
        cheese.selectedModifiers = {{0, QStringLiteral("Cheese"), 0.5}};
        QList<CartItem> items{line(1, QStringLiteral("Burger"), 3, 1), cheese, line(2, QStringLiteral("Tea"), 1, 0)};
        // This cancellation is present when the cart is collected, so marking has to take it off
        // the list.
        const Json first = {{"name", "Fries"}, {"qty", 1.0}};
        QList<Json> cancellations{first};
        // The collection is made before the change below and passed to markPrinted after it, which
        // imitates a cashier editing the cart while the printer works.
        const auto collection = KitchenTicketBuilder::collect(items, cancellations, money());

        if (change == QLatin1String("raise"))
            items[0].quantity = 5;
        else if (change == QLatin1String("lower"))
            items[0].quantity = 1;
        else if (change == QLatin1String("remove"))
            items.removeAt(0);
        else if (change == QLatin1String("mark"))
            items[0].printedQuantity = 2.5;
        // Added after collecting, so it was not on the ticket. It must survive marking or the
        // kitchen would not hear of it.
        const Json later = {{"name", "Soup"}, {"qty", 2.0}};
        cancellations.append(later);
        // In the "remove" case the cart is now cheese, tea, cake, so the cake stands at place 2,
        // where the tea was collected. It must not inherit the tea's mark.
        items.append(line(3, QStringLiteral("Cake"), 1, 0));

        KitchenTicketBuilder::markPrinted(items, cancellations, collection);
        // The extra 0 is the cake, which stays unprinted in every row.
        QCOMPARE(printed(items), printedAfter + QList<double>{0});
        QCOMPARE(text(cancellations), text(QList<Json>{later}));
    }

    void stationTicket_data()
    {
        QTest::addColumn<int>("orderId"); // 0: none yet
        QTest::addColumn<QString>("discountType");
        QTest::addColumn<QString>("orderNumber");
        QTest::addColumn<double>("discountValue");
        QTest::newRow("draft, percentage") << 0 << "Percentage"
                                           << "DRAFT" << 10.0;
        QTest::newRow("pushed order, fixed amount") << 1024 << "FixedAmount"
                                                    << "#1024" << 2.5;
    }

    void stationTicket()
    {
        QFETCH(int, orderId);
        QFETCH(QString, discountType);
        QFETCH(QString, orderNumber);
        QFETCH(double, discountValue);
        PosState state;
        // The row's 0 becomes an empty optional, since a draft has no id at all; its number is
        // then printed as DRAFT instead of #0.
        kit::seed(state.order()).activeOrderId = orderId ? std::optional<int>(orderId) : std::nullopt;
        kit::seed(state.order()).discountType = StoredWord<DiscountType>::fromStored(discountType);
        // Both discount amounts are set in both rows, so the expected value shows that the
        // discount type picks between them: 10 for a percentage, 2.5 for a fixed amount.
        kit::seed(state.order()).discountPercentage = 10;
        kit::seed(state.order()).fixedDiscountAmount = 2.5;
        state.order().presetServiceType(ServiceType::takeaway);
        state.profile().active.storeName = QStringLiteral("Mekong Café");
        state.settings().orderTicketPrintTitle = false;
        kit::seed(state.order()).items = {line(1, QStringLiteral("Burger"), 3, 0)};
        // The 40 milliseconds check the padding to three digits: the time must come out as
        // 02:30:00.040Z.
        const QDateTime now(QDate(2026, 1, 5), QTime(2, 30, 0, 40), Qt::UTC);

        const Json common = KitchenTicketBuilder::commonTicket(state, QStringLiteral("007"), now);
        const Json lines = Json::array({{{"name", "Burger"}}});
        // The shared part goes in as const and is used again for the next station, so the
        // station's own name and lines must be put into a copy.
        const Json ticket = KitchenTicketBuilder::stationTicket(common, QStringLiteral("Bar"), {lines[0]}, state);

        QStringList keys;
        for (auto it = ticket.begin(); it != ticket.end(); ++it)
            keys << QString::fromStdString(it.key());
        // The complete key list is compared in order, so adding, dropping or moving a key in the
        // builder needs the same change here.
        QCOMPARE(keys,
                 QStringList({"orderNumber",
                              "waitingNumber",
                              "printOrderWaitingNumber",
                              "orderDate",
                              "paymentMethod",
                              "serviceType",
                              "cashierId",
                              "storeName",
                              "storeAddress",
                              "storePhone",
                              "receiptFooter",
                              "subTotal",
                              "discountAmount",
                              "discountType",
                              "discountValue",
                              "taxAmount",
                              "totalAmount",
                              "receiptItems",
                              "isTicket",
                              "orderTicketPrintLogo",
                              "orderTicketPrintLocationStoreName",
                              "orderTicketPrintTitle",
                              "kitchenTemplate"}));
        QCOMPARE(QString::fromStdString(ticket["orderNumber"].get<std::string>()), orderNumber);
        QCOMPARE(ticket["waitingNumber"], Json("007"));
        QCOMPARE(ticket["orderDate"], Json("2026-01-05T02:30:00.040Z"));
        QCOMPARE(ticket["paymentMethod"], Json(""));
        QCOMPARE(ticket["serviceType"], Json("Takeaway"));
        // The station's title is put on a line of its own ahead of the store name, within the same
        // field.
        QCOMPARE(ticket["storeName"], Json("Bar Ticket\nMekong Café"));
        // The subtotal is that of the whole cart, 3 x 4, and does not come from the ticket's
        // lines, which carry no price here.
        QCOMPARE(ticket["subTotal"], Json(12.0));
        QCOMPARE(ticket["discountValue"].get<double>(), discountValue);
        QCOMPARE(ticket["receiptItems"], lines);
        QCOMPARE(ticket["isTicket"], Json(true));
        QCOMPARE(ticket["orderTicketPrintTitle"], Json(false));
        QCOMPARE(ticket["kitchenTemplate"], state.settings().kitchenOrderTemplate.toJson());
        // The shared part keeps the store's own name for the next station.
        QCOMPARE(common["storeName"], Json("Mekong Café"));
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestKitchenTicketBuilder)
} // namespace test_kitchen_ticket_builder
#include "test_kitchen_ticket_builder.moc"
