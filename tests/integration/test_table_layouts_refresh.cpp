/*
 * Checks where a table refresh puts the tiles of the floor plan, and whether it writes those
 * positions back to the preferences. One back office serves all rows, but each row has its own
 * temporary folder, so no stored layout carries over. A row first writes its mode and layouts to
 * that folder, then builds the terminal on it, refreshes once, and compares the positions, the
 * mode and the stored text.
 */
#include "integration_fixture.h"
#include "services/api_service.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/table_layout_store/table_layout_store.h"
#include "state/tables/tables.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QPointF>
#include <QTemporaryDir>
#include <QtTest>

namespace test_table_layouts_refresh {

// Every table refresh places the floor plan's tiles: a fresh grid in "Auto" (or when nothing is
// known), stored positions plus newcomers' free slots in "Dragged". Demo data: floor 1 holds
// tables 1-6, floor 2 tables 7-10.
namespace {
using Points = QList<QPointF>;
const QString layoutsKey = QStringLiteral("tamvel_table_layouts");
} // namespace

class TestTableLayoutsRefresh : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_env.start(&error), qPrintable(error));
    }
    void cleanup() { m_env.verifyNothingReopened(); }

    void refreshPlacesTheTables_data()
    {
        QTest::addColumn<QString>("mode"); // stored; empty: none
        QTest::addColumn<QString>("stored");
        QTest::addColumn<Points>("expected"); // tables 1 to 10
        QTest::addColumn<bool>("saved");      // whether the refresh rewrote the stored layouts

        // Four tiles to a row, 29 apart, with the next row 22.5 lower: table 5 wraps to (6.5,
        // 25.5). Floor 2 starts again at (6.5, 3) with table 7.
        const Points grid{{6.5, 3},     {35.5, 3}, {64.5, 3}, {93.5, 3}, {6.5, 25.5},
                          {35.5, 25.5}, {6.5, 3},  {35.5, 3}, {64.5, 3}, {93.5, 3}};
        const QString table1 = QStringLiteral(R"({"1":{"tableId":1,"x":40.0,"y":40.0}})");
        QTest::newRow("nothing stored: auto grid") << ""
                                                   << "" << grid << true;
        QTest::newRow("auto rearranges over stored positions") << "Auto" << table1 << grid << true;
        // Table 1 stays at (40, 40), so tables 2 to 5 fill the top row and table 6 goes to (6.5,
        // 24.5), one unit higher than the grid's second row.
        QTest::newRow("dragged keeps positions and seeds the rest")
            << "Dragged" << table1 << Points{{40, 40},    {6.5, 3}, {35.5, 3}, {64.5, 3}, {93.5, 3},
                                             {6.5, 24.5}, {6.5, 3}, {35.5, 3}, {64.5, 3}, {93.5, 3}}
            << false;
        QTest::newRow("a mode no arrangement has: as dragged, and kept")
            << "Manual" << table1 << Points{{40, 40},    {6.5, 3}, {35.5, 3}, {64.5, 3}, {93.5, 3},
                                            {6.5, 24.5}, {6.5, 3}, {35.5, 3}, {64.5, 3}, {93.5, 3}}
            << false;
        // Only the placing falls back to the grid; the mode itself must still read "Dragged"
        // afterwards.
        QTest::newRow("dragged without any layout: auto grid") << "Dragged"
                                                               << "" << grid << true;
    }
    void refreshPlacesTheTables()
    {
        QFETCH(QString, mode);
        QFETCH(QString, stored);
        QFETCH(Points, expected);
        QFETCH(bool, saved);

        // Declared before the state, so the folder is removed only after the terminal using it has
        // been destroyed.
        QTemporaryDir dir;
        {
            // The inner scope ends this store before the terminal opens the same folder. Empty
            // values are not written at all, so those rows test a missing key, not an empty text.
            PreferenceStore prefs(dir.path());
            prefs.open();
            if (!mode.isEmpty())
                prefs.setText(QStringLiteral("table_arrangement_mode"), mode);
            if (!stored.isEmpty())
                prefs.setText(layoutsKey, stored);
        }
        PosState state(PosState::Options::quiet(dir.path()));
        m_env.backoffice().aim(state.api());

        awaitTask(state.tables().refreshTables());

        QCOMPARE(state.tables().floors().size(), 2);
        Points placed;
        for (int id = 1; id <= 10; ++id)
            placed << QPointF(state.tableLayouts().tableLayouts.value(id).x,
                              state.tableLayouts().tableLayouts.value(id).y);
        QCOMPARE(placed, expected);
        QCOMPARE(state.tableLayouts().tableArrangementMode.text(), mode.isEmpty() ? QStringLiteral("Auto") : mode);

        const QString after = state.preferences().getText(layoutsKey).value_or(QString());
        // A saved layout has one entry for each of the ten tables. Otherwise the text must be
        // unchanged, so the slots given to tables 2 to 10 are not written by the refresh.
        if (saved)
            QCOMPARE(int(nlohmann::ordered_json::parse(after.toStdString()).size()), 10);
        else
            QCOMPARE(after, stored);
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestTableLayoutsRefresh)
} // namespace test_table_layouts_refresh
#include "test_table_layouts_refresh.moc"
