/*
 * Checks how one till's edits are replayed on an order that another till has changed in the
 * meantime. Each case is spelled as short texts: the order both started from (base), this till's
 * version (mine) and the other's (theirs or current). The helper rows turns a text into JSON item
 * rows, keys reduces such rows to the shape that serves as the remembered state, and spelled turns
 * a result back into text for comparison. One table drives rebaseLines, which makes the change,
 * and the other drives holdsChange, which tells whether an order already contains it.
 */
#include "state/order_json.h"
#include "test_registry.h"

#include <QtTest>

namespace test_order_rebase {

// A till's changes made on an order another till wrote since: its own lines added or taken out,
// the other till's kept; and whether an order already holds them (a write known by what it did).
namespace {
using Json = nlohmann::ordered_json;

// "Latte:1:0 Cake:1" → rows; a third number is the printed quantity. "Latte+Sugar:2" is a line
// with an option row, which carries the line's quantity as the cart writes it.
Json rows(const QString& spec)
{
    // Splits by blank into lines, then by colon into name, quantity and printed quantity. A
    // missing quantity means 1 and a missing printed quantity 0, so "Latte" and "Latte:1:0" give
    // the same row.
    Json out = Json::array();
    for (const QString& line : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char(':'));
        const QStringList names = parts[0].split(QLatin1Char('+'));
        const double quantity = parts.value(1, QStringLiteral("1")).toDouble();
        // The id comes from the name's hash, so the same name has the same id in every text of a
        // case and its rows can be matched across the three versions.
        out.push_back(Json{{"productId", qHash(names[0]) % 1000},
                           {"productName", names[0].toStdString()},
                           {"quantity", quantity},
                           {"printedQuantity", parts.value(2, QStringLiteral("0")).toDouble()}});
        // Option rows follow directly after their product row and are told from it only by the
        // prefix in the name. They carry no printedQuantity. Without a plus sign the loop has
        // nothing to do.
        for (const QString& option : names.mid(1))
            out.push_back(Json{{"productId", qHash(option) % 1000},
                               {"productName", (QStringLiteral("  \u2514 ") + option).toStdString()},
                               {"quantity", quantity}});
    }
    return out;
}
// The base is handed over in this reduced form and not as full rows, so the calls under test have
// to work out the change from what shapeOf keeps.
Json keys(const QString& spec) { return OrderJson::shapeOf(Json{{"items", rows(spec)}})["lines"]; }
QString spelled(const Json& rows)
{
    // Not the exact reverse of rows: quantities are written out even when they are defaults, and
    // an option becomes a word of its own. "Latte+Sugar:2" comes back as "Latte:2:0 +Sugar:2",
    // which is the form the written column uses.
    QStringList out;
    for (const Json& row : rows) {
        const QString name = QString::fromStdString(row["productName"].get<std::string>());
        if (OrderJson::isModifierRow(name))
            out << QStringLiteral("+%1:%2").arg(OrderJson::modifierName(name)).arg(row["quantity"].get<double>());
        else
            out << QStringLiteral("%1:%2:%3")
                       .arg(name)
                       .arg(row["quantity"].get<double>())
                       .arg(row.value("printedQuantity", 0.0));
    }
    return out.join(QLatin1Char(' '));
}
} // namespace

