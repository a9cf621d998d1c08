/*
 * Checks the catalogue side of the sale screen through its real widgets. A PosState is filled with
 * a small fixed catalogue, a ProductGrid, CategorySidebar or CategoryDropdown is built over it,
 * and the tests then change the state or send clicks and keys and look at what the widget shows or
 * signals. Values written straight into the catalogue or settings reach a widget already on screen
 * through notify(), so such edits end with that call. Tile positions come from
 * ProductGrid::tileRect in screen coordinates and are mapped back to the viewport for clicks and
 * grabs.
 */
#include "builders.h"
#include "screens/sale/category_dropdown.h"
#include "screens/sale/category_entry.h"
#include "screens/sale/category_sidebar.h"
#include "screens/sale/product_grid.h"
#include "screens/sale/product_tile_facts.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "test_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QSignalSpy>
#include <QtTest>

namespace test_product_grid {

// The catalogue half of the sale screen: which products show, how tiles are laid out and what
// they say, what a tap hands on, and the two category choosers.
namespace {
using Json = nlohmann::ordered_json;

// The SKU is made from the id, so product 3 gets "SKU-3" and a search can be aimed at one product.
Product item(int id, const QString& name, double price, int categoryId)
{
    Product p = kit::product(id, name, price);
    p.categoryId = categoryId;
    p.sku = QStringLiteral("SKU-%1").arg(id);
    return p;
}

using kit::category;

// The window runs from 00:00 to 23:59, so a test can expect the promotion to be running without
// setting a clock.
HappyHourPromotion allDay(int productId, const QString& type, double value)
{
    // The JSON type takes no QString, hence toStdString(). The inner braces around productId make
    // an array, so product 7 gives [7].
    return HappyHourPromotion::fromJson(Json{{"id", "p"},
                                             {"name", "Happy"},
                                             {"discountType", type.toStdString()},
                                             {"discountValue", value},
                                             {"productIds", {productId}},
                                             {"startTime", "00:00"},
                                             {"endTime", "23:59"}});
}

// Latte and Mocha belong to Coffee and Green Tea to Tea; Water has category 0, and Lost points at
// category 9, which is not in the list. Ids run from 1 in list order, so the product with id n
// sits at index n - 1; tests that reach for products[2] or products.first() depend on that.
void fillCatalogue(PosState& state)
{
    Catalogue& c = state.catalogue();
    c.categories = {category(1, QStringLiteral("Coffee")), category(2, QStringLiteral("Tea"))};
    c.products = {item(1, QStringLiteral("Latte"), 2.5, 1), item(2, QStringLiteral("Green Tea"), 2, 2),
                  item(3, QStringLiteral("Mocha"), 3, 1), item(4, QStringLiteral("Water"), 0.5, 0),
                  item(5, QStringLiteral("Lost"), 1, 9)};
    // Index 2 is Mocha. The search row for "8851" types just the beginning of this barcode.
    c.products[2].barcode = QStringLiteral("885123");
    // Comes last, so that whoever listens redraws from the finished lists, barcode included.
    c.notify();
}

// Keeps the order of the products, so comparing two id lists checks their order as well as their
// content.
QList<int> idsOf(const QList<Product>& products)
{
    QList<int> ids;
    for (const Product& p : products)
        ids.append(p.id);
    return ids;
}

// Counts paints of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    // Ignores which widget was painted, so one counter installed on several widgets adds their
    // paints up. Returning false passes the event on, and the widget still paints as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name without it, which reads them with QFETCH and QTEST. Because the class with
// Q_OBJECT lives in a .cpp file, the generated .moc has to be included at the end.
class TestProductGrid : public QObject {
    Q_OBJECT

private slots:
    // Category 0 stands for all categories. Lost is absent even there, as its category 9 does not
    // exist, while Water with category 0 shows. The queries are lower case against "Green Tea" and
    // "SKU-3", so case must not matter. A query narrows the chosen category and does not replace
    // it: "latte" under Tea finds nothing.
    void shownProducts_data()
    {
        QTest::addColumn<int>("categoryId");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("all") << 0 << "" << QList<int>{1, 2, 3, 4};
        QTest::newRow("coffee") << 1 << "" << QList<int>{1, 3};
        QTest::newRow("search by name") << 0 << "tea" << QList<int>{2};
        QTest::newRow("search by sku") << 0 << "sku-3" << QList<int>{3};
        QTest::newRow("search by barcode in category") << 1 << "8851" << QList<int>{3};
        QTest::newRow("search outside category") << 2 << "latte" << QList<int>{};
    }
    void shownProducts()
    {
        QFETCH(int, categoryId);
        QFETCH(QString, query);
        PosState state;
        fillCatalogue(state);
        ProductGrid grid(state);
        grid.resize(700, 500);
        grid.show();
        // The choice is made in the state after the grid is showing, so the row also checks that
        // the grid follows selectCategory without being told by the test.
        state.catalogue().selectCategory(categoryId);
        grid.setSearchQuery(query);
        QTEST(idsOf(grid.shownProducts()), "shown");
        auto* empty = grid.findChild<QLabel*>(QStringLiteral("noProducts"));
        QVERIFY(empty);
        // isVisible() is false for a child of a window that was not shown, so this comparison
        // needs the grid.show() above.
        QCOMPARE(empty->isVisible(), grid.shownProducts().isEmpty());
        QCOMPARE(empty->text(), QStringLiteral("No products found."));
    }

