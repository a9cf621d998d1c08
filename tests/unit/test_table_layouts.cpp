/*
 * Drives the table layout part of a PosState through seeded floors and checks three places after
 * each step: the in-memory map keyed by table id, the preference store, and the count of changed
 * signals. Layouts enter the map by auto-arranging, by seeding newcomers, by drag steps or by
 * loading stored JSON. Auto-arranging writes to the store itself, while a drag step stores the
 * mode and leaves the layouts to a later save. The tests that touch preferences run in their own
 * temporary directory, so no stored value passes from one to another.
 */
#include "builders.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/table_layout_store/table_layout_store.h"
#include "state/tables/tables.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace test_table_layouts {

// Where the floor plan's tiles go: the grid, newcomers' free slots, drags, the two arrangement
// modes and what the preference store keeps of them.
namespace {
using Json = nlohmann::ordered_json;
using Points = QList<QPointF>;

// The value under this key is one JSON object as text, with the table id as member name and the
// layout as member value.
const QString layoutsKey = QStringLiteral("tamvel_table_layouts");

// Table ids count up from firstTableId, and a count of 0 gives a floor without tables. Layouts are
// keyed by table id alone, so floors used together need id ranges that do not overlap.
FloorModel floorOf(int floorId, int firstTableId, int count)
{
    return kit::floorOfTables(floorId, firstTableId, count);
}

// Members not set here keep the defaults of TableLayoutInfo. Comparisons with the result cover
// those as well, so a test also notices when size, seats, shape or picture differ.
TableLayoutInfo layoutAt(int tableId, double x, double y)
{
    TableLayoutInfo layout;
    layout.tableId = tableId;
    layout.x = x;
    layout.y = y;
    return layout;
}

// The result follows the order of the floor's tables. A table without a layout yields the position
// of a default-constructed one, because value() does not report a missing key; tests that care
// check the size of the map too.
Points positions(const PosState& state, const FloorModel& floor)
{
    Points out;
    for (const TableModel& table : floor.tables)
        out << QPointF(state.tableLayouts().tableLayouts.value(table.id).x,
                       state.tableLayouts().tableLayouts.value(table.id).y);
    return out;
}

// Gives a null Json when nothing has been stored, which differs from an empty object. Text that is
// not JSON makes parse throw.
Json storedLayouts(const PosState& state)
{
    const auto text = state.preferences().getText(layoutsKey);
    return text ? Json::parse(text->toStdString()) : Json();
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class TestTableLayouts : public QObject {
    Q_OBJECT

private slots:
    // Columns spread evenly from x 6.5 to 93.5: three are 43.5 apart, four are 29 apart, and a
    // single one sits at 50. The first row is at y 3.
    void autoArrangeLaysOutACentredGrid_data()
    {
        QTest::addColumn<int>("tables");
        QTest::addColumn<int>("perRow"); // -1: no count given
        QTest::addColumn<Points>("expected");

        QTest::newRow("one table in the middle") << 1 << -1 << Points{{50, 3}};
        QTest::newRow("three across the width") << 3 << -1 << Points{{6.5, 3}, {50, 3}, {93.5, 3}};
        // With no count given the columns stop at four here, so the fifth table opens a second row
        // at 3 + 22.5 = 25.5.
        QTest::newRow("five: four per row, two rows")
            << 5 << -1 << Points{{6.5, 3}, {35.5, 3}, {64.5, 3}, {93.5, 3}, {6.5, 25.5}};
        // Six rows are 21.5 apart, so the last one lands at 3 + 5 * 21.5 = 110.5. Auto-arranging
        // does not limit y, whereas a drag step stops at 95.
        QTest::newRow("one per row, six rows run past the canvas")
            << 6 << 1 << Points{{50, 3}, {50, 24.5}, {50, 46}, {50, 67.5}, {50, 89}, {50, 110.5}};
        QTest::newRow("three per row given") << 4 << 3 << Points{{6.5, 3}, {50, 3}, {93.5, 3}, {6.5, 25.5}};
        QTest::newRow("count 0 follows the table count") << 3 << 0 << Points{{6.5, 3}, {50, 3}, {93.5, 3}};
    }
    void autoArrangeLaysOutACentredGrid()
    {
        QFETCH(int, tables);
        QFETCH(int, perRow);
        QFETCH(Points, expected);

        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        // Without an argument the held count applies, so it has to be 0 for the grid to follow the
        // number of tables. Holding 2 in the other rows exposes an ignored argument: four tables
        // in two columns would have no tile at x 50.
        state.tableLayouts().tablesPerRow = perRow < 0 ? 0 : 2; // a count given replaces the one held
        const FloorModel empty = floorOf(1, 0, 0);
        const FloorModel floor = floorOf(2, 10, tables);
        const FloorModel other = floorOf(3, 50, 2);
        // The ids start at 10 and 50, so the two filled floors cannot overwrite each other's
        // entries in the shared map.
        kit::seed(state.tables()).floors = {empty, floor, other};
        QSignalSpy changed(&state, &PosState::changed);

        // The call without an argument is a case of its own: it stores no count, while passing 0
        // does. The -1 of the data row is therefore never handed on.
        if (perRow < 0)
            state.tableLayouts().autoArrangeTables();
        else
            state.tableLayouts().autoArrangeTables(perRow);

        QCOMPARE(positions(state, floor), expected);
        // Each floor is its own grid; a floor without tables has nothing to lay out.
        if (perRow <= 0)
            QCOMPARE(positions(state, other), (Points{{6.5, 3}, {93.5, 3}}));
        // The floor of two tables adds the 2, and the empty floor adds nothing.
        QCOMPARE(state.tableLayouts().tableLayouts.size(), tables + 2);
        // One call gives one signal, however many floors and tables it moves.
        QCOMPARE(changed.count(), 1);

        // Saved at once, and the count only when one was given.
        const Json stored = storedLayouts(state);
        QCOMPARE(int(stored.size()), tables + 2);
        // Member names are the ids as text. A const Json must not be indexed with a name it lacks,
        // so the size is compared first.
        QCOMPARE(stored["10"], state.tableLayouts().tableLayouts.value(10).toJson());
        // An absent count and a stored 0 are different results here, which is why the optional
        // itself is compared.
        const auto storedCount = state.preferences().getInt(QStringLiteral("auto_arrange_tables_per_row"));
        if (perRow < 0)
            QVERIFY(!storedCount);
        else
            QCOMPARE(storedCount, std::optional<qint64>(perRow));
    }

    // Auto-arranging overwrites position and size and leaves the other members of an existing
    // layout alone. Table 1 starts at 40 by 60 and ends at 100 by 100; table 2 has no layout yet
    // and gets one with the defaults.
    void autoArrangeKeepsShapeSeatsAndPicture()
    {
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        kit::seed(state.tables()).floors = {floorOf(1, 1, 2)};
        TableLayoutInfo kept = layoutAt(1, 70, 70);
        kept.shape = TableShape::rectangle;
        kept.seats = 6;
        kept.width = 40;
        kept.height = 60;
        kept.imageUrl = QStringLiteral("https://img.example/t1.png");
        state.tableLayouts().tableLayouts.insert(1, kept);

        state.tableLayouts().autoArrangeTables();

        TableLayoutInfo expected = kept;
        expected.x = 6.5;
        expected.y = 3;
        expected.width = 100;
        expected.height = 100;
        QCOMPARE(state.tableLayouts().tableLayouts.value(1), expected);
        QVERIFY(state.tableLayouts().tableLayouts.value(2).shape == TableShape::square);
        QCOMPARE(state.tableLayouts().tableLayouts.value(2).seats, 4);
    }

    // The grid searched here is laid out for one table more than the floor holds. No tables give 0
    // + 1 = 1 column, three tables give four columns at 6.5, 35.5, 64.5 and 93.5.
    void freeSlot_data()
    {
        QTest::addColumn<int>("tables");
        QTest::addColumn<Points>("placed"); // layouts of the floor's first tables
        QTest::addColumn<QPointF>("expected");

        QTest::newRow("empty floor: one column") << 0 << Points{} << QPointF(50, 3);
        QTest::newRow("third of three, four columns") << 3 << Points{{6.5, 3}, {35.5, 3}} << QPointF(64.5, 3);
        // The tile is 1.5 and 2 away from the slot at (6.5, 3), near enough to count as occupying
        // it, so the second slot is the answer.
        QTest::newRow("close to a slot takes it") << 3 << Points{{8, 5}} << QPointF(35.5, 3);
        // 11.5 - 6.5 is exactly 5, and that no longer blocks the slot: the limit itself counts as
        // free.
        QTest::newRow("five apart leaves it free") << 3 << Points{{11.5, 3}} << QPointF(6.5, 3);
        // Four tables plus one need a second row. It lies at 3 + 21.5 = 24.5 in this search, not
        // at the 25.5 that auto-arranging gives five tables.
        QTest::newRow("first row full: next row")
            << 4 << Points{{6.5, 3}, {35.5, 3}, {64.5, 3}, {93.5, 3}} << QPointF(6.5, 24.5);
    }
    void freeSlot()
    {
        QFETCH(int, tables);
        QFETCH(Points, placed);
        QFETCH(QPointF, expected);

        PosState state;
        // The floor is not seeded into the state. The search works from the floor passed in and
        // the layouts held for its table ids.
        const FloorModel floor = floorOf(1, 1, tables);
        // A row may place fewer tables than the floor has, but not more, since at(i) needs a table
        // for each position.
        for (int i = 0; i < placed.size(); ++i)
            state.tableLayouts().tableLayouts.insert(floor.tables.at(i).id,
                                                     layoutAt(floor.tables.at(i).id, placed[i].x(), placed[i].y()));
        // Layouts of another floor's tables do not take this floor's slots.
        state.tableLayouts().tableLayouts.insert(99, layoutAt(99, expected.x(), expected.y()));

        const auto [x, y] = state.tableLayouts().nextAvailablePositionForFloor(floor);
        QCOMPARE(QPointF(x, y), expected);
    }

    // When the search finds nothing free it returns the first slot, so the newcomer shares the
    // place of table 1 and the caller still gets a usable position.
    void freeSlotWhenEverySlotIsTaken()
    {
        PosState state;
        const FloorModel floor = floorOf(1, 1, 500);
        kit::seed(state.tables()).floors = {floor};
        // Seven per row over 72 rows: the very slots of the free-slot grid of 500 + 1 tables.
        state.tableLayouts().autoArrangeTables(7);

        const auto [x, y] = state.tableLayouts().nextAvailablePositionForFloor(floor);
        QCOMPARE(QPointF(x, y), QPointF(6.5, 3));
    }

    // Three tables plus one make four columns. Table 1 holds the first, table 2 takes 35.5, and
    // table 3 gets 64.5 because table 2's new layout already counts. Searching both slots before
    // inserting either would stack the two tiles.
    void seedingGivesNewcomersDifferentSlots()
    {
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        kit::seed(state.tables()).floors = {floorOf(1, 1, 3), floorOf(2, 7, 1)};
        state.tableLayouts().tableLayouts.insert(1, layoutAt(1, 6.5, 3));
        state.tableLayouts().tableLayouts.insert(42, layoutAt(42, 35.5, 3)); // a table that is gone stays
        QSignalSpy changed(&state, &PosState::changed);

        state.tableLayouts().seedTableLayouts();

        QCOMPARE(positions(state, state.tables().floors()[0]), (Points{{6.5, 3}, {35.5, 3}, {64.5, 3}}));
        // Table 7 gets the first slot although table 1 sits at the same coordinates, because that
        // tile belongs to another floor.
        QCOMPARE(positions(state, state.tables().floors()[1]), (Points{{6.5, 3}}));
        TableLayoutInfo expected = layoutAt(2, 35.5, 3);
        QCOMPARE(state.tableLayouts().tableLayouts.value(2), expected);
        QVERIFY(state.tableLayouts().tableLayouts.contains(42));
        // Seeding emits no signal and writes nothing, so the new layouts stay in memory until
        // something saves them.
        QCOMPARE(changed.count(), 0);
        QVERIFY(!state.preferences().contains(layoutsKey));
    }

    // Each coordinate is limited to 0 to 95 on its own: (120, -4) becomes (95, 0), and 99.9
    // becomes 95.
    void dragStep_data()
    {
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QPointF>("stored");

        QTest::newRow("inside") << QPointF(40.25, 60.5) << QPointF(40.25, 60.5);
        QTest::newRow("beyond both edges") << QPointF(120, -4) << QPointF(95, 0);
        QTest::newRow("95 is the far limit") << QPointF(-0.5, 99.9) << QPointF(0, 95);
    }
    void dragStep()
    {
        QFETCH(QPointF, to);
        QFETCH(QPointF, stored);

        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        kit::seed(state.tables()).floors = {floorOf(1, 1, 2)};
        // Gives the store a first set of layouts, so that the later comparison has something to
        // differ from.
        state.tableLayouts().autoArrangeTables();
        state.tableLayouts().tableLayouts[1].seats = 8;
        state.tableLayouts().tableLayouts[1].width = 30;
        // Taken after seats and width were changed in memory, yet it still holds the values from
        // auto-arranging, since direct edits of the map are not saved.
        const Json saved = storedLayouts(state);
        QSignalSpy changed(&state, &PosState::changed);

        state.tableLayouts().updateTablePosition(1, to.x(), to.y());

        // The width of 30 is gone after the step: moving a tile puts its size back to the default
        // 100 by 100, while the 8 seats survive.
        TableLayoutInfo expected = layoutAt(1, stored.x(), stored.y());
        expected.seats = 8;
        QCOMPARE(state.tableLayouts().tableLayouts.value(1), expected);
        QCOMPARE(changed.count(), 1);
        // The first step leaves "Auto"; the layouts wait for the end of the drag.
        QCOMPARE(state.tableLayouts().tableArrangementMode, TableArrangement::dragged);
        QCOMPARE(state.preferences().getText(QStringLiteral("table_arrangement_mode")),
                 std::optional<QString>(QStringLiteral("Dragged")));
        QCOMPARE(storedLayouts(state), saved);

        awaitTask(state.tableLayouts().saveTableLayoutsToPrefs());
        QCOMPARE(storedLayouts(state)["1"], expected.toJson());
    }

    // The signal counts below are running totals: one for each of the three mode changes, then one
    // for each of the two toggles.
    void arrangementMode()
    {
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        const FloorModel floor = floorOf(1, 1, 3);
        kit::seed(state.tables()).floors = {floor};
        state.tableLayouts().tablesPerRow = 2;
        state.tableLayouts().tableLayouts.insert(1, layoutAt(1, 70, 70));
        QSignalSpy changed(&state, &PosState::changed);

        // "Dragged" stores the mode and leaves every position.
        awaitTask(state.tableLayouts().setTableArrangementMode(TableArrangement::dragged));
        QCOMPARE(state.tableLayouts().tableArrangementMode, TableArrangement::dragged);
        QCOMPARE(state.preferences().getText(QStringLiteral("table_arrangement_mode")),
                 std::optional<QString>(QStringLiteral("Dragged")));
        // Tables 2 and 3 still have no layout, so switching to dragged does not seed newcomers.
        QCOMPARE(state.tableLayouts().tableLayouts.size(), 1);
        QCOMPARE(changed.count(), 1);

        // "Auto" without a count keeps the count it has.
        awaitTask(state.tableLayouts().setTableArrangementMode(TableArrangement::automatic));
        QCOMPARE(state.tableLayouts().tablesPerRow, 2);
        // Two per row puts table 3 at the start of the second row. The three across that the table
        // count would give show up after the 0 below.
        QCOMPARE(positions(state, floor), (Points{{6.5, 3}, {93.5, 3}, {6.5, 25.5}}));
        // The 2 was assigned to the member directly, and a mode change without a count does not
        // write it to the store.
        QVERIFY(!state.preferences().contains(QStringLiteral("auto_arrange_tables_per_row")));

        // "Auto" with 0 arranges by the table count and stores 0.
        awaitTask(state.tableLayouts().setTableArrangementMode(TableArrangement::automatic, 0));
        QCOMPARE(state.tableLayouts().tablesPerRow, 0);
        QCOMPARE(positions(state, floor), (Points{{6.5, 3}, {50, 3}, {93.5, 3}}));
        QCOMPARE(state.preferences().getInt(QStringLiteral("auto_arrange_tables_per_row")), std::optional<qint64>(0));
        QCOMPARE(state.preferences().getText(QStringLiteral("table_arrangement_mode")),
                 std::optional<QString>(QStringLiteral("Auto")));
        QCOMPARE(changed.count(), 3);

        state.tableLayouts().toggleEditTableLayoutMode();
        QVERIFY(state.tableLayouts().isEditingTableLayout);
        state.tableLayouts().toggleEditTableLayoutMode();
        QVERIFY(!state.tableLayouts().isEditingTableLayout);
        QCOMPARE(changed.count(), 5);
    }

    // Table 9 is in memory at x 90 before each load. It stays in the result unless the stored text
    // names it, which shows that loading merges into the map instead of replacing it.
    void loadingStoredLayouts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("ids"); // the map after the load, in id order
        QTest::addColumn<QList<double>>("xs");

        // Entry 4 carries no id inside and is still filed under 4, taken from its member name.
        QTest::newRow("camel and PascalCase members")
            << R"({"3":{"tableId":3,"x":20.5,"y":7},"4":{"X":12,"Y":8,"Seats":2}})" << QList<int>{3, 4, 9}
            << QList<double>{20.5, 12, 90};
        // Of the six names only "7" is a positive number with an object behind it. The others are
        // passed over without ending the load.
        QTest::newRow("names that are no table id and values that are no object are skipped")
            << R"({"0":{"x":1},"-2":{"x":2},"abc":{"x":3},"5":3,"6":[1],"7":{"x":4}})" << QList<int>{7, 9}
            << QList<double>{4, 90};
        QTest::newRow("the member name is the key, not the tableId inside")
            << R"({"8":{"tableId":99,"x":5}})" << QList<int>{8, 9} << QList<double>{5, 90};
        QTest::newRow("an entry already known is overwritten")
            << R"({"9":{"x":1}})" << QList<int>{9} << QList<double>{1};
        // Seats given as text stop the load at entry 2. Entry 1 is already in the map, while
        // neither 2 nor 3 gets in.
        QTest::newRow("a wrong kind ends the load, earlier entries stay")
            << R"({"1":{"x":1},"2":{"seats":"4"},"3":{"x":3}})" << QList<int>{1, 9} << QList<double>{1, 90};
        // For this row and the two after it the text yields no entries, and the map keeps what it
        // had.
        QTest::newRow("not an object") << "[1,2]" << QList<int>{9} << QList<double>{90};
        QTest::newRow("not JSON") << "{oops" << QList<int>{9} << QList<double>{90};
        QTest::newRow("empty text") << "" << QList<int>{9} << QList<double>{90};
    }
    void loadingStoredLayouts()
    {
        QFETCH(QString, stored);
        QFETCH(QList<int>, ids);
        QFETCH(QList<double>, xs);

        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        state.preferences().open();
        // Mode and count sit under keys of their own and are expected back in each row, also where
        // the layouts text cannot be read.
        state.preferences().setText(QStringLiteral("table_arrangement_mode"), QStringLiteral("Dragged"));
        state.preferences().setInt(QStringLiteral("auto_arrange_tables_per_row"), 6);
        state.preferences().setText(layoutsKey, stored);
        state.tableLayouts().tableLayouts.insert(9, layoutAt(9, 90, 90));

        awaitTask(state.tableLayouts().loadTableLayoutsFromPrefs());

        QCOMPARE(state.tableLayouts().tableArrangementMode, TableArrangement::dragged);
        QCOMPARE(state.tableLayouts().tablesPerRow, 6);
        // QMap iterates in ascending key order, so the ids here and the x values collected below
        // line up.
        QCOMPARE(state.tableLayouts().tableLayouts.keys(), ids);
        QList<double> loadedXs;
        for (const TableLayoutInfo& layout : state.tableLayouts().tableLayouts)
            loadedXs << layout.x;
        QCOMPARE(loadedXs, xs);
    }

    // A null counts as missing: y falls back to 0 and the picture to empty text. Width, height and
    // seats are absent and become 100, 100 and 4.
    void readsPascalCaseWithDefaults()
    {
        const TableLayoutInfo read = TableLayoutInfo::fromJson(
            Json::parse(R"({"TableId":4,"X":12,"Y":null,"y":null,"Shape":"Circle","imageUrl":null})"));
        TableLayoutInfo expected = layoutAt(4, 12, 0);
        expected.shape = TableShape::circle;
        QCOMPARE(read, expected);
        // Written with exactly the camel-case members, sizes as reals.
        QCOMPARE(
            QString::fromStdString(read.toJson().dump()),
            QStringLiteral(
                R"({"tableId":4,"x":12.0,"y":0.0,"width":100.0,"height":100.0,"shape":"Circle","seats":4,"imageUrl":""})"));
    }

    // The first state lives in an inner scope, so it is destroyed before the second one opens the
    // same directory. What the second one knows can then come only from the store.
    void layoutsSurviveARestart()
    {
        QTemporaryDir dir;
        const QList<FloorModel> floors{floorOf(1, 1, 4), floorOf(2, 7, 2)};
        QMap<int, TableLayoutInfo> before;
        {
            PosState state(PosState::Options::quiet(dir.path()));
            kit::seed(state.tables()).floors = floors;
            state.tableLayouts().autoArrangeTables(3);
            state.tableLayouts().toggleEditTableLayoutMode();
            // Comes after auto-arranging, so the mode that reaches the store is the dragged one
            // and must come back after the restart.
            state.tableLayouts().updateTablePosition(2, 41, 62);
            awaitTask(state.tableLayouts().saveTableLayoutsToPrefs());
            before = state.tableLayouts().tableLayouts;
        }

        PosState state(PosState::Options::quiet(dir.path()));
        QCOMPARE(state.tableLayouts().tableArrangementMode, TableArrangement::automatic);
        // Building a state loads no layouts; they arrive with the explicit load below.
        QVERIFY(state.tableLayouts().tableLayouts.isEmpty());
        awaitTask(state.tableLayouts().loadTableLayoutsFromPrefs());
        QCOMPARE(state.tableLayouts().tableLayouts, before);
        QCOMPARE(state.tableLayouts().tableArrangementMode, TableArrangement::dragged);
        QCOMPARE(state.tableLayouts().tablesPerRow, 3);
        QVERIFY(!state.tableLayouts().isEditingTableLayout); // editing lives in memory only

        // In "Dragged" a newcomer is seeded and the stored positions stay.
        kit::seed(state.tables()).floors = floors;
        // Table 5 joins the first floor after the load, so it is the one table there without a
        // stored layout.
        kit::seed(state.tables()).floors[0].tables.append(floorOf(1, 5, 1).tables);
        state.tableLayouts().seedTableLayouts();
        QCOMPARE(state.tableLayouts().tableLayouts.value(2), before.value(2));
        // Six tables now: four columns, and the dragged tile left the second slot free.
        QCOMPARE(state.tableLayouts().tableLayouts.value(5), layoutAt(5, 35.5, 3));
    }

    // A load must not overwrite a tile whose drag is still unsaved, or the tile would jump back to
    // (6.5, 3) under the user's finger. Saving ends that protection.
    void reloadDuringADragKeepsTheDraggedTile()
    {
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        kit::seed(state.tables()).floors = {floorOf(1, 1, 2)};
        state.tableLayouts().autoArrangeTables(); // stored: table 1 at (6.5, 3)

        state.tableLayouts().updateTablePosition(1, 30, 40);
        awaitTask(state.tableLayouts().loadTableLayoutsFromPrefs()); // the periodic refresh between two steps
        QCOMPARE(state.tableLayouts().tableLayouts.value(1), layoutAt(1, 30, 40));

        // Once saved, the store is the truth again.
        awaitTask(state.tableLayouts().saveTableLayoutsToPrefs());
        // Writing to the map directly does not mark the tile as dragged, so the next load replaces
        // 77 with the stored 30.
        state.tableLayouts().tableLayouts[1].x = 77;
        awaitTask(state.tableLayouts().loadTableLayoutsFromPrefs());
        QCOMPARE(state.tableLayouts().tableLayouts.value(1), layoutAt(1, 30, 40));
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestTableLayouts)
} // namespace test_table_layouts
#include "test_table_layouts.moc"
