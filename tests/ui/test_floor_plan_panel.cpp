#include "screens/sale/pos_screen.h"
#include "screens/tables/floor_plan_panel.h"
#include "shell/toast_service.h"
#include "state/active_order.h"
#include "ui/layer_stack.h"
#include "state/pos_state.h"
#include "state/table_layout_store.h"
#include "state/tables.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The floor plan over the sale screen: where tiles stand, what a tap does, which form it takes.
namespace {
using Json = nlohmann::ordered_json;

TableModel table(int id, const QString& name, const QString& status)
{
    TableModel t;
    t.id = id;
    t.name = name;
    t.status = status;
    return t;
}

void fillFloors(PosState& state)
{
    FloorModel ground;
    ground.id = 1;
    ground.name = QStringLiteral("Ground Floor");
    ground.tables = {table(1, QStringLiteral("T1"), QStringLiteral("Available")),
                     table(2, QStringLiteral("T2"), QStringLiteral("Occupied")),
                     table(3, QStringLiteral("T3"), QStringLiteral("Billing")),
                     table(4, QStringLiteral("T4"), QStringLiteral("Occupied"))};
    FloorModel roof;
    roof.id = 2;
    roof.name = QStringLiteral("Rooftop");
    state.tables().floors = {ground, roof};
    state.tables().selectedFloor = ground;
    state.tables().tableOrders[2] = {Json{{"id", 51}, {"status", "Pending"}}};
    state.tables().tableOrders[3] = {Json{{"id", 52}, {"status", "Billing"}}};
    state.tables().tableOrders[4] = {Json{{"id", 53}, {"status", "Pending"}}, Json{{"id", 54}, {"status", "Editing"}}};
    const double places[][2] = {{0, 0}, {50, 0}, {100, 0}, {0, 100}};
    for (int i = 0; i < 4; ++i) {
        TableLayoutInfo layout;
        layout.tableId = i + 1;
        layout.x = places[i][0];
        layout.y = places[i][1];
        layout.shape = i == 1 ? QStringLiteral("Circle") : i == 3 ? QStringLiteral("Rectangle") : QStringLiteral("Square");
        state.tableLayouts().tableLayouts[i + 1] = layout;
    }
    state.tableLayouts().tableArrangementMode = QStringLiteral("Dragged");
}

struct Screen {
    PosState state;
    LayerStack stack;
    FloorPlanPanel* panel = nullptr;

    explicit Screen(QSize size)
    {
        fillFloors(state);
        panel = new FloorPlanPanel(state);
        stack.setPage(panel);
        stack.resize(size);
        stack.show();
        state.notify();
    }
    void save(const QString& name)
    {
        QTest::qWait(30);
        if (const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS"); !folder.isEmpty())
            stack.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};
} // namespace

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
        QTest::newRow("rectangles are wider") << 100.0 << 50.0 << "Rectangle" << QRectF(480, 155, 120, 90);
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
        layout.shape = shape;
        QCOMPARE(FloorTileGeometry::place(layout, 600, 400), tile);
        if (x >= 0 && x <= 100 && y >= 0 && y <= 100)
            QCOMPARE(FloorTileGeometry::percentOf(tile.topLeft(), shape, 600, 400), QPointF(x, y));
    }

