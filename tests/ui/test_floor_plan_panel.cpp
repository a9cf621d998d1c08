/*
 * Runs the floor plan panel in real widgets and checks how it draws tables, moves the keyboard
 * focus, reacts to taps and covers itself while loading or after a failure. A test seeds the
 * shared PosState through kit::seed, calls notify so the widgets catch up, sends clicks or keys,
 * and then reads the result back from the state, the panel's children or the modal count. Many
 * tests rest on the same four tables, whose places, statuses and bills are picked so that taps and
 * arrow keys have one predictable outcome. Window width decides the form under test: from 600
 * pixels the canvas, below that the list of cards.
 */
#include "builders.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "order_seed.h"
#include "screens/sale/pos_screen.h"
#include "screens/tables/floor_plan_canvas.h"
#include "screens/tables/floor_plan_panel.h"
#include "screens/tables/floor_tile_geometry.h"
#include "screens/tables/table_list_card.h"
#include "services/api_service.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/table_layout_store/table_layout_store.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "touch_drag.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/fitted_label.h"
#include "ui/layer_stack.h"
#include "ui/toast_layer.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace test_floor_plan_panel {

// The floor plan over the sale screen: where tiles stand, what a tap does, which form it takes.
namespace {
using Json = nlohmann::ordered_json;

using kit::table;

// Seeds two floors and selects the first. The four tables differ in what a tap must do: T1 has no
// order, T2 and T3 have one, T4 has two. Tests refer to these ids, statuses and bill counts
// directly, so a change here shifts their expected values.
void fillFloors(PosState& state)
{
    FloorModel ground;
    ground.id = 1;
    ground.name = QStringLiteral("Ground Floor");
    ground.tables = {table(1, QStringLiteral("T1"), QStringLiteral("Available")),
                     table(2, QStringLiteral("T2"), QStringLiteral("Occupied")),
                     table(3, QStringLiteral("T3"), QStringLiteral("Billing")),
                     table(4, QStringLiteral("T4"), QStringLiteral("Occupied"))};
    // The second floor stays without tables; it is there so that a floor chip has somewhere to
    // switch to.
    FloorModel roof;
    roof.id = 2;
    roof.name = QStringLiteral("Rooftop");
    // The seed is a handle on the store, not a detached copy: what is assigned to its fields here
    // is never written back, yet the panel sees it.
    TablesSeed plan = kit::seed(state.tables());
    plan.floors = {ground, roof};
    // The selected floor is held separately from the list of floors, so both have to be filled.
    // Changing a floor later means writing it in both places too.
    plan.selectedFloor = ground;
    plan.tableOrders[2] = {Json{{"id", 51}, {"status", "Pending"}}};
    plan.tableOrders[3] = {Json{{"id", 52}, {"status", "Billing"}}};
    // Two orders on one table make a tap ask which one is meant, and turn the tile's second line
    // into a bill count.
    plan.tableOrders[4] = {Json{{"id", 53}, {"status", "Pending"}}, Json{{"id", 54}, {"status", "Editing"}}};
    // Positions are percentages of the room a tile can move in: T1 top left, T2 top middle, T3 top
    // right, T4 bottom left. The bottom right stays empty, which one test uses for a tap that hits
    // no table.
    const double places[][2] = {{0, 0}, {50, 0}, {100, 0}, {0, 100}};
    for (int i = 0; i < 4; ++i) {
        TableLayoutInfo layout;
        layout.tableId = i + 1;
        layout.x = places[i][0];
        layout.y = places[i][1];
        // T2 is a circle, T4 a rectangle, and T1 and T3 are squares, so the three shapes are all
        // drawn.
        layout.shape = i == 1 ? TableShape::circle : i == 3 ? TableShape::rectangle : TableShape::square;
        state.tableLayouts().tableLayouts[i + 1] = layout;
    }
    // The stored places go with the dragged arrangement; the arrow key and empty-corner tests
    // depend on the tiles standing there.
    state.tableLayouts().tableArrangementMode = TableArrangement::dragged;
}

// A panel inside a visible layer stack with its own state. The state is declared before the stack,
// so it is destroyed after it and outlives the widgets that refer to it.
struct Screen {
    PosState state;
    LayerStack stack;
    FloorPlanPanel* panel = nullptr;