// Each table has its own slot pair; the second table asks only yes or no and makes no change.
class TestOrderRebase : public QObject {
    Q_OBJECT
private slots:
    // The written column gives order as well as content: lines of the other till's order keep
    // their places, and lines that order lacks come at the end.
    void changesAreMadeOnTheOrderAsItStands_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("written");
        // Water is in mine but not in base, so it is this till's addition and goes after Cake,
        // which the other till added.
        QTest::newRow("a line added beside another till's") << "Latte"
                                                            << "Latte Water"
                                                            << "Latte Cake"
                                                            << "Latte:1:0 Cake:1:0 Water:1:0";
        QTest::newRow("a line taken out, another till's kept") << "Latte Water"
                                                               << "Latte"
                                                               << "Latte Water Cake"
                                                               << "Latte:1:0 Cake:1:0";
        // The change is 2 - 1 = +1, made on the other till's 1. Latte stays ahead of Cake instead
        // of being taken out and added again.
        QTest::newRow("a quantity raised, the line kept in its place") << "Latte:1"
                                                                       << "Latte:2"
                                                                       << "Latte:1 Cake"
                                                                       << "Latte:2:0 Cake:1:0";
        // This till still has Latte as unprinted, but it did not change that number, so the other
        // till's 1 stands. Overwriting it with 0 would make a printed line look unsent.
        QTest::newRow("printed at the other till stays printed") << "Latte Water"
                                                                 << "Latte Water Tea"
                                                                 << "Latte:1:1 Water"
                                                                 << "Latte:1:1 Water:1:0 Tea:1:0";
        // Water is unchanged between base and mine, so this till has no say in it; merely having
        // it in its copy must not bring it back.
        QTest::newRow("a line the other till took out stays out") << "Latte Water"
                                                                  << "Latte Water Tea"
                                                                  << "Latte"
                                                                  << "Latte:1:0 Tea:1:0";
        // Both tills changed how many of one line there are: each till's change is made.
        QTest::newRow("tapped up at both tills") << "Latte:1"
                                                 << "Latte:2"
                                                 << "Latte:3"
                                                 << "Latte:4:0";
        // The change is -1 in both numbers. On the other till's 3 with 2 printed it gives 3 - 1 =
        // 2 and 2 - 1 = 1.
        QTest::newRow("split off while the other till tapped one more") << "Latte:2:2"
                                                                        << "Latte:1:1"
                                                                        << "Latte:3:2"
                                                                        << "Latte:2:1";
        // Taking out a line means taking out as many as the base had, here 1. The other till's 2
        // therefore becomes 1 and the line remains.
        QTest::newRow("taken out while the other till tapped one more") << "Latte Water"
                                                                        << "Water"
                                                                        << "Latte:2 Water"
                                                                        << "Latte:1:0 Water:1:0";
        // One fewer of a line that is gone leaves it gone; no row with a zero or negative quantity
        // may appear.
        QTest::newRow("tapped down where the other till took it out") << "Latte:2 Water"
                                                                      << "Latte:1 Water"
                                                                      << "Water"
                                                                      << "Water:1:0";
        // Only the difference comes back: 2 - 1 = 1, not this till's full 2. The line has lost its
        // place, so it is added after Water.
        QTest::newRow("tapped up where the other till took it out") << "Latte Water"
                                                                    << "Latte:2 Water"
                                                                    << "Water"
                                                                    << "Water:1:0 Latte:1:0";
        // Options go with their line; other options make another line.
        QTest::newRow("a line's options follow its quantity") << "Latte+Sugar Tea"
                                                              << "Latte+Sugar:2 Tea"
                                                              << "Latte+Sugar:2 Tea"
                                                              << "Latte:3:0 +Sugar:3 Tea:1:0";
        // A line is matched by its product together with its options. The plain Latte is a new
        // line and goes to the end, and the other till's 2 with sugar are left alone.
        QTest::newRow("the same product with other options") << "Latte+Sugar"
                                                             << "Latte+Sugar Latte"
                                                             << "Latte+Sugar:2"
                                                             << "Latte:2:0 +Sugar:2 Latte:1:0";
        // What the kitchen holds: the least it can hold, so that nothing is left unsent, and a
        // quantity taken back after printing still tells the kitchen.
        QTest::newRow("printed at the other till after a tap here") << "Latte:1:0"
                                                                    << "Latte:2:0"
                                                                    << "Latte:1:1"
                                                                    << "Latte:2:1";
        // Quantity falls by 1 while the printed number does not change, which leaves 1 ordered and
        // 2 printed. Printed above ordered is a valid state, and lowering it to 1 would hide that
        // one was taken back.
        QTest::newRow("a printed line tapped down still tells the kitchen") << "Latte:2:2"
                                                                            << "Latte:1:2"
                                                                            << "Latte:2:2 Cake"
                                                                            << "Latte:1:2 Cake:1:0";
        // Against the row above, mine has its printed number lowered too: 2 - 1 = 1 in both, so
        // nothing is left to tell the kitchen.
        QTest::newRow("a split takes its printed share along") << "Latte:2:2"
                                                               << "Latte:1:1"
                                                               << "Latte:2:2 Cake"
                                                               << "Latte:1:1 Cake:1:0";
    }
    void changesAreMadeOnTheOrderAsItStands()
    {
        QFETCH(QString, base);
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QString, written);
        // The order of arguments matters: first the rows to change, then the base as keys, then
        // this till's rows in full, since an added line has to be written with all its fields.
        QCOMPARE(spelled(OrderJson::rebaseLines(rows(theirs), keys(base), rows(mine))), written);
    }

    // The answer is true when each line that changed from base to mine has at least the raised, or
    // at most the lowered, quantity in current. Lines that did not change are not asked about.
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
        // A line taken out counts as a quantity lowered to 0, so its absence is what proves the
        // write.
        QTest::newRow("taken out and gone") << "Latte Water"
                                            << "Latte"
                                            << "Latte Cake" << true;
        QTest::newRow("taken out, still there") << "Latte Water"
                                                << "Latte"
                                                << "Latte Water" << false;
        // Equal rows are counted together: base has 1 Water and mine 2, so a single Water in the
        // order is not enough, although a line of that name is there.
        QTest::newRow("a second one of a line") << "Water"
                                                << "Water Water"
                                                << "Water" << false;
        // With nothing changed there is nothing to recognize the write by, and the answer is false
        // even for an identical order.
        QTest::newRow("no line changed tells nothing") << "Latte"
                                                       << "Latte"
                                                       << "Latte" << false;
        // A raise to 2 is still held by 3; asking for exactly 2 would miss a write that landed
        // before the other till's tap.
        QTest::newRow("raised, then raised again elsewhere") << "Latte:1"
                                                             << "Latte:2"
                                                             << "Latte:3" << true;
        QTest::newRow("raised, not there") << "Latte:1"
                                           << "Latte:2"
                                           << "Latte:1 Cake" << false;
        // A lowering is met by as many as mine or fewer: 3 went down to 1, and the order has 1.
        QTest::newRow("lowered and there") << "Latte:3"
                                           << "Latte:1"
                                           << "Latte:1 Water" << true;
        QTest::newRow("lowered, as many as before") << "Latte:2"
                                                    << "Latte:1"
                                                    << "Latte:2" << false;
        // Two lines were added here, and both have to be there: Latte with 2 covers the 1 that was
        // added, and Water matches exactly.
        QTest::newRow("a moved line found with more of it since") << "Tea"
                                                                  << "Tea Latte Water"
                                                                  << "Tea Latte:2 Water" << true;
        QTest::newRow("raised with its options") << "Latte+Sugar"
                                                 << "Latte+Sugar:2"
                                                 << "Latte+Sugar:2" << true;
        // The order has two Lattes in all, but only one with sugar where two are expected. The
        // plain one belongs to another line and does not make up the number.
        QTest::newRow("raised, but without its options") << "Latte+Sugar"
                                                         << "Latte+Sugar:2"
                                                         << "Latte+Sugar Latte" << false;
    }
    void anOrderHoldsTheChangeOrNot()
    {
        QFETCH(QString, base);
        QFETCH(QString, mine);
        QFETCH(QString, current);
        QFETCH(bool, holds);
        // Here both base and mine go in as keys, while the order to search goes in as full rows.
        QCOMPARE(OrderJson::holdsChange(rows(current), keys(base), keys(mine)), holds);
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestOrderRebase)
} // namespace test_order_rebase
#include "test_order_rebase.moc"