    // Tiles at most 180 px wide, 16 px apart, 1.25 times as high as wide, inside 16 px side
    // margins; rows of the list full width and 4 px apart.
    void layout_data()
    {
        // Between the two 16 px margins, 700 px leaves 668 for 4 tiles of 155 px, 300 px leaves
        // 268 for 2 tiles of 126 px, and 604 px leaves 572, which 3 tiles of exactly 180 px and 2
        // gaps fill.
        QTest::addColumn<bool>("list");
        QTest::addColumn<int>("width");
        QTest::newRow("grid 700") << false << 700;
        QTest::newRow("grid 1000") << false << 1000;
        QTest::newRow("grid 300") << false << 300;
        QTest::newRow("grid 604") << false << 604;
        QTest::newRow("list") << true << 500;
    }
    void layout()
    {
        QFETCH(bool, list);
        QFETCH(int, width);
        // The products are in place before the grid is built, so no notify() is needed. Twelve are
        // more than the widest case puts in one row, and the ids follow the tile order, which lets
        // tileRect(columns) name the last tile of the first row.
        PosState state;
        for (int id = 1; id <= 12; ++id)
            state.catalogue().products.append(item(id, QStringLiteral("P%1").arg(id), 1, 0));
        ProductGrid grid(state);
        grid.setListMode(list);
        grid.resize(width, 700);
        grid.show();
        // The list lays its tiles out for the real window size, so positions are read after the
        // window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.isListMode(), list);
        // Subtracting the grid's own place on the screen makes the numbers independent of where
        // the window was put.
        const QRect origin(grid.mapToGlobal(QPoint(0, 0)), grid.size());
        const QRect first = grid.tileRect(1).translated(-origin.topLeft());
        const QRect second = grid.tileRect(2).translated(-origin.topLeft());
        QVERIFY(first.isValid() && second.isValid());
        QCOMPARE(first.left(), 16);
        QCOMPARE(first.top(), 8);
        if (list) {
            QCOMPARE(first.width(), width - 32);
            QCOMPARE(first.height(), 60);
            // QRect::bottom() is the last pixel inside the rectangle, hence the extra 1: a row
            // from 8 to 67 and the next starting at 72 leave 72 - 67 - 1 = 4 px. The same holds
            // for right() below.
            QCOMPARE(second.top() - first.bottom() - 1, 4);
            QCOMPARE(second.left(), first.left());
        } else {
            QVERIFY(first.width() <= 180);
            QCOMPARE(second.left() - first.right() - 1, 16);
            QCOMPARE(second.top(), first.top());
            // One pixel of slack covers rounding: 155 px wide asks for 193.75 px, and both 193 and
            // 194 pass.
            QVERIFY(qAbs(first.height() - first.width() * 1.25) <= 1);
            // The columns fill the width: the last tile's right margin is 16 px, give or take
            // the pixels that do not divide evenly.
            const int columns = (width - 32 + 195) / (180 + 16);
            // Adding 195 before dividing by 196 rounds the column count up: at 1000 px, (968 +
            // 195) / 196 gives 5. Five tiles of 180 px with four gaps take 964 of the 968 px, so
            // the right margin may come to 20 px, which is within 16 + 5.
            const QRect last = grid.tileRect(columns).translated(-origin.topLeft());
            QCOMPARE(last.top(), first.top());
            QVERIFY2(width - last.right() - 1 >= 16 && width - last.right() - 1 <= 16 + columns,
                     qPrintable(QString::number(last.right())));
        }
    }

