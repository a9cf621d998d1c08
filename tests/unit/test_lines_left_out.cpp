/*
 * Checks how the lines of one order reading that are absent from a later one are worked out and
 * put into words. Each data row gives two JSON arrays of order items, which linesOf turns into the
 * line shapes that LinesLeftOut::missing compares. The result goes through LinesLeftOut::shown and
 * is matched against the expected text, where an empty string means nothing was left out.
 */
#include "state/lines_left_out.h"
#include "state/order_json.h"
#include "test_registry.h"

#include <QtTest>

namespace test_lines_left_out {

// Which lines a sale written over an order left out, by product and name: quantities count,
// discounts and a modifier's rows do not.
namespace {
using Json = nlohmann::ordered_json;

// The rows are wrapped as an order's orderItems, so the comparison runs on the lines
// OrderJson::shapeOf builds and not on raw items. Text that is not valid JSON makes parse throw.
Json linesOf(const char* rows) { return OrderJson::shapeOf(Json{{"orderItems", Json::parse(rows)}})["lines"]; }
} // namespace

class TestLinesLeftOut : public QObject {
    Q_OBJECT
private slots:
    void namesWhatTheLaterReadingLacks_data()
    {
        QTest::addColumn<QString>("had");
        QTest::addColumn<QString>("has");
        QTest::addColumn<QString>("shown");

        const QString latte = QStringLiteral(R"({"productId":1,"productName":"Latte","quantity":1})");
        const QString water = QStringLiteral(R"({"productId":20,"productName":"Water","quantity":1})");
        QTest::newRow("a line dropped") << "[" + latte + "," + water + "]"
                                        << "[" + latte + "]" << QStringLiteral("Water \u00d71");
        // Only the shortfall is reported: 3 held, 1 still there, so 2 are named.
        QTest::newRow("part of a quantity") << QStringLiteral(R"([{"productId":1,"productName":"Latte","quantity":3}])")
                                            << "[" + latte + "]" << QStringLiteral("Latte \u00d72");
        // Equal rows add up before comparing: 1 + 1 held against 1 leaves 1.
        QTest::newRow("two rows of one line") << "[" + water + "," + water + "]"
                                              << "[" + water + "]" << QStringLiteral("Water \u00d71");
        QTest::newRow("another discount drops nothing")
            << "[" + latte + "]"
            << QStringLiteral(
                   R"([{"productId":1,"productName":"Latte","quantity":1,"discountType":"Amount","discountValue":0.5}])")
            << QString();
        QTest::newRow("a modifier's row is not a line") << QStringLiteral(
            R"([{"productId":1,"productName":"Latte","quantity":1},{"productId":0,"productName":"  └ Oat milk","quantity":1}])")
                                                        << QStringLiteral("[]") << QStringLiteral("Latte \u00d71");
        // The difference is one way: 1 held against 2 later is a surplus, not a negative count.
        QTest::newRow("more than was held") << "[" + latte + "]"
                                            << "[" + latte + "," + latte + "]" << QString();
    }
    void namesWhatTheLaterReadingLacks()
    {
        QFETCH(QString, had);
        QFETCH(QString, has);
        QFETCH(QString, shown);
        const Json left = LinesLeftOut::missing(linesOf(had.toUtf8().constData()), linesOf(has.toUtf8().constData()));
        QCOMPARE(LinesLeftOut::shown(left), shown);
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestLinesLeftOut)
} // namespace test_lines_left_out
#include "test_lines_left_out.moc"
