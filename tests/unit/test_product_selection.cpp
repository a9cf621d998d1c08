/*
 * Checks what a tap on a product leads to, and which discount a running promotion gives the new
 * cart line. The larger tests are table-driven: a _data slot lists the rows, and Qt Test runs the
 * slot of the same name once per row, fetching the columns by name. Each run builds its own
 * PosState, changes what the row asks for, hands the state to a ProductSelection and compares the
 * answer. The state is local to the run, so a row inherits no stock, table or catalogue from the
 * row before it.
 */
#include "builders.h"
#include "models/cart_item.h"
#include "models/happy_hour_promotion.h"
#include "models/product.h"
#include "models/product_modifier_group.h"
#include "models/product_size.h"
#include "models/service_type.h"
#include "models/tracking_type.h"
#include "state/active_order/active_order.h"
#include "state/active_order/product_selection.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "test_registry.h"

#include <QtTest>
#include <nlohmann/json.hpp>

namespace test_product_selection {

using Step = ProductSelection::Step;

// A tap on a product: the table a dine-in sale needs, the stock rule, customisation for sizes
// and options, and the serial picker for serial-numbered units, each answered by the sale's
// rules before anything reaches the cart.
class TestProductSelection : public QObject {
    Q_OBJECT

private slots:
    // Many rows differ from a neighbour by one word, which shows the rule that word triggers.
    // "tracked empty" is out of stock; adding allowNegative turns it into a plain add, and adding
    // sizesKnown turns it into customisation.
    void tapAnswers_data()
    {
        QTest::addColumn<QString>("setup"); // words, each one change to a plain product or store
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("fetchSizes");
        // The step travels as an int, so a failed comparison prints a number that can be looked up
        // in the enum. The fetch flag is compared only in rows that expect customise; elsewhere
        // its default has no effect.
        const auto row = [](const char* name, const char* setup, Step step, bool fetch = false) {
            QTest::newRow(name) << QString::fromLatin1(setup) << int(step) << fetch;
        };
        row("plain product, takeaway", "", Step::add);
        row("dine-in at a table", "dineIn table", Step::add);
        row("dine-in without a table", "dineIn", Step::needsTable);
        // Both the table and the stock are lacking here, so this row fixes the order of the two
        // checks.
        row("the table comes before the stock", "dineIn tracked empty", Step::needsTable);
        row("tracked, none left", "tracked empty", Step::outOfStock);
        row("tracked, below none", "tracked negative", Step::outOfStock);
        row("tracked, one left", "tracked", Step::add);
        row("untracked, none left", "empty", Step::add);
        row("negative stock allowed", "tracked empty allowNegative", Step::add);
        row("sizes carry the stock", "tracked empty sizesKnown", Step::customise);
        row("sizes known", "sizesKnown", Step::customise);
        // The catalogue lists the product as sized but holds no ProductSize for it, so the answer
        // must also ask for the sizes to be fetched. With sizesKnown nothing needs fetching, even
        // for a multi-size product.
        row("listed as sized, sizes not read", "listedAsSized", Step::customise, true);
        row("multi-size, sizes not read", "multiSize", Step::customise, true);
        row("multi-size with sizes read", "multiSize sizesKnown", Step::customise);
        row("options only", "options", Step::customise);
        row("serial numbers", "serials", Step::pickSerials);
        // Options come before the serial picker; afterCustomisation covers the step that follows.
        row("serial numbers with options", "serials options", Step::customise);
        row("batch tracking adds", "batches", Step::add);
        row("a tracking number unknown here adds", "tracking7", Step::add);
    }
    void tapAnswers()
    {
        QFETCH(QString, setup);
        QFETCH(int, step);
        QFETCH(bool, fetchSizes);
        const QStringList words = setup.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Matches whole words of the list, not parts of the string, so a new setup word may safely
        // contain another one.
        const auto has = [&words](const char* word) { return words.contains(QLatin1String(word)); };

        PosState state;
        state.order().presetServiceType(has("dineIn") ? ServiceType::dineIn : ServiceType::takeaway);
        if (has("table")) {
            TableModel table;
            table.id = 4;
            table.name = QStringLiteral("T4");
            kit::seed(state.tables()).selectedTable = table;
        }
        state.settings().allowNegativeStock = has("allowNegative");
        Product product = kit::product(10, QStringLiteral("Latte"), 2.5);
        product.categoryId = 3;
        product.trackStock = has("tracked");
        // "negative" is looked at before "empty". With neither word the stock is 1, the smallest
        // quantity with which a tracked product is still added; 0 and -2 both stop it.
        product.stockQuantity = has("negative") ? -2 : has("empty") ? 0 : 1;
        product.isMultiSize = has("multiSize");
        // Only one tracking word takes effect per row, in this order. The cast from 7 gives a
        // value outside the kinds the rows name, which must fall through to a plain add.
        if (has("serials"))
            product.trackingType = TrackingType::serialized;
        else if (has("batches"))
            product.trackingType = TrackingType::batchLot;
        else if (has("tracking7"))
            product.trackingType = TrackingType(7);
        // The size belongs to the tapped product through productId, so both ids must stay equal
        // for the row to mean anything.
        if (has("sizesKnown")) {
            ProductSize large;
            large.id = QStringLiteral("L");
            large.productId = product.id;
            large.name = QStringLiteral("Large");
            large.price = 3;
            state.catalogue().productSizes = {large};
        }
        if (has("listedAsSized"))
            state.catalogue().productIdsWithSizes = {product.id};
        if (has("options")) {
            ProductModifierGroup sugar;
            sugar.id = QStringLiteral("g1");
            sugar.name = QStringLiteral("Sugar");
            sugar.targetProductIds = {product.id};
            state.catalogue().modifierGroups = {sugar};
        }

        const ProductSelection::Answer answer = ProductSelection(state).onTap(product);
        QCOMPARE(int(answer.step), step);
        // Checked after the step, because the fetch request is only specified for customisation.
        if (answer.step == Step::customise)
            QCOMPARE(answer.fetchSizes, fetchSizes);
    }

