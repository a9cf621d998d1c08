/*
 * Checks how OrderLineConsolidation folds order lines that are alike into one. Small builders make
 * a cart line and set a comment, discount, modifiers or serial number on a copy, so one base line
 * serves many cases. The table behind twoLines asks of two lines whether they join; the other
 * slots call consolidate on a longer list and addLine on a list already kept. Where lines join,
 * the earlier one stays in its place and takes on the later one's quantity and printed quantity.
 */
#include "builders.h"
#include "state/tables/order_line_consolidation.h"
#include "test_registry.h"

#include <QtTest>

// Needed so that CartItem can be a column of a QTest data table. The macro specializes a Qt
// template, so it has to stand at global scope, outside the test's namespace.
Q_DECLARE_METATYPE(CartItem)

namespace test_order_line_consolidation {

namespace {
CartItem line(int productId, const QString& name, double quantity, double printed = 0)
{
    return kit::addedLine(productId, name, 2.5, quantity, printed);
}

// The with... helpers take the item by value and return the changed copy, so a line shared by
// several rows, such as rice, stays as it was built.
CartItem withModifiers(CartItem item, const QList<CartItemModifier>& modifiers)
{
    item.selectedModifiers = modifiers;
    return item;
}

CartItem withComment(CartItem item, std::optional<QString> comment)
{
    item.comment = comment;
    return item;
}

CartItem withDiscount(CartItem item, std::optional<QString> type, double value)
{
    // The type goes in as the stored word, such as "Percentage", and is converted the way a stored
    // value is, not set as an enum value.
    item.discountType = StoredWord<DiscountType>::fromStored(type);
    item.discountValue = value;
    return item;
}

CartItem withSerial(CartItem item, const QString& serial, int stockItemId)
{
    item.serialNumber = serial;
    item.productStockItemId = stockItemId;
    return item;
}

const CartItemModifier kCheese{31, QStringLiteral("Extras - Cheese"), 0.5};
const CartItemModifier kEgg{32, QStringLiteral("Extras - Egg"), 0.75};
} // namespace

// Qt Test runs the private slots as tests; twoLines_data fills the table and twoLines then runs
// once per row.
class TestOrderLineConsolidation : public QObject {
    Q_OBJECT
private slots:
    void twoLines_data();
    void twoLines();
    void joinsTheFirstKeptLineAndKeepsOrder();
    void addLineToKeptLines();
};

// Two lines read in order: either one line with the quantities added up, or both kept.
void TestOrderLineConsolidation::twoLines_data()
{
    QTest::addColumn<CartItem>("first");
    QTest::addColumn<CartItem>("second");
    QTest::addColumn<int>("keptCount");

    const CartItem rice = line(5, QStringLiteral("Fried Rice"), 2, 2);
    const CartItem moreRice = line(5, QStringLiteral("Fried Rice"), 3, 3);

    QTest::newRow("same product") << rice << moreRice << 1;
    QTest::newRow("other product id") << rice << line(6, QStringLiteral("Fried Rice"), 3, 3) << 2;
    QTest::newRow("same id, other name (a size)") << rice << line(5, QStringLiteral("Fried Rice (Large)"), 3, 3) << 2;
    QTest::newRow("comments differ by outer blanks")
        << withComment(rice, QStringLiteral("no chili")) << withComment(moreRice, QStringLiteral("  no chili ")) << 1;
    // A comment of blanks only counts as no comment, so an absent optional and "   " must compare
    // as equal.
    QTest::newRow("no comment and blank comment") << rice << withComment(moreRice, QStringLiteral("   ")) << 1;
    QTest::newRow("different comments") << withComment(rice, QStringLiteral("no chili"))
                                        << withComment(moreRice, QStringLiteral("extra chili")) << 2;
    QTest::newRow("discount value 10 and 0") << withDiscount(rice, QStringLiteral("Percentage"), 10) << moreRice << 2;
    // A discount of 0 takes nothing off, yet its type still keeps the lines apart.
    QTest::newRow("discount type differs") << withDiscount(rice, QStringLiteral("FixedAmount"), 0) << moreRice << 2;
    QTest::newRow("same discount") << withDiscount(rice, QStringLiteral("FixedAmount"), 1.5)
                                   << withDiscount(moreRice, QStringLiteral("FixedAmount"), 1.5) << 1;
    QTest::newRow("same single modifier") << withModifiers(rice, {kCheese}) << withModifiers(moreRice, {kCheese}) << 1;
    // The modifier costs 0.5 on the first line and 9 on the second. They join all the same, and
    // the kept line must still show 0.5, because twoLines compares it with the first line.
    QTest::newRow("modifier price not compared")
        << withModifiers(rice, {kCheese}) << withModifiers(moreRice, {{31, QStringLiteral("Extras - Cheese"), 9}}) << 1;
    QTest::newRow("modifiers in another order")
        << withModifiers(rice, {kCheese, kEgg}) << withModifiers(moreRice, {kEgg, kCheese}) << 1;
    QTest::newRow("one modifier and two")
        << withModifiers(rice, {kCheese}) << withModifiers(moreRice, {kCheese, kEgg}) << 2;
    QTest::newRow("modifier against none") << withModifiers(rice, {kCheese}) << moreRice << 2;
    QTest::newRow("same modifier name, other product id")
        << withModifiers(rice, {kCheese}) << withModifiers(moreRice, {{33, QStringLiteral("Extras - Cheese"), 0.5}})
        << 2;
    // The joined line must keep SN-1 and stock item 71; the second line's serial number and stock
    // item do not appear in it.
    QTest::newRow("serial numbers not compared")
        << withSerial(rice, QStringLiteral("SN-1"), 71) << withSerial(moreRice, QStringLiteral("SN-2"), 72) << 1;
}

void TestOrderLineConsolidation::twoLines()
{
    QFETCH(CartItem, first);
    QFETCH(CartItem, second);
    QFETCH(int, keptCount);

    const QList<CartItem> kept = OrderLineConsolidation::consolidate({first, second});
    QCOMPARE(kept.size(), keptCount);
    if (keptCount == 2) {
        QCOMPARE(kept.at(0), first);
        QCOMPARE(kept.at(1), second);
        return;
    }
    // The kept line keeps its own values; only the quantities grow.
    CartItem expected = first;
    // For the rice rows this gives 2 + 3 = 5, and 5 printed as well. Comparing the whole item also
    // catches a join that changes any other compared field.
    expected.quantity = first.quantity + second.quantity;
    expected.printedQuantity = first.printedQuantity + second.printedQuantity;
    QCOMPARE(kept.at(0), expected);
}

void TestOrderLineConsolidation::joinsTheFirstKeptLineAndKeepsOrder()
{
    const CartItem tea = line(7, QStringLiteral("Iced Tea"), 1, 1);
    const CartItem riceNoChili = withComment(line(5, QStringLiteral("Fried Rice"), 1, 1), QStringLiteral("no chili"));
    const CartItem rice = line(5, QStringLiteral("Fried Rice"), 2, 2);
    // The second tea joins the first across two rice lines: 1 + 4 = 5. The last rice passes over
    // the "no chili" line, which differs by its comment, and joins the plain rice: 2 + 2 = 4. Five
    // lines in, three out, in order of first appearance.
    const QList<CartItem> kept =
        OrderLineConsolidation::consolidate({tea, riceNoChili, rice, line(7, QStringLiteral("Iced Tea"), 4, 4), rice});

    QCOMPARE(kept.size(), 3);
    QCOMPARE(kept.at(0).product.name, QStringLiteral("Iced Tea"));
    QCOMPARE(kept.at(0).quantity, 5.0);
    QCOMPARE(kept.at(0).printedQuantity, 5.0);
    QCOMPARE(kept.at(1).comment, std::optional<QString>(QStringLiteral("no chili")));
    QCOMPARE(kept.at(1).quantity, 1.0);
    QCOMPARE(kept.at(2).comment, std::optional<QString>());
    QCOMPARE(kept.at(2).quantity, 4.0);
    QCOMPARE(kept.at(2).printedQuantity, 4.0);
}

void TestOrderLineConsolidation::addLineToKeptLines()
{
    QList<CartItem> kept{line(5, QStringLiteral("Fried Rice"), 2, 1)};
    // addLine changes the list it is given. Here 2 + 0.5 = 2.5 while the printed quantity stays 1
    // + 0 = 1, so the two numbers are added up independently.
    OrderLineConsolidation::addLine(kept, line(5, QStringLiteral("Fried Rice"), 0.5, 0));
    // The egg makes this another line, so it is appended rather than added to the rice.
    OrderLineConsolidation::addLine(kept, withModifiers(line(5, QStringLiteral("Fried Rice"), 1), {kEgg}));

    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept.at(0).quantity, 2.5);
    QCOMPARE(kept.at(0).printedQuantity, 1.0);
    QCOMPARE(kept.at(1).selectedModifiers, QList<CartItemModifier>{kEgg});
}

KIRRALO_TEST_GUILESS_MAIN(TestOrderLineConsolidation)
} // namespace test_order_line_consolidation
#include "test_order_line_consolidation.moc"
