/*
 * Pins how roundMoney() brings an amount to a number of decimals: halves go away from zero, judged
 * on the exact binary value, and zero comes back without a minus sign. A table covers chosen ties,
 * near ties and carries. A seeded random run then holds the result against the text of
 * moneyFixedText() read back as a number, so the two functions have to agree to the last bit. The
 * cases share no state and can run in any order.
 */
#include "models/money_rounding.h"
#include "test_registry.h"

#include <QtTest>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>

namespace test_money_rounding {

// Works on plain numbers alone, with no store state, so a failure here points at the rounding
// itself and not at currency settings.
class TestMoneyRounding : public QObject {
    Q_OBJECT
private slots:
    void rounds_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("expected");
        QTest::newRow("true tie goes up") << 0.125 << 2 << 0.13;
        QTest::newRow("half up to whole") << 2.5 << 0 << 3.0;
        QTest::newRow("negative half away from zero") << -2.5 << 0 << -3.0;
        // The double nearest to 1.005 is a little smaller than 1.005, so there is no half to round
        // up and the result is 1.00.
        QTest::newRow("1.005 lies below the tie") << 1.005 << 2 << 1.00;
        QTest::newRow("2.675 lies below the tie") << 2.675 << 2 << 2.67;
        QTest::newRow("0.015 lies below the tie") << 0.015 << 2 << 0.01;
        QTest::newRow("0.615 lies below the tie") << 0.615 << 2 << 0.61;
        QTest::newRow("riel half") << 12345.5 << 0 << 12346.0;
        QTest::newRow("carry through nines") << 999.5 << 0 << 1000.0;
        // 9.999 has one digit before the point and its result 10.00 has two, so the carry must be
        // able to lengthen the number.
        QTest::newRow("carry across the point") << 9.999 << 2 << 10.0;
        QTest::newRow("already exact") << 6.75 << 2 << 6.75;
        QTest::newRow("below half to zero") << 0.4 << 0 << 0.0;
        QTest::newRow("percentage of 1.05") << 1.05 * (10.0 / 100) << 0 << 0.0;
        QTest::newRow("third") << 1.0 / 3 << 2 << 0.33;
        QTest::newRow("large dollar amount") << 1234567.891 << 2 << 1234567.89;
    }
    void rounds()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(double, expected);
        QCOMPARE(roundMoney(value, decimals), expected);
    }

    void tinyNegativeGivesPositiveZero()
    {
        const double r = roundMoney(-0.001, 2);
        QCOMPARE(r, 0.0);
        // -0.0 == 0.0 holds, so the comparison above cannot see a minus sign; signbit() can.
        QVERIFY(!std::signbit(r));
    }

    // The quick path for few decimals must give exactly the double that the written-out rounding
    // reads back as, for amounts of every size, ties and values next to ties included.
    void quickPathMatchesTheWrittenRounding()
    {
        // A fixed seed repeats the same generator sequence, so a failing value can be met again in
        // the next run.
        std::mt19937_64 random(20261215);
        // Drawing the exponent spreads the sizes evenly from 0.000001 to 10^16; drawing the amount
        // itself would leave small ones almost untested. The top end passes 2^53, above which
        // doubles have no fraction.
        std::uniform_real_distribution<double> exponent(-6, 16);
        std::uniform_int_distribution<int> places(0, 4);
        // The reference result: write the rounded digits, then read them back as the nearest
        // double. A text that reads as zero is returned as plain 0.0, to match the missing sign on
        // the other side.
        const auto written = [](double value, int decimals) {
            const std::string text = moneyFixedText(value, decimals);
            double read = 0;
            std::from_chars(text.data(), text.data() + text.size(), read);
            return read == 0 ? 0.0 : read;
        };
        for (int i = 0; i < 200000; ++i) {
            const int decimals = places(random);
            double value = std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1);
            if (i % 2 == 0) { // a tie at those places, or one of its neighbours
                const double scale = std::pow(10.0, decimals);
                // For 12.3456 at 2 places: 1234.56 is cut to 1234, half a step makes 1234.5, and
                // dividing by 100 gives 12.345. Negative values take the half downwards, so their
                // tie lies away from zero too.
                const double tie = (std::trunc(value * scale) + (value < 0 ? -0.5 : 0.5)) / scale;
                // Among the even passes, one third takes the tie itself, one third the next double
                // above and one third the next below, where a quick path is most likely to slip.
                value = i % 6 == 0 ? tie : std::nextafter(tie, i % 6 == 2 ? INFINITY : -INFINITY);
            }
            const double quick = roundMoney(value, decimals);
            const double slow = written(value, decimals);
            // Compared with == and the sign bit, not with QCOMPARE, whose tolerance would hide a
            // difference in the last bit. The message prints 17 digits, enough to tell any two
            // doubles apart.
            QVERIFY2(quick == slow && std::signbit(quick) == std::signbit(slow),
                     qPrintable(QStringLiteral("%1 at %2: %3 against %4")
                                    .arg(value, 0, 'g', 17)
                                    .arg(decimals)
                                    .arg(quick, 0, 'g', 17)
                                    .arg(slow, 0, 'g', 17)));
        }
    }

    void nanStaysNan() { QVERIFY(std::isnan(roundMoney(std::numeric_limits<double>::quiet_NaN(), 2))); }
};

KIRRALO_TEST_APPLESS_MAIN(TestMoneyRounding)
} // namespace test_money_rounding
#include "test_money_rounding.moc"