    // The product costs 5.00 in all rows. A percentage is taken off the price, so 20 leaves 4.00;
    // the other types subtract their value as an amount and do not stop at zero, so 6 off gives
    // "$-1.00". The grid keeps "Qty: 0" where the list says "OUT OF STOCK". A product with sizes
    // has no price texts and is not out of stock even with a tracked stock of 0.
    void tileFacts_data()
    {
        QTest::addColumn<QString>("promotionType");
        QTest::addColumn<double>("promotionValue");
        QTest::addColumn<bool>("trackStock");
        QTest::addColumn<int>("stock");
        QTest::addColumn<bool>("sizes");
        QTest::addColumn<bool>("negativeStock");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("promotionPrice");
        QTest::addColumn<bool>("outOfStock");
        QTest::addColumn<QString>("gridStatus");
        QTest::addColumn<QString>("listStatus");
        QTest::newRow("plain") << "" << 0.0 << false << 0 << false << false << "$5.00"
                               << "" << false << ""
                               << "";
        QTest::newRow("20 %") << "Percentage" << 20.0 << false << 0 << false << false << "$5.00"
                              << "$4.00" << false << ""
                              << "";
        QTest::newRow("fixed 2") << "FixedAmount" << 2.0 << false << 0 << false << false << "$5.00"
                                 << "$3.00" << false << ""
                                 << "";
        QTest::newRow("unknown type takes the amount off") << "Bundle" << 1.0 << false << 0 << false << false << "$5.00"
                                                           << "$4.00" << false << ""
                                                           << "";
        QTest::newRow("fixed 6 goes below zero") << "FixedAmount" << 6.0 << false << 0 << false << false << "$5.00"
                                                 << "$-1.00" << false << ""
                                                 << "";
        QTest::newRow("stock counted") << "" << 0.0 << true << 7 << false << false << "$5.00"
                                       << "" << false << "Qty: 7"
                                       << "Qty: 7";
        QTest::newRow("out of stock") << "" << 0.0 << true << 0 << false << false << "$5.00"
                                      << "" << true << "Qty: 0"
                                      << "OUT OF STOCK";
        QTest::newRow("below zero, negative stock allowed") << "" << 0.0 << true << -2 << false << true << "$5.00"
                                                            << "" << false << "Qty: -2"
                                                            << "Qty: -2";
        QTest::newRow("untracked, empty stock") << "" << 0.0 << false << 0 << false << false << "$5.00"
                                                << "" << false << ""
                                                << "";
        QTest::newRow("sizes: no price, never out") << "Percentage" << 20.0 << true << 0 << true << false << ""
                                                    << "" << false << "Sizes"
                                                    << "Sizes available";
    }
    void tileFacts()
    {
        QFETCH(QString, promotionType);
        QFETCH(double, promotionValue);
        QFETCH(bool, trackStock);
        QFETCH(int, stock);
        QFETCH(bool, sizes);
        QFETCH(bool, negativeStock);
        const InterfaceLanguage english(QLocale::English); // the words in other languages: test_words_looks
        PosState state;
        // The product is handed to ProductTileFacts::of directly and is not in the catalogue; the
        // promotion and the sizes find it by its id, 7.
        Product p = item(7, QStringLiteral("Cake"), 5, 1);
        p.trackStock = trackStock;
        p.stockQuantity = stock;
        // An empty type means no promotion at all, and the value of that row is then unused.
        if (!promotionType.isEmpty())
            state.catalogue().promotions = {allDay(7, promotionType, promotionValue)};
        if (sizes)
            state.catalogue().productIdsWithSizes = {7};
        state.settings().allowNegativeStock = negativeStock;
        const ProductTileFacts facts = ProductTileFacts::of(state, p);
        QTEST(facts.priceText, "price");
        QTEST(facts.promotionPriceText, "promotionPrice");
        QTEST(facts.outOfStock, "outOfStock");
        QTEST(facts.gridStatus, "gridStatus");
        QTEST(facts.listStatus, "listStatus");
        QCOMPARE(facts.hasSizes, sizes);
        // The sizes row has a promotion although its promotion price text is empty, so one cannot
        // be concluded from the other.
        QCOMPARE(facts.promotion.has_value(), !promotionType.isEmpty());
    }

