/*
 * Checks money amounts from rounding through order totals to displayed text, for dollar and riel
 * bases. Before a test function or data row runs, init() builds a fresh PosState and useBase()
 * puts a base currency and exchange rate in force. The cases then write cart lines, discounts, tax
 * settings or separators straight into that state and compare what the order and the money
 * formatter return. Rounding, totals and text each have a _data() table feeding the slot of the
 * same name, so a new case is usually one more row. The base has to be set before amounts are
 * read, because it decides between two decimals and whole riel.
 */
#include "models/money_format.h"
#include "models/money_rounding.h"
#include "order_seed.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

namespace test_money {

namespace {
// One cart line of a totals row: price × quantity with an optional line discount.
struct Line {
    // The defaults let a row name just what it needs: {10, 1} is a plain line, {3, 2,
    // "Percentage", 10} adds a line discount. A modifier price comes last, so a row that wants one
    // without a discount has to fill the two places before it, as in {3.25, 1.5, QString(), 0,
    // 0.1}.
    Line(double price, double quantity, QString discountType = {}, double discountValue = 0, double modifierPrice = 0)
        : price(price), quantity(quantity), discountType(discountType), discountValue(discountValue),
          modifierPrice(modifierPrice)
    { }
    double price;
    double quantity;
    QString discountType; // empty: no discount
    double discountValue;
    double modifierPrice;
};
using Lines = QList<Line>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
} // namespace
} // namespace test_money
// Lets QVariant carry the list, which addColumn<Lines>() and QFETCH need. The macro specialises a
// Qt template and has to stand at global scope, hence the namespace closed above and reopened
// below; it must also come before the first use of Lines as a column.
Q_DECLARE_METATYPE(test_money::Lines)
namespace test_money {

// Qt Test calls the private slots by name: init() and cleanup() around each function and data row,
// and a slot ending in _data() ahead of its partner to fill the table. Renaming one half of such a
// pair cuts the test off from its rows.
class TestMoney : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    // Owned here and replaced for each row. It is declared after m_folder, so it is destroyed
    // first and the folder it was given outlives it.
    std::unique_ptr<PosState> m_state;

