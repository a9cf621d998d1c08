/*
 * Drives the cart, the catalogue's lookups and the serial number picker, then checks the resulting
 * lines, quantities and change notifications. Cart and catalogue tests work on one PosState, built
 * anew before each test and destroyed after it, while the picker tests use a local SerialSelection
 * and need no state. Settings, promotions and products are written straight into that state, and
 * kit::seed reaches order fields that a test has to set directly. Tests that depend on the time of
 * day create a FixedClock before they ask for a promotion.
 */
#include "builders.h"
#include "order_seed.h"
#include "state/active_order/active_order.h"
#include "state/active_order/serial_selection.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

namespace test_cart {

namespace {
using Json = nlohmann::ordered_json;

// The default category 10 matters to the tests: a promotion for category 10 matches a product
// built without an explicit category, and passing 11 takes the product out of it.
Product product(int id, const QString& name, double price, int categoryId = 10)
{
    Product p = kit::product(id, name, price);
    p.categoryId = categoryId;
    p.sku = QStringLiteral("SKU%1").arg(id);
    return p;
}

// Every modifier gets the price 0.5. Empty parts are skipped, so a null or empty string gives an
// empty list, and "A,B" gives two entries. Names are not trimmed, so write them without blanks
// after the comma.
QList<CartItemModifier> modifiers(const QString& names)
{
    QList<CartItemModifier> list;
    for (const QString& name : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list.append({0, name, 0.5});
    return list;
}

// The size always belongs to product 1; a test that needs another parent changes productId
// afterwards. Without sizeProductId the size has no product of its own and is sold under its
// parent's id.
ProductSize size(const QString& name, double price, std::optional<int> sizeProductId = std::nullopt)
{
    ProductSize s;
    s.id = name;
    s.productId = 1;
    s.name = name;
    s.price = price;
    s.sizeProductId = sizeProductId;
    return s;
}

// Null and empty differ here: a null text leaves the field untouched, while an empty one is stored
// as an empty value. serialOffer() uses both forms, units 2 and 3, to check that neither is
// offered.
ProductStockItem unit(int id, const QString& serial, const QString& lot = {})
{
    ProductStockItem s;
    s.id = id;
    if (!serial.isNull())
        s.serialNumber = serial;
    if (!lot.isNull())
        s.lotBatchNumber = lot;
    return s;
}

// Builds instants in UTC so that they don't depend on the machine's zone. The business() helper
// takes 25200 seconds off: business(2025, 3, 9, 0, 0) is 2025-03-08 17:00 UTC.
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}
// The instant whose business clock (UTC+7) reads the given fields.
QDateTime business(int y, int mo, int d, int h, int mi, int s = 0) { return utc(y, mo, d, h, mi, s).addSecs(-25200); }

// Keeps the order of the units, so a comparison with the result also checks the order of
// selection.
QList<int> ids(const QList<ProductStockItem>& units)
{
    QList<int> list;
    for (const ProductStockItem& u : units)
        list.append(u.id);
    return list;
}

// The given fields replace defaults with the same key and leave the others alone. Unless a test
// says otherwise, the promotion is worth 20 and targets product 1, so a test that wants a pure
// category promotion must pass an empty productIds.
HappyHourPromotion promotion(const Json& fields)
{
    Json j = {{"id", "p"}, {"name", "Happy hour"}, {"discountValue", 20}, {"productIds", {1}}};
    j.update(fields);
    return HappyHourPromotion::fromJson(j);
}
} // namespace

class TestCart : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    // Declared after the folder and therefore destroyed before it, so the directory whose path the
    // state was given outlives the state. The folder itself is shared by all tests of this object.
    std::unique_ptr<PosState> m_state;

