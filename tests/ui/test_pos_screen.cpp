#include "builders.h"
#include "integration_fixture.h"
#include "task_wait.h"
#include "l10n/app_localizations.h"
#include "models/shift.h"
#include "screens/sale/customization_dialog.h"
#include "screens/sale/flying_item.h"
#include "screens/sale/pos_screen.h"
#include "screens/sale/product_grid.h"
#include "screens/sale/sale_app_bar.h"
#include "screens/sale/sale_tab_bar.h"
#include "screens/tables/floor_plan_panel.h"
#include "services/api_service.h"
#include "shell/connectivity_service.h"
#include "shell/toast_service.h"
#include "state/active_order.h"
#include "state/catalogue.h"
#include "state/notification_center.h"
#include "state/pos_state.h"
#include "state/shifts.h"
#include "state/tables.h"
#include "state/terminal_settings.h"
#include "ui/layer_stack.h"
#include "toast_watch.h"
#include "widget_taps.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QtTest>

// The sale screen as a cashier meets it: which page and layout show, what a picked product does,
// the order-load card, the badges and the flight to the cart.
namespace {
using Json = nlohmann::ordered_json;

// A store ready to sell: English, a shift open, Takeaway, one category with a few products.
void fillSellingStore(PosState& state)
{
    state.isLoading = false;
    // Pushes of the cart go nowhere: a closed loopback port refuses them at once.
    state.api().setBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    state.settings().setLanguage(QStringLiteral("en"));
    state.shifts().activeShift = Shift{};
    state.order().serviceType = QStringLiteral("Takeaway");
    Category drinks;
    drinks.id = 1;
    drinks.name = QStringLiteral("Drinks");
    state.catalogue().categories = {drinks};
    Product latte = kit::product(10, QStringLiteral("Latte"), 2.0);
    latte.categoryId = 1;
    Product tea = kit::product(11, QStringLiteral("Tea"), 1.5);
    tea.categoryId = 1;
    tea.trackStock = true;
    tea.stockQuantity = 0;
    state.catalogue().products = {latte, tea};
}

// The screen inside a layer stack of the given size, as the root view shows it.
struct Shown {
    explicit Shown(PosState& state, QSize size = {1366, 768})
    {
        stack.resize(size);
        screen = new PosScreen(state);
        stack.setPage(screen);
        stack.show();
        QCoreApplication::processEvents();
    }
    LayerStack stack;
    PosScreen* screen = nullptr;
};
} // namespace

class TestPosScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ToastService::instance()->setLeaveDurationForTesting(0);
        // The root view sets the interface language; these screens stand without it.
        QLocale::setDefault(QLocale(QLocale::English));
    }
    void init() { clearToasts(); }

    void layoutFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("listMode");
        QTest::newRow("799x900 narrow portrait") << QSize(799, 900) << false << true << false;
        QTest::newRow("799x600 narrow landscape") << QSize(799, 600) << false << false << false;
        QTest::newRow("800x1200 wide portrait") << QSize(800, 1200) << true << false << false;
        QTest::newRow("599 wide rows") << QSize(599, 800) << false << true << true;
        QTest::newRow("600 tiles") << QSize(600, 800) << false << true << false;
    }
    void layoutFollowsTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(bool, wide);
        QFETCH(bool, compact);
        QFETCH(bool, listMode);
        PosState state;
        fillSellingStore(state);
        Shown shown(state, size);
        QCOMPARE(shown.screen->isWideLayout(), wide);
        QCOMPARE(shown.screen->appBar()->isCompact(), compact);
        QCOMPARE(shown.screen->productGrid()->isListMode(), listMode);
        QCOMPARE(shown.screen->tabBar()->isVisible(), !wide);
        for (const char* name : {"lockoutButton", "exitAppButton", "themeButton", "minimizeButton"})
            QCOMPARE(shown.screen->findChild<QWidget*>(QLatin1String(name))->isVisible(), !compact);
        // Crossing the line moves the shared pieces without losing them.
        shown.stack.resize(wide ? QSize(700, 900) : QSize(1280, 800));
        QCoreApplication::processEvents();
        QCOMPARE(shown.screen->isWideLayout(), !wide);
        QVERIFY(shown.screen->productGrid()->isVisible());
    }

    void routeFollowsTheStore()
    {
        PosState state;
        fillSellingStore(state);
        state.shifts().activeShift.reset();
        Shown shown(state);
        QCOMPARE(shown.screen->route(), PosScreen::Route::shiftOpening);
        // Letter case matters: only the exact attendance type skips the shift.
        state.settings().businessType = QStringLiteral("attendance_tracker");
        state.notify();
        QCOMPARE(shown.screen->route(), PosScreen::Route::shiftOpening);
        state.settings().businessType = QStringLiteral("ATTENDANCE_TRACKER");
        state.notify();
        QCOMPARE(shown.screen->route(), PosScreen::Route::sale);
        state.settings().businessType.clear();
        state.shifts().activeShift = Shift{};
        state.notify();
        QCOMPARE(shown.screen->route(), PosScreen::Route::sale);
        state.isLoading = true;
        state.notify();
        QCOMPARE(shown.screen->route(), PosScreen::Route::loading);
    }

    void refusedProducts()
    {
        PosState state;
        fillSellingStore(state);
        Shown shown(state);
        const Product latte = state.catalogue().products.at(0);
        const Product tea = state.catalogue().products.at(1);

        state.order().serviceType = QStringLiteral("Dine-in");
        state.notify();
        shown.screen->handleProductSelection(latte);
        QCOMPARE(toastTexts(), QStringList({"Please select a floor and table first!"}));
        QVERIFY(state.order().items.isEmpty());

        clearToasts();
        state.order().serviceType = QStringLiteral("Takeaway");
        state.notify();
        shown.screen->handleProductSelection(tea);
        QCOMPARE(toastTexts(), QStringList({"Tea is out of stock!"}));
        QVERIFY(state.order().items.isEmpty());

        clearToasts();
        shown.screen->handleProductSelection(latte);
        QCOMPARE(state.order().items.size(), 1);
        state.settings().allowNegativeStock = true;
        shown.screen->handleProductSelection(tea);
        QCOMPARE(state.order().items.size(), 2);
        QVERIFY(toastTexts().isEmpty());
    }

    void promotionGoesOnTheLine()
    {
        PosState state;
        fillSellingStore(state);
        HappyHourPromotion promotion;
        promotion.name = QStringLiteral("Morning");
        promotion.discountType = QStringLiteral("Percentage");
        promotion.discountValue = 20;
        promotion.isActive = true;
        promotion.productIds = {10};
        promotion.startTime = QStringLiteral("00:00");
        promotion.endTime = QStringLiteral("23:59");
        state.catalogue().promotions = {promotion};
        Shown shown(state);
        shown.screen->handleProductSelection(state.catalogue().products.at(0));
        QCOMPARE(state.order().items.size(), 1);
        QCOMPARE(state.order().items.at(0).promoLabel, QStringLiteral("Morning"));
        QCOMPARE(state.order().items.at(0).discountValue, 20.0);
    }

    void customisedProductAddsTheChosenLine()
    {
        PosState state;
        fillSellingStore(state);
        ProductModifierGroup sauce;
        sauce.id = QStringLiteral("5");
        sauce.name = QStringLiteral("Sauce");
        sauce.type = QStringLiteral("Required");
        ProductModifierOption chili;
        chili.id = QStringLiteral("a");
        chili.name = QStringLiteral("Chili");
        chili.price = 0.5;
        ProductModifierOption garlic;
        garlic.id = QStringLiteral("b");
        garlic.name = QStringLiteral("Garlic");
        sauce.options = {chili, garlic};
        sauce.targetProductIds = {10};
        state.catalogue().modifierGroups = {sauce};
        Shown shown(state);

        const QRect tile(QPoint(100, 200), QSize(120, 150));
        shown.screen->handleProductSelection(state.catalogue().products.at(0), QRect(shown.screen->mapToGlobal(tile.topLeft()), tile.size()));
        QTRY_VERIFY(qobject_cast<CustomizationDialog*>(shown.stack.topModal()));
        auto* dialog = qobject_cast<CustomizationDialog*>(shown.stack.topModal());
        auto* add = dialog->findChild<QPushButton*>(QStringLiteral("customAdd"));
        QVERIFY(add);
        QVERIFY2(add->text().contains(QStringLiteral("2.50")), qPrintable(add->text()));
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_COMPARE(state.order().items.size(), 1);
        QCOMPARE(state.order().items.at(0).selectedModifiers.size(), 1);
        QCOMPARE(state.order().items.at(0).selectedModifiers.at(0).name, QStringLiteral("Sauce - Chili"));
        // The tapped product flies to the cart.
        QVERIFY(shown.stack.window()->findChild<FlyingItem*>());
        QTRY_VERIFY(!shown.stack.window()->findChild<FlyingItem*>());
    }

    void scannedProductDoesNotFly()
    {
        PosState state;
        fillSellingStore(state);
        Shown shown(state);
        shown.screen->handleProductSelection(state.catalogue().products.at(0));
        QCOMPARE(state.order().items.size(), 1);
        QVERIFY(!shown.stack.window()->findChild<FlyingItem*>());
        const QRect tile(shown.screen->mapToGlobal(QPoint(40, 200)), QSize(120, 150));
        for (int i = 0; i < 3; ++i)
            shown.screen->handleProductSelection(state.catalogue().products.at(0), tile);
        QCOMPARE(shown.stack.window()->findChildren<FlyingItem*>().size(), 3);
        QTRY_COMPARE(shown.stack.window()->findChildren<FlyingItem*>().size(), 0);
    }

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

    void orderLoadCard_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<QString>("shown"); // "", "loading", "error", "error+detail"
        QTest::newRow("nothing") << false << QString() << false << "";
        QTest::newRow("loading") << true << QString() << false << "loading";
        QTest::newRow("error without retry") << false << "timeout" << false << "";
        QTest::newRow("blank error") << false << "   " << true << "error";
        QTest::newRow("error") << false << "timeout" << true << "error+detail";
    }
    void orderLoadCard()
    {
        QFETCH(bool, loading);
        QFETCH(QString, error);
        QFETCH(bool, retry);
        QFETCH(QString, shown);
        PosState state;
        fillSellingStore(state);
        Shown screen(state);
        int retries = 0;
        state.order().isLoadingOrder = loading;
        if (!error.isNull())
            state.order().orderLoadError = error;
        if (retry)
            state.order().orderLoadRetry = [&retries] { ++retries; };
        state.notify();
        auto* overlay = screen.screen->findChild<QWidget*>(QStringLiteral("orderLoadOverlay"));
        QCOMPARE(overlay->isVisible(), !shown.isEmpty());
        if (!shown.startsWith(QLatin1String("error")))
            return;
        auto* detail = screen.screen->findChild<QLabel*>(QStringLiteral("orderLoadErrorText"));
        QCOMPARE(detail->isVisible(), shown.endsWith(QLatin1String("detail")));
        QTest::mouseClick(screen.screen->findChild<QPushButton*>(QStringLiteral("orderLoadRetry")), Qt::LeftButton);
        QCOMPARE(retries, 1);
        QTest::mouseClick(screen.screen->findChild<QPushButton*>(QStringLiteral("orderLoadDismiss")), Qt::LeftButton);
        QVERIFY(!state.order().orderLoadError);
        QVERIFY(!state.order().orderLoadRetry);
        QVERIFY(!overlay->isVisible());
    }

    void badges()
    {
        PosState state;
        fillSellingStore(state);
        state.notifications().notifications = {Json{{"isRead", false}}, Json{{"isRead", false}}, Json{{"isRead", false}},
                                               Json{{"isRead", true}}, Json{{"isRead", true}}, Json{{"id", 9}}};
        state.order().items = {kit::cartLine(1, QStringLiteral("A"), 1, 1.5), kit::cartLine(2, QStringLiteral("B"), 1, 2)};
        Shown shown(state, {700, 900});
        state.notify();
        auto* unread = shown.screen->findChild<QLabel*>(QStringLiteral("unreadBadge"));
        QVERIFY(unread->isVisible());
        QCOMPARE(unread->text(), QStringLiteral("3"));
        QCOMPARE(shown.screen->tabBar()->badgeText(), QStringLiteral("3.5"));
        state.order().items.clear();
        state.notifications().notifications.clear();
        state.notify();
        QVERIFY(!unread->isVisible());
        QCOMPARE(shown.screen->tabBar()->badgeText(), QString());
    }

    void catalogueFiltersByCategoryAndSearch()
    {
        PosState state;
        fillSellingStore(state);
        Product loose = kit::product(12, QStringLiteral("Water"), 0.5); // no category
        Product stray = kit::product(13, QStringLiteral("Ghost"), 1.0);
        stray.categoryId = 99; // not loaded
        state.catalogue().products << loose << stray;
        Shown shown(state);
        ProductGrid* grid = shown.screen->productGrid();
        auto shownIds = [&] {
            QList<int> ids;
            for (const Product& p : grid->shownProducts())
                ids << p.id;
            return ids;
        };
        QCOMPARE(shownIds(), QList<int>({10, 11, 12}));
        state.catalogue().selectCategory(1);
        QCOMPARE(shownIds(), QList<int>({10, 11}));
        shown.screen->applySearch(QStringLiteral("  LAT "));
        QCOMPARE(shown.screen->searchQuery(), QStringLiteral("lat"));
        QCOMPARE(shownIds(), QList<int>({10}));
        state.catalogue().selectCategory(0);
        QCOMPARE(shownIds(), QList<int>({10}));
        shown.screen->applySearch(QString());
        QCOMPARE(shownIds(), QList<int>({10, 11, 12}));
    }

    void tappedTileAddsAndFlies()
    {
        PosState state;
        fillSellingStore(state);
        Shown shown(state);
        ProductGrid* grid = shown.screen->productGrid();
        QTRY_VERIFY(grid->tileRect(10).isValid());
        const QRect tile = grid->tileRect(10);
        QWidget* viewport = grid->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
        QVERIFY(viewport);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFromGlobal(tile.center()));
        QTRY_COMPARE(state.order().items.size(), 1);
        QVERIFY(shown.stack.window()->findChild<FlyingItem*>());
    }

    // Pictures for a person to look at (KIRRALO_SCREENSHOTS names the folder).
    void look_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        for (const QSize size : {QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080), QSize(600, 900)})
            for (const QString& language : {QStringLiteral("en"), QStringLiteral("kh")})
                for (const bool dark : {false, true})
                    QTest::addRow("%dx%d-%s-%s", size.width(), size.height(), qPrintable(language),
                                  dark ? "dark" : "light")
                        << size << language << dark;
    }
    void look()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        const QLocale before;
        QLocale::setDefault(QLocale(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English));
        PosState state;
        fillSellingStore(state);
        state.settings().setLanguage(language);
        state.settings().isDarkMode = dark;
        const QStringList names = {"កាហ្វេទឹកដោះគោ", "Iced Latte", "តែបៃតង", "Croissant au beurre", "នំប៉័ង", "Orange Juice",
                                   "Mocha", "បាយឆា", "Cappuccino Grande Extra Hot"};
        for (int i = 0; i < names.size(); ++i) {
            Product p = kit::product(20 + i, names.at(i), 1.25 + i);
            p.categoryId = 1;
            p.trackStock = i % 3 == 0;
            p.stockQuantity = i == 3 ? 0 : 12;
            state.catalogue().products.append(p);
        }
        Category food;
        food.id = 2;
        food.name = QStringLiteral("អាហារ");
        state.catalogue().categories.append(food);
        state.catalogue().productIdsWithSizes.insert(24);
        state.order().items = {kit::cartLine(20, names.at(0), 2.25, 2), kit::cartLine(21, names.at(1), 3.25, 1.5)};
        Shown shown(state, size);
        state.notify();
        saveScreenshot(&shown.stack, QStringLiteral("sale-%1x%2-%3-%4").arg(size.width()).arg(size.height())
                                         .arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light")));
        QLocale::setDefault(before);
    }

    void reconnectionRoutineBelongsToTheNewestScreen()
    {
        PosState state;
        fillSellingStore(state);
        auto* first = new PosScreen(state);
        auto* second = new PosScreen(state);
        delete first; // the older screen goes after the newer one took the slot
        QVERIFY(ConnectivityService::instance()->hasOnConnectionRestored());
        delete second;
        QVERIFY(!ConnectivityService::instance()->hasOnConnectionRestored());
    }
};

QTEST_MAIN(TestPosScreen)
#include "test_pos_screen.moc"
