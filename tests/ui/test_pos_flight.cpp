#include "builders.h"
#include "order_seed.h"
#include "sale_screen.h"
#include "screens/sale/flying_item.h"
#include "screens/sale/product_grid.h"
#include "screens/sale/sale_tab_bar.h"
#include "services/picture_loader.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "widget_taps.h"

#include <QAbstractItemView>
#include <QMap>
#include <QPaintEvent>
#include <QtTest>

namespace test_pos_flight {

using namespace saleScreen;

// The flight of a picked product to the cart: where it lands, what it repaints on its way, and
// that the grid and the cart repaint a small square as the whole screen paints it.
namespace {
// Adds up, per widget kind, the area that paint events ask to be painted.
class PaintedArea : public QObject {
public:
    qint64 flight = 0;
    qint64 others = 0;
    int frames = 0;
    QSize largestFlight;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            qint64 area = 0;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                area += qint64(r.width()) * r.height();
            if (auto* item = qobject_cast<FlyingItem*>(watched)) {
                flight += area;
                ++frames;
                largestFlight = largestFlight.expandedTo(item->size());
            } else {
                others += area;
            }
        }
        return false;
    }
};

// Gathers what one widget's paint events ask to be painted.
class PaintedRegion : public QObject {
public:
    explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};
} // namespace