    // The size is set before show, so the panel takes its form, canvas or list, from the wanted
    // width at once. The closing notify makes the panel refresh from the seeded state after it is
    // visible; a test about the very first frame therefore cannot use this constructor.
    explicit Screen(QSize size)
    {
        fillFloors(state);
        panel = new FloorPlanPanel(state);
        stack.setPage(panel);
        stack.resize(size);
        stack.show();
        state.notify();
    }
    // Writes a picture of the whole stack, modals included, when the screenshot folder is set.
    void save(const QString& name)
    {
        // The wait comes before the check of the variable, so a test that calls save gets 30 ms of
        // event handling whether or not pictures are wanted.
        QTest::qWait(30);
        if (const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS"); !folder.isEmpty())
            stack.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};
} // namespace

// Each test builds its own state and widgets, so rows do not inherit tables or orders from one
// another. The toast service is the exception: it is one shared instance, and tests that use it
// must disconnect or dismiss what they added. A slot ending in _data supplies the rows for the
// slot of the same name.
class TestFloorPlanPanel : public QObject {
    Q_OBJECT

private slots:
    void tilePlacement_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QRectF>("tile");
        // Room 600 × 400: a square tile leaves 510 × 310 to move in, a rectangle 480 × 310.
        QTest::newRow("top left") << 0.0 << 0.0 << "Square" << QRectF(0, 0, 90, 90);
        QTest::newRow("100 % touches the far edges") << 100.0 << 100.0 << "Square" << QRectF(510, 310, 90, 90);
        // A rectangle is 120 wide, so 100 % is 600 - 120 = 480; 50 % of the 310 free pixels of
        // height is 155.
        QTest::newRow("rectangles are wider") << 100.0 << 50.0 << "Rectangle" << QRectF(480, 155, 120, 90);
        // 140 % counts as 100 % and -5 % as 0 %, so the tile ends at (510, 0), still inside the
        // room.
        QTest::newRow("beyond the edge is clamped") << 140.0 << -5.0 << "Circle" << QRectF(510, 0, 90, 90);
    }
    void tilePlacement()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QString, shape);
        QFETCH(QRectF, tile);
        TableLayoutInfo layout;
        layout.x = x;
        layout.y = y;
        // The shape arrives as the stored word, so the row also passes through the conversion from
        // stored text.
        layout.shape = StoredWord<TableShape>::fromStored(shape);
        QCOMPARE(FloorTileGeometry::place(layout, 600, 400), tile);
        // The way back from pixels to percent is checked only for places inside the range. A
        // clamped place has lost its input: 140 % lands on 510, which reads back as 100 %.
        if (x >= 0 && x <= 100 && y >= 0 && y <= 100)
            QCOMPARE(FloorTileGeometry::percentOf(tile.topLeft(), layout.shape, 600, 400), QPointF(x, y));
    }

    void statusColours_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("occupied") << "Occupied" << QRgb(0xFFEF4444);
        // The status is matched without regard to case; the capitals here must give the same amber
        // as the usual spelling.
        QTest::newRow("billing in any case") << "BILLING" << QRgb(0xFFF59E0B);
        QTest::newRow("anything else") << "Available" << QRgb(0xFF10B981);
    }
    void statusColours()
    {
        QFETCH(QString, status);
        QFETCH(QRgb, colour);
        // rgba() includes the alpha byte, so the colour has to be fully opaque as well as the
        // right hue.
        QCOMPARE(FloorPlanPanel::statusColor(status).rgba(), colour);
    }

    // The back office's status words stay English in the store; the tiles and the list show them,
    // and the count of bills, in the cashier's language.
    void tableWordsInTheLanguage_data()
    {
        // The tile has one line for two facts: it shows the bill count when a table has several
        // bills and the status otherwise. The list shows both, so T4 is expected as a count on the
        // tile but as occupied plus a count on the card. A single bill, as on T2 and T3, leaves
        // the card's bill text empty.
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<int>("tableId");
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("bills");
        const auto km = QLocale::Khmer;
        QTest::newRow("km available") << km << 1 << "ទំនេរ"
                                      << "ទំនេរ"
                                      << "";
        QTest::newRow("km occupied") << km << 2 << "មានភ្ញៀវ"
                                     << "មានភ្ញៀវ"
                                     << "";
        QTest::newRow("km billing") << km << 3 << "កំពុងចេញវិក្កយបត្រ"
                                    << "កំពុងចេញវិក្កយបត្រ"
                                    << "";
        QTest::newRow("km two bills") << km << 4 << "វិក្កយបត្រ 2 សន្លឹក"
                                      << "មានភ្ញៀវ"
                                      << "វិក្កយបត្រ 2 សន្លឹក";
        QTest::newRow("zh two bills") << QLocale::Chinese << 4 << "2 张账单"
                                      << "已占用"
                                      << "2 张账单";
        QTest::newRow("en two bills") << QLocale::English << 4 << "2 Bills"
                                      << "Occupied"
                                      << "2 Bills";
        QTest::newRow("en billing") << QLocale::English << 3 << "Billing"
                                    << "Billing"
                                    << "";
    }
    void tableWordsInTheLanguage()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(int, tableId);
        QFETCH(QString, tile);
        QFETCH(QString, status);
        QFETCH(QString, bills);
        // Set before the screens are built and kept until the end of the test, so both forms are
        // created and read in this language.
        const InterfaceLanguage shown(language);
        {
            // Wide enough for the canvas. The block ends this screen before the list is built.
            Screen plan(QSize(1024, 768));
            // Ids run from 1 to 4 in the order of the list, so the table with id 3 is at index 2.
            // This name hides the language object of the same name inside the block but does not
            // end it.
            const TableModel shown = plan.state.tables().selectedFloor()->tables.at(tableId - 1);
            QCOMPARE(plan.panel->findChild<FloorPlanCanvas*>()->secondLine(shown), tile);
            // The status in the model must still be the English word after the tile's text was
            // asked for; translation happens on display only.
            QCOMPARE(shown.status.text(),
                     QStringList({"Available", "Occupied", "Billing", "Occupied"}).at(tableId - 1));
        }
        {
            // 560 is under the limit of 600, so the same tables now appear as cards.
            Screen list(QSize(560, 768));
            auto* card = list.panel->findChild<TableListCard*>(QStringLiteral("tableCard%1").arg(tableId));
            QVERIFY(card);
            QCOMPARE(card->statusText(), status);
            QCOMPARE(card->billsText(), bills);
        }
    }

    // Walks one state through the rule for showing the plan: dine-in without a table shows it, a
    // chosen table hides it, changing the table brings it back, and takeaway hides it although the
    // changing flag is still set.
    void shownInDineInWithoutTableOrWhileChanging()
    {
        PosState state;
        state.order().presetServiceType(ServiceType::dineIn);
        QVERIFY(FloorPlanPanel::isShownFor(state));
        kit::seed(state.tables()).selectedTable = table(1, QStringLiteral("T1"), {});
        QVERIFY(!FloorPlanPanel::isShownFor(state));
        kit::seed(state.tables()).isChangingTable = true;
        QVERIFY(FloorPlanPanel::isShownFor(state));
        state.order().presetServiceType(ServiceType::takeaway);
        QVERIFY(!FloorPlanPanel::isShownFor(state));
    }

    // The rows stand on both sides of two separate limits. Width alone picks canvas or list, with
    // 599 and 600 as neighbours. The title depends on the proportions too: at 700 wide it is there
    // with a height of 500 and gone with 900.
    void formFollowsTheScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("canvas");
        QTest::addColumn<bool>("title");
        QTest::newRow("599 wide: list") << QSize(599, 500) << false << true;
        QTest::newRow("600 wide: plan") << QSize(600, 500) << true << true;
        QTest::newRow("narrow portrait: no title") << QSize(700, 900) << true << false;
        QTest::newRow("landscape 700 x 500") << QSize(700, 500) << true << true;
    }
    void formFollowsTheScreen()
    {
        QFETCH(QSize, size);
        QFETCH(bool, canvas);
        QFETCH(bool, title);
        Screen screen(size);
        QCOMPARE(screen.panel->showsCanvas(), canvas);
        QCOMPARE(screen.panel->showsTitle(), title);
        // isVisible is true only when the parents are visible too, which holds because Screen has
        // shown the stack. The title and the auto-arrange button must come and go together.
        QCOMPARE(screen.panel->findChild<QLabel*>(QStringLiteral("floorPlanTitle"))->isVisible(), title);
        QCOMPARE(screen.panel->findChild<QPushButton*>(QStringLiteral("floorPlanAutoArrange"))->isVisible(), title);
        QCOMPARE(screen.panel->findChild<QWidget*>(QStringLiteral("floorPlanCanvas"))->isVisible(), canvas);
    }

    // A tap opens the table's one order, lets the cashier choose among several, or opens an empty one.
    void tapsOnTheCanvas()
    {
        Screen screen(QSize(1200, 800));
        screen.save(QStringLiteral("floor-plan"));
        auto* canvas = screen.panel->findChild<FloorPlanCanvas*>();
        // Clicks the middle of a tile in the canvas's own coordinates. The rectangle is optional,
        // so its presence is checked before it is used.
        auto tap = [&](int tableId) {
            const auto tile = canvas->tileRect(tableId);
            QVERIFY(tile.has_value());
            QTest::mouseClick(canvas, Qt::LeftButton, {}, tile->center().toPoint());
        };

        tap(4);
        QCOMPARE(screen.stack.modalCount(), 1); // two open orders: the choice
        screen.save(QStringLiteral("floor-plan-choose-order"));
        QVERIFY(!screen.state.tables().selectedTable());

        // Closes the choice without picking an order. The count is polled because the modal need
        // not be gone at once; the next tap must start with none open.
        screen.stack.topModal()->done();
        QTRY_COMPARE(screen.stack.modalCount(), 0);
        // T3 has one order, so no choice appears: the table is selected and its order is already
        // loading when the click returns, which is why these checks do not wait.
        tap(3);
        QCOMPARE(screen.state.tables().selectedTable()->id, 3);
        QVERIFY(screen.state.order().isLoadingOrder());
    }

    // The keyboard walks the plan's tables in reading order (Tab) or by direction (arrows), and
    // Enter or Space chooses the table it is on, as a tap does.
    void keysChooseOnThePlan_data()
    {
        // The keys are pressed after a first Tab has entered the plan on T1, so a row without keys
        // ends on T1. Reading order is T1, T2, T3, T4, as T4 stands alone in the bottom row.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("on"); // the table the keyboard ends on
        QTest::addColumn<int>("choose");
        QTest::newRow("Tab enters at the first, Space chooses") << QList<int>{} << 1 << int(Qt::Key_Space);
        QTest::newRow("Tab walks rows from the top, each from the left")
            << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab} << 4 << int(Qt::Key_Return);
        QTest::newRow("Shift+Tab walks back")
            << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab} << 2 << int(Qt::Key_Enter);
        // Right goes from T1 to T2. Down from there finds T4 although it is not straight below,
        // because it is the only table further down.
        QTest::newRow("Right to the nearest, then Down")
            << QList<int>{Qt::Key_Right, Qt::Key_Down} << 4 << int(Qt::Key_Return);
        QTest::newRow("Right twice passes the middle")
            << QList<int>{Qt::Key_Right, Qt::Key_Right} << 3 << int(Qt::Key_Return);
        // Down goes from T1 to T4, and Up from T4 returns to T1, straight above it, rather than to
        // T2 or T3.
        QTest::newRow("Up from below comes back") << QList<int>{Qt::Key_Down, Qt::Key_Up} << 1 << int(Qt::Key_Return);
        QTest::newRow("nothing that way: it stays") << QList<int>{Qt::Key_Up, Qt::Key_Left} << 1 << int(Qt::Key_Return);
    }
    void keysChooseOnThePlan()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, on);
        QFETCH(int, choose);
        Screen screen(QSize(1200, 800));
        // Focus and keys reach a widget only in the active window, so the test waits for that
        // before it touches the focus.
        screen.stack.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen.stack));
        auto* canvas = screen.panel->findChild<FloorPlanCanvas*>();
        // The edit button stands directly before the canvas in the tab order, so one Tab enters
        // the plan the way a cashier would.
        screen.panel->findChild<QWidget*>(QStringLiteral("floorPlanEditLayout"))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(screen.stack.windowHandle(), Qt::Key_Tab);
        QVERIFY(canvas->hasFocus());
        // Keys go to the window and not to the canvas, so Qt's own focus handling sees them and a
        // Tab could leave the canvas. The check after the loop proves that it moved between tables
        // instead.
        for (const int key : keys)
            QTest::keyClick(screen.stack.windowHandle(), Qt::Key(key));
        QVERIFY(canvas->hasFocus());
        QCOMPARE(canvas->keyboardTableId(), std::optional<int>(on));

        QTest::keyClick(screen.stack.windowHandle(), Qt::Key(choose));
        // T4 is the table with two orders, so choosing it opens the choice and selects nothing
        // yet. The other tables are selected directly.
        if (on == 4) {
            QCOMPARE(screen.stack.modalCount(), 1); // two open orders: the choice
            QVERIFY(!screen.state.tables().selectedTable());
        } else {
            QVERIFY(screen.state.tables().selectedTable());
            QCOMPARE(screen.state.tables().selectedTable()->id, on);
        }
    }

    // Tab goes from the header to the floor chips, the arrangement, the tables and on past the
    // last one; a chip chosen by keys keeps the focus and turns chosen; nothing is chosen by keys
    // while the tiles are being arranged.
    void tabReachesFloorsAndTables()
    {
        Screen screen(QSize(1200, 800));
        screen.stack.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen.stack));
        auto* canvas = screen.panel->findChild<FloorPlanCanvas*>();
        // Gives the name of the focused widget, or an empty name when nothing has the focus, so a
        // lost focus fails the comparison instead of crashing.
        auto focused = [] {
            return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        };
        auto key = [&](Qt::Key k) { QTest::keyClick(screen.stack.windowHandle(), k); };
        screen.panel->findChild<QWidget*>(QStringLiteral("floorPlanClose"))->setFocus(Qt::TabFocusReason);
        const QStringList walk{QStringLiteral("floorChip1"), QStringLiteral("floorChip2"),
                               QStringLiteral("floorPlanAutoArrange"), QStringLiteral("floorPlanEditLayout"),
                               QStringLiteral("floorPlanCanvas")};
        for (const QString& name : walk) {
            key(Qt::Key_Tab);
            QCOMPARE(focused(), name);
        }
        // Entering the canvas has put the keyboard on T1, so three more Tabs reach T4, the last
        // table.
        for (int table = 2; table <= 4; ++table)
            key(Qt::Key_Tab);
        QCOMPARE(canvas->keyboardTableId(), std::optional<int>(4));
        key(Qt::Key_Tab);
        QVERIFY(!canvas->hasFocus()); // past the last table
        canvas->setFocus(Qt::BacktabFocusReason);
        QCOMPARE(canvas->keyboardTableId(), std::optional<int>(4)); // where the keyboard left it

        // Arranging is switched on while the keyboard is still on T4. Were Enter obeyed, T4's two
        // orders would open the choice, so the modal count is checked along with the selection.
        screen.state.tableLayouts().isEditingTableLayout = true;
        screen.state.notify();
        key(Qt::Key_Return);
        QVERIFY(!screen.state.tables().selectedTable());
        QCOMPARE(screen.stack.modalCount(), 0);
        screen.state.tableLayouts().isEditingTableLayout = false;

        // The sixth step back is the one that leaves the arrangement buttons and lands on the
        // second floor chip.
        for (int back = 0; back < 6; ++back) // T3, T2, T1, then the two arrangement buttons
            key(Qt::Key_Backtab);
        // The pointer is taken before the floor changes and used after it, so the chip has to be
        // the same widget throughout; replacing the chips on a refresh would lose the focus and
        // leave this pointer dangling.
        auto* roof = screen.panel->findChild<QPushButton*>(QStringLiteral("floorChip2"));
        QCOMPARE(focused(), QStringLiteral("floorChip2"));
        key(Qt::Key_Return);
        QCOMPARE(screen.state.tables().selectedFloor()->id, 2);
        QVERIFY(roof->hasFocus());
        QVERIFY(roof->isChecked());
        QVERIFY(!screen.panel->findChild<QPushButton*>(QStringLiteral("floorChip1"))->isChecked());
        // One step back is the first chip, and Space must work on it as Enter did on the second.
        key(Qt::Key_Backtab);
        key(Qt::Key_Space);
        QCOMPARE(screen.state.tables().selectedFloor()->id, 1);
    }

    // The plan takes the keyboard when it shows; the ring is on the keyboard's table while the
    // keyboard is in use and goes with a tap, after which a first key only shows it again: Enter
    // never chooses a table the cashier cannot see.
    void planTakesTheKeyboardWhenShown()
    {
        Screen screen(QSize(1200, 800));
        screen.stack.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen.stack));
        auto* canvas = screen.panel->findChild<FloorPlanCanvas*>();
        // Nothing here sets the focus: the plan has to take it by itself, and it may do so only
        // after some events have run.
        QTRY_VERIFY(canvas->hasFocus());
        // Looks for the ring in a picture of the canvas, at one pixel 4 to the left of T1's tile
        // and halfway down it. The three channel differences are added up and must stay below 60,
        // so a slightly blended pixel still counts. The sample needs those 4 pixels of canvas
        // beside the tile, and the light theme, whose ring colour it compares with.
        auto ringOnT1 = [&] {
            const QImage image = canvas->grab().toImage();
            const QRectF tile = *canvas->tileRect(1);
            const QColor seen = image.pixelColor(int(tile.left() - 4), int(tile.center().y()));
            const QColor ring = AppTheme::light().focusRing;
            return std::abs(seen.red() - ring.red()) + std::abs(seen.green() - ring.green())
                + std::abs(seen.blue() - ring.blue())
                < 60;
        };
        QTest::keyClick(screen.stack.windowHandle(), Qt::Key_Left); // nothing that way: only the ring
        QVERIFY(ringOnT1());
        // The bottom right corner has no tile, so this tap chooses nothing and only takes the ring
        // away.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->rect().bottomRight() - QPoint(30, 30));
        QVERIFY(!ringOnT1());
        // With the ring hidden, the first Enter is spent on showing it again; the second one below
        // chooses T1.
        QTest::keyClick(screen.stack.windowHandle(), Qt::Key_Return);
        QVERIFY(!screen.state.tables().selectedTable());
        QVERIFY(ringOnT1());
        QTest::keyClick(screen.stack.windowHandle(), Qt::Key_Return);
        QCOMPARE(screen.state.tables().selectedTable()->id, 1);
    }

    // The close button by Enter, or Esc anywhere on the plan, leaves the plan as a tap on it does;
    // in a merge Esc leaves the merge first.
    void keysClose_data()
    {
        // Names the widget that has the focus and the key pressed on it. Enter closes only from
        // the close button, while Esc must work from the tables and from a floor chip alike.
        QTest::addColumn<QString>("at");
        QTest::addColumn<int>("pressed");
        QTest::newRow("Enter on the close button") << QStringLiteral("floorPlanClose") << int(Qt::Key_Return);
        QTest::newRow("Esc on the tables") << QStringLiteral("floorPlanCanvas") << int(Qt::Key_Escape);
        QTest::newRow("Esc on a floor") << QStringLiteral("floorChip2") << int(Qt::Key_Escape);
    }
    void keysClose()
    {
        QFETCH(QString, at);
        QFETCH(int, pressed);
        Screen screen(QSize(1200, 800));
        // Sets up the plan as it appears over a running sale: T1 is already chosen and the plan is
        // open only because the table is being changed. Leaving it must clear that flag and keep
        // T1.
        screen.state.order().presetServiceType(ServiceType::dineIn);
        kit::seed(screen.state.tables()).selectedTable = table(1, QStringLiteral("T1"), QStringLiteral("Available"));
        kit::seed(screen.state.tables()).isChangingTable = true;
        screen.state.notify();
        screen.stack.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen.stack));
        screen.panel->findChild<QWidget*>(at)->setFocus(Qt::TabFocusReason);
        // Merging starts after the focus is placed. In the Esc rows the first press ends the merge
        // and leaves the plan open, and the second closes it.
        kit::seed(screen.state.tables()).isMergingTables = true;
        screen.state.notify();
        if (pressed == Qt::Key_Escape) {
            QTest::keyClick(screen.stack.windowHandle(), Qt::Key_Escape);
            QVERIFY(!screen.state.tables().isMergingTables());
            QVERIFY(screen.state.tables().isChangingTable());
        } else {
            // Enter on the close button is tested without a merge, so the merge is taken back
            // before the only key press of this row.
            kit::seed(screen.state.tables()).isMergingTables = false;
            screen.state.notify();
        }
        QTest::keyClick(screen.stack.windowHandle(), Qt::Key(pressed));
        QTRY_VERIFY(!screen.state.tables().isChangingTable());
        QCOMPARE(screen.state.tables().selectedTable()->id, 1);
    }

    // In the narrow list each card takes the keyboard and Enter chooses it.
    void listCardsTakeTheKeyboard()
    {
        // 560 wide gives the list. T2 is the card reached by one Tab, and as it has a single order
        // Enter selects it without a choice.
        Screen screen(QSize(560, 800));
        screen.stack.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen.stack));
        QWidget* first = screen.panel->findChild<QWidget*>(QStringLiteral("tableCard1"));
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(screen.stack.windowHandle(), Qt::Key_Tab);
        QVERIFY(screen.panel->findChild<QWidget*>(QStringLiteral("tableCard2"))->hasFocus());
        QTest::keyClick(screen.stack.windowHandle(), Qt::Key_Return);
        QCOMPARE(screen.state.tables().selectedTable()->id, 2);
    }

    // Calls the tap rule directly, with tables made on the spot, so the result depends on the
    // merge flags and the table's status rather than on where tiles stand. A tap first collects
    // source tables, then names the target.
    void tapsInMergeMode()
    {
        Screen screen(QSize(1200, 800));
        kit::seed(screen.state.tables()).isMergingTables = true;
        FloorPlanPanel::applyTapRule(screen.state, table(1, QStringLiteral("T1"), QStringLiteral("Available")),
                                     screen.panel);
        QVERIFY(screen.state.tables().mergeSourceTables().isEmpty()); // a free table cannot be merged
        // The status is written in lower case here and must still count as occupied.
        FloorPlanPanel::applyTapRule(screen.state, table(2, QStringLiteral("T2"), QStringLiteral("occupied")),
                                     screen.panel);
        QCOMPARE(screen.state.tables().mergeSourceTables().size(), 1);
        screen.state.notify();
        screen.save(QStringLiteral("floor-plan-merge"));
        // Once the target is being chosen, the free T1 that was refused as a source is accepted.
        // The selected table stays empty, as a tap in a merge does not open the table.
        kit::seed(screen.state.tables()).isSelectingMergeTarget = true;
        FloorPlanPanel::applyTapRule(screen.state, table(1, QStringLiteral("T1"), QStringLiteral("Available")),
                                     screen.panel);
        QCOMPARE(screen.state.tables().mergeTargetTable()->id, 1);
        QVERIFY(!screen.state.tables().selectedTable());
    }

    // Refuses to start a merge while the cart holds an item not yet sent. With the cart empty the
    // same button starts the merge, and a further click ends it.
    void mergeWaitsForTheKitchen()
    {
        Screen screen(QSize(1200, 800));
        CartItem unsent;
        unsent.product.id = 1;
        unsent.quantity = 1;
        // The test does not call notify after changing the cart, so the click has to go by the
        // cart as it is at that moment.
        kit::seed(screen.state.order()).items = {unsent};
        auto* merge = screen.panel->findChild<QPushButton*>(QStringLiteral("floorPlanMerge"));
        merge->click();
        QVERIFY(!screen.state.tables().isMergingTables());
        kit::seed(screen.state.order()).items.clear();
        merge->click();
        QVERIFY(screen.state.tables().isMergingTables());
        merge->click();
        QVERIFY(!screen.state.tables().isMergingTables());
    }

    // On the canvas, arranging the tiles stops a table from being chosen; the list has no tiles to
    // arrange, so a tap on a card must still select its table under the same flag.
    void listTapsWorkWhileEditing()
    {
        Screen screen(QSize(560, 800));
        screen.state.tableLayouts().isEditingTableLayout = true;
        screen.state.notify();
        screen.save(QStringLiteral("floor-plan-list"));
        QWidget* card = screen.panel->findChild<QWidget*>(QStringLiteral("tableCard1"));
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(screen.state.tables().selectedTable()->id, 1);
    }

    // The narrow list of a floor with many tables follows a dragging finger, also when a refresh
    // lands mid-drag, and the drag chooses nothing.
    void narrowListScrollsByDrag_data()
    {
        QTest::addColumn<bool>("refreshMidDrag");
        QTest::newRow("plain drag") << false;
        QTest::newRow("tables refreshed mid-drag") << true;
    }
    void narrowListScrollsByDrag()
    {
        QFETCH(bool, refreshMidDrag);
        Screen screen(QSize(560, 700));
        // Twenty more tables, ids 10 to 29, join the first four, which makes the list far longer
        // than the window.
        FloorModel many = screen.state.tables().floors().first();
        for (int id = 10; id < 30; ++id)
            many.tables.append(table(id, QStringLiteral("T%1").arg(id), QStringLiteral("Available")));
        kit::seed(screen.state.tables()).floors[0] = many;
        kit::seed(screen.state.tables()).selectedFloor = many;
        screen.state.notify();
        auto* scroll = screen.panel->findChild<QScrollArea*>(QStringLiteral("floorPlanList"));
        QVERIFY(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        // The drag covers 250 pixels, so more than 300 must be available or the end of the list
        // would stop it early. The range is polled because it follows the layout.
        QTRY_VERIFY(bar->maximum() > 300);
        QCOMPARE(bar->value(), 0);
        // The drag starts in the middle of T3's card. T3 has one order, so a drag mistaken for a
        // tap would select it and show up at the end.
        QWidget* card = screen.panel->findChild<QWidget*>(QStringLiteral("tableCard3"));
        QVERIFY(card);
        // Stays at -1 if the drag never reports step 15, which fails the check below instead of
        // passing unnoticed.
        int midway = -1;
        dragBy(card, QPoint(card->width() / 2, card->height() / 2), QPoint(0, -250), [&](int step) {
            // The refresh comes at step 8 and the position is read at step 15, so the reading
            // shows whether scrolling went on after it.
            if (refreshMidDrag && step == 8) {
                // What a live refresh does: new statuses for the same tables.
                kit::seed(screen.state.tables()).selectedFloor->tables[0].status = TableStatus::occupied;
                // Index 12 is the table with id 18: four original tables, then ids from 10
                // upwards.
                kit::seed(screen.state.tables()).selectedFloor->tables[12].status = TableStatus::billing;
                screen.state.notify();
            }
            if (step == 15)
                midway = bar->value();
        });
        QVERIFY2(midway >= 100, qPrintable(QStringLiteral("midway at %1").arg(midway))); // under the finger, not after
        // At least 200 of the 250 pixels must arrive as scrolling, which leaves up to 50 that a
        // drag may use before the list starts to move.
        QTRY_VERIFY(bar->value() >= 200);
        QVERIFY(!screen.state.tables().selectedTable());
        QCOMPARE(screen.stack.modalCount(), 0);
    }

    // The client's own failure words, and a failed exchange, are shown in the cashier's language;
    // words the table does not know stay as they came.
    void coversForLoadingAndFailure_data()
    {
        // One row for each way an error is turned into text: a phrase with its own translation, a
        // technical message replaced by general advice about the connection, and a text that is
        // passed through unchanged.
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the client's words") << "Failed to load floors"
                                            << "មិនអាចផ្ទុកជាន់បានទេ";
        QTest::newRow("no connection") << "SocketError: Connection refused"
                                       << "មិនអាចទាក់ទងប្រព័ន្ធបានទេ។ សូមពិនិត្យការតភ្ជាប់អ៊ីនធឺណិត។";
        QTest::newRow("unknown words") << "Floors are being rebuilt"
                                       << "Floors are being rebuilt";
    }
    void coversForLoadingAndFailure()
    {
        QFETCH(QString, error);
        QFETCH(QString, shown);
        const InterfaceLanguage khmer(QLocale::Khmer);
        Screen screen(QSize(1000, 700));
        auto* retry = screen.panel->findChild<QPushButton*>(QStringLiteral("floorPlanRetry"));
        // Loading and failure are seeded one after the other on the same screen: the retry button
        // must be hidden during the first and appear with the second.
        kit::seed(screen.state.tables()).isLoadingTables = true;
        screen.state.notify();
        QVERIFY(!retry->isVisible());
        screen.save(QStringLiteral("floor-plan-loading"));
        kit::seed(screen.state.tables()).isLoadingTables = false;
        kit::seed(screen.state.tables()).tablesError = error;
        screen.state.notify();
        QVERIFY(retry->isVisible());
        QCOMPARE(screen.panel->findChild<QLabel*>(QStringLiteral("floorPlanCoverText"))->text(), shown);
        screen.save(QStringLiteral("floor-plan-error"));
    }

    // A failed refresh shows its error on the cover and never the success notice.
    void failedRefreshShowsOnlyItsError()
    {
        Screen screen(QSize(1024, 768));
        // Points the client at a port of this same machine where normally nothing listens, so the
        // request is refused without needing a network.
        screen.state.api().setBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
        QList<Toast> added;
        // The service outlives this test while the lambda writes to a local list, so the
        // connection is cut again as soon as the refresh has finished.
        const auto connection = QObject::connect(ToastService::instance(), &ToastService::toastAdded,
                                                 [&added](const Toast& toast) { added.append(toast); });
        awaitTask(FloorPlanPanel::runRefresh(&screen.state));
        QObject::disconnect(connection);

        QVERIFY(screen.state.tables().tablesError().has_value());
        // The one notice is the announcement made at the start; a success notice would make it
        // two.
        QCOMPARE(added.size(), 1);
        // The leading colons pick the application's own tr. Inside a QObject class the plain name
        // would mean QObject::tr.
        QCOMPARE(added.first().message, ::tr(QStringLiteral("refreshing_tables")));
        QVERIFY(screen.panel->findChild<QPushButton*>(QStringLiteral("floorPlanRetry"))->isVisible());
        QVERIFY(!screen.panel->findChild<QLabel*>(QStringLiteral("floorPlanCoverText"))->text().isEmpty());
    }

    // The title has its full size from the first frame, not after the next refresh.
    void titleIsSizedFromTheStart()
    {
        // Built by hand rather than with Screen, whose constructor calls notify after showing.
        // That refresh could size the title and hide what this test is after.
        PosState state;
        fillFloors(state);
        LayerStack stack;
        stack.setPage(new FloorPlanPanel(state));
        stack.resize(1366, 768);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        auto* title = stack.findChild<FittedLabel*>(QStringLiteral("floorPlanTitle"));
        QVERIFY(title);
        QCOMPARE(title->fittedPixelSize(), AppTheme::Type::title);
        // Squeezed, it shrinks rather than being cut, and grows back with the room.
        const QString text = title->text();
        // Half of the width the text asks for at full size is certain to be too narrow. The fitted
        // size must then fall below the title size but not under the small size, and the text must
        // stay uncut.
        const int fullWidth = title->sizeHint().width();
        title->resize(fullWidth / 2, title->height());
        QVERIFY(title->fittedPixelSize() < AppTheme::Type::title);
        QVERIFY(title->fittedPixelSize() >= AppTheme::Type::small);
        title->resize(fullWidth, title->height());
        QCOMPARE(title->fittedPixelSize(), AppTheme::Type::title);
        QCOMPARE(title->text(), text);
    }

    // Notices stand below the header's buttons, and a long one grows to show every line.
    void noticesKeepClearOfTheHeader()
    {
        Screen screen(QSize(1024, 768));
        // The layer is laid over the stack before the notices are sent, so it is there to make a
        // widget for each of them.
        ToastLayer toasts(&screen.stack);
        ToastService::instance()->show(QStringLiteral("Table T2 could not be refreshed because the connection to the "
                                                      "server dropped while the floor plan was loading its tables."),
                                       ToastType::error);
        ToastService::instance()->show(QStringLiteral("Refreshing tables"), ToastType::info);
        // The service is shared by the tests and may still hold older notices, so only the last
        // two, those just added, are looked at: the long one first, then the short one.
        const QList<Toast> shown =
            ToastService::instance()->activeToasts().mid(ToastService::instance()->activeToasts().size() - 2);
        QCOMPARE(shown.size(), 2);
        ToastWidget* first = toasts.widgetFor(shown[0].id);
        ToastWidget* second = toasts.widgetFor(shown[1].id);
        QVERIFY(first && second);
        auto* refresh = screen.panel->findChild<QPushButton*>(QStringLiteral("floorPlanRefresh"));
        // The lower edge of the refresh button in the stack's coordinates, the measure for where
        // notices may begin.
        const int headerBottom = refresh->mapTo(&screen.stack, QPoint(0, refresh->height())).y();
        // A notice moves while it enters, so positions are compared only after both have arrived.
        QTRY_VERIFY(first->property("entering").toBool() == false && second->property("entering").toBool() == false);
        QTRY_VERIFY(first->y() >= headerBottom);
        auto* message = first->findChild<QWidget*>(QStringLiteral("toastMessage"));
        // First makes sure that the text really needs three lines or more at this width; only then
        // does the next check, that the label is as tall as its text, say something about long
        // notices.
        QVERIFY(message->heightForWidth(message->width()) >= 3 * message->fontMetrics().lineSpacing());
        QVERIFY(message->height() >= message->heightForWidth(message->width()));
        QTRY_VERIFY(second->y() >= first->geometry().bottom());
        screen.save(QStringLiteral("floor-plan-notices"));
        // Removed from the shared service so that they do not appear in later tests.
        for (const Toast& toast : shown)
            ToastService::instance()->dismiss(toast.id);
    }

    // Pictures for a person to look at (KIRRALO_SCREENSHOTS=folder), taken at once after showing.
    void grabs_data() { addLookRowsAt({QSize(1366, 768), QSize(1024, 768)}); }
    void grabs()
    {
        // This test makes pictures and checks no result in them, so without a folder the row is
        // skipped before a window is built.
        if (qEnvironmentVariable("KIRRALO_SCREENSHOTS").isEmpty())
            QSKIP("KIRRALO_SCREENSHOTS is not set");
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const LookRow row(language, dark, size);
        {
            Screen screen(size);
            // The screen was built with the default settings, so language and theme reach it
            // through the notify that follows.
            screen.state.settings().isDarkMode = dark;
            screen.state.settings().setLanguage(language);
            screen.state.notify();
            screen.save(QStringLiteral("floor-") + row.tag);
            // With the keyboard on a table, then on a floor chip.
            screen.stack.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&screen.stack));
            // The focus is given with the Tab reason, as the keyboard would, and Right then moves
            // from T1 to T2 so that the ring is in the picture.
            screen.panel->findChild<FloorPlanCanvas*>()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(screen.stack.windowHandle(), Qt::Key_Right);
            screen.save(QStringLiteral("floor-keys-") + row.tag);
            screen.panel->findChild<QWidget*>(QStringLiteral("floorChip2"))->setFocus(Qt::TabFocusReason);
            screen.save(QStringLiteral("floor-chip-keys-") + row.tag);
        }
        // The narrow list, at the same height.
        Screen narrow(QSize(560, size.height()));
        // 560 wide is below the limit for the canvas, so the same language and theme are now
        // pictured on the cards.
        narrow.state.settings().isDarkMode = dark;
        narrow.state.settings().setLanguage(language);
        narrow.state.notify();
        narrow.save(QStringLiteral("floor-list-") + row.tag);
        narrow.stack.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&narrow.stack));
        narrow.panel->findChild<QWidget*>(QStringLiteral("tableCard2"))->setFocus(Qt::TabFocusReason);
        narrow.save(QStringLiteral("floor-list-keys-") + row.tag);
    }

    // Follows the table refresh of the sale screen through the same conditions that show the plan:
    // it runs for dine-in without a table, stops when a table is chosen and starts again while the
    // table is being changed. The sale screen is never shown here, so the refresh goes by the
    // state and not by visibility.
    void theSaleScreenRefreshesOnlyWhileThePlanShows()
    {
        PosState state;
        state.order().presetServiceType(ServiceType::dineIn);
        PosScreen sale(state);
        QVERIFY(sale.isTableRefreshRunning());
        kit::seed(state.tables()).selectedTable = table(1, QStringLiteral("T1"), {});
        // Seeding changes the state silently; the sale screen looks at it again on notify.
        state.notify();
        QVERIFY(!sale.isTableRefreshRunning());
        kit::seed(state.tables()).isChangingTable = true;
        state.notify();
        QVERIFY(sale.isTableRefreshRunning());
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its generated code is included below, after the
// class is complete and outside the namespace.
KIRRALO_TEST_MAIN(TestFloorPlanPanel)
} // namespace test_floor_plan_panel
#include "test_floor_plan_panel.moc"