    // The store as the store-profile step leaves it for a base currency.
    void useBase(const QString& base, double rate = 4000)
    {
        // Currency and rate are both written before activate(), so that the profile is activated
        // with the pair and not with one new and one old value. The rate counts riel per dollar
        // whichever base is chosen: 4000 turns 2.5 dollars into 10,000 riel.
        m_state->profile().webadmin.baseCurrency = baseCurrencyOf(base);
        m_state->profile().webadmin.exchangeRate = rate;
        m_state->profile().activate();
    }

private slots:
    void init()
    {
        // The temporary folder is shared by the whole run while the state is new each time, so
        // anything that must differ between rows has to live in the state.
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_folder.path()));
        useBase(QStringLiteral("USD"));
    }
    // Drops the order, settings and profile of the finished row, so no cart line or tax setting
    // reaches the next one.
    void cleanup() { m_state.reset(); }

    // Halves go away from zero, judged on the exact binary value of the double and not on the
    // decimal written in the source. 0.125 is exactly one eighth, a true tie at two decimals, and
    // goes to 0.13.
    void roundsToBaseCurrency_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("true tie at 2 goes up") << "USD" << 0.125 << 0.13;
        QTest::newRow("negative tie at 2 away from zero") << "USD" << -0.125 << -0.13;
        // 1.005 has no exact double; the nearest one is slightly smaller, so the result is 1.00
        // and not 1.01. Adding a small epsilon before rounding would break this row and the ones
        // like it.
        QTest::newRow("1.005 is below its tie") << "USD" << 1.005 << 1.00;
        QTest::newRow("-1.005 is above its tie") << "USD" << -1.005 << -1.00;
        QTest::newRow("2.675 is below its tie") << "USD" << 2.675 << 2.67;
        QTest::newRow("0.015 is below its tie") << "USD" << 0.015 << 0.01;
        // Here the nearest double is slightly larger than the written value, so it rounds up and
        // the carry runs through all the nines to 1000.
        QTest::newRow("999.995 is above its tie") << "USD" << 999.995 << 1000.0;
        QTest::newRow("non-tie at 2") << "USD" << 3.14159 << 3.14;
        QTest::newRow("tie at 0") << "KHR" << 2.5 << 3.0;
        QTest::newRow("negative tie at 0") << "KHR" << -2.5 << -3.0;
        QTest::newRow("riel tie") << "KHR" << 12345.5 << 12346.0;
        QTest::newRow("non-tie at 0") << "KHR" << 4999.49 << 4999.0;
        // QCOMPARE holds -0.0 and 0.0 equal, so this row proves the size and not the sign; the
        // sign is seen in the text checks of fixedTextHasNoNegativeZero().
        QTest::newRow("small negative at 0") << "KHR" << -0.4 << 0.0;
    }
    void roundsToBaseCurrency()
    {
        QFETCH(QString, base);
        QFETCH(double, value);
        QFETCH(double, expected);
        useBase(base);
        QCOMPARE(m_state->roundToBaseCurrency(value), expected);
    }

    // A negative amount that rounds to nothing must lose its minus sign, while one that keeps a
    // digit must keep it: -0.001 gives "0.00" but -0.005 gives "-0.01". NaN has to come through
    // rounding as NaN and not turn into a number.
    void fixedTextHasNoNegativeZero()
    {
        QCOMPARE(moneyFixedText(-0.001, 2), std::string("0.00"));
        QCOMPARE(moneyFixedText(-0.4, 0), std::string("0"));
        QCOMPARE(moneyFixedText(-0.005, 2), std::string("-0.01"));
        QVERIFY(std::isnan(m_state->roundToBaseCurrency(kNaN)));
    }

    // The expected columns follow the calculation: the subtotal after line discounts, the order
    // discount, that discount plus loyalty, the tax on what is left, and the total. With exclusive
    // tax the total is the rest plus tax; with inclusive tax the tax is already within the rest
    // and is just reported.
    void totals_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<QString>("orderDiscountType");
        QTest::addColumn<double>("orderDiscountValue");
        QTest::addColumn<double>("loyalty");
        QTest::addColumn<QString>("tax"); // "off", "Exclusive" or "Inclusive" at 10 %
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("orderDiscount");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("taxAmount");
        QTest::addColumn<double>("total");

        QTest::newRow("exclusive tax is added") << "USD" << Lines{{10, 1}} << "Percentage" << 0.0 << 0.0 << "Exclusive"
                                                << 10.0 << 0.0 << 0.0 << 1.0 << 11.0;
        // 12.10 less 1.10 leaves 11.00, which already holds the tax: 11.00 × 10 / 110 = 1.00. The
        // total therefore stays 11.00.
        QTest::newRow("inclusive tax only reported") << "USD" << Lines{{12.10, 1}} << "FixedAmount" << 1.10 << 0.0
                                                     << "Inclusive" << 12.10 << 1.10 << 1.10 << 1.0 << 11.0;
        QTest::newRow("tax off") << "USD" << Lines{{10, 2}} << "Percentage" << 0.0 << 0.0 << "off" << 20.0 << 0.0 << 0.0
                                 << 0.0 << 20.0;
        // The lines give 6 − 0.60 = 5.40 and 5 − 1 = 4.00, so the subtotal is 9.40. The order
        // discount is taken from that, 5 % = 0.47, and leaves 8.93.
        QTest::newRow("line discounts, percentage order discount")
            << "USD" << Lines{{3, 2, "Percentage", 10}, {5, 1, "FixedAmount", 1}} << "Percentage" << 5.0 << 0.0 << "off"
            << 9.4 << 0.47 << 0.47 << 0.0 << 8.93;
        // (3.25 + 0.10) × 1.5 = 5.025. The subtotal keeps the third decimal and rounding comes
        // with the total, 5.03.
        QTest::newRow("modifiers and a fractional quantity are not rounded")
            << "USD" << Lines{{3.25, 1.5, QString(), 0, 0.1}} << "Percentage" << 0.0 << 0.0 << "off" << 5.025 << 0.0
            << 0.0 << 0.0 << 5.03;
        // 10 − 0.25 − 1.50 = 8.25 is taxed at 0.825, rounded to 0.83, which makes 9.08. Taxing
        // before loyalty would give 0.98 instead.
        QTest::newRow("loyalty joins the order discount before tax")
            << "USD" << Lines{{10, 1}} << "FixedAmount" << 0.25 << 1.5 << "Exclusive" << 10.0 << 0.25 << 1.75 << 0.83
            << 9.08;
        // Nothing minus 2 is −2, so the tax comes out as −0.20. The discount is not cut down to
        // the subtotal and the tax is not held at 0; the total alone is.
        QTest::newRow("empty cart keeps a fixed discount")
            << "USD" << Lines{} << "FixedAmount" << 2.0 << 0.0 << "Exclusive" << 0.0 << 2.0 << 2.0 << -0.2 << 0.0;
        QTest::newRow("full percentage discount") << "USD" << Lines{{7.5, 2}} << "Percentage" << 100.0 << 0.0
                                                  << "Exclusive" << 15.0 << 15.0 << 15.0 << 0.0 << 0.0;
        QTest::newRow("discount above subtotal gives negative tax")
            << "USD" << Lines{{4, 1}} << "FixedAmount" << 5.0 << 0.0 << "Exclusive" << 4.0 << 5.0 << 5.0 << -0.1 << 0.0;
        // A NaN price must not spread: without a stop it would turn every later sum into NaN.
        QTest::newRow("a line without a price gives 0") << "USD" << Lines{{kNaN, 1}} << "Percentage" << 0.0 << 0.0
                                                        << "Exclusive" << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        // Rounding happens at each step, not once at the end. The line discount 499.9 becomes 500,
        // so the subtotal is 10500 + 4499 = 14999; 10 % of it, 1499.9, becomes 1500; the tax on
        // 13499, 1349.9, becomes 1350; the total is 14849.
        QTest::newRow("riel base rounds to whole riel")
            << "KHR" << Lines{{5250, 2}, {4999, 1, "Percentage", 10}} << "Percentage" << 10.0 << 0.0 << "Exclusive"
            << 14999.0 << 1500.0 << 1500.0 << 1350.0 << 14849.0;
        // 12345 × 10 / 110 = 1122.27, reported as 1122 whole riel; the total keeps the price as it
        // stands.
        QTest::newRow("riel inclusive") << "KHR" << Lines{{12345, 1}} << "Percentage" << 0.0 << 0.0 << "Inclusive"
                                        << 12345.0 << 0.0 << 0.0 << 1122.0 << 12345.0;
    }
    void totals()
    {
        QFETCH(QString, base);
        QFETCH(Lines, lines);
        QFETCH(QString, orderDiscountType);
        QFETCH(double, orderDiscountValue);
        QFETCH(double, loyalty);
        QFETCH(QString, tax);
        useBase(base);
        for (const Line& l : lines) {
            CartItem item;
            item.product.price = l.price;
            item.quantity = l.quantity;
            // Without a type the field stays as CartItem creates it, which is how a line without a
            // discount looks; the value 0 written below then has no effect.
            if (!l.discountType.isEmpty())
                item.discountType = StoredWord<DiscountType>::fromStored(l.discountType);
            item.discountValue = l.discountValue;
            if (l.modifierPrice != 0)
                item.selectedModifiers.append({0, QStringLiteral("Extra"), l.modifierPrice});
            kit::seed(m_state->order()).items.append(item);
        }
        kit::seed(m_state->order()).discountType = StoredWord<DiscountType>::fromStored(orderDiscountType);
        // The percentage and the fixed amount have a field each, and the discount type decides
        // which one counts. Writing the value to the wrong one would leave the discount at 0.
        if (orderDiscountType == QLatin1String("Percentage"))
            kit::seed(m_state->order()).discountPercentage = orderDiscountValue;
        else
            kit::seed(m_state->order()).fixedDiscountAmount = orderDiscountValue;
        kit::seed(m_state->order()).loyaltyDiscountAmount = loyalty;
        m_state->settings().enableTax = tax != QLatin1String("off");
        m_state->settings().taxType = StoredWord<TaxType>::fromStored(tax);
        m_state->settings().taxPercentage = 10;

        // Created after the seeding, so that just the signals sent while reading the amounts are
        // counted.
        QSignalSpy spy(m_state.get(), &PosState::changed);
        // QTEST compares doubles with a small relative tolerance, so a sum such as 5.025 may
        // differ from its column in the last bits.
        QTEST(m_state->order().subtotal(), "subtotal");
        QTEST(m_state->order().orderDiscountAmount(), "orderDiscount");
        QTEST(m_state->order().discountAmount(), "discount");
        QTEST(m_state->order().taxAmount(), "taxAmount");
        QTEST(m_state->order().total(), "total");
        QCOMPARE(spy.count(), 0); // reading amounts changes nothing
    }

    void inclusiveMatchesCaseExactly()
    {
        // The tax switch and rate are left as a fresh PosState has them, and the expected values
        // rest on tax being on at 10 %. If the lower-case word counted as inclusive, the tax would
        // be 0.91 and the total 10.
        CartItem line;
        line.product.price = 10;
        line.quantity = 1;
        kit::seed(m_state->order()).items.append(line);
        m_state->settings().taxType =
            StoredWord<TaxType>::fromStored(QStringLiteral("inclusive")); // not "Inclusive": the tax is added
        QCOMPARE(m_state->order().taxAmount(), 1.0);
        QCOMPARE(m_state->order().total(), 11.0);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("thousands");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("form"); // price, secondary, dual or a currency code
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        const QString c = QStringLiteral(",");
        const QString d = QStringLiteral(".");
        const QString pre = QStringLiteral("Prefix");

        QTest::newRow("dollar price") << "USD" << 4000.0 << c << d << pre << "price" << 2500.5 << "$2,500.50";
        // The secondary form takes an amount that is already in the secondary currency: 10,002,000
        // is printed as given. The dual form takes a base amount and converts it itself, 2500.5 ×
        // 4000.
        QTest::newRow("riel as secondary")
            << "USD" << 4000.0 << c << d << pre << "secondary" << 10002000.0 << "10,002,000 \u17DB";
        QTest::newRow("dual on a dollar base")
            << "USD" << 4000.0 << c << d << pre << "dual" << 2500.5 << "$2,500.50 / 10,002,000 \u17DB";
        QTest::newRow("riel price rounds to whole riel")
            << "KHR" << 4000.0 << c << d << pre << "price" << 98765.5 << "\u17DB98,766";
        // Going from riel to dollars divides by the rate: 98765.5 / 4000 = 24.691, shown as
        // $24.69.
        QTest::newRow("dollars from a riel base") << "KHR" << 4000.0 << c << d << pre << "USD" << 98765.5 << "$24.69";
        QTest::newRow("dual on a riel base")
            << "KHR" << 4000.0 << c << d << pre << "dual" << 98765.5 << "\u17DB98,766 / $24.69";
        QTest::newRow("riel from a dollar base") << "USD" << 4100.0 << c << d << pre << "KHR" << 2.5 << "10,250 \u17DB";
        QTest::newRow("base code is the base text") << "USD" << 4000.0 << c << d << pre << "USD" << 2.5 << "$2.50";
        QTest::newRow("no group below a thousand") << "USD" << 4000.0 << c << d << pre << "price" << 999.0 << "$999.00";
        QTest::newRow("group at a thousand") << "USD" << 4000.0 << c << d << pre << "price" << 1000.0 << "$1,000.00";
        // Grouping has to work on the rounded digits: 999.995 has three whole digits before
        // rounding and four after it.
        QTest::newRow("rounding carries into a group")
            << "USD" << 4000.0 << c << d << pre << "price" << 999.995 << "$1,000.00";
        QTest::newRow("millions") << "USD" << 4000.0 << c << d << pre << "price" << 1234567.891 << "$1,234,567.89";
        QTest::newRow("separator None") << "KHR" << 4000.0 << "None" << d << pre << "price" << 9876543.0
                                        << "\u17DB9876543";
        QTest::newRow("empty separator") << "KHR" << 4000.0 << "" << d << pre << "price" << 9876543.0
                                         << "\u17DB9876543";
        QTest::newRow("blank separator") << "KHR" << 4000.0 << " " << d << pre << "price" << 9876543.0
                                         << "\u17DB9 876 543";
        QTest::newRow("other separators") << "USD" << 4000.0 << "."
                                          << "," << pre << "price" << 2500.5 << "$2.500,50";
        // The position is matched without regard to case, and a suffix symbol is set off by a
        // space while a prefix symbol is not.
        QTest::newRow("SUFFIX in capitals") << "USD" << 4000.0 << c << d << "SUFFIX"
                                            << "price" << 2500.5 << "2,500.50 $";
        QTest::newRow("unknown position is prefix") << "USD" << 4000.0 << c << d << "Before"
                                                    << "price" << 5.0 << "$5.00";
        QTest::newRow("negative behind the symbol") << "USD" << 4000.0 << c << d << pre << "price" << -5.0 << "$-5.00";
        QTest::newRow("negative grouped") << "KHR" << 4000.0 << c << d << pre << "price" << -5678.0 << "\u17DB-5,678";
        QTest::newRow("negative zero is zero") << "USD" << 4000.0 << c << d << pre << "price" << -0.001 << "$0.00";
        QTest::newRow("NaN") << "USD" << 4000.0 << c << d << pre << "price" << kNaN << "$NaN";
        QTest::newRow("infinity") << "USD" << 4000.0 << c << d << pre << "secondary" << kInf << "Infinity \u17DB";
        // A rate of 0 or below cannot convert anything, so the dual text drops its second half.
        // Asking for one currency by code still answers, with the amount unconverted, as the zero
        // rate row for dollars shows.
        QTest::newRow("zero rate: dual is the base text") << "USD" << 0.0 << c << d << pre << "dual" << 5.0 << "$5.00";
        QTest::newRow("negative rate: dual is the base text")
            << "KHR" << -1.0 << c << d << pre << "dual" << 500.0 << "\u17DB500";
        QTest::newRow("zero rate: dollars unconverted") << "KHR" << 0.0 << c << d << pre << "USD" << 500.0 << "$500.00";
    }
    void texts()
    {
        QFETCH(QString, base);
        QFETCH(double, rate);
        QFETCH(QString, form);
        QFETCH(double, amount);
        useBase(base, rate);
        QFETCH(QString, thousands);
        QFETCH(QString, decimal);
        QFETCH(QString, position);
        // Written after useBase(), so the separators and position of the row stand whatever
        // activate() leaves in the format.
        m_state->profile().baseFormat.thousandSeparator = thousands;
        m_state->profile().baseFormat.decimalSeparator = decimal;
        m_state->profile().baseFormat.position = storedCurrencyPosition(position); // as stored

        QString text;
        if (form == QLatin1String("price"))
            text = m_state->money().formatPrice(amount);
        else if (form == QLatin1String("secondary"))
            text = m_state->money().formatSecondaryPrice(amount);
        else if (form == QLatin1String("dual"))
            text = m_state->money().formatDualPrice(amount);
        else
            text = m_state->money().formatPriceForCurrency(baseCurrencyOf(form), amount);
        QTEST(text, "expected");
    }

    // The price of a modifier shows as a surcharge in the base currency, and a free modifier shows
    // its name alone, without "(+$0.00)".
    void modifierText()
    {
        QCOMPARE(m_state->money().modifierText({3, QStringLiteral("Cheese"), 0.5}), QStringLiteral("Cheese (+$0.50)"));
        QCOMPARE(m_state->money().modifierText({0, QStringLiteral("No ice"), 0}), QStringLiteral("No ice"));
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestMoney)
} // namespace test_money
#include "test_money.moc"