    // A click anywhere on a tile, sold out or not, hands the product and the tile's place on;
    // a click in the gap between tiles hands nothing.
    void tapHandsTheProductOn_data()
    {
        QTest::addColumn<bool>("list");
        QTest::newRow("grid") << false;
        QTest::newRow("list") << true;
    }
    void tapHandsTheProductOn()
    {
        QFETCH(bool, list);
        PosState state;
        fillCatalogue(state);
        state.catalogue().products[2].trackStock = true; // Mocha, sold out
        state.catalogue().notify();
        ProductGrid grid(state);
        grid.setListMode(list);
        grid.resize(800, 600);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy tapped(&grid, &ProductGrid::productTapped);
        auto* view = grid.findChild<QListView*>(QStringLiteral("productTiles"));
        QVERIFY(view);

        // The sold-out Mocha goes first, then Latte. The click lands 3 px inside the bottom right
        // corner, to show that the edge of the tile takes it as well as the middle.
        for (int id : {3, 1}) {
            const QRect tile = grid.tileRect(id);
            const QPoint corner = view->viewport()->mapFromGlobal(tile.bottomRight() - QPoint(3, 3));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, corner);
            QTRY_COMPARE(tapped.count(), 1);
            QCOMPARE(tapped.first().at(0).value<Product>().id, id);
            // The rectangle handed on is in screen coordinates, the same as tileRect.
            QCOMPARE(tapped.first().at(1).toRect(), tile);
            // Emptied so that the next round can again expect a count of exactly 1.
            tapped.clear();
        }
        const QRect first = grid.tileRect(1);
        // In the list, 2 px below the tile's last pixel row lies in the 4 px gap; in the grid, 8
        // px right of its last column lies in the 16 px gap.
        const QPoint gap = view->viewport()->mapFromGlobal(list ? first.bottomLeft() + QPoint(10, 2)
                                                                : first.topRight() + QPoint(8, 20));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, gap);
        // A signal that should not come cannot be waited for, so a late one gets 50 ms to arrive
        // before the count.
        QTest::qWait(50);
        QCOMPARE(tapped.count(), 0);

        // The keyboard picks too.
        view->setFocus();
        // Row 1 is the second product, Green Tea with id 2, because no category or search narrows
        // the grid.
        view->setCurrentIndex(view->model()->index(1, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(tapped.count(), 1);
        QCOMPARE(tapped.first().at(0).value<Product>().id, 2);
    }

    // A tile is drawn once per look and then copied: whatever the tile shows changes it on the
    // screen, in the grid and in the list, and going back shows the first look again.
    void tileShowsWhatChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("list");
        // Five changes in two modes make ten rows, named like "price, list".
        for (const bool list : {false, true}) {
            const char* mode = list ? "list" : "grid";
            for (const char* change : {"price", "name", "stock", "promotion", "dark"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(change), QLatin1String(mode))))
                    << QString::fromLatin1(change) << list;
        }
    }
    void tileShowsWhatChanged()
    {
        QFETCH(QString, change);
        QFETCH(bool, list);
        PosState state;
        fillCatalogue(state);
        ProductGrid grid(state);
        grid.resize(900, 700);
        grid.setListMode(list);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        auto* view = grid.findChild<QListView*>(QStringLiteral("productTiles"));
        auto* viewport = view->viewport();
        // Takes a picture of the Latte tile as it is on the screen now. Pending events are
        // processed first, so that a repaint asked for by notify() is done before the grab.
        const auto look = [&] {
            view->setCurrentIndex({}); // no keyboard ring: the tile alone is compared
            QCoreApplication::processEvents();
            const QRect tile = grid.tileRect(1);
            return viewport->grab(QRect(viewport->mapFromGlobal(tile.topLeft()), tile.size())).toImage();
        };
        const QImage before = look();
        QVERIFY(!before.isNull());

        // A copy, because apply() writes over the product in the catalogue.
        const Product original = state.catalogue().products.first();
        // Puts back everything a row can touch, then makes the row's one change if asked to. This
        // makes apply(false) a full undo and leaves a single cause for any difference between two
        // pictures.
        const auto apply = [&](bool changed) {
            Product& latte = state.catalogue().products.first();
            latte = original;
            state.catalogue().promotions.clear();
            state.settings().isDarkMode = false;
            if (changed && change == QLatin1String("price"))
                latte.price = 9.75;
            if (changed && change == QLatin1String("name"))
                latte.name = QStringLiteral("Flat white");
            if (changed && change == QLatin1String("stock")) {
                latte.trackStock = true;
                latte.stockQuantity = 0;
            }
            if (changed && change == QLatin1String("promotion"))
                state.catalogue().promotions = {allDay(1, QStringLiteral("Percentage"), 20)};
            if (changed && change == QLatin1String("dark"))
                state.settings().isDarkMode = true;
            // Both are told: dark mode lives in the settings, the other changes in the catalogue.
            state.settings().notify();
            state.catalogue().notify();
        };
        apply(true);
        QVERIFY2(look() != before, "the tile still shows its old look");
        apply(false);
        // Compared pixel by pixel, so a drawing kept from the changed look would be noticed here.
        QCOMPARE(look(), before);
    }