    void statusColours_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("occupied") << "Occupied" << QRgb(0xFFEF4444);
        QTest::newRow("billing in any case") << "BILLING" << QRgb(0xFFF59E0B);
        QTest::newRow("anything else") << "Available" << QRgb(0xFF10B981);
    }
    void statusColours()
    {
        QFETCH(QString, status);
        QFETCH(QRgb, colour);
        QCOMPARE(FloorPlanPanel::statusColor(status).rgba(), colour);
    }

    void shownInDineInWithoutTableOrWhileChanging()
    {
        PosState state;
        state.order().serviceType = QStringLiteral("Dine-in");
        QVERIFY(FloorPlanPanel::isShownFor(state));
        state.tables().selectedTable = table(1, QStringLiteral("T1"), {});
        QVERIFY(!FloorPlanPanel::isShownFor(state));
        state.tables().isChangingTable = true;
        QVERIFY(FloorPlanPanel::isShownFor(state));
        state.order().serviceType = QStringLiteral("Takeaway");
        QVERIFY(!FloorPlanPanel::isShownFor(state));
    }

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
        auto tap = [&](int tableId) {
            const auto tile = canvas->tileRect(tableId);
            QVERIFY(tile.has_value());
            QTest::mouseClick(canvas, Qt::LeftButton, {}, tile->center().toPoint());
        };

        tap(4);
        QCOMPARE(screen.stack.modalCount(), 1); // two open orders: the choice
        screen.save(QStringLiteral("floor-plan-choose-order"));
        QVERIFY(!screen.state.tables().selectedTable);

        screen.stack.topModal()->done();
        QTRY_COMPARE(screen.stack.modalCount(), 0);
        tap(3);
        QCOMPARE(screen.state.tables().selectedTable->id, 3);
        QVERIFY(screen.state.order().isLoadingOrder);
    }

    void tapsInMergeMode()
    {
        Screen screen(QSize(1200, 800));
        screen.state.tables().isMergingTables = true;
        FloorPlanPanel::applyTapRule(screen.state, table(1, QStringLiteral("T1"), QStringLiteral("Available")), screen.panel);
        QVERIFY(screen.state.tables().mergeSourceTables.isEmpty()); // a free table cannot be merged
        FloorPlanPanel::applyTapRule(screen.state, table(2, QStringLiteral("T2"), QStringLiteral("occupied")), screen.panel);
        QCOMPARE(screen.state.tables().mergeSourceTables.size(), 1);
        screen.state.notify();
        screen.save(QStringLiteral("floor-plan-merge"));
        screen.state.tables().isSelectingMergeTarget = true;
        FloorPlanPanel::applyTapRule(screen.state, table(1, QStringLiteral("T1"), QStringLiteral("Available")), screen.panel);
        QCOMPARE(screen.state.tables().mergeTargetTable->id, 1);
        QVERIFY(!screen.state.tables().selectedTable);
    }

    void mergeWaitsForTheKitchen()
    {
        Screen screen(QSize(1200, 800));
        CartItem unsent;
        unsent.product.id = 1;
        unsent.quantity = 1;
        screen.state.order().items = {unsent};
        auto* merge = screen.panel->findChild<QPushButton*>(QStringLiteral("floorPlanMerge"));
        merge->click();
        QVERIFY(!screen.state.tables().isMergingTables);
        screen.state.order().items.clear();
        merge->click();
        QVERIFY(screen.state.tables().isMergingTables);
        merge->click();
        QVERIFY(!screen.state.tables().isMergingTables);
    }

    void listTapsWorkWhileEditing()
    {
        Screen screen(QSize(560, 800));
        screen.state.tableLayouts().isEditingTableLayout = true;
        screen.state.notify();
        screen.save(QStringLiteral("floor-plan-list"));
        QWidget* card = screen.panel->findChild<QWidget*>(QStringLiteral("tableCard1"));
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(screen.state.tables().selectedTable->id, 1);
    }

    void coversForLoadingAndFailure()
    {
        Screen screen(QSize(1000, 700));
        auto* retry = screen.panel->findChild<QPushButton*>(QStringLiteral("floorPlanRetry"));
        screen.state.tables().isLoadingTables = true;
        screen.state.notify();
        QVERIFY(!retry->isVisible());
        screen.save(QStringLiteral("floor-plan-loading"));
        screen.state.tables().isLoadingTables = false;
        screen.state.tables().tablesError = QStringLiteral("Failed to load floors");
        screen.state.notify();
        QVERIFY(retry->isVisible());
        QCOMPARE(screen.panel->findChild<QLabel*>(QStringLiteral("floorPlanCoverText"))->text(),
                 QStringLiteral("Failed to load floors"));
        screen.save(QStringLiteral("floor-plan-error"));
    }

    void theSaleScreenRefreshesOnlyWhileThePlanShows()
    {
        PosState state;
        state.order().serviceType = QStringLiteral("Dine-in");
        PosScreen sale(state);
        QVERIFY(sale.isTableRefreshRunning());
        state.tables().selectedTable = table(1, QStringLiteral("T1"), {});
        state.notify();
        QVERIFY(!sale.isTableRefreshRunning());
        state.tables().isChangingTable = true;
        state.notify();
        QVERIFY(sale.isTableRefreshRunning());
    }
};

QTEST_MAIN(TestFloorPlanPanel)
#include "test_floor_plan_panel.moc"