class TestPosFlight : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpProgram(); }
    void init() { clearToasts(); }

    void flightTargetsTheCartOrTheTicketTab()
    {
        PosState state;
        fillSellingStore(state);
        Shown shown(state, {1366, 768});
        QRect target = shown.screen->flightTarget();
        QVERIFY(target.isValid());
        QVERIFY(target.left() > shown.screen->mapToGlobal(QPoint(1366 * 6 / 10, 0)).x());
        shown.stack.resize(700, 900);
        QCoreApplication::processEvents();
        target = shown.screen->flightTarget();
        const QRect tabs(shown.screen->tabBar()->mapToGlobal(QPoint(0, 0)), shown.screen->tabBar()->size());
        QVERIFY(tabs.contains(target.center()));
        QVERIFY(target.center().x() > tabs.center().x());
    }

    // The flight repaints where the picture was and where it is, not the window, at every frame.
    void flightRepaintsOnlyItsOwnSquare()
    {
        QWidget window;
        window.resize(1024, 768);
        auto* page = new QWidget(&window);
        page->setGeometry(window.rect());
        page->setAutoFillBackground(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();

        PaintedArea painted;
        qApp->installEventFilter(&painted);
        QPointer<FlyingItem> flight = FlyingItem::launch(page, page->mapToGlobal(QPoint(120, 650)),
                                                         page->mapToGlobal(QPoint(900, 120)), QString());
        QVERIFY(flight);
        QTRY_VERIFY_WITH_TIMEOUT(!flight, 3000);
        qApp->removeEventFilter(&painted);

        const qint64 square = qint64(FlyingItem::side) * FlyingItem::side;
        QVERIFY2(painted.frames >= 10, qPrintable(QString::number(painted.frames)));
        QCOMPARE(painted.largestFlight, QSize(FlyingItem::side, FlyingItem::side));
        QVERIFY(painted.flight <= painted.frames * square);
        // Beneath it: the square it left and the one it entered, per frame at most.
        QVERIFY2(painted.others <= 2 * painted.frames * square,
                 qPrintable(QStringLiteral("%1 px over %2 frames").arg(painted.others).arg(painted.frames)));
    }

    // The grid and the cart's lines skip what lies outside a small repaint (a frame of the
    // flight): such a repaint shows what the whole screen's paint shows there, in both themes.
    void smallRepaintShowsWhatAWholePaintShows_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "dark" : "light";
            for (const char* place :
                 {"tile corner", "tile name", "tile foot", "between tiles", "cart name", "cart stepper", "cart middle"})
                QTest::addRow("%s, %s", place, theme) << QString::fromLatin1(place) << dark;
        }
    }
    void smallRepaintShowsWhatAWholePaintShows()
    {
        QFETCH(QString, place);
        QFETCH(bool, dark);
        PosState state;
        fillSellingStore(state);
        state.settings().isDarkMode = dark;
        kit::seed(state.order()).items = {kit::cartLine(10, QStringLiteral("កាហ្វេទឹកដោះគោ"), 2.25, 2),
                                          kit::cartLine(11, QStringLiteral("Tea"), 1.5, 1)};
        Shown shown(state);
        state.notify();
        QCoreApplication::processEvents();

        const auto inStack = [&](const QRect& global) {
            return QRect(shown.stack.mapFromGlobal(global.topLeft()), global.size());
        };
        const QRect tile = inStack(shown.screen->productGrid()->tileRect(10));
        QWidget* lines = named<QWidget>(&shown.stack, QStringLiteral("cartLines"));
        QVERIFY(tile.isValid() && lines);
        const QRect cart(lines->mapTo(&shown.stack, QPoint(0, 0)), lines->size());
        const QMap<QString, QRect> places = {
            {QStringLiteral("tile corner"), QRect(tile.topLeft() - QPoint(20, 20), QSize(50, 50))},
            {QStringLiteral("tile name"), QRect(tile.left() + 30, tile.bottom() - 60, 40, 30)},
            {QStringLiteral("tile foot"), QRect(tile.left() + 5, tile.bottom() - 16, 30, 30)},
            {QStringLiteral("between tiles"), QRect(tile.right() - 10, tile.center().y(), 30, 30)},
            {QStringLiteral("cart name"), QRect(cart.left() + 20, cart.top() + 10, 40, 20)},
            {QStringLiteral("cart stepper"), QRect(cart.right() - 60, cart.top() + 40, 40, 40)},
            {QStringLiteral("cart middle"), QRect(cart.center() - QPoint(32, 32), QSize(64, 64))},
        };
        const QRect area = places.value(place);
        const QImage whole = shown.stack.grab().toImage().copy(area);
        QCOMPARE(shown.stack.grab(area).toImage(), whole);
    }

    // A picture that arrives repaints the tiles in view that show it, and no tile of another
    // picture; a tile of it further down draws it once scrolled to.
    void arrivedPictureRepaintsItsTilesInView()
    {
        PosState state;
        fillSellingStore(state);
        QList<Product> products;
        for (int id = 1; id <= 60; ++id) {
            Product p = kit::product(id, QStringLiteral("Item %1").arg(id), 1.0);
            p.categoryId = 1;
            p.imageUrl = QStringLiteral("/images/%1.png")
                             .arg(id == 1 || id == 60 ? QStringLiteral("shared") : QString::number(id));
            products.append(p);
        }
        state.catalogue().products = products;
        Shown shown(state);
        state.notify();
        ProductGrid* grid = shown.screen->productGrid();
        const QString shared = state.api().resolveImageUrl(QStringLiteral("/images/shared.png"));
        const QString other = state.api().resolveImageUrl(QStringLiteral("/images/2.png"));
        // The pictures fail at the closed port first; their repaints are over before the count.
        QTRY_VERIFY(PictureLoader::instance().hasFailed(shared) && PictureLoader::instance().hasFailed(other));
        QCoreApplication::processEvents();
        QVERIFY(grid->tileRect(1).isValid() && grid->tileRect(2).isValid() && !grid->tileRect(60).isValid());

        QWidget* viewport = grid->findChild<QAbstractItemView*>()->viewport();
        PaintedRegion painted(viewport);
        emit PictureLoader::instance().pictureReady(shared);
        QCoreApplication::processEvents();
        const auto inViewport = [&](const QRect& global) {
            return QRect(viewport->mapFromGlobal(global.topLeft()), global.size());
        };
        QVERIFY(painted.region.contains(inViewport(grid->tileRect(1)).center()));
        QVERIFY(!painted.region.intersects(inViewport(grid->tileRect(2))));
    }

    void flightPath_data()
    {
        QTest::addColumn<qreal>("t");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("opacity");
        // From (0, 300) to (400, 300): the arc tops out 120 px above the line at the middle.
        QTest::newRow("start") << 0.0 << QPointF(0, 300) << 1.0 << 1.0;
        QTest::newRow("middle") << 0.5 << QPointF(200, 180) << 0.625 << 1.0;
        QTest::newRow("fading") << 0.9 << QPointF(360, 300 - 4 * 0.9 * 0.1 * 120) << 0.325 << 0.5;
        QTest::newRow("end") << 1.0 << QPointF(400, 300) << 0.25 << 0.0;
    }
    void flightPath()
    {
        QFETCH(qreal, t);
        QFETCH(QPointF, centre);
        QFETCH(qreal, scale);
        QFETCH(qreal, opacity);
        const FlyingItem::Frame frame = FlyingItem::frameAt(t, {0, 300}, {400, 300});
        QVERIFY(qAbs(frame.centre.x() - centre.x()) < 1e-6 && qAbs(frame.centre.y() - centre.y()) < 1e-6);
        QVERIFY(qAbs(frame.scale - scale) < 1e-9);
        QVERIFY(qAbs(frame.opacity - opacity) < 1e-9);
        QVERIFY(qAbs(frame.turns - t) < 1e-9);
        // The easing leaves the ends in place and is symmetric about the middle.
        QVERIFY(qAbs(FlyingItem::easedProgress(0)) < 1e-3 && qAbs(FlyingItem::easedProgress(1) - 1) < 1e-3);
        QVERIFY(qAbs(FlyingItem::easedProgress(0.5) - 0.5) < 0.02);
    }
};

KIRRALO_TEST_MAIN(TestPosFlight)
} // namespace test_pos_flight
#include "test_pos_flight.moc"