    // A label brings a discount value of 10 with it and no label means 0, so two adds with
    // different labels differ in both label and value. The discount type is always a percentage.
    void add(const Product& p, const QString& label = {}, const ActiveOrder::AddToCartExtras& extras = {})
    {
        m_state->order().addToCart(p, DiscountType::percentage, label, label.isEmpty() ? 0 : 10, extras);
    }
    // One entry per cart line, in line order. A single comparison thus shows both whether adds
    // merged and where they went: {2} is one merged line, {1, 1} is two lines.
    QList<double> quantities() const
    {
        QList<double> q;
        for (const CartItem& line : m_state->order().items())
            q.append(line.quantity);
        return q;
    }

private slots:
    // QtTest calls this before every test and every data row, so no cart line, promotion or
    // setting carries over from one row to the next.
    void init()
    {
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_folder.path()));
        m_state->profile().activate();
    }
    // QtTest calls this after a failed test as well, so the state is gone before init() builds the
    // next one.
    void cleanup() { m_state.reset(); }

    // Two adds of product 1; the columns say how each add and the line between them differ.
    void merging_data()
    {
        QTest::addColumn<QString>("firstModifiers");
        QTest::addColumn<QString>("secondModifiers");
        QTest::addColumn<QString>("secondLabel");
        QTest::addColumn<QString>("firstSize");
        QTest::addColumn<QString>("secondSize");
        QTest::addColumn<QString>("firstSerial");
        QTest::addColumn<QString>("secondSerial");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QList<double>>("expected");
        // Null, not empty. merging() asks isNull() for serials and comments, so this value means
        // that no unit or comment is given, while "" and "  " are passed on as real but blank
        // values.
        const QString none;
        QTest::newRow("same product") << none << none << none << none << none << none << none << none
                                      << QList<double>{2};
        // Modifiers are compared as a set of names: their order is irrelevant, but a line with A
        // must not absorb an add with A and B, as the next row shows.
        QTest::newRow("modifiers in another order")
            << "A,B"
            << "B,A" << none << none << none << none << none << none << QList<double>{2};
        QTest::newRow("A and A with B") << "A"
                                        << "A,B" << none << none << none << none << none << none << QList<double>{1, 1};
        QTest::newRow("A and B") << "A"
                                 << "B" << none << none << none << none << none << none << QList<double>{1, 1};
        QTest::newRow("another promotion label")
            << none << none << "Happy hour" << none << none << none << none << none << QList<double>{1, 1};
        QTest::newRow("same size") << none << none << none << "Small"
                                   << "Small" << none << none << none << QList<double>{2};
        // Neither size has a product id of its own, so both variants keep id 1. Comparing ids
        // alone would merge a Small with a Large.
        QTest::newRow("two sizes without size products") << none << none << none << "Small"
                                                         << "Large" << none << none << none << QList<double>{1, 1};
        QTest::newRow("serial numbers") << none << none << none << none << none << "SN1"
                                        << "SN2" << none << QList<double>{1, 1};
        // A line with a serial stands for one physical unit, so its quantity never grows, not even
        // for an equal serial. The next row checks the same for a plain add.
        QTest::newRow("same serial twice") << none << none << none << none << none << "SN1"
                                           << "SN1" << none << QList<double>{1, 1};
        QTest::newRow("plain after a serial line")
            << none << none << none << none << none << "SN1" << none << none << QList<double>{1, 1};
        // A serial made of blanks counts as no serial. Both adds carry a stock item, yet they end
        // as one line of 2.
        QTest::newRow("blank serial merges") << none << none << none << none << none << "  "
                                             << "" << none << QList<double>{2};
        // A comment belongs to the pieces already on its line, so a later add starts a new line. A
        // comment of blanks doesn't count, as the next row shows.
        QTest::newRow("line with a comment")
            << none << none << none << none << none << none << none << "no sugar" << QList<double>{1, 1};
        QTest::newRow("blank comment") << none << none << none << none << none << none << none << "  "
                                       << QList<double>{2};
    }
    void merging()
    {
        QFETCH(QString, firstModifiers);
        QFETCH(QString, secondModifiers);
        QFETCH(QString, secondLabel);
        QFETCH(QString, firstSize);
        QFETCH(QString, secondSize);
        QFETCH(QString, firstSerial);
        QFETCH(QString, secondSerial);
        QFETCH(QString, comment);
        const Product tea = product(1, QStringLiteral("Tea"), 2);
        // Builds the extras of one add. A null serial leaves the stock item out altogether, while
        // an empty one still creates a unit with a blank serial. Large costs 3 and any other size
        // 2.
        auto extras = [](const QString& mods, const QString& sizeName, const QString& serial, int unitId) {
            ActiveOrder::AddToCartExtras e;
            e.modifiers = modifiers(mods);
            if (!sizeName.isEmpty())
                e.size = size(sizeName, sizeName == QLatin1String("Large") ? 3 : 2);
            if (!serial.isNull())
                e.stockItem = unit(unitId, serial);
            return e;
        };
        // Created after init() has finished, so only signals from the two adds are counted.
        QSignalSpy spy(m_state.get(), &PosState::changed);
        add(tea, {}, extras(firstModifiers, firstSize, firstSerial, 1));
        // The comment is written between the adds, directly into the stored line. This emits
        // nothing, which is why the count below stays at 2 in the comment rows too.
        if (!comment.isNull())
            kit::seed(m_state->order()).items[0].comment = comment;
        add(tea, secondLabel, extras(secondModifiers, secondSize, secondSerial, 1));
        QTEST(quantities(), "expected");
        QCOMPARE(spy.count(), 2); // one notification per add
    }

    // The two modifiers share a name but differ in number and price. They still merge, and the
    // line keeps the modifier of the first add: the price stays 0.5 and the 1.0 of the second is
    // dropped.
    void mergeComparesModifierNamesOnly()
    {
        const Product tea = product(1, QStringLiteral("Tea"), 2);
        add(tea, {}, {.modifiers = {{5, QStringLiteral("Milk"), 0.5}}});
        add(tea, {}, {.modifiers = {{6, QStringLiteral("Milk"), 1.0}}});
        QCOMPARE(quantities(), (QList<double>{2}));
        QCOMPARE(m_state->order().items()[0].selectedModifiers[0].price, 0.5);
    }

    // The search for a line to merge with must go on past the commented one. The quantities run
    // {1}, then {1, 1} after the second add, then {1, 2}, because the third add finds the new
    // plain line.
    void addGoesToTheLineWithoutComment()
    {
        const Product tea = product(1, QStringLiteral("Tea"), 2);
        add(tea);
        kit::seed(m_state->order()).items[0].comment = QStringLiteral("less ice");
        add(tea);
        add(tea);
        QCOMPARE(quantities(), (QList<double>{1, 2}));
        QVERIFY(!m_state->order().items()[1].comment);
    }

    // Units of two lots are two lines, so each keeps its lot; units of one lot merge.
    void lotsStayApart()
    {
        const Product rice = product(1, QStringLiteral("Rice"), 2);
        // The units have a lot but no serial, so they may be stacked. Two units of LOT-A give
        // quantity 2, and LOT-B opens a second line.
        add(rice, {}, {.stockItem = unit(7, QString(), QStringLiteral("LOT-A"))});
        add(rice, {}, {.stockItem = unit(7, QString(), QStringLiteral("LOT-A"))});
        add(rice, {}, {.stockItem = unit(8, QString(), QStringLiteral("LOT-B"))});
        QCOMPARE(quantities(), (QList<double>{2, 1}));
        QCOMPARE(m_state->order().items()[1].lotBatchNumber, std::optional<QString>(QStringLiteral("LOT-B")));
    }

    void newLineCarriesPromotionAndUnit()
    {
        // The blanks around serial and lot are deliberate: the line must hold the trimmed texts,
        // "SN-9" and "L1".
        ProductStockItem u = unit(42, QStringLiteral("  SN-9 "), QStringLiteral(" L1 "));
        u.expirationDate = utc(2026, 1, 31, 0, 0);
        m_state->order().addToCart(product(1, QStringLiteral("Phone"), 100), DiscountType::fixedAmount,
                                   QStringLiteral("Launch"), 5,
                                   {.modifiers = modifiers(QStringLiteral("Case")), .stockItem = u});
        const CartItem& line = m_state->order().items().at(0);
        QCOMPARE(line.quantity, 1.0);
        // Nothing of a new line has been printed yet. The cancellation tests depend on this
        // number, because it decides whether removing a line leaves a record.
        QCOMPARE(line.printedQuantity, 0.0);
        QCOMPARE(line.discountTypeText(), std::optional<QString>(QStringLiteral("FixedAmount")));
        QCOMPARE(line.discountValue, 5.0);
        QCOMPARE(line.promoLabel, QStringLiteral("Launch"));
        QCOMPARE(line.selectedModifiers.size(), 1);
        QCOMPARE(line.productStockItemId, std::optional<int>(42));
        QCOMPARE(line.serialNumber, std::optional<QString>(QStringLiteral("SN-9")));
        QCOMPARE(line.lotBatchNumber, std::optional<QString>(QStringLiteral("L1")));
        QCOMPARE(line.expirationDate, std::optional<QDateTime>(utc(2026, 1, 31, 0, 0)));
    }

    void sizeVariant_data()
    {
        QTest::addColumn<QString>("sizeName");
        // An int column with 0 for "none" is turned back into an optional in the test below.
        QTest::addColumn<int>("sizeProductId"); // 0: none
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sku");
        // The code suffix is the trimmed size name, cut to three characters and put in capitals:
        // Large becomes LAR and xl stays two characters as XL. The product name takes the size
        // name unchanged, so " reg " keeps its blanks there.
        QTest::newRow("long name is cut") << "Large" << 0 << 1 << "Tea (Large)"
                                          << "TEA-LAR";
        QTest::newRow("short name upper-cased") << "xl" << 0 << 1 << "Tea (xl)"
                                                << "TEA-XL";
        QTest::newRow("trimmed for the code only") << " reg " << 0 << 1 << "Tea ( reg )"
                                                   << "TEA-REG";
        // With a product id of its own the variant takes that id, 77, but its code still starts
        // from the parent's code.
        QTest::newRow("size product id") << "Small" << 77 << 77 << "Tea (Small)"
                                         << "TEA-SMA";
    }
    void sizeVariant()
    {
        QFETCH(QString, sizeName);
        QFETCH(int, sizeProductId);
        // Category 4 differs from the helper's default of 10, so the check below proves that the
        // value was copied from this parent.
        Product tea = product(1, QStringLiteral("Tea"), 2, 4);
        tea.sku = QStringLiteral("TEA");
        // Description and tracking unit get values of their own to show that a variant does not
        // inherit them, unlike category, printer location and stock.
        tea.description = QStringLiteral("leaves");
        tea.trackingUnit = QStringLiteral("cup");
        tea.printerLocation = QStringLiteral("Bar");
        tea.stockQuantity = 9;
        const Product v = Catalogue::sizeVariant(
            tea, size(sizeName, 3.5, sizeProductId ? std::optional<int>(sizeProductId) : std::nullopt));
        QTEST(v.id, "id");
        QTEST(v.name, "name");
        QTEST(v.sku, "sku");
        QCOMPARE(v.price, 3.5);
        QCOMPARE(v.categoryId, 4);
        QCOMPARE(v.printerLocation, tea.printerLocation);
        QCOMPARE(v.stockQuantity, 9);
        QCOMPARE(v.description, QString());              // record default
        QCOMPARE(v.trackingUnit, QStringLiteral("pcs")); // record default
    }

    // The last column counts change signals: an add that is refused must leave the cart alone and
    // also stay silent, so the count equals the number of accepted adds.
    void stockGuard_data()
    {
        QTest::addColumn<int>("stock");
        QTest::addColumn<bool>("trackStock");
        QTest::addColumn<bool>("allowNegative");
        QTest::addColumn<bool>("sized");
        QTest::addColumn<int>("adds");
        QTest::addColumn<QList<double>>("expected");
        QTest::addColumn<int>("notifications");
        QTest::newRow("out of stock") << 0 << true << false << false << 1 << QList<double>{} << 0;
        QTest::newRow("negative stock") << -2 << true << false << false << 1 << QList<double>{} << 0;
        // Four adds against a stock of 3: the first three raise the line to 3, the fourth is
        // refused, and three signals are sent. The guard therefore counts what is already in the
        // cart.
        QTest::newRow("stops at the stock") << 3 << true << false << false << 4 << QList<double>{3} << 3;
        QTest::newRow("negative stock allowed") << 0 << true << true << false << 2 << QList<double>{2} << 2;
        // Tracking is on and the stock is 0, yet both adds pass, because a product that has sizes
        // is exempt from the guard.
        QTest::newRow("sized product unguarded") << 0 << true << false << true << 2 << QList<double>{2} << 2;
        QTest::newRow("untracked product") << 0 << false << false << false << 2 << QList<double>{2} << 2;
    }
    void stockGuard()
    {
        QFETCH(int, stock);
        QFETCH(bool, trackStock);
        QFETCH(bool, allowNegative);
        QFETCH(bool, sized);
        QFETCH(int, adds);
        Product p = product(1, QStringLiteral("Cola"), 1);
        p.stockQuantity = stock;
        p.trackStock = trackStock;
        m_state->settings().allowNegativeStock = allowNegative;
        // The catalogue's set of ids is what marks a product as sized; the product record itself
        // carries no such mark here.
        if (sized)
            m_state->catalogue().productIdsWithSizes.insert(1);
        QSignalSpy spy(m_state.get(), &PosState::changed);
        for (int i = 0; i < adds; ++i)
            add(p);
        QTEST(quantities(), "expected");
        QTEST(int(spy.count()), "notifications");
    }

    // productIdsWithSizes is left untouched here, so the size is known only through productSizes.
    // The line must carry the variant's id 50, not the parent's id 1.
    void sizeVariantOfAKnownSizeIsUnguarded()
    {
        m_state->catalogue().productSizes = {size(QStringLiteral("Small"), 2, 50)};
        Product p = product(1, QStringLiteral("Tea"), 2);
        p.trackStock = true;
        add(p, {}, {.size = m_state->catalogue().productSizes[0]});
        QCOMPARE(quantities(), (QList<double>{1}));
        QCOMPARE(m_state->order().items()[0].product.id, 50);
    }

    // Two equal weighed adds give two lines, since each weighing is a separate piece.
    void weighedQuantity_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<int>("lines");
        QTest::newRow("zero ignored") << 0.0 << 0;
        QTest::newRow("negative ignored") << -1.0 << 0;
        // NaN needs its own row because every ordered comparison with it is false: a check written
        // as quantity <= 0 would let it through.
        QTest::newRow("NaN ignored") << std::numeric_limits<double>::quiet_NaN() << 0;
        QTest::newRow("weighed") << 0.75 << 2;
    }
    void weighedQuantity()
    {
        QFETCH(double, quantity);
        Product p = product(1, QStringLiteral("Pork"), 8);
        p.trackStock = true; // the guard does not apply to weighed lines
        QSignalSpy spy(m_state.get(), &PosState::changed);
        m_state->order().addToCartWithQuantity(p, quantity);
        m_state->order().addToCartWithQuantity(p, quantity);
        QTEST(int(m_state->order().items().size()), "lines");
        // Each accepted add sends one signal and an ignored quantity sends none, so signals and
        // lines must agree in every row.
        QCOMPARE(int(spy.count()), int(m_state->order().items().size()));
    }

    // The caller passes no discount; the cart looks up the active promotion itself. At 15:00 the
    // promotion runs for product 1 only, so the pork gets the fixed amount of 20 and the beef
    // falls back to a percentage of 0 with no label.
    void weighedLineTakesThePromotion()
    {
        FixedClock clock(business(2025, 3, 7, 15, 0));
        m_state->catalogue().promotions = {
            promotion({{"startTime", "14:00"}, {"endTime", "16:00"}, {"discountType", "FixedAmount"}})};
        m_state->order().addToCartWithQuantity(product(1, QStringLiteral("Pork"), 8), 1.5);
        m_state->order().addToCartWithQuantity(product(2, QStringLiteral("Beef"), 8), 1.5);
        QCOMPARE(m_state->order().items()[0].promoLabel, QStringLiteral("Happy hour"));
        QCOMPARE(m_state->order().items()[0].discountTypeText(), std::optional<QString>(QStringLiteral("FixedAmount")));
        QCOMPARE(m_state->order().items()[0].discountValue, 20.0);
        QCOMPARE(m_state->order().items()[1].promoLabel, QString());
        QCOMPARE(m_state->order().items()[1].discountTypeText(), std::optional<QString>(QStringLiteral("Percentage")));
        QCOMPARE(m_state->order().items()[1].discountValue, 0.0);
    }

    // Taking one off a line of more than 1 subtracts 1, so 1.5 becomes 0.5; a line of 1 or less
    // disappears. A cancellation is recorded only when the line disappears and part of it was
    // printed.
    void fewerAndRemove_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("printed");
        QTest::addColumn<QList<double>>("remaining");
        QTest::addColumn<double>("cancelled"); // 0: nothing recorded
        // One piece was printed, but the line survives with quantity 1, so nothing is recorded.
        QTest::newRow("fewer on two") << "decrease" << 2.0 << 1.0 << QList<double>{1} << 0.0;
        QTest::newRow("fewer on a weighed 1.5") << "decrease" << 1.5 << 0.0 << QList<double>{0.5} << 0.0;
        QTest::newRow("fewer on one printed") << "decrease" << 1.0 << 1.0 << QList<double>{} << 1.0;
        QTest::newRow("fewer on one unprinted") << "decrease" << 1.0 << 0.0 << QList<double>{} << 0.0;
        QTest::newRow("fewer on a weighed 0.5") << "decrease" << 0.5 << 0.5 << QList<double>{} << 0.5;
        // The record covers the printed part only: of 3 pieces 2 were printed, so the cancelled
        // quantity is 2.
        QTest::newRow("remove partly printed") << "remove" << 3.0 << 2.0 << QList<double>{} << 2.0;
        QTest::newRow("remove unprinted") << "remove" << 3.0 << 0.0 << QList<double>{} << 0.0;
        QTest::newRow("one more") << "increase" << 2.0 << 2.0 << QList<double>{3} << 0.0;
    }
    void fewerAndRemove()
    {
        QFETCH(QString, operation);
        QFETCH(double, quantity);
        QFETCH(double, printed);
        QFETCH(double, cancelled);
        Product p = product(1, QStringLiteral("Soup"), 4);
        p.printerLocation = QStringLiteral("Kitchen");
        // The weighed add is used because it accepts any positive quantity in one call, fractions
        // included.
        m_state->order().addToCartWithQuantity(p, quantity);
        // This must be a reference to the stored line: the operations ignore a copy, as
        // aLineOfAnotherCartIsIgnored() shows. Once the line has been removed the reference is
        // dead, so the checks below read from the order again.
        CartItem& line = kit::seed(m_state->order()).items[0];
        line.printedQuantity = printed;
        line.comment = QStringLiteral("hot");
        // One modifier with a price and one without, because they print differently: "Cheese
        // (+$0.50)" carries its surcharge and "No chili" is the bare name.
        line.selectedModifiers = {{9, QStringLiteral("Cheese"), 0.5}, {0, QStringLiteral("No chili"), 0}};

        QSignalSpy spy(m_state.get(), &PosState::changed);
        if (operation == QLatin1String("decrease"))
            m_state->order().decreaseQuantity(line);
        else if (operation == QLatin1String("remove"))
            m_state->order().removeCartItem(line);
        else
            m_state->order().increaseQuantity(line);
        // Removing a printed line both changes the cart and records a cancellation, yet listeners
        // are told once.
        QCOMPARE(spy.count(), 1);
        QTEST(quantities(), "remaining");
        if (cancelled == 0) {
            QVERIFY(m_state->order().pendingCancellations().isEmpty());
            return;
        }
        QCOMPARE(m_state->order().pendingCancellations().size(), 1);
        // The unit price is the product's 4.0 without the 0.5 for cheese, and the total is 0
        // although a quantity is given.
        const Json expected = {{"name", "Soup"},
                               {"isCancelled", true},
                               {"qty", cancelled},
                               {"unitPrice", 4.0},
                               {"total", 0},
                               {"modifiers", Json::array({"Cheese (+$0.50)", "No chili"})},
                               {"printerLocation", "Kitchen"},
                               {"comment", "hot"}};
        // Comparing the dumped texts is stricter than comparing the values: ordered_json keeps
        // insertion order, so key order counts, and so does the number type, since 4.0 and 4 are
        // written differently.
        QCOMPARE(QString::fromStdString(m_state->order().pendingCancellations()[0].dump()),
                 QString::fromStdString(expected.dump()));
    }

    void aLineOfAnotherCartIsIgnored()
    {
        add(product(1, QStringLiteral("Tea"), 2));
        // A copy with the same contents. Lines are told apart by identity, not by equal fields, so
        // both calls must change nothing and send no signal.
        const CartItem stranger = m_state->order().items()[0];
        QSignalSpy spy(m_state.get(), &PosState::changed);
        m_state->order().removeCartItem(stranger);
        m_state->order().increaseQuantity(stranger);
        QCOMPARE(quantities(), (QList<double>{1}));
        QCOMPARE(spy.count(), 0);
    }

    void clearActiveOrderForgetsTheOrder()
    {
        // All four order fields and one line are filled first, so the test fails if clearing
        // leaves any one of them behind.
        kit::seed(m_state->order()).activeOrderId = 12;
        kit::seed(m_state->order()).activeOrderStatus = OrderStatus::pending;
        kit::seed(m_state->order()).passCode = QStringLiteral("AB12");
        kit::seed(m_state->order()).waitingNumber = QStringLiteral("004");
        add(product(1, QStringLiteral("Tea"), 2));
        m_state->order().clearActiveOrder();
        QVERIFY(!m_state->order().activeOrderId() && !m_state->order().activeOrderStatus()
                && !m_state->order().passCode() && !m_state->order().waitingNumber());
        QVERIFY(m_state->order().items().isEmpty());
    }

    // Business time is UTC+7 whatever the machine's zone: CTest runs this again in New York.
    void promotionOnBusinessTime_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<bool>("applies");
        // The window works in whole minutes with both ends included: 13:59:59 is outside, 16:00:59
        // still counts as 16:00, and 16:01 is outside.
        QTest::newRow("minute before start") << business(2025, 3, 7, 13, 59, 59) << false;
        QTest::newRow("first minute") << business(2025, 3, 7, 14, 0) << true;
        QTest::newRow("last minute") << business(2025, 3, 7, 16, 0) << true;
        QTest::newRow("end of the last minute") << business(2025, 3, 7, 16, 0, 59) << true;
        QTest::newRow("minute after end") << business(2025, 3, 7, 16, 1) << false;
        QTest::newRow("first day") << business(2025, 3, 1, 14, 0) << true;
        // The time of day lies inside the window, so only the date can rule this instant out.
        QTest::newRow("day before first") << business(2025, 2, 28, 15, 0) << false;
        // The end date is stored as midnight at the start of March 31, yet 16:00 on that day
        // applies. Only the date part may be compared, otherwise the last day would be lost.
        QTest::newRow("last day") << business(2025, 3, 31, 16, 0) << true;
        QTest::newRow("day after last") << business(2025, 4, 1, 14, 0) << false;
    }
    void promotionOnBusinessTime()
    {
        QFETCH(QDateTime, instant);
        FixedClock clock(instant);
        // The two times are written differently on purpose: one has seconds and the other has not,
        // and both forms must be read.
        m_state->catalogue().promotions = {promotion({{"startDate", "2025-03-01T00:00:00"},
                                                      {"endDate", "2025-03-31T00:00:00"},
                                                      {"startTime", "14:00:00"},
                                                      {"endTime", "16:00"}})};
        const std::optional<HappyHourPromotion> found =
            m_state->catalogue().getActivePromotion(product(1, QStringLiteral("Tea"), 2));
        QTEST(found.has_value(), "applies");
    }

    void promotionWholeDay_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<bool>("applies");
        // 00:00 and 23:59 of a Sunday on the business clock; in UTC both lie on other days.
        QTest::newRow("Sunday first minute") << business(2025, 3, 9, 0, 0) << true;
        QTest::newRow("Sunday last minute") << business(2025, 3, 9, 23, 59) << true;
        QTest::newRow("Saturday last minute") << business(2025, 3, 8, 23, 59) << false;
        // On the UTC clock this instant is still Sunday, 17:00. A weekday taken from UTC would
        // wrongly let the promotion apply.
        QTest::newRow("Monday first minute") << business(2025, 3, 10, 0, 0) << false;
    }
    void promotionWholeDay()
    {
        QFETCH(QDateTime, instant);
        FixedClock clock(instant);
        // Day 0 is Sunday in this list, whereas QDate::dayOfWeek() returns 7 for it, so the two
        // numberings must be reconciled. The start "0:0" also shows that hours and minutes may
        // come without leading zeros.
        m_state->catalogue().promotions = {
            promotion({{"startTime", "0:0"}, {"endTime", "23:59"}, {"daysOfWeek", {0}}})};
        QTEST(m_state->catalogue().getActivePromotion(product(1, QStringLiteral("Tea"), 2)).has_value(), "applies");
    }

    // List order decides, not the kind of match or the size of the discount. The first promotion
    // would match product 1 but is inactive and is passed over, so the category promotion behind
    // it wins for category 10.
    void firstMatchingPromotionWins()
    {
        FixedClock clock(business(2025, 3, 7, 15, 0));
        m_state->catalogue().promotions = {
            promotion({{"name", "Off"}, {"isActive", false}, {"startTime", "00:00"}, {"endTime", "23:59"}}),
            promotion({{"name", "By category"},
                       {"productIds", Json::array()},
                       {"categoryIds", {10}},
                       {"startTime", "00:00"},
                       {"endTime", "23:59"}}),
            promotion({{"name", "By product"}, {"startTime", "00:00"}, {"endTime", "23:59"}}),
        };
        QCOMPARE(m_state->catalogue().getActivePromotion(product(1, QStringLiteral("Tea"), 2))->name,
                 QStringLiteral("By category"));
        // In category 11 the category promotion no longer matches, so the search goes on to the
        // one for product 1. Product 2 in category 11 matches neither and gets nothing.
        QCOMPARE(m_state->catalogue().getActivePromotion(product(1, QStringLiteral("Tea"), 2, 11))->name,
                 QStringLiteral("By product"));
        QVERIFY(!m_state->catalogue().getActivePromotion(product(2, QStringLiteral("Cake"), 2, 11)));
    }

    void modifierGroups_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<int>("groupProductId");
        QTest::addColumn<QList<int>>("targetCategories");
        QTest::addColumn<QList<int>>("targetProducts");
        QTest::addColumn<bool>("applies"); // to product 5 of category 10
        // A global group ignores its product id: 99 is not the product asked for, yet the group
        // applies.
        QTest::newRow("global") << "Global" << 99 << QList<int>{} << QList<int>{} << true;
        QTest::newRow("category listed") << "Category" << 0 << QList<int>{10} << QList<int>{} << true;
        QTest::newRow("category not listed") << "Category" << 0 << QList<int>{11} << QList<int>{} << false;
        QTest::newRow("product listed") << "Product" << 0 << QList<int>{} << QList<int>{5} << true;
        QTest::newRow("product not listed") << "Product" << 0 << QList<int>{} << QList<int>{6} << false;
        // With no owning product and an empty target list, a product group applies to every
        // product; an empty list means no restriction.
        QTest::newRow("product group for all") << "Product" << 0 << QList<int>{} << QList<int>{} << true;
        // An owning product outranks the list: the group belongs to 5 and applies although the
        // list names only 6.
        QTest::newRow("product group of the product") << "Product" << 5 << QList<int>{} << QList<int>{6} << true;
        QTest::newRow("product group of another") << "Product" << 6 << QList<int>{} << QList<int>{} << false;
        QTest::newRow("other scope, own product") << "Legacy" << 5 << QList<int>{} << QList<int>{} << true;
        QTest::newRow("other scope, no product") << "" << 0 << QList<int>{} << QList<int>{} << true;
        // For any other scope the owning product alone decides. Both lists would match here, but
        // the group belongs to product 6 and is left out.
        QTest::newRow("other scope, another product") << "Legacy" << 6 << QList<int>{10} << QList<int>{5} << false;
    }
    void modifierGroups()
    {
        QFETCH(QString, scope);
        QFETCH(int, groupProductId);
        QFETCH(QList<int>, targetCategories);
        QFETCH(QList<int>, targetProducts);
        ProductModifierGroup group;
        group.name = QStringLiteral("Extras");
        // The scope is read from its stored text because the rows include words such as "Legacy"
        // and an empty text, which must be handled and not rejected.
        group.scope = StoredWord<ModifierGroupScope>::fromStored(scope);
        group.productId = groupProductId;
        group.targetCategoryIds = targetCategories;
        group.targetProductIds = targetProducts;
        ProductModifierGroup global;
        global.name = QStringLiteral("Sugar");
        global.scope = ModifierGroupScope::global;
        // The global group is always found, so the result has two entries when the tested group
        // applies and one when it doesn't. It also guarantees that last() below has an element to
        // return.
        m_state->catalogue().modifierGroups = {group, global};
        const QList<ProductModifierGroup> found = m_state->catalogue().getModifiersForProduct(5, 10);
        QTEST(found.size() == 2, "applies");
        QCOMPARE(found.last().name, QStringLiteral("Sugar")); // list order kept
    }

    void sizesForProduct()
    {
        ProductSize small = size(QStringLiteral("Small"), 2, 50);
        ProductSize large = size(QStringLiteral("Large"), 3, 51);
        ProductSize other = size(QStringLiteral("Cup"), 1);
        other.productId = 2;
        // The size of product 2 stands between the other two, so the result shows both that it is
        // filtered out and that list order is kept.
        m_state->catalogue().productSizes = {small, other, large};
        QCOMPARE(m_state->catalogue().getSizesForProduct(1), (QList<ProductSize>{small, large}));
        QCOMPARE(m_state->catalogue().getSizesForProduct(51),
                 (QList<ProductSize>{small, large})); // a variant offers its parent's
        QVERIFY(m_state->catalogue().getSizesForProduct(3).isEmpty());
    }

    // A line read back from an order: the menu's product, a size under its own id or under its
    // parent's (named "Parent (Size)"), else a bare product of the line.
    void productOfALineReadBack_data()
    {
        QTest::addColumn<int>("productId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("categoryId");
        // The menu's name and price win over those of the line. In this row the test passes a line
        // price of 9.0 and still expects 2.5.
        QTest::newRow("menu product") << 1 << "Latte"
                                      << "Latte" << 2.5 << 4;
        QTest::newRow("menu product renamed since") << 1 << "Old Latte"
                                                    << "Latte" << 2.5 << 4;
        // Large has no product id, so it can only be recognised by the name "Latte (Large)". The
        // price is the 3.25 of the line, not the 3 of the size, and the category comes from the
        // parent.
        QTest::newRow("size under its parent's id") << 1 << "Latte (Large)"
                                                    << "Latte (Large)" << 3.25 << 4;
        QTest::newRow("size of its own") << 50 << "Latte (Small)"
                                         << "Latte (Small)" << 2.0 << 4;
        // The name has the form of a size, but id 77 is neither a product nor a size, so the
        // line's own name and price are kept and the category is 0.
        QTest::newRow("unknown") << 77 << "Gone (Large)"
                                 << "Gone (Large)" << 3.25 << 0;
    }
    void productOfALineReadBack()
    {
        QFETCH(int, productId);
        QFETCH(QString, name);
        QFETCH(QString, shownName);
        QFETCH(double, price);
        QFETCH(int, categoryId);
        Product latte = kit::product(1, QStringLiteral("Latte"), 2.5);
        latte.categoryId = 4;
        m_state->catalogue().products = {latte};
        m_state->catalogue().productSizes = {size(QStringLiteral("Small"), 2, 50), size(QStringLiteral("Large"), 3)};
        // Only the plain menu row gets a line price that differs from the expected one; the other
        // rows pass the expected price itself.
        const double linePrice = productId == 1 && name == QLatin1String("Latte") ? 9.0 : price;
        const Product resolved = m_state->catalogue().resolveProductWithParent(productId, name, linePrice);
        QCOMPARE(resolved.id, productId);
        QCOMPARE(resolved.name, shownName);
        QCOMPARE(resolved.price, price);
        QCOMPARE(resolved.categoryId, categoryId);
    }

    // What the sale screen offers: products of loaded categories (or of none), then the chosen one.
    void filteredProducts_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QList<int>>("shown");
        // Category 10 and 20 are loaded, 30 is not; product 4 has no category.
        QTest::newRow("all") << 0 << QList<int>{1, 2, 3, 4};
        QTest::newRow("category 10") << 10 << QList<int>{1, 3};
        QTest::newRow("category 20") << 20 << QList<int>{2};
        QTest::newRow("category not loaded") << 30 << QList<int>{};
        QTest::newRow("unknown category") << 99 << QList<int>{};
    }
    void filteredProducts()
    {
        QFETCH(int, selected);
        Catalogue& catalogue = m_state->catalogue();
        Category ten, twenty;
        ten.id = 10;
        twenty.id = 20;
        // The categories are listed in the opposite order to their ids, but the products must
        // still come out in the order of the product list.
        catalogue.categories = {twenty, ten};
        catalogue.products = {product(1, QStringLiteral("A"), 1, 10), product(2, QStringLiteral("B"), 1, 20),
                              product(5, QStringLiteral("Lost"), 1, 30), product(3, QStringLiteral("C"), 1, 10),
                              product(4, QStringLiteral("Loose"), 1, 0)};
        QSignalSpy notified(m_state.get(), &PosState::changed);
        catalogue.selectCategory(selected);
        // Selecting sends one signal in every row, even for a category that isn't loaded and shows
        // nothing.
        QCOMPARE(notified.count(), 1);
        QCOMPARE(catalogue.selectedCategoryId, selected);
        QList<int> shown;
        for (const Product& p : catalogue.filteredProducts())
            shown.append(p.id);
        QTEST(shown, "shown");
    }

    // The query has to arrive in lower case. Name and code are lowered before the comparison, so
    // "ab" is found inside "XAB-1", and a match anywhere in the text is enough.
    void matchesSearch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        QTest::newRow("empty query") << "Tea"
                                     << ""
                                     << ""
                                     << "" << true;
        QTest::newRow("name, any case") << "Iced LATTE"
                                        << ""
                                        << ""
                                        << "latte" << true;
        QTest::newRow("sku in capitals") << "Tea"
                                         << "XAB-1"
                                         << ""
                                         << "ab" << true;
        QTest::newRow("barcode digits") << "Tea"
                                        << ""
                                        << "8850001234"
                                        << "0012" << true;
        QTest::newRow("nowhere") << "Tea"
                                 << "T-1"
                                 << "885"
                                 << "coffee" << false;
        // The name is lowered to "latte" and the query keeps its capital, so even identical texts
        // don't match. Callers must lower the query themselves.
        QTest::newRow("query is not lowered here") << "Latte"
                                                   << ""
                                                   << ""
                                                   << "Latte" << false;
        QTest::newRow("Khmer name") << "\u178F\u17C2"
                                    << ""
                                    << ""
                                    << "\u178F\u17C2" << true;
    }
    void matchesSearch()
    {
        QFETCH(QString, name);
        QFETCH(QString, sku);
        QFETCH(QString, barcode);
        QFETCH(QString, query);
        Product p = product(1, name, 1);
        p.sku = sku;
        p.barcode = barcode;
        QTEST(Catalogue::matchesSearch(p, query), "matches");
    }
    // The serial picker's rules: which units are offered, and what taps, scans and the stepper do.
    void serialOffer()
    {
        SerialSelection s;
        // Unit 2 has no serial, unit 3 an empty one, and unit 4 is already in the cart. Unit 5
        // stays because "a-3" and "A-3" differ in case.
        s.offer({unit(1, QStringLiteral("A-1")), unit(2, QString()), unit(3, QString("")),
                 unit(4, QStringLiteral("A-2")), unit(5, QStringLiteral("a-3"))},
                {QStringLiteral("A-2"), QStringLiteral("A-3")});
        // Without a serial, or already on the cart (exact comparison), a unit is not offered.
        QCOMPARE(ids(s.units), (QList<int>{1, 5}));
        // The search trims the text, ignores case and looks at the lot as well: "  lot9 " finds
        // the unit of lot LOT9, whose serial is B-1.
        s.query = QStringLiteral("  lot9 ");
        s.units.append(unit(6, QStringLiteral("B-1"), QStringLiteral("LOT9")));
        QCOMPARE(ids(s.filtered()), QList<int>{6});
        // The search narrows the rows, never what the stepper may reach.
        QVERIFY(s.canRaise());
        // Three units are on offer, 1, 5 and 6, although the search shows only one. The target can
        // therefore rise from 1 to 3 and no further.
        s.raise();
        s.raise();
        QVERIFY(!s.canRaise());
        QCOMPARE(s.target, 3);
    }
    void serialTaps_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<QList<int>>("chosen");
        // With a target of 1 a new tap replaces the choice, so changing one's mind takes one tap.
        // With a higher target a tap on a further unit is ignored once the choice is full.
        QTest::newRow("one replaces one") << 1 << QList<int>{1, 2} << QList<int>{2};
        QTest::newRow("tap again lets go") << 2 << QList<int>{1, 2, 1} << QList<int>{2};
        QTest::newRow("full: a fourth changes nothing") << 3 << QList<int>{3, 1, 2, 4} << QList<int>{3, 1, 2};
    }
    void serialTaps()
    {
        QFETCH(int, target);
        QFETCH(QList<int>, taps);
        SerialSelection s;
        s.offer({unit(1, "S1"), unit(2, "S2"), unit(3, "S3"), unit(4, "S4")}, {});
        s.target = target;
        // The ids run from 1 to 4 in list order, so id - 1 is the unit's index.
        for (int id : taps)
            s.toggle(s.units.at(id - 1));
        QTEST(ids(s.chosen), "chosen");
        // The second row ends with one unit chosen for a target of 2, so it covers the incomplete
        // case.
        QCOMPARE(s.isComplete(), s.chosen.size() == target);
    }
    void serialLoweringDropsTheLastChosen()
    {
        SerialSelection s;
        s.offer({unit(1, "S1"), unit(2, "S2"), unit(3, "S3")}, {});
        s.target = 3;
        // These are indexes, not ids: the units are chosen in the order 3, 1, 2. Lowering drops
        // the latest choice first, so 2 goes and then 1, and unit 3 remains.
        for (int i : {2, 0, 1})
            s.toggle(s.units.at(i));
        s.lower();
        QCOMPARE(ids(s.chosen), (QList<int>{3, 1}));
        s.lower();
        s.lower(); // never below one
        QCOMPARE(s.target, 1);
        QCOMPARE(ids(s.chosen), QList<int>{3});
    }
    void serialScan_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("chosen"); // 0: none
        // "AB-12" is also contained in XAB-123, which comes first in the list. The whole list must
        // be searched for an equal serial before a containing one is accepted.
        QTest::newRow("equal apart from case beats an earlier containing one") << "ab-12" << 2;
        QTest::newRow("contained: first in list order") << "B-1" << 1;
        QTest::newRow("blanks around") << "  xab-123 " << 1;
        QTest::newRow("matches nothing") << "ZZ" << 0;
        // An empty text is contained in every serial, so without its own check a blank scan would
        // choose the first unit.
        QTest::newRow("empty") << "   " << 0;
    }
    void serialScan()
    {
        QFETCH(QString, code);
        QFETCH(int, chosen);
        SerialSelection s;
        s.offer({unit(1, "XAB-123"), unit(2, "AB-12"), unit(3, "C-9")}, {});
        // A target of 2 leaves room for a second unit, so the repeated scan below is refused
        // because the unit is taken, not because the choice is full.
        s.target = 2;
        s.query = code;
        QCOMPARE(s.submitCode(code), chosen != 0);
        QCOMPARE(ids(s.chosen), chosen ? QList<int>{chosen} : QList<int>{});
        // A code that chose nothing stays in the field.
        QCOMPARE(s.query, chosen ? QString() : code);
        // The same unit again, or a full choice, takes nothing more.
        if (chosen) {
            // A repeated code doesn't move on to the next candidate: "B-1" is also contained in
            // AB-12, but unit 1 was its match and is already chosen.
            QVERIFY(!s.submitCode(code));
            // Unit 3 fills the choice, which brings it to the two units checked at the end.
            s.submitCode(QStringLiteral("C-9"));
            QVERIFY(!s.submitCode(QStringLiteral("XAB-123")) || chosen == 1);
            QCOMPARE(s.chosen.size(), 2);
        }
    }
    void serializedUnitsBecomeLinesOfOne()
    {
        const Product p = product(1, QStringLiteral("Phone"), 100);
        // The serial is stored trimmed, so serialsInCart() returns "SN7". The next call depends on
        // this, because it compares against that text.
        m_state->order().addSerializedStockItemsToCart(p, {unit(7, QStringLiteral(" SN7 "), QStringLiteral(" L1 "))},
                                                       DiscountType::percentage, {}, {}, 0, std::nullopt);
        QCOMPARE(m_state->order().serialsInCart(1), QStringList{QStringLiteral("SN7")});
        // A unit that reached the cart meanwhile is skipped; the others are still added, in order.
        ProductStockItem second = unit(8, QStringLiteral("SN8"));
        second.expirationDate = utc(2030, 1, 2, 0, 0);
        m_state->order().addSerializedStockItemsToCart(
            p, {unit(9, QStringLiteral("SN7")), second, unit(10, QStringLiteral("SN10"))}, DiscountType::fixedAmount,
            modifiers("A"), QStringLiteral("Promo"), 1.5, std::nullopt);
        const QList<CartItem>& lines = m_state->order().items();
        QCOMPARE(lines.size(), 3);
        // Each serialized unit is a line of quantity 1, even when several units of one product
        // arrive in the same call.
        QCOMPARE(quantities(), (QList<double>{1, 1, 1}));
        QCOMPARE(lines.at(0).lotBatchNumber, std::optional<QString>(QStringLiteral("L1")));
        QCOMPARE(lines.at(1).serialNumber, std::optional<QString>(QStringLiteral("SN8")));
        QCOMPARE(lines.at(1).productStockItemId, std::optional<int>(8));
        QCOMPARE(lines.at(1).expirationDate, std::optional<QDateTime>(utc(2030, 1, 2, 0, 0)));
        // Label, discount and modifiers are given once for the call and end up on the line, while
        // serial, id and expiry date come from the unit itself.
        QCOMPARE(lines.at(1).promoLabel, QStringLiteral("Promo"));
        QCOMPARE(lines.at(1).discountValue, 1.5);
        QCOMPARE(lines.at(1).selectedModifiers.size(), 1);
        QCOMPARE(lines.at(2).serialNumber, std::optional<QString>(QStringLiteral("SN10")));
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestCart)
} // namespace test_cart
#include "test_cart.moc"