    // The catalogue widgets follow the catalogue, not the cart: a new cart line repaints none.
    void cartChangesPaintNothing()
    {
        PosState state;
        fillCatalogue(state);
        // Adding the two widgets to the layout makes the page their parent, so they are deleted
        // with it. The state is declared earlier and therefore outlives them.
        QWidget page;
        auto* layout = new QHBoxLayout(&page);
        auto* sidebar = new CategorySidebar(state);
        auto* grid = new ProductGrid(state);
        layout->addWidget(sidebar);
        layout->addWidget(grid);
        page.resize(1000, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();
        // The window gave a control the keyboard as it showed; its focus ring paints on the next
        // pass, which belongs to the showing, not to the cart.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        PaintCounter counter;
        // An item view paints its items in its viewport, and the paint events go there, so the
        // filter has to sit on the viewport and not on the view.
        grid->findChild<QListView*>(QStringLiteral("productTiles"))->viewport()->installEventFilter(&counter);
        for (CategoryEntry* entry : sidebar->entries())
            entry->installEventFilter(&counter);
        sidebar->installEventFilter(&counter);

        state.order().addToCartWithQuantity(state.catalogue().products.first(), 1);
        QCOMPARE(state.order().items().size(), 1);
        // Repaints are queued and merged by Qt. Delivering what is queued before the check gives a
        // repaint caused by the cart the chance to be counted.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);

        // A change of the catalogue does repaint (the barrier that shows painting is seen).
        state.catalogue().notify();
        QTRY_VERIFY(counter.paints > 0);
    }

    // Entry 0 stands for all categories and entry n for the nth category of the list, so two
    // categories give three entries and Tea is at index 2. Names are shown in capitals.
    void sidebarChoosesCategory()
    {
        PosState state;
        fillCatalogue(state);
        CategorySidebar sidebar(state);
        sidebar.resize(150, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        const QList<CategoryEntry*> entries = sidebar.entries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(1)->text(), QStringLiteral("COFFEE"));
        QVERIFY(entries.at(0)->isSelected());

        QTest::mouseClick(entries.at(2), Qt::LeftButton);
        QCOMPARE(state.catalogue().selectedCategoryId, 2);
        QVERIFY(entries.at(2)->isSelected());
        QVERIFY(!entries.at(0)->isSelected());
        // Compares the pointers, so it holds only if the very same entry widgets are still in use.
        QCOMPARE(sidebar.entries(), entries); // a choice does not rebuild the entries

        // The new category goes to the end, which keeps Tea at index 2. The entries are asked for
        // again afterwards, because pointers taken before a change of the categories may no longer
        // be valid.
        state.catalogue().categories.append(category(3, QStringLiteral("Cake")));
        state.catalogue().notify();
        QCOMPARE(sidebar.entries().size(), 4);
        QVERIFY(sidebar.entries().at(2)->isSelected());
    }

    // Checks both directions: a choice made in the state moves the combo box, and a row clicked in
    // its popup changes the state. Row 0 is all categories, as in the sidebar.
    void dropdownChoosesCategory()
    {
        PosState state;
        fillCatalogue(state);
        CategoryDropdown dropdown(state);
        dropdown.resize(500, 60);
        dropdown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dropdown));
        QComboBox* combo = dropdown.comboBox();
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(1), QStringLiteral("COFFEE"));
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(combo->height() >= 48);

        state.catalogue().selectCategory(2);
        QCOMPARE(combo->currentIndex(), 2);
        combo->showPopup();
        // The popup must be on the screen before its rows have a place that can be measured and
        // clicked.
        QTRY_VERIFY(combo->view()->isVisible());
        QVERIFY(combo->view()->visualRect(combo->model()->index(1, 0)).height() >= 48);
        // visualRect() answers in viewport coordinates, so the click goes to the viewport. Row 1
        // is Coffee, whose id is 1.
        QTest::mouseClick(combo->view()->viewport(), Qt::LeftButton, {},
                          combo->view()->visualRect(combo->model()->index(1, 0)).center());
        QTRY_COMPARE(state.catalogue().selectedCategoryId, 1);
        QCOMPARE(combo->currentIndex(), 1);
    }
};

KIRRALO_TEST_MAIN(TestProductGrid)
} // namespace test_product_grid
#include "test_product_grid.moc"
