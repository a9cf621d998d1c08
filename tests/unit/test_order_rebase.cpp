#include "state/order_json.h"
#include "test_registry.h"

#include <QtTest>

namespace test_order_rebase {

// A till's changes made on an order another till wrote since: its own lines added or taken out,
// the other till's kept; and whether an order already holds them (a write known by what it did).
namespace {
using Json = nlohmann::ordered_json;

// "Latte:1:0 Cake:1" → rows; a third number is the printed quantity.
Json rows(const QString& spec)
{
    Json out = Json::array();
    for (const QString& line : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char(':'));
        Json row{{"productId", qHash(parts[0]) % 1000},
                 {"productName", parts[0].toStdString()},
                 {"quantity", parts.value(1, QStringLiteral("1")).toDouble()},
                 {"printedQuantity", parts.value(2, QStringLiteral("0")).toDouble()}};
        out.push_back(row);
    }
    return out;
}
Json keys(const QString& spec) { return OrderJson::shapeOf(Json{{"items", rows(spec)}})["lines"]; }
QString spelled(const Json& rows)
{
    QStringList out;
    for (const Json& row : rows)
        out << QStringLiteral("%1:%2:%3")
                   .arg(QString::fromStdString(row["productName"].get<std::string>()))
                   .arg(row["quantity"].get<double>())
                   .arg(row.value("printedQuantity", 0.0));
    return out.join(QLatin1Char(' '));
}
} // namespace

class TestOrderRebase : public QObject {
    Q_OBJECT
private slots:
    void changesAreMadeOnTheOrderAsItStands_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("written");
        QTest::newRow("a line added beside another till's") << "Latte"
                                                            << "Latte Water"
                                                            << "Latte Cake"
                                                            << "Latte:1:0 Cake:1:0 Water:1:0";
        QTest::newRow("a line taken out, another till's kept") << "Latte Water"
                                                               << "Latte"
                                                               << "Latte Water Cake"
                                                               << "Latte:1:0 Cake:1:0";
        QTest::newRow("a quantity raised") << "Latte:1"
                                           << "Latte:2"
                                           << "Latte:1 Cake"
                                           << "Cake:1:0 Latte:2:0";
        QTest::newRow("printed at the other till stays printed") << "Latte Water"
                                                                 << "Latte Water Tea"
                                                                 << "Latte:1:1 Water"
                                                                 << "Latte:1:1 Water:1:0 Tea:1:0";
        QTest::newRow("a line the other till took out stays out") << "Latte Water"
                                                                  << "Latte Water Tea"
                                                                  << "Latte"
                                                                  << "Latte:1:0 Tea:1:0";
    }
    void changesAreMadeOnTheOrderAsItStands()
    {
        QFETCH(QString, base);
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QString, written);
        QCOMPARE(spelled(OrderJson::rebaseLines(rows(theirs), keys(base), rows(mine))), written);
    }

    void anOrderHoldsTheChangeOrNot_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("holds");
        QTest::newRow("landed, then another till added a line") << "Latte"
                                                                << "Latte Water"
                                                                << "Latte Water Cake" << true;
        QTest::newRow("not there") << "Latte"
                                   << "Latte Water"
                                   << "Latte Cake" << false;
        QTest::newRow("taken out and gone") << "Latte Water"
                                            << "Latte"
                                            << "Latte Cake" << true;
        QTest::newRow("taken out, still there") << "Latte Water"
                                                << "Latte"
                                                << "Latte Water" << false;
        QTest::newRow("a second one of a line") << "Water"
                                                << "Water Water"
                                                << "Water" << false;
        QTest::newRow("no line changed tells nothing") << "Latte"
                                                       << "Latte"
                                                       << "Latte" << false;
    }
    void anOrderHoldsTheChangeOrNot()
    {
        QFETCH(QString, base);
        QFETCH(QString, mine);
        QFETCH(QString, current);
        QFETCH(bool, holds);
        QCOMPARE(OrderJson::holdsChange(rows(current), keys(base), keys(mine)), holds);
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestOrderRebase)
} // namespace test_order_rebase
#include "test_order_rebase.moc"