    // After the customisation a serial-numbered product still goes to the picker.
    void afterCustomisation()
    {
        // addStep takes the product alone, without a PosState, so table, stock and options play no
        // part in this answer.
        Product product = kit::product(10, QStringLiteral("Phone"), 200);
        QCOMPARE(ProductSelection::addStep(product), Step::add);
        product.trackingType = TrackingType::serialized;
        QCOMPARE(ProductSelection::addStep(product), Step::pickSerials);
    }

    // The promotion running at the add, as the back office sent it, gives the new line its
    // discount: percentage without a promotion or without a type; a type this terminal does not
    // know reaches the line as it came (written back so) and takes nothing off.
    void promotionNow_data()
    {
        QTest::addColumn<QByteArray>("promotion"); // the fields sent; empty: none runs
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("discount"); // of one line at 2.50
        QTest::newRow("no promotion") << QByteArray() << "Percentage"
                                      << "" << 0.0;
        // The value 10 is read as a percentage when no type is sent: 10% of 2.50 is 0.25. The
        // empty type below must give the same result.
        QTest::newRow("no type") << QByteArray(R"({"discountValue":10})") << "Percentage"
                                 << "Happy" << 0.25;
        QTest::newRow("empty type") << QByteArray(R"({"discountType":"","discountValue":10})") << "Percentage"
                                    << "Happy" << 0.25;
        // The key starts with a capital here, unlike in the other rows, so both spellings must be
        // accepted. The value 1 is an amount, not a percentage, hence 1.0 off.
        QTest::newRow("fixed amount") << QByteArray(R"({"DiscountType":"FixedAmount","discountValue":1})")
                                      << "FixedAmount"
                                      << "Happy" << 1.0;
        QTest::newRow("unknown type") << QByteArray(R"({"discountType":"Bundle","discountValue":1})") << "Bundle"
                                      << "Happy" << 0.0;
    }
    void promotionNow()
    {
        QFETCH(QByteArray, promotion);
        PosState state;
        const Product latte = kit::product(10, QStringLiteral("Latte"), 2.5);
        if (!promotion.isEmpty()) {
            nlohmann::ordered_json fields = nlohmann::ordered_json::parse(promotion.toStdString());
            // Adds what every row shares: the name that becomes the label, the id of the latte
            // below, and a window from 00:00 to 23:59, since promotionNow takes no time and this
            // test sets no clock.
            fields.update({{"name", "Happy"}, {"productIds", {10}}, {"startTime", "00:00"}, {"endTime", "23:59"}});
            state.catalogue().promotions = {HappyHourPromotion::fromJson(fields)};
        }
        const ProductSelection::Promotion now = ProductSelection(state).promotionNow(latte);
        CartItem line = kit::cartLine(latte, 1);
        // Copies the answer onto a real cart line, so the expected discount is what the line
        // itself works out from type and value.
        line.discountType = now.discountType;
        line.discountValue = now.value;
        QTEST(line.discountTypeText().value_or(QString()), "type");
        QTEST(now.label, "label");
        QTEST(line.discountAmount(2), "discount");
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestProductSelection)
} // namespace test_product_selection
#include "test_product_selection.moc"
