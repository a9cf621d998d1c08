#include "builders.h"
#include "ink_pixels.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "models/cart_item.h"
#include "models/floor_model.h"
#include "models/money_format.h"
#include "models/shift.h"
#include "models/table_model.h"
#include "order_seed.h"
#include "root/drawer_entries.h"
#include "screens/cart/cart_lines_list.h"
#include "screens/common/drawer_menu.h"
#include "screens/membership/attendance_scanner_screen.h"
#include "screens/sale/customization_dialog.h"
#include "screens/sale/flying_item.h"
#include "screens/sale/notifications_dialog.h"
#include "screens/sale/pos_screen.h"
#include "screens/sale/product_grid.h"
#include "screens/sale/sale_app_bar.h"
#include "screens/sale/sale_tab_bar.h"
#include "screens/sale/serial_selection_dialog.h"
#include "screens/signin/exit_confirm_dialog.h"
#include "screens/tables/floor_plan_panel.h"
#include "screens/tables/split_order_dialog.h"
#include "services/api_service.h"
#include "services/picture_loader.h"
#include "shell/connectivity_service.h"
#include "shell/date_helper.h"
#include "shell/log_service.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/notification_center/notification_center.h"
#include "state/notification_center/notification_message.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"
#include "touch_drag.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/look.h"
#include "ui/language_selector_widget.h"
#include "ui/layer_stack.h"
#include "ui/toast_layer.h"
#include "widget_taps.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QToolButton>
#include <QtTest>
#include <algorithm>

Q_DECLARE_METATYPE(QList<NotificationMessage::Piece>)

namespace test_pos_screen {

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
    state.order().presetServiceType(ServiceType::takeaway);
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

// The latte asks for its Required sauce: Chili (+0.50, chosen at first) or Garlic.
void offerSauce(PosState& state)
{
    ProductModifierGroup sauce;
    sauce.id = QStringLiteral("5");
    sauce.name = QStringLiteral("Sauce");
    sauce.type = ModifierGroupType::required;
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
}

// The pixels of `button` (on the dialog's card) in the colour of the keyboard's focus ring.
int ringInk(QWidget* button)
{
    const AppTheme& theme = AppTheme::light();
    return inkPixels(button, theme.focusRing, theme.card);
}

// Dine-in at table T1 of the named floor, with order #12 open on it; answers the floor.
FloorModel seatAtTable(PosState& state, const QString& floorName)
{
    state.order().presetServiceType(ServiceType::dineIn);
    FloorModel floor;
    floor.id = 1;
    floor.name = floorName;
    TableModel table;
    table.id = 5;
    table.name = QStringLiteral("T1");
    state.tables().selectedFloor = floor;
    state.tables().selectedTable = table;
    kit::seed(state.order()).activeOrderId = 12;
    return floor;
}

// Dine-in at table T1 of the ground floor, with an open order of lines that carry sizes and
// options, one of them long enough to need a second line in a narrow cart.
void fillTableWithOptions(PosState& state, bool khmer)
{
    seatAtTable(state, QStringLiteral("Ground"));
    CartItem latte = kit::cartLine(
        30, khmer ? QStringLiteral("កាហ្វេទឹកដោះគោទឹកកក (ធំ)") : QStringLiteral("Iced Latte (Large)"), 3.5, 2);
    latte.selectedModifiers = {
        {0, khmer ? QStringLiteral("កម្រិតស្ករ - ៥០%") : QStringLiteral("Sugar Level - 50%"), 0},
        {0, khmer ? QStringLiteral("កម្រិតទឹកកក - ទឹកកកតិច") : QStringLiteral("Ice Level - Less Ice"), 0},
        {31,
         khmer ? QStringLiteral("គ្រឿងបន្ថែម - គុជស្ករត្នោតទឹកដោះគោស្រស់")
               : QStringLiteral("Toppings - Brown Sugar Pearl with Fresh Milk Foam"),
         0.5}};
    CartItem tea = kit::cartLine(32,
                                 khmer ? QStringLiteral("តែបៃតងម៉ាត់ឆាទឹកដោះគោដូងក្រអូប (មធ្យម)")
                                       : QStringLiteral("Coconut Matcha Green Tea Latte (Medium)"),
                                 2.75, 1);
    tea.selectedModifiers = {{0, khmer ? QStringLiteral("កម្រិតស្ករ - ២៥%") : QStringLiteral("Sugar Level - 25%"), 0}};
    tea.comment = khmer ? QStringLiteral("កុំដាក់ទឹកកកច្រើន") : QStringLiteral("Not too much ice");
    CartItem croissant = kit::cartLine(33, QStringLiteral("Croissant"), 1.25, 1);
    kit::seed(state.order()).items = {latte, tea, croissant};
}

// Rows of a look in Khmer and English at the two widths of a till.
void languagesAtTillSizes()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    for (const char* language : {"kh", "en"})
        for (const QSize size : {QSize(1024, 768), QSize(1366, 768)})
            QTest::addRow("%s-%dx%d", language, size.width(), size.height()) << QString::fromLatin1(language) << size;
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
// A finger scrolls the drawer's row into view before tapping it: the rows outgrow a low window.
void tapDrawerRow(QWidget* drawer, const QString& name)
{
    auto* scroll = named<QScrollArea>(drawer, QStringLiteral("drawerScroll"));
    auto* row = named<QWidget>(drawer, name);
    QVERIFY2(scroll && row, qPrintable(name));
    scroll->ensureWidgetVisible(row);
    QCoreApplication::processEvents();
    tap(drawer, name);
}

// The rows the drawer shows, top to bottom.
QStringList drawerRows(QWidget* drawer)
{
    QList<QWidget*> rows;
    for (QWidget* w : drawer->findChildren<QWidget*>()) {
        if (w->objectName().startsWith(QLatin1String("drawer")) && w->isVisibleTo(drawer)
            && (qobject_cast<QAbstractButton*>(w) || w->objectName() == QLatin1String("drawerLanguage"))
            && w->objectName() != QLatin1String("drawerLogout"))
            rows.append(w);
    }
    std::sort(rows.begin(), rows.end(),
              [&](QWidget* a, QWidget* b) { return a->mapTo(drawer, QPoint()).y() < b->mapTo(drawer, QPoint()).y(); });
    QStringList names;
    for (QWidget* w : rows)
        names << w->objectName();
    return names;
}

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

class TestPosScreen : public QObject {
    Q_OBJECT
    // Started by the first case that needs the stand-in back office.
    std::unique_ptr<BackofficeFixture> m_backoffice;
    bool startBackoffice()
    {
        if (m_backoffice)
            return true;
        m_backoffice = std::make_unique<BackofficeFixture>();
        QString error;
        if (!m_backoffice->start(&error)) {
            qWarning().noquote() << error;
            m_backoffice.reset();
            return false;
        }
        return true;
    }
    // Points the store at the stand-in with a short request limit, wired to the connectivity
    // watch as the root view wires it: network failures mark it offline, its probe aims there.
    void aimWithShortLimit(PosState& state)
    {
        m_backoffice->aim(state.api());
        state.api().setTimeouts({.requestMs = 300});
        ConnectivityService* watch = ConnectivityService::instance();
        watch->setBaseUrlProvider([&state] { return state.api().baseUrl(); });
        connect(&state.api(), &ApiService::networkFailure, watch, &ConnectivityService::markOffline);
    }
    // How many requests for `path` have reached the stand-in.
    int reads(const std::string& path)
    {
        int count = 0;
        for (const Json& entry : m_backoffice->settledJournal())
            count += entry["path"] == path;
        return count;
    }

private slots:
    void initTestCase()
    {
        ToastService::instance()->setLeaveDurationForTesting(0);
        // The root view sets the interface language; these screens stand without it.
        QLocale::setDefault(QLocale(QLocale::English));
        // The root view puts the screens' rows in the drawer; here the sale screen stands alone.
        registerDrawerEntries();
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

    // An attendance terminal: the brand-coloured bar holds the menu button and the station's name
    // only, and the station inside the screen looks exactly as it does on its own.
    void attendanceStation_data() { languagesAtTillSizes(); }
    void attendanceStation()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(2, 15), Qt::UTC));
        const InterfaceLanguage shownIn(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English);
        PosState state;
        fillSellingStore(state);
        state.settings().setLanguage(language);
        state.settings().businessType = BusinessType::attendanceTracker;
        state.settings().enablePrintOrderPass = true;
        state.settings().enableMembershipCard = true;
        state.shifts().activeShift.reset();
        Shown shown(state, size);
        SaleAppBar* bar = shown.screen->appBar();
        QVERIFY(bar->isAttendance());
        QCOMPARE(named<QToolButton>(bar, QStringLiteral("saleTitle"))->text(),
                 ::tr(QStringLiteral("business_type_attendance_tracker")));
        QVERIFY(named(bar, QStringLiteral("saleMenuButton"))->isVisible());
        for (const char* name : {"saleLogo", "orderPassButton", "membershipButton", "notificationsButton",
                                 "themeButton", "lockoutButton", "minimizeButton", "exitAppButton"})
            QVERIFY2(!named(bar, QLatin1String(name))->isVisible(), name);
        QVERIFY(!bar->findChild<LanguageSelectorWidget*>()->isVisible());
        // The bar is one brand colour, not the sale page's gradient.
        const QImage barPicture = bar->grab().toImage();
        QCOMPARE(barPicture.pixelColor(barPicture.width() - 2, 2), barPicture.pixelColor(barPicture.width() / 2, 2));
        // The title is a name here, not the reload; the menu button opens the drawer.
        QSignalSpy reloads(bar, &SaleAppBar::reloadRequested);
        QSignalSpy drawers(bar, &SaleAppBar::drawerRequested);
        QTest::mouseClick(named<QToolButton>(bar, QStringLiteral("saleTitle")), Qt::LeftButton);
        QCOMPARE(reloads.count(), 0);
        QTest::mouseClick(named<QToolButton>(bar, QStringLiteral("saleMenuButton")), Qt::LeftButton);
        QCOMPARE(drawers.count(), 1);

        auto* station = named<AttendanceScannerScreen>(shown.screen, QStringLiteral("attendanceScanner"));
        QVERIFY(station && station->isVisible());
        AttendanceScannerScreen alone(state, true);
        alone.resize(station->size());
        alone.show();
        QCoreApplication::processEvents();
        const QImage inside = station->grab().toImage();
        const QImage own = alone.grab().toImage();
        QCOMPARE(inside.size(), own.size());
        // Only the reader's breathing ring may differ between two grabs: a grey box behind the
        // icon or under the steps would cover thousands of pixels.
        int differing = 0;
        for (int y = 0; y < inside.height(); ++y)
            for (int x = 0; x < inside.width(); ++x)
                differing += inside.pixel(x, y) != own.pixel(x, y);
        QVERIFY2(differing < inside.width() * inside.height() / 400, qPrintable(QString::number(differing)));
        saveScreenshot(
            shown.screen,
            QStringLiteral("attendance-station-%1-%2x%3").arg(language).arg(size.width()).arg(size.height()));

        // A store that sells again gets the sale page's bar back.
        state.settings().businessType = BusinessType::restaurant;
        state.shifts().activeShift = Shift{};
        state.notify();
        QVERIFY(!bar->isAttendance());
        QVERIFY(named(bar, QStringLiteral("saleLogo"))->isVisible());
        QVERIFY(!named(bar, QStringLiteral("saleMenuButton"))->isVisible());
        QCOMPARE(named<QToolButton>(bar, QStringLiteral("saleTitle"))->text(), QStringLiteral("KIRRALO"));
    }

    void routeFollowsTheStore()
    {
        PosState state;
        fillSellingStore(state);
        state.shifts().activeShift.reset();
        Shown shown(state);
        QCOMPARE(shown.screen->route(), PosScreen::Route::shiftOpening);
        // Letter case matters: only the exact attendance type skips the shift.
        state.settings().businessType = StoredWord<BusinessType>::fromStored(QStringLiteral("attendance_tracker"));
        state.notify();
        QCOMPARE(shown.screen->route(), PosScreen::Route::shiftOpening);
        state.settings().businessType = BusinessType::attendanceTracker;
        state.notify();
        QCOMPARE(shown.screen->route(), PosScreen::Route::sale);
        state.settings().businessType = BusinessType::restaurant;
        state.shifts().activeShift = Shift{};
        state.notify();
        QCOMPARE(shown.screen->route(), PosScreen::Route::sale);
        state.isLoading = true;
        state.notify();
        QCOMPARE(shown.screen->route(), PosScreen::Route::loading);
    }

    // The floor plan belongs to the sale layout: an attendance station stays on top whatever the
    // stored service type, while the quiet table refresh follows Dine-in without a table alone.
    void floorPlanAndAttendance_data()
    {
        QTest::addColumn<bool>("attendance");
        QTest::addColumn<bool>("table");
        for (const bool attendance : {false, true})
            for (const bool table : {false, true})
                QTest::addRow("%s, Dine-in %s", attendance ? "attendance" : "sale", table ? "at a table" : "no table")
                    << attendance << table;
    }
    void floorPlanAndAttendance()
    {
        QFETCH(bool, attendance);
        QFETCH(bool, table);
        PosState state;
        fillSellingStore(state);
        state.order().presetServiceType(ServiceType::dineIn);
        if (table) {
            TableModel chosen;
            chosen.id = 3;
            chosen.name = QStringLiteral("T3");
            state.tables().selectedTable = chosen;
        }
        if (attendance)
            state.settings().businessType = BusinessType::attendanceTracker;
        Shown shown(state, QSize(1366, 768));
        const auto check = [&](bool station) {
            auto* floorPlan = shown.screen->floorPlan();
            auto* scanner = shown.screen->findChild<AttendanceScannerScreen*>(QStringLiteral("attendanceScanner"));
            QCOMPARE(floorPlan->isVisible(), !station && !table);
            QCOMPARE(scanner != nullptr && scanner->isVisible(), station);
            QCOMPARE(shown.screen->isTableRefreshRunning(), !table);
            // What a finger meets in the middle of the body.
            QWidget* body = floorPlan->parentWidget();
            QWidget* hit = body->childAt(body->rect().center());
            QVERIFY(hit);
            QWidget* expected = station ? static_cast<QWidget*>(scanner)
                : !table                ? static_cast<QWidget*>(floorPlan)
                                        : nullptr;
            if (expected)
                QVERIFY2(hit == expected || expected->isAncestorOf(hit), hit->metaObject()->className());
            else
                QVERIFY(!floorPlan->isAncestorOf(hit) && hit != floorPlan);
        };
        check(attendance);
        // The terminal's business type changes while the screen is open: the other way round.
        state.settings().businessType = attendance ? BusinessType::restaurant : BusinessType::attendanceTracker;
        state.notify();
        QCoreApplication::processEvents();
        check(!attendance);
    }

    void refusedProducts()
    {
        PosState state;
        fillSellingStore(state);
        Shown shown(state);
        const Product latte = state.catalogue().products.at(0);
        const Product tea = state.catalogue().products.at(1);

        state.order().presetServiceType(ServiceType::dineIn);
        state.notify();
        shown.screen->handleProductSelection(latte);
        QCOMPARE(toastTexts(), QStringList({"Please select a floor and table first!"}));
        QVERIFY(state.order().items().isEmpty());

        clearToasts();
        state.order().presetServiceType(ServiceType::takeaway);
        state.notify();
        shown.screen->handleProductSelection(tea);
        QCOMPARE(toastTexts(), QStringList({"Tea is out of stock!"}));
        QVERIFY(state.order().items().isEmpty());

        clearToasts();
        shown.screen->handleProductSelection(latte);
        QCOMPARE(state.order().items().size(), 1);
        state.settings().allowNegativeStock = true;
        shown.screen->handleProductSelection(tea);
        QCOMPARE(state.order().items().size(), 2);
        QVERIFY(toastTexts().isEmpty());
    }

    void promotionGoesOnTheLine()
    {
        PosState state;
        fillSellingStore(state);
        HappyHourPromotion promotion;
        promotion.name = QStringLiteral("Morning");
        promotion.discountType = DiscountType::percentage;
        promotion.discountValue = 20;
        promotion.isActive = true;
        promotion.productIds = {10};
        promotion.startTime = QStringLiteral("00:00");
        promotion.endTime = QStringLiteral("23:59");
        state.catalogue().promotions = {promotion};
        Shown shown(state);
        shown.screen->handleProductSelection(state.catalogue().products.at(0));
        QCOMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items().at(0).promoLabel, QStringLiteral("Morning"));
        QCOMPARE(state.order().items().at(0).discountValue, 20.0);
    }

    void customisedProductAddsTheChosenLine()
    {
        PosState state;
        fillSellingStore(state);
        offerSauce(state);
        Shown shown(state);

        const QRect tile(QPoint(100, 200), QSize(120, 150));
        shown.screen->handleProductSelection(state.catalogue().products.at(0),
                                             QRect(shown.screen->mapToGlobal(tile.topLeft()), tile.size()));
        QTRY_VERIFY(qobject_cast<CustomizationDialog*>(shown.stack.topModal()));
        auto* dialog = qobject_cast<CustomizationDialog*>(shown.stack.topModal());
        auto* add = dialog->findChild<QPushButton*>(QStringLiteral("customAdd"));
        QVERIFY(add);
        QVERIFY2(add->text().contains(QStringLiteral("2.50")), qPrintable(add->text()));
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_COMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items().at(0).selectedModifiers.size(), 1);
        QCOMPARE(state.order().items().at(0).selectedModifiers.at(0).name, QStringLiteral("Sauce - Chili"));
        // The tapped product flies to the cart.
        QVERIFY(shown.stack.window()->findChild<FlyingItem*>());
        QTRY_VERIFY(!shown.stack.window()->findChild<FlyingItem*>());
    }

    // The options dialog by keys alone: Enter adds the chosen line; Esc, and Enter on Cancel, add
    // nothing. Backtab from the dialog reaches Add, then Cancel.
    void optionsDialogAnswersTheKeyboard_data()
    {
        QTest::addColumn<int>("backtabs");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("added");
        QTest::newRow("return adds") << 0 << int(Qt::Key_Return) << true;
        QTest::newRow("keypad enter adds") << 0 << int(Qt::Key_Enter) << true;
        QTest::newRow("esc cancels") << 0 << int(Qt::Key_Escape) << false;
        QTest::newRow("return on add adds") << 1 << int(Qt::Key_Return) << true;
        QTest::newRow("return on cancel cancels") << 2 << int(Qt::Key_Return) << false;
        QTest::newRow("esc on add cancels") << 1 << int(Qt::Key_Escape) << false;
    }
    void optionsDialogAnswersTheKeyboard()
    {
        QFETCH(int, backtabs);
        QFETCH(int, key);
        QFETCH(bool, added);
        PosState state;
        fillSellingStore(state);
        offerSauce(state);
        Shown shown(state);
        shown.screen->handleProductSelection(state.catalogue().products.at(0));
        QTRY_VERIFY(qobject_cast<CustomizationDialog*>(shown.stack.topModal()));
        QWidget* dialog = shown.stack.topModal();
        for (int i = 0; i < backtabs; ++i)
            keyAtWindow(dialog, Qt::Key_Backtab, QString());
        if (backtabs > 0)
            QCOMPARE(dialog->focusWidget()->objectName(),
                     backtabs == 1 ? QStringLiteral("customAdd") : QStringLiteral("customCancel"));
        keyAtWindow(dialog, key, key == Qt::Key_Escape ? QStringLiteral("\x1b") : QStringLiteral("\r"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        if (added)
            QTRY_COMPARE(state.order().items().size(), 1);
        QCoreApplication::processEvents(); // what a cancel could still add
        QCOMPARE(state.order().items().size(), added ? 1 : 0);
        if (added)
            QCOMPARE(state.order().items().at(0).selectedModifiers.at(0).name, QStringLiteral("Sauce - Chili"));
    }

    // Cancel and Add wear a ring a cashier can see while the keyboard is on them, and none
    // before the keyboard comes, in both languages at both widths.
    void optionsButtonsShowTheKeyboardRing_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("window");
        for (const char* language : {"kh", "en"})
            for (const QSize window : {QSize(1024, 768), QSize(1366, 768)})
                QTest::addRow("%s %dx%d", language, window.width(), window.height())
                    << QString::fromLatin1(language) << window;
    }
    void optionsButtonsShowTheKeyboardRing()
    {
        QFETCH(QString, language);
        QFETCH(QSize, window);
        const InterfaceLanguage shownIn(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English);
        PosState state;
        fillSellingStore(state);
        state.settings().setLanguage(language);
        offerSauce(state);
        Shown shown(state, window);
        shown.screen->handleProductSelection(state.catalogue().products.at(0));
        QTRY_VERIFY(qobject_cast<CustomizationDialog*>(shown.stack.topModal()));
        QWidget* dialog = shown.stack.topModal();
        auto* add = named<QPushButton>(dialog, QStringLiteral("customAdd"));
        auto* cancel = named<QPushButton>(dialog, QStringLiteral("customCancel"));
        QCOMPARE(ringInk(add), 0);
        QCOMPARE(ringInk(cancel), 0);
        // A ring all round: at least the button's width twice over, a finger's height and more.
        keyAtWindow(dialog, Qt::Key_Backtab, QString());
        QVERIFY2(ringInk(add) > 2 * add->width(), qPrintable(QString::number(ringInk(add))));
        QCOMPARE(ringInk(cancel), 0);
        const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
        saveScreenshot(&shown.stack, QStringLiteral("options_ring_add_%1_%2").arg(language, size));
        keyAtWindow(dialog, Qt::Key_Backtab, QString());
        QVERIFY2(ringInk(cancel) > 2 * cancel->width(), qPrintable(QString::number(ringInk(cancel))));
        QCOMPARE(ringInk(add), 0);
        saveScreenshot(&shown.stack, QStringLiteral("options_ring_cancel_%1_%2").arg(language, size));
    }

    void scannedProductDoesNotFly()
    {
        PosState state;
        fillSellingStore(state);
        Shown shown(state);
        shown.screen->handleProductSelection(state.catalogue().products.at(0));
        QCOMPARE(state.order().items().size(), 1);
        QVERIFY(!shown.stack.window()->findChild<FlyingItem*>());
        const QRect tile(shown.screen->mapToGlobal(QPoint(40, 200)), QSize(120, 150));
        for (int i = 0; i < 3; ++i)
            shown.screen->handleProductSelection(state.catalogue().products.at(0), tile);
        QCOMPARE(shown.stack.window()->findChildren<FlyingItem*>().size(), 3);
        QTRY_COMPARE(shown.stack.window()->findChildren<FlyingItem*>().size(), 0);
    }

    // A finger's tap on a tile adds its product, whichever column it stands in, the rightmost
    // one too, at both window widths.
    void tapOnEveryColumnAddsItsProduct_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("column"); // of the first row; -1: the rightmost
        for (const int width : {1024, 1366}) {
            QTest::addRow("%d, first", width) << QSize(width, 768) << 0;
            QTest::addRow("%d, second", width) << QSize(width, 768) << 1;
            QTest::addRow("%d, rightmost", width) << QSize(width, 768) << -1;
        }
    }
    void tapOnEveryColumnAddsItsProduct()
    {
        QFETCH(QSize, window);
        QFETCH(int, column);
        PosState state;
        fillSellingStore(state);
        QList<Product> products;
        for (int id = 20; id < 36; ++id) {
            Product p = kit::product(id, QStringLiteral("Item %1").arg(id), 1.0);
            p.categoryId = 1;
            products.append(p);
        }
        state.catalogue().products = products;
        Shown shown(state, window);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.stack));
        ProductGrid* grid = shown.screen->productGrid();
        QWidget* viewport = grid->findChild<QAbstractItemView*>()->viewport();

        // The first row's tiles, left to right.
        QList<std::pair<int, QRect>> row;
        const int top = grid->tileRect(products.first().id).top();
        for (const Product& p : products) {
            const QRect tile = grid->tileRect(p.id);
            if (tile.isValid() && tile.top() == top)
                row.append({p.id, tile});
        }
        QVERIFY2(row.size() >= 3, qPrintable(QString::number(row.size())));
        const auto [id, tile] = row.at(column < 0 ? row.size() - 1 : column);
        // The tile lies whole in the grid's view.
        QVERIFY(QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size()).contains(tile));

        // The headless screen is 800 px wide, and a kinetic list hands a held-back press on to
        // the widget under the finger on the screen: the window moves so that the tile lies on
        // it, as every tile does on a real screen.
        const int offscreen = tile.center().x() - (QGuiApplication::primaryScreen()->geometry().right() - 40);
        if (offscreen > 0) {
            shown.stack.move(shown.stack.pos() - QPoint(offscreen, 0));
            QCoreApplication::processEvents();
        }
        const QRect moved = grid->tileRect(id);
        QCOMPARE(moved.size(), tile.size());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFromGlobal(moved.center()));
        QTRY_COMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items().at(0).product.id, id);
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

    // The card over the sale while the open order is read, and after a read failed: its retry
    // reads again, its dismiss forgets the failure. The back office behind is a closed port.
    void orderLoadCard()
    {
        PosState state;
        fillSellingStore(state);
        Shown screen(state);
        auto* overlay = screen.screen->findChild<QWidget*>(QStringLiteral("orderLoadOverlay"));
        auto* detail = screen.screen->findChild<QLabel*>(QStringLiteral("orderLoadErrorText"));
        QVERIFY(!overlay->isVisible());

        state.order().loadPendingOrderForServiceType(ServiceType::takeaway); // in flight
        QVERIFY(state.order().isLoadingOrder());
        QVERIFY(overlay->isVisible());
        QVERIFY(!detail->isVisible());
        QTRY_VERIFY(!state.order().isLoadingOrder());
        QVERIFY(state.order().orderLoadError() && state.order().canRetryOrderLoad());
        QVERIFY(overlay->isVisible());
        QVERIFY(detail->isVisible());

        QTest::mouseClick(screen.screen->findChild<QPushButton*>(QStringLiteral("orderLoadRetry")), Qt::LeftButton);
        QVERIFY(state.order().isLoadingOrder());
        QVERIFY(!state.order().orderLoadError());
        QTRY_VERIFY(state.order().orderLoadError());
        QTest::mouseClick(screen.screen->findChild<QPushButton*>(QStringLiteral("orderLoadDismiss")), Qt::LeftButton);
        QVERIFY(!state.order().orderLoadError());
        QVERIFY(!state.order().canRetryOrderLoad());
        QVERIFY(!overlay->isVisible());
    }

    // A back office that takes the request and never answers: the read ends at the request
    // limit and the card says why, with Retry and Dismiss. The probe still connects, so the
    // terminal comes back online at once; that must not start the same read again and cover the
    // sale with "Loading" until the cashier gives up.
    void silentBackOfficeEndsTheLoadAtTheLimit()
    {
        QVERIFY(startBackoffice());
        const std::string path = "/api/orders/service-type/Takeaway/pending";
        QVERIFY(m_backoffice->script({{"method", "GET"}, {"path", path}, {"delayMs", 60000}, {"times", -1}}));
        QVERIFY(m_backoffice->resetJournal());
        PosState state;
        fillSellingStore(state);
        aimWithShortLimit(state);
        ConnectivityService* watch = ConnectivityService::instance();
        Shown screen(state);
        auto* overlay = screen.screen->findChild<QWidget*>(QStringLiteral("orderLoadOverlay"));
        auto* detail = screen.screen->findChild<QLabel*>(QStringLiteral("orderLoadErrorText"));

        for (int attempt = 1; attempt <= 2; ++attempt) {
            if (attempt == 1)
                state.order().loadPendingOrderForServiceType(ServiceType::takeaway);
            else { // by keys: the card gave Retry the keyboard
                auto* retry = screen.screen->findChild<QPushButton*>(QStringLiteral("orderLoadRetry"));
                QCOMPARE(retry->window()->focusWidget(), retry);
                QTest::keyClick(retry, Qt::Key_Return);
            }
            QVERIFY(state.order().isLoadingOrder());
            QTRY_VERIFY(!state.order().isLoadingOrder());
            QVERIFY(!watch->isOnline()); // the time-out counts as a network failure
            QVERIFY(state.order().orderLoadTimedOut());
            QVERIFY(overlay->isVisible());
            QVERIFY(detail->isVisible());
            QCOMPARE(detail->text(), ::tr(QStringLiteral("back_office_no_answer")));
            if (attempt == 1 && !qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS")) {
                for (const QLocale::Language language : {QLocale::Khmer, QLocale::English}) {
                    QLocale::setDefault(QLocale(language)); // as the root view sets it
                    state.settings().setLanguage(language == QLocale::Khmer ? QStringLiteral("kh")
                                                                            : QStringLiteral("en"));
                    saveScreenshot(&screen.stack,
                                   QStringLiteral("order-no-answer-") + state.settings().selectedLanguage);
                }
            }
            // The probe connects: online again, and the card stays for the cashier to answer.
            QVERIFY(awaitTask(watch->checkConnection()));
            QVERIFY(!state.order().isLoadingOrder());
            QVERIFY(state.order().orderLoadError() && state.order().canRetryOrderLoad());
            QCOMPARE(reads(path), attempt);
        }

        // Dismissed, the sale is the cashier's again; a later reconnection leaves it so.
        QTest::mouseClick(screen.screen->findChild<QPushButton*>(QStringLiteral("orderLoadDismiss")), Qt::LeftButton);
        QVERIFY(!overlay->isVisible());
        watch->markOffline();
        QVERIFY(awaitTask(watch->checkConnection()));
        QVERIFY(!state.order().isLoadingOrder());
        QVERIFY(!overlay->isVisible());
        QCOMPARE(reads(path), 2);
        watch->setBaseUrlProvider({});
        QVERIFY(m_backoffice->clearScripts());
    }

    // The cart's reload of a table reads the tables first. When that read gets no answer within
    // the limit the order is not read as well (another limit under the loading card): the card
    // says why at once, and its Retry runs the whole reload again.
    void silentTablesEndTheTableReloadAtTheLimit()
    {
        QVERIFY(startBackoffice());
        QVERIFY(m_backoffice->prepareOrders());
        QVERIFY(m_backoffice->script({{"method", "GET"}, {"path", "/api/floors"}, {"delayMs", 60000}, {"times", 1}}));
        QVERIFY(m_backoffice->resetJournal());
        PosState state;
        fillSellingStore(state);
        seatAtTable(state, QStringLiteral("Ground"));
        aimWithShortLimit(state);
        ConnectivityService* watch = ConnectivityService::instance();
        Shown screen(state);
        auto* detail = screen.screen->findChild<QLabel*>(QStringLiteral("orderLoadErrorText"));

        QTest::mouseClick(named<QToolButton>(screen.screen, QStringLiteral("reloadTable")), Qt::LeftButton);
        QVERIFY(state.order().isLoadingOrder());
        QTRY_VERIFY(!state.order().isLoadingOrder());
        QVERIFY(state.order().orderLoadTimedOut());
        QVERIFY(state.order().canRetryOrderLoad());
        QVERIFY(detail->isVisible());
        QCOMPARE(detail->text(), ::tr(QStringLiteral("back_office_no_answer")));
        QCOMPARE(reads("/api/floors"), 1);
        QCOMPARE(reads("/api/orders/table/5/pending"), 0);
        QVERIFY(awaitTask(watch->checkConnection())); // online again; the card stays
        QVERIFY(!state.order().isLoadingOrder());

        // The back office answers again: Retry reads the tables, then the table's order.
        QTest::mouseClick(screen.screen->findChild<QPushButton*>(QStringLiteral("orderLoadRetry")), Qt::LeftButton);
        QVERIFY(state.order().isLoadingOrder());
        QTRY_VERIFY(!state.order().isLoadingOrder());
        QVERIFY(!state.order().orderLoadError());
        QCOMPARE(reads("/api/floors"), 2);
        QCOMPARE(reads("/api/orders/table/5/pending"), 1);
        watch->setBaseUrlProvider({});
        QVERIFY(m_backoffice->clearScripts());
    }

    // A table's order that cannot be read empties the cart under the failure card. Dismissed,
    // by tap or by Escape, the floor plan is back as before the tap: no table, no order, so
    // nothing the cashier does next opens a second order on the table. Tapping it again reads
    // the order the back office still holds.
    void dismissedTableLoadLeavesTheTable_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("tap") << false;
        QTest::newRow("escape") << true;
    }
    void dismissedTableLoadLeavesTheTable()
    {
        QFETCH(bool, byKey);
        QVERIFY(startBackoffice());
        QVERIFY(m_backoffice->prepareOrders());
        const Json seeded = awaitTask(m_backoffice->api().createOrder(
            {{"serviceType", "Dine-in"},
             {"tableId", 5},
             {"status", "Pending"},
             {"items", Json::array({Json{{"productId", 10}, {"productName", "Latte"}, {"quantity", 2.0}}})}}));
        const std::string orderPath = "/api/orders/" + std::to_string(seeded["id"].get<int>());
        PosState state;
        fillSellingStore(state);
        m_backoffice->aim(state.api());
        state.order().presetServiceType(ServiceType::dineIn);
        awaitTask(state.tables().refreshTables());
        std::optional<TableModel> table;
        for (const FloorModel& floor : state.tables().floors)
            for (const TableModel& t : floor.tables)
                if (t.id == 5)
                    table = t;
        QVERIFY(table);
        QVERIFY(m_backoffice->script({{"method", "GET"}, {"path", orderPath}, {"status", 500}, {"times", -1}}));
        QVERIFY(m_backoffice->resetJournal());
        Shown screen(state);
        auto* overlay = screen.screen->findChild<QWidget*>(QStringLiteral("orderLoadOverlay"));
        QWidget* plan = screen.screen->floorPlan();
        QVERIFY(plan->isVisible());

        FloorPlanPanel::applyTapRule(state, *table, plan); // the table's one order, by its id
        QTRY_VERIFY(!state.order().isLoadingOrder());
        QVERIFY(state.order().orderLoadError());
        QVERIFY(overlay->isVisible());
        if (byKey) {
            QWidget* focus = screen.stack.focusWidget();
            QVERIFY(focus && overlay->isAncestorOf(focus));
            QTest::keyClick(focus, Qt::Key_Escape);
        } else {
            QTest::mouseClick(named<QPushButton>(screen.screen, QStringLiteral("orderLoadDismiss")), Qt::LeftButton);
        }
        QVERIFY(!overlay->isVisible());
        QVERIFY(plan->isVisible());
        QVERIFY(!state.tables().selectedTable);
        QVERIFY(!state.order().activeOrderId());
        QVERIFY(state.order().items().isEmpty());
        state.order().addToCartWithQuantity(state.catalogue().products.first(), 1); // a scan under the plan
        QVERIFY(!state.order().isSyncingOrder());

        QVERIFY(m_backoffice->clearScripts());
        FloorPlanPanel::applyTapRule(state, *table, plan);
        QTRY_VERIFY(!state.order().isLoadingOrder());
        QCOMPARE(state.order().activeOrderId(), seeded["id"].get<int>());
        QCOMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items().first().quantity, 2.0);
        QCOMPARE(awaitTask(m_backoffice->api().fetchOrders()).size(), 1);
        for (const Json& entry : m_backoffice->settledJournal())
            QVERIFY2(entry["method"] != "POST", entry.dump().c_str());
    }

    void badges()
    {
        PosState state;
        fillSellingStore(state);
        state.notifications().notifications = {Json{{"isRead", false}}, Json{{"isRead", false}},
                                               Json{{"isRead", false}}, Json{{"isRead", true}},
                                               Json{{"isRead", true}},  Json{{"id", 9}}};
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("A"), 1, 1.5),
                                          kit::cartLine(2, QStringLiteral("B"), 1, 2)};
        Shown shown(state, {700, 900});
        state.notify();
        auto* unread = shown.screen->findChild<QLabel*>(QStringLiteral("unreadBadge"));
        QVERIFY(unread->isVisible());
        QCOMPARE(unread->text(), QStringLiteral("3"));
        QCOMPARE(shown.screen->tabBar()->badgeText(), QStringLiteral("3.5"));
        kit::seed(state.order()).items.clear();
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
        QTRY_COMPARE(state.order().items().size(), 1);
        QVERIFY(shown.stack.window()->findChild<FlyingItem*>());
    }

    // The stand-in holds three units of product 24; one is on the cart already.
    void serialPickerAddsTheChosenUnits()
    {
        QVERIFY(startBackoffice());
        PosState state;
        fillSellingStore(state);
        m_backoffice->aim(state.api());
        Product phone = kit::product(24, QStringLiteral("Tumbler"), 12.0);
        phone.trackingType = TrackingType::serialized;
        CartItem held = kit::cartLine(phone, 1);
        held.serialNumber = QStringLiteral("TMB-0002");
        held.productStockItemId = 2;
        kit::seed(state.order()).items = {held};
        Shown shown(state);
        shown.screen->handleProductSelection(phone, QRect(shown.screen->mapToGlobal(QPoint(200, 200)), QSize(80, 80)));
        auto* dialog = qobject_cast<SerialSelectionDialog*>(shown.stack.topModal());
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->selection().units.size(), 2);
        QVERIFY(!named(dialog, QStringLiteral("serialRow_TMB-0002")));
        auto* confirm = named<QPushButton>(dialog, QStringLiteral("serialConfirm"));
        QVERIFY(!confirm->isEnabled());
        tap(dialog, QStringLiteral("serialPlus"));
        QVERIFY(!named<QPushButton>(dialog, QStringLiteral("serialPlus"))->isEnabled()); // two units offered
        tap(dialog, QStringLiteral("serialRow_TMB-0003"));
        QCOMPARE(confirm->text(), QStringLiteral("Add Selected Serials (1/2)"));
        QVERIFY(!confirm->isEnabled());
        // A scanner types into the search field and ends with Enter.
        auto* search = named<QLineEdit>(dialog, QStringLiteral("serialSearch"));
        QTest::keyClicks(search, QStringLiteral("tmb-0001"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(search->text(), QString());
        QVERIFY(confirm->isEnabled());
        tap(dialog, QStringLiteral("serialConfirm"));
        const QList<CartItem>& lines = state.order().items();
        QTRY_COMPARE(lines.size(), 3);
        for (int i : {1, 2})
            QCOMPARE(lines.at(i).quantity, 1.0);
        QCOMPARE(lines.at(1).serialNumber, std::optional<QString>(QStringLiteral("TMB-0003")));
        QCOMPARE(lines.at(1).productStockItemId, std::optional<int>(3));
        QCOMPARE(lines.at(2).serialNumber, std::optional<QString>(QStringLiteral("TMB-0001")));
        QCOMPARE(lines.at(2).productStockItemId, std::optional<int>(1));
        QVERIFY(shown.stack.window()->findChild<FlyingItem*>());
    }

    void serialPickerEndings_data()
    {
        QTest::addColumn<QString>("reply"); // how the stand-in answers the units
        QTest::addColumn<QString>("page");
        QTest::newRow("refused: empty") << "500"
                                        << "serialEmpty";
        QTest::newRow("cut off: the error and Refresh") << "reset"
                                                        << "serialError";
    }
    void serialPickerEndings()
    {
        QFETCH(QString, reply);
        QFETCH(QString, page);
        QVERIFY(startBackoffice());
        BackofficeFixture::Json script = {
            {"method", "GET"}, {"path", "/api/productstockitems/available"}, {"times", -1}};
        if (reply == QLatin1String("reset"))
            script["fault"] = "reset";
        else
            script["status"] = reply.toInt();
        QVERIFY(m_backoffice->script(script));
        PosState state;
        fillSellingStore(state);
        m_backoffice->aim(state.api());
        Product phone = kit::product(24, QStringLiteral("Tumbler"), 12.0);
        phone.trackingType = TrackingType::serialized;
        Shown shown(state);
        shown.screen->handleProductSelection(phone);
        auto* dialog = qobject_cast<SerialSelectionDialog*>(shown.stack.topModal());
        QVERIFY(dialog);
        QTRY_VERIFY(named(dialog, page)->isVisible());
        QVERIFY(!named<QPushButton>(dialog, QStringLiteral("serialConfirm"))->isEnabled());
        if (page == QLatin1String("serialError")) {
            QVERIFY(!named<QLabel>(dialog, page)->text().isEmpty());
            QVERIFY(m_backoffice->clearScripts());
            tap(dialog, QStringLiteral("serialRefresh"));
            QTRY_COMPARE(dialog->selection().units.size(), 3);
        }
        // Closing adds nothing.
        tap(dialog, QStringLiteral("serialClose"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QVERIFY(state.order().items().isEmpty());
        QVERIFY(m_backoffice->clearScripts());
    }

    void drawerShowsTheRowsWhoseScreensExist()
    {
        PosState state;
        fillSellingStore(state);
        state.session().loggedInUserFullName = QStringLiteral("sokha Chan");
        state.session().roles = {QStringLiteral(" SUPERVISOR "), QStringLiteral("barista")};
        state.shifts().activeShift->totalSales = 1234.5;
        Shown shown(state);
        tap(shown.screen, QStringLiteral("saleLogo"));
        auto* drawer = qobject_cast<DrawerMenu*>(shown.stack.topModal());
        QVERIFY(drawer);
        QCOMPARE(drawer->geometry(), QRect(0, 0, DrawerMenu::panelWidth, 768));
        QCOMPARE(drawerRows(drawer),
                 (QStringList{"drawerTheme", "drawerLanguage", "drawerSalesHistory", "drawerShiftHistory",
                              "drawerPrinterRouting", "drawerKitchenDesigner", "drawerReceiptDesigner",
                              "drawerSalesHistoryDesigner", "drawerStoreProfile", "drawerManageCategories",
                              "drawerManageItems", "drawerCashDrawer", "drawerMembershipCard", "drawerCloseShift",
                              "drawerLockout", "drawerExit"}));
        QCOMPARE(named<QLabel>(drawer, "drawerUserBadge")->text(), QStringLiteral("S"));
        QCOMPARE(named<QLabel>(drawer, "drawerUserRoles")->text(), QStringLiteral("Supervisor, barista"));
        QVERIFY(named<QLabel>(drawer, "drawerShiftSales")->text().endsWith(QStringLiteral("$1,234.50")));
        // A later screen joins with one call, at its place.
        DrawerMenu::addEntry({DrawerMenu::salesHistory,
                              QStringLiteral("drawerTestHistory"),
                              AppIcons::Kind::receipt,
                              QStringLiteral("sales_history"),
                              false,
                              false,
                              {},
                              {},
                              [](QWidget*, PosState&) -> QCoro::Task<void> { co_return; }});
        state.notify();
        QTRY_COMPARE(drawerRows(drawer).indexOf(QStringLiteral("drawerTestHistory")), 3);
        DrawerMenu::removeEntry(QStringLiteral("drawerTestHistory"));
    }

    // The drawer keeps the keyboard while it is open: a store change that rebuilds its rows leaves
    // it on its row, and focus that falls behind the drawer (a control destroyed under it hands it
    // on through the whole window) comes back to it, so a Space never reaches the bar behind.
    void drawerKeepsTheKeyboard()
    {
        PosState state;
        fillSellingStore(state);
        Shown shown(state);
        shown.stack.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shown.stack));
        tap(shown.screen, QStringLiteral("saleLogo"));
        auto* drawer = qobject_cast<DrawerMenu*>(shown.stack.topModal());
        QVERIFY(drawer);
        named(drawer, QStringLiteral("drawerSalesHistory"))->setFocus(Qt::TabFocusReason);
        QWidget* before = QApplication::focusWidget();
        state.notify();
        QTRY_VERIFY(!before->isVisible());
        QVERIFY(QApplication::focusWidget() != before);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("drawerSalesHistory"));
        QVERIFY(drawer->isAncestorOf(QApplication::focusWidget()));

        named(shown.screen, QStringLiteral("exitAppButton"))->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(QApplication::focusWidget() == drawer || drawer->isAncestorOf(QApplication::focusWidget()));
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(drawer->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(QApplication::focusWidget()->objectName()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(shown.stack.modalCount(), 0);
    }

    // At a low window the drawer's last rows lie below the fold: the wheel and a drag bring Close
    // Shift up, a tap where it is shown lands on it, and a store change while the drawer is open
    // (a shift refresh) keeps the rows where the finger left them.
    void drawerScrollsToItsLastRows_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("wheel");
        for (const QSize size : {QSize(1024, 768), QSize(1366, 768)})
            for (const char* language : {"kh", "en"})
                for (const bool wheel : {true, false})
                    QTest::addRow("%dx%d %s %s", size.width(), size.height(), language, wheel ? "wheel" : "drag")
                        << size << QString::fromLatin1(language) << wheel;
    }
    void drawerScrollsToItsLastRows()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(bool, wheel);
        // Without the root view nothing turns the store's language into the interface's: the
        // row's language is set here, or the drawer reads English whatever the row says.
        const InterfaceLanguage shownIn(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English);
        PosState state;
        fillSellingStore(state);
        state.settings().setLanguage(language);
        Shown shown(state, size);
        shown.stack.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shown.stack));
        tap(shown.screen, QStringLiteral("saleLogo"));
        auto* drawer = qobject_cast<DrawerMenu*>(shown.stack.topModal());
        QVERIFY(drawer);
        const auto scroll = [&] { return named<QScrollArea>(drawer, QStringLiteral("drawerScroll")); };
        const auto row = [&] { return named<QWidget>(drawer, QStringLiteral("drawerCloseShift")); };
        const auto rowShown = [&] {
            QWidget* viewport = scroll()->viewport();
            const QRect at(row()->mapTo(viewport, QPoint(0, 0)), row()->size());
            return viewport->rect().contains(at);
        };
        QTRY_VERIFY(scroll() && row());
        QVERIFY(!rowShown());
        QWidget* viewport = scroll()->viewport();
        for (int i = 0; i < 12 && !rowShown(); ++i) {
            if (wheel)
                wheelAt(viewport, viewport->rect().center(), 1);
            else
                dragBy(viewport, QPoint(viewport->width() / 2, viewport->height() - 20), QPoint(0, -200));
            QTest::qWait(wheel ? 0 : 400);
        }
        QTRY_VERIFY(rowShown());
        if (!wheel)
            QTRY_COMPARE(QScroller::scroller(viewport)->state(), QScroller::Inactive);
        else
            saveScreenshot(
                &shown.stack,
                QStringLiteral("drawer-scrolled-%1x%2-%3").arg(size.width()).arg(size.height()).arg(language));

        // The store changes under the open drawer: the rows stay where they were.
        const int scrolled = scroll()->verticalScrollBar()->value();
        state.notify();
        QTest::qWait(50);
        QCOMPARE(scroll()->verticalScrollBar()->value(), scrolled);
        QVERIFY(rowShown());

        QString tapped;
        for (auto* button : drawer->findChildren<QAbstractButton*>())
            connect(button, &QAbstractButton::pressed, drawer, [&tapped, button] { tapped = button->objectName(); });
        const QPoint at = row()->mapTo(&shown.stack, row()->rect().center());
        QTest::mousePress(shown.stack.windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(tapped, QStringLiteral("drawerCloseShift"));
        QTest::mouseRelease(shown.stack.windowHandle(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!qobject_cast<DrawerMenu*>(shown.stack.topModal()));
        while (shown.stack.topModal()) {
            shown.stack.topModal()->done();
            QCoreApplication::processEvents();
        }
    }

    // The first notice stands 20 px from the window's top, on the top bar; none covers the cart
    // header, its table tools or the line at the top of the cart, each stands below the one
    // before it, inside the window; a long Khmer line (no blanks to break at) wraps instead of
    // running past the notice's edge, and a notice too tall for the bar stands below the tools.
    void noticesKeepClearOfTheCartTools_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("longFirst");
        for (const QSize size : {QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080)})
            for (const bool longFirst : {false, true})
                QTest::addRow("%dx%d %s", size.width(), size.height(), longFirst ? "long first" : "short first")
                    << size << longFirst;
    }
    void noticesKeepClearOfTheCartTools()
    {
        QFETCH(QSize, size);
        QFETCH(bool, longFirst);
        PosState state;
        fillSellingStore(state);
        state.settings().setLanguage(QStringLiteral("kh"));
        fillTableWithOptions(state, true);
        Shown shown(state, size);
        state.notify();
        ToastLayer layer(&shown.stack);
        const QString unbroken = QStringLiteral("ម៉ាស៊ីនបោះពុម្ពផ្ទះបាយមិនទាន់បានកំណត់សម្រាប់ស្ថានីយនេះនៅឡើយទេសូមពិនិត្យការកំណត់");
        if (longFirst)
            ToastService::warning(unbroken);
        ToastService::success(QStringLiteral("Saved"));
        if (!longFirst)
            ToastService::warning(unbroken);
        ToastService::info(QStringLiteral("Sent to Kitchen!"));
        QList<ToastWidget*> widgets;
        for (const Toast& toast : ToastService::instance()->activeToasts())
            widgets << layer.widgetFor(toast.id);
        QCOMPARE(widgets.size(), 3);
        QTRY_VERIFY(std::none_of(widgets.begin(), widgets.end(),
                                 [](ToastWidget* w) { return w->property("entering").toBool(); }));
        QTest::qWait(300);

        QWidget* bar = shown.screen->appBar();
        const int barBottom = bar->mapTo(&shown.stack, QPoint(0, bar->height())).y();
        const int right = size.width() - 20;
        // A short first notice stands where its slot is, over the bar and the header's margin; a
        // tall one would cover the header's controls and stands lower.
        if (!longFirst)
            QCOMPARE(widgets[0]->pos(), QPoint(right - ToastWidget::width, 20));
        else
            QVERIFY(widgets[0]->y() > barBottom);
        // What the notices leave in view: the header's and the table strip's controls, and the
        // cart's first line.
        QList<QPair<QString, QRect>> kept;
        for (const char* strip : {"cartHeader", "tableStrip"}) {
            auto* holder = named<QWidget>(shown.screen, QLatin1String(strip));
            QVERIFY2(holder && holder->isVisible(), strip);
            for (QWidget* control : holder->findChildren<QWidget*>()) {
                if (control->isVisible()
                    && (qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)))
                    kept.append(
                        {control->objectName(), QRect(control->mapTo(&shown.stack, QPoint(0, 0)), control->size())});
            }
        }
        auto* lines = shown.screen->findChild<CartLinesList*>();
        QVERIFY(lines && lines->isVisible());
        // The first line that starts in view as the list is scrolled (a new line scrolls the list
        // to its end), with what shows of the one above it.
        const QModelIndex top = lines->indexAt(QPoint(1, 1));
        QRect first = lines->visualRect(top);
        if (first.top() < 0)
            first |= lines->visualRect(top.siblingAtRow(top.row() + 1));
        first = first.intersected(lines->viewport()->rect());
        QVERIFY(first.height() > 0);
        kept.append({QStringLiteral("first line"),
                     QRect(lines->viewport()->mapTo(&shown.stack, first.topLeft()), first.size())});
        QVERIFY(kept.size() > 6);
        for (int i = 0; i < widgets.size(); ++i) {
            const QRect at = widgets[i]->geometry();
            QVERIFY(shown.stack.rect().contains(at));
            QCOMPARE(at.right(), right - 1);
            if (i > 0)
                QVERIFY(at.top() > widgets[i - 1]->geometry().bottom());
            for (const auto& [name, place] : kept)
                QVERIFY2(!at.intersects(place), qPrintable(QStringLiteral("%1 covers %2").arg(i).arg(name)));
        }
        ToastWidget* wrapped = widgets[longFirst ? 0 : 1];
        auto* message = wrapped->findChild<QWidget*>(QStringLiteral("toastMessage"));
        QVERIFY(message);
        const int oneLine = message->fontMetrics().height();
        QVERIFY(message->fontMetrics().horizontalAdvance(unbroken) > 2 * message->width());
        QVERIFY2(message->height() >= 2 * oneLine, qPrintable(QString::number(message->height())));
        saveScreenshot(&shown.stack,
                       QStringLiteral("sale-notices-%1x%2-%3")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(longFirst ? QStringLiteral("long") : QStringLiteral("short")));
        for (const Toast& toast : ToastService::instance()->activeToasts())
            ToastService::instance()->dismiss(toast.id);
    }

    // Every button of a cart line, the split dialog's steppers and the language chooser take a
    // finger (48 px each way, whatever the face drawn), at both widths of a till and in both
    // languages, and a line shows its size and every option whole, over more lines where needed.
    void fingerTargetsAndWholeOptions_data() { languagesAtTillSizes(); }
    void fingerTargetsAndWholeOptions()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const bool khmer = language == QLatin1String("kh");
        const InterfaceLanguage shownIn(khmer ? QLocale::Khmer : QLocale::English);
        PosState state;
        fillSellingStore(state);
        state.settings().setLanguage(language);
        fillTableWithOptions(state, khmer);
        Shown shown(state, size);
        state.notify();
        ToastLayer notices(&shown.stack);
        ToastService::info(::tr(QStringLiteral("sent_to_kitchen")));
        auto* lines = shown.screen->findChild<CartLinesList*>();
        QVERIFY(lines);
        QTRY_VERIFY(lines->isVisible());
        QCoreApplication::processEvents();
        // The table tools stand above the lines, not over them, however short the window.
        auto* tools = named<QWidget>(shown.screen, QStringLiteral("tableStrip"));
        QVERIFY(tools && tools->isVisible());
        const QRect toolsAt(tools->mapTo(&shown.stack, QPoint(0, 0)), tools->size());
        const QRect linesAt(lines->viewport()->mapTo(&shown.stack, QPoint(0, 0)), lines->viewport()->size());
        QVERIFY2(toolsAt.bottom() < linesAt.top(),
                 qPrintable(QStringLiteral("%1 over %2").arg(toolsAt.bottom()).arg(linesAt.top())));
        for (auto* button : tools->findChildren<QWidget*>())
            QVERIFY(!button->isVisible() || tools->rect().contains(button->geometry()));

        const MoneyFormat money = state.money();
        const auto bare = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
        int wrappedPieces = 0;
        for (int row = 0; row < state.order().items().size(); ++row) {
            const CartItem& line = state.order().items().at(row);
            QList<QRect> zones;
            for (const auto part :
                 {CartLinesList::Part::discount, CartLinesList::Part::comment, CartLinesList::Part::minus,
                  CartLinesList::Part::quantity, CartLinesList::Part::plus}) {
                const QRect zone = lines->partRect(row, part);
                const QString what = QStringLiteral("row %1 part %2: %3x%4")
                                         .arg(row)
                                         .arg(int(part))
                                         .arg(zone.width())
                                         .arg(zone.height());
                QVERIFY2(zone.width() >= AppTheme::Size::touch && zone.height() >= AppTheme::Size::touch,
                         qPrintable(what));
                QVERIFY2(zone.left() >= 0 && zone.right() < lines->viewport()->width(), qPrintable(what));
                for (const QRect& other : zones)
                    QVERIFY2(!zone.intersects(other), qPrintable(what));
                zones.append(zone);
            }
            QStringList expected{line.productName()};
            for (const CartItemModifier& modifier : line.selectedModifiers) {
                QString text = QStringLiteral(" └ ") + modifier.name;
                if (modifier.price > 0)
                    text += QStringLiteral(" (+") + money.formatPrice(modifier.price) + QLatin1Char(')');
                expected << text;
            }
            const QList<QStringList> shownText = lines->shownText(row);
            QCOMPARE(shownText.size(), expected.size());
            for (int piece = 0; piece < expected.size(); ++piece) {
                const QString joined = shownText.at(piece).join(QString());
                QVERIFY2(!joined.contains(QChar(0x2026)), qPrintable(joined));
                QCOMPARE(bare(joined), bare(expected.at(piece)));
                wrappedPieces += shownText.at(piece).size() > 1;
            }
        }
        // The cart is narrow at 1024 px: the longest name and option take a second line there.
        if (size.width() == 1024)
            QVERIFY(wrappedPieces > 0);

        auto* chooser = named<QWidget>(shown.screen, QStringLiteral("languageButton"));
        QVERIFY(chooser && chooser->isVisible());
        QVERIFY(chooser->width() >= AppTheme::Size::touch && chooser->height() >= AppTheme::Size::touch);
        const QString picture = QStringLiteral("-%1-%2x%3").arg(language).arg(size.width()).arg(size.height());
        saveScreenshot(&shown.stack, QStringLiteral("sale-cart-options") + picture);
        QTest::mouseClick(chooser, Qt::LeftButton);
        auto* selector = shown.screen->findChild<LanguageSelectorWidget*>();
        QTRY_VERIFY(selector->menu() && selector->menu()->isVisible());
        saveScreenshot(&shown.stack, QStringLiteral("sale-language-menu") + picture);
        selector->closeMenu();

        auto* split = new SplitOrderDialog(state);
        auto task = shown.stack.openModal(split);
        QCoreApplication::processEvents();
        for (int row = 0; row < state.order().items().size(); ++row) {
            for (const QString& name : {QStringLiteral("lineMinus%1"), QStringLiteral("linePlus%1")}) {
                auto* button = named<QWidget>(split, name.arg(row));
                QVERIFY2(button, qPrintable(name.arg(row)));
                QVERIFY2(button->width() >= AppTheme::Size::touch && button->height() >= AppTheme::Size::touch,
                         qPrintable(name.arg(row)));
            }
        }
        saveScreenshot(&shown.stack, QStringLiteral("sale-split-dialog") + picture);
        split->done();
        for (const Toast& toast : ToastService::instance()->activeToasts())
            ToastService::instance()->dismiss(toast.id);
    }

    // At a narrow window a long floor name gives way at its end; the table's name and the order
    // number stay whole.
    void tableHeaderKeepsTheTableName_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("kh") << "kh";
        QTest::newRow("en") << "en";
    }
    void tableHeaderKeepsTheTableName()
    {
        QFETCH(QString, language);
        PosState state;
        fillSellingStore(state);
        state.settings().setLanguage(language);
        const FloorModel floor = seatAtTable(state, QStringLiteral("ជាន់ផ្ទាល់ដី សួនខាងក្រោយ Riverside Garden Terrace"));
        Shown shown(state, QSize(1024, 768));
        state.notify();
        auto* label = named<ElidedLabel>(shown.screen, QStringLiteral("cartTableLabel"));
        QVERIFY(label);
        QTRY_VERIFY(label->isVisible());
        const QString shownText = label->shownText();
        QVERIFY2(shownText != label->text(), qPrintable(shownText)); // too long for the header at this width
        QVERIFY2(shownText.endsWith(QStringLiteral(" - T1 (#12)")), qPrintable(shownText));
        QVERIFY2(shownText.startsWith(floor.name.left(3)), qPrintable(shownText));
        saveScreenshot(&shown.stack, QStringLiteral("table-header-1024-") + language);
    }

    // Every target a finger meets on the sale screen is at least 48 px high: the language
    // chooser, the order discount's edit button and the rows of the service type's open list.
    void targetsAreFingerHigh()
    {
        PosState state;
        fillSellingStore(state);
        Shown shown(state, QSize(1024, 768));
        auto* language = named<QWidget>(shown.screen, QStringLiteral("languageButton"));
        QVERIFY(language);
        QVERIFY2(language->height() >= AppTheme::Size::touch, qPrintable(QString::number(language->height())));
        auto* discount = named<QWidget>(shown.screen, QStringLiteral("editOrderDiscount"));
        QVERIFY(discount);
        QVERIFY(discount->width() >= AppTheme::Size::touch && discount->height() >= AppTheme::Size::touch);
        auto* serviceType = named<QComboBox>(shown.screen, QStringLiteral("serviceTypeChooser"));
        QVERIFY(serviceType && serviceType->count() > 1);
        QVERIFY(serviceType->height() >= AppTheme::Size::touch);
        serviceType->showPopup();
        QTRY_VERIFY(serviceType->view()->isVisible());
        for (int row = 0; row < serviceType->count(); ++row)
            QVERIFY2(serviceType->view()->visualRect(serviceType->model()->index(row, 0)).height()
                         >= AppTheme::Size::touch,
                     qPrintable(serviceType->itemText(row)));
        saveScreenshot(serviceType->view()->window(), QStringLiteral("service-type-list"));
        serviceType->hidePopup();
    }

    // The rows whose screens need a right: a cashier without it is asked for a supervisor, and a
    // refusal opens nothing; with the right the screen opens at once.
    void drawerRowsAskForTheirRights_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("screen");
        QTest::newRow("sales history") << "drawerSalesHistory"
                                       << "view_sales_history"
                                       << "salesHistorySheet";
        QTest::newRow("shift history") << "drawerShiftHistory"
                                       << "view_shifts"
                                       << "shiftHistoryDialog";
        QTest::newRow("kitchen designer") << "drawerKitchenDesigner"
                                          << "manage_settings"
                                          << "kitchenTemplateDesigner";
        QTest::newRow("receipt designer") << "drawerReceiptDesigner"
                                          << "manage_settings"
                                          << "receiptTemplateDesigner";
        QTest::newRow("report designer") << "drawerSalesHistoryDesigner"
                                         << "manage_settings"
                                         << "salesHistoryTemplateDesigner";
    }
    void drawerRowsAskForTheirRights()
    {
        QFETCH(QString, row);
        QFETCH(QString, permission);
        QFETCH(QString, screen);
        PosState state;
        fillSellingStore(state);
        state.session().roles = {QStringLiteral("cashier")};
        state.session().permissionsLoaded = true;
        Shown shown(state);
        const auto top = [&] { return shown.stack.topModal() ? shown.stack.topModal()->objectName() : QString(); };

        tap(shown.screen, QStringLiteral("saleLogo"));
        tapDrawerRow(shown.stack.topModal(), row);
        QTRY_COMPARE(top(), QStringLiteral("supervisorPinDialog"));
        tap(shown.stack.topModal(), QStringLiteral("supervisorCancel"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QCoreApplication::processEvents();
        QVERIFY(!named(&shown.stack, screen));
        QVERIFY(toastTexts().contains(::tr(QStringLiteral("supervisor_auth_failed"))));

        state.session().permissions = {permission};
        tap(shown.screen, QStringLiteral("saleLogo"));
        tapDrawerRow(shown.stack.topModal(), row);
        QTRY_COMPARE(top(), screen);
        shown.stack.topModal()->done();
        QTRY_COMPARE(shown.stack.modalCount(), 0);
    }

    // Logout from the drawer asks first, then for the settings right, and releases the tenant.
    void drawerLogoutReleasesTheTenant()
    {
        PosState state;
        fillSellingStore(state);
        state.session().clientCode = QStringLiteral("DEMO");
        state.session().permissionsLoaded = true;
        state.session().permissions = {QStringLiteral("manage_settings")};
        Shown shown(state);
        tap(shown.screen, QStringLiteral("saleLogo"));
        QTRY_VERIFY(qobject_cast<DrawerMenu*>(shown.stack.topModal()));
        tap(shown.stack.topModal(), QStringLiteral("drawerLogout"));
        QTRY_VERIFY(shown.stack.topModal() && shown.stack.topModal()->objectName() == QLatin1String("logoutDialog"));
        tap(shown.stack.topModal(), QStringLiteral("logoutConfirm"));
        QTRY_VERIFY(state.session().clientCode.isEmpty());
        QTRY_COMPARE(shown.stack.modalCount(), 0);
    }

    void drawerUserBadge_data()
    {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("cashierId");
        QTest::addColumn<QString>("letter");
        QTest::newRow("full name") << "dara Vann"
                                   << "dara"
                                   << "D";
        QTest::newRow("cashier id without a name") << ""
                                                   << "sreymom"
                                                   << "S";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "U";
    }
    void drawerUserBadge()
    {
        QFETCH(QString, fullName);
        QFETCH(QString, cashierId);
        PosState state;
        state.session().loggedInUserFullName = fullName;
        state.session().cashierId = cashierId;
        QTEST(DrawerMenu::badgeLetter(state), "letter");
    }

    void drawerWithoutShiftIsEmpty()
    {
        PosState state;
        fillSellingStore(state);
        state.shifts().activeShift.reset();
        DrawerMenu drawer(state);
        QVERIFY(drawerRows(&drawer).isEmpty());
        state.settings().businessType = BusinessType::attendanceTracker;
        DrawerMenu attendance(state);
        QVERIFY(drawerRows(&attendance).contains(QStringLiteral("drawerExit")));
        QVERIFY(!named(&attendance, QStringLiteral("drawerShiftSales")));
    }

    // Opening the cash drawer from the menu is guarded and logged; the Cashier Printer is "None".
    void cashDrawerFromTheMenu_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("opened");
        QTest::newRow("cashier: refused") << QStringList{"cashier"} << false;
        QTest::newRow("admin") << QStringList{"admin"} << true;
    }
    void cashDrawerFromTheMenu()
    {
        QFETCH(QStringList, roles);
        QFETCH(bool, opened);
        PosState state;
        fillSellingStore(state);
        state.session().roles = roles;
        state.session().cashierId = QStringLiteral("sokha");
        state.session().permissionsLoaded = true;
        LogService::clear();
        Shown shown(state);
        tap(shown.screen, QStringLiteral("saleLogo"));
        tapDrawerRow(shown.stack.topModal(), QStringLiteral("drawerCashDrawer"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        const auto logged = [] {
            for (const LogEntry& entry : LogService::logs())
                if (entry.message.contains(QStringLiteral("Cash drawer opened from the menu by sokha")))
                    return true;
            return false;
        };
        if (opened)
            QTRY_VERIFY(logged());
        QCoreApplication::processEvents();
        QCOMPARE(logged(), opened);
    }

    void exitAsksAndWaitsForThePush_data()
    {
        QTest::addColumn<bool>("pushing");
        QTest::addColumn<bool>("pushEnds");
        QTest::addColumn<int>("exits");
        QTest::newRow("nothing to wait for") << false << false << 1;
        QTest::newRow("the push ends in time") << true << true << 1;
        QTest::newRow("the push outlasts the wait") << true << false << 0;
    }
    void exitAsksAndWaitsForThePush()
    {
        QFETCH(bool, pushing);
        QFETCH(bool, pushEnds);
        QFETCH(int, exits);
        int exited = 0;
        ExitConfirmDialog::setExitHandler([&exited] { ++exited; });
        ExitConfirmDialog::setPushWaitForTesting(pushEnds ? 5000 : 30);
        PosState state;
        fillSellingStore(state);
        if (pushing) {
            // The cart's push is held by the back office: a second in time, ten past the wait.
            QVERIFY(startBackoffice());
            QVERIFY(m_backoffice->clearScripts());
            m_backoffice->aim(state.api());
            QVERIFY(m_backoffice->script(
                Json{{"method", "POST"}, {"path", "/api/orders"}, {"delayMs", pushEnds ? 1000 : 10000}}));
        }
        Shown shown(state);
        tap(shown.screen, QStringLiteral("saleLogo"));
        tapDrawerRow(shown.stack.topModal(), QStringLiteral("drawerExit"));
        QTRY_VERIFY(qobject_cast<ExitConfirmDialog*>(shown.stack.topModal()));
        // Cancel changes nothing.
        tap(shown.stack.topModal(), QStringLiteral("exitCancel"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QCOMPARE(exited, 0);
        tap(shown.screen, QStringLiteral("exitAppButton"));
        if (pushing)
            state.order().syncActiveOrder(); // not awaited: it is what the exit waits for
        tap(shown.stack.topModal(), QStringLiteral("exitConfirm"));
        if (pushEnds) {
            QTRY_VERIFY(toastTexts().contains(QStringLiteral("Saving the order before exiting...")));
            QCOMPARE(exited, 0);
        }
        if (exits)
            QTRY_COMPARE(exited, exits);
        else
            QTRY_VERIFY(
                toastTexts().contains(QStringLiteral("The order is not saved yet. Try exiting again in a moment.")));
        QCOMPARE(exited, exits);
        ExitConfirmDialog::setExitHandler([] {});
        ExitConfirmDialog::setPushWaitForTesting(8000);
    }

    void notificationMessagePieces_data()
    {
        using P = NotificationMessage::Piece;
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QList<P>>("pieces");
        QTest::newRow("empty") << ""
                               << "$" << QList<P>{P{}};
        QTest::newRow("one pair and an unpaired mark") << "a **b** c **d"
                                                       << "$" << QList<P>{{"a "}, {"b", true}, {" c **d"}};
        QTest::newRow("marks close on their own line only") << "**x\ny** **z**"
                                                            << "$" << QList<P>{{"**x\ny"}, {" ", true}, {"z**"}};
        QTest::newRow("dollars in red with a riel base")
            << "**$5** **៛200** **5$**"
            << "៛" << QList<P>{{"$5", true, true}, {" "}, {"៛200", true, true}, {" "}, {"5$", true}};
        QTest::newRow("markup stays text") << "<b>x</b>"
                                           << "$" << QList<P>{{"<b>x</b>"}};
    }
    void notificationMessagePieces()
    {
        QFETCH(QString, message);
        QFETCH(QString, symbol);
        QFETCH(QList<NotificationMessage::Piece>, pieces);
        QVERIFY(NotificationMessage::pieces(message, symbol) == pieces);
    }

    void notificationTimes_data()
    {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zone mark") << "2025-01-10T07:05:09Z"
                                   << "2025-01-10 14:05:09";
        QTest::newRow("no zone mark, a blank") << "2025-01-10 07:05:09"
                                               << "2025-01-10 14:05:09";
        QTest::newRow("after 17:00 UTC") << "2025-01-10T17:30:00Z"
                                         << "2025-01-11 00:30:00";
    }
    void notificationTimes()
    {
        QFETCH(QString, timestamp);
        QTEST(NotificationMessage::timeText(Json{{"timestamp", timestamp.toStdString()}}), "shown");
        QCOMPARE(NotificationMessage::timeText(Json{{"id", 1}}), QString());
    }

    // A field of another kind than its own reads as absent: the message as the fallback, the
    // notification as unread, no id (an id beyond int's range included, which must never turn
    // into another notification's), and a time that cannot be read as now.
    void notificationWrongKinds_data()
    {
        QTest::addColumn<QString>("notification");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("id"); // -1: none
        QTest::addColumn<QString>("time");
        const QString now = QStringLiteral("2025-01-10 14:05:09");
        QTest::newRow("as sent") << R"({"id":3,"message":"Hi","isRead":true,"timestamp":"2025-01-01T00:00:00Z"})"
                                 << "Hi" << true << 3 << "2025-01-01 07:00:00";
        QTest::newRow("absent") << "{}"
                                << "-" << false << -1 << "";
        QTest::newRow("nulls") << R"({"id":null,"message":null,"isRead":null,"timestamp":null})"
                               << "-" << false << -1 << "";
        QTest::newRow("numbers and truth values as text")
            << R"({"id":"3","message":"Hi","isRead":"true","timestamp":"yesterday"})"
            << "Hi" << false << -1 << now;
        QTest::newRow("text as number, time as number") << R"({"id":3.0,"message":5,"isRead":1,"timestamp":1736492709})"
                                                        << "-" << false << -1 << now;
        QTest::newRow("id beyond int") << R"({"id":4294967299,"message":["Hi"],"timestamp":{}})"
                                       << "-" << false << -1 << now;
    }
    void notificationWrongKinds()
    {
        QFETCH(QString, notification);
        QFETCH(int, id);
        DateHelper::setClock([] { return QDateTime(QDate(2025, 1, 10), QTime(7, 5, 9), Qt::UTC); });
        const auto resetClock = qScopeGuard([] { DateHelper::resetClock(); });
        const Json n = Json::parse(notification.toStdString());
        QTEST(NotificationMessage::text(n, "message", QStringLiteral("-")), "message");
        QTEST(NotificationMessage::isRead(n), "read");
        QCOMPARE(NotificationMessage::id(n).value_or(-1), id);
        QTEST(NotificationMessage::timeText(n), "time");
    }

    void notificationsDialogFromTheBell()
    {
        QVERIFY(startBackoffice());
        PosState state;
        fillSellingStore(state);
        m_backoffice->aim(state.api());
        awaitTask(state.notifications().loadNotifications());
        QCOMPARE(state.notifications().notifications.size(), 2);
        Shown shown(state, {680, 560});
        tap(shown.screen, QStringLiteral("notificationsButton"));
        auto* dialog = qobject_cast<NotificationsDialog*>(shown.stack.topModal());
        QVERIFY(dialog);
        QCOMPARE(NotificationsDialog::widthFor({680, 560}), 626); // 625.6
        QCOMPARE(NotificationsDialog::listHeightFor({680, 560}), 364);
        QCOMPARE(dialog->findChildren<QToolButton*>(QStringLiteral("notificationMarkRead")).size(), 2);
        // Marking one read keeps the dialog open and shows the store's new list.
        dialog->findChildren<QToolButton*>(QStringLiteral("notificationMarkRead")).first()->click();
        QTRY_COMPARE(dialog->findChildren<QToolButton*>(QStringLiteral("notificationMarkRead")).size(), 1);
        QCOMPARE(shown.stack.topModal(), dialog);
        tap(dialog, QStringLiteral("notificationsClearAll"));
        QTRY_VERIFY(named(dialog, QStringLiteral("notificationsEmpty")));
        QVERIFY(!named<QWidget>(dialog, QStringLiteral("notificationsClearAll"))->isVisible());
        tap(dialog, QStringLiteral("notificationsClose"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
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
        const QStringList names = {"កាហ្វេទឹកដោះគោ", "Iced Latte", "តែបៃតង", "Croissant au beurre",        "នំប៉័ង",
                                   "Orange Juice", "Mocha",      "បាយឆា",  "Cappuccino Grande Extra Hot"};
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
        kit::seed(state.order()).items = {kit::cartLine(20, names.at(0), 2.25, 2),
                                          kit::cartLine(21, names.at(1), 3.25, 1.5)};
        Shown shown(state, size);
        state.notify();
        saveScreenshot(&shown.stack,
                       QStringLiteral("sale-%1x%2-%3-%4")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light")));
        QLocale::setDefault(before);
    }

    // The sale screen is dressed by name in both themes: a theme switch installs the other sheet
    // and nothing on the screen sets a sheet of its own again.
    void saleScreenIsDressedByName()
    {
        PosState state;
        fillSellingStore(state);
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Latte"), 2.5, 1)};
        CustomerModel customer; // shows the customer card, its avatar and the redeem button
        customer.id = 7;
        customer.name = QStringLiteral("Sokha Chan");
        customer.loyaltyPoints = 120;
        kit::seed(state.order()).selectedCustomer = customer;
        Shown shown(state, QSize(1366, 768));
        state.notify();
        const auto ownSheets = [&shown] {
            QStringList own;
            for (QWidget* w : shown.screen->findChildren<QWidget*>())
                if (!w->styleSheet().isEmpty())
                    own << QLatin1String(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
            return own;
        };
        QCOMPARE(ownSheets().join(QStringLiteral(", ")), QString());
        state.settings().toggleTheme();
        QCoreApplication::processEvents();
        QCOMPARE(qApp->styleSheet(), Look::sheet(AppTheme::forMode(true)));
        QCOMPARE(ownSheets().join(QStringLiteral(", ")), QString());
    }

    void narrowTabsFollowAStroke()
    {
        PosState state;
        fillSellingStore(state);
        Shown shown(state, {700, 900});
        QWidget* viewport = shown.screen->productGrid()->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(500, 300));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(300, 320), 50);
        QCOMPARE(shown.screen->tabBar()->currentIndex(), 1);
        QVERIFY(state.order().items().isEmpty());              // a stroke is no tap
        QWidget* cart = shown.stack.childAt(QPoint(350, 500)); // whatever the ticket tab shows there
        QVERIFY(cart);
        QTest::mousePress(cart, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseRelease(cart, Qt::LeftButton, {}, QPoint(110, 300), 50); // a scroll, not a stroke
        QCOMPARE(shown.screen->tabBar()->currentIndex(), 1);
        QTest::mousePress(cart, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseRelease(cart, Qt::LeftButton, {}, QPoint(300, 110), 50);
        QCOMPARE(shown.screen->tabBar()->currentIndex(), 0);
    }

    // Where the keyboard is, for a person to look at (KIRRALO_SCREENSHOTS): the ring on a bar
    // button, a cart line's button, the cart's actions and a drawer row.
    void lookAtKeyboardRings_data() { languagesAtTillSizes(); }
    void lookAtKeyboardRings()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const InterfaceLanguage shownIn(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English);
        PosState state;
        fillSellingStore(state);
        state.settings().setLanguage(language);
        kit::seed(state.order()).items = {kit::cartLine(20, QStringLiteral("Iced Latte"), 2.25, 2),
                                          kit::cartLine(21, QStringLiteral("នំប៉័ងសាច់"), 3.25, 1)};
        Shown shown(state, size);
        state.notify();
        shown.stack.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shown.stack));
        const QString suffix = QStringLiteral("%1-%2x%3").arg(language).arg(size.width()).arg(size.height());
        for (const char* name : {"saleLogo", "notificationsButton", "languageButton", "cartLines", "attachCustomer",
                                 "editOrderDiscount", "checkout"}) {
            QWidget* control = named(shown.screen, QLatin1String(name));
            QVERIFY2(control, name);
            control->setFocus(Qt::TabFocusReason);
            QTest::keyClick(control, Qt::Key_Shift); // the keyboard is in use
            if (QLatin1String(name) == QLatin1String("cartLines"))
                QTest::keyClick(control, Qt::Key_Right);
            saveScreenshot(&shown.stack, QStringLiteral("keys-%1-%2").arg(QLatin1String(name), suffix));
        }
        named(shown.screen, QStringLiteral("saleLogo"))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<DrawerMenu*>(shown.stack.topModal()));
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        saveScreenshot(&shown.stack, QStringLiteral("keys-drawer-") + suffix);
        shown.stack.topModal()->done();
    }

    // The drawer and the notifications for a person to look at (KIRRALO_SCREENSHOTS).
    void lookAtDrawerAndNotifications_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("kh")})
            for (const bool dark : {false, true})
                QTest::addRow("%s-%s", qPrintable(language), dark ? "dark" : "light") << language << dark;
    }
    void lookAtDrawerAndNotifications()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QString, language);
        QFETCH(bool, dark);
        const QLocale before;
        QLocale::setDefault(QLocale(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English));
        PosState state;
        fillSellingStore(state);
        state.settings().setLanguage(language);
        state.settings().isDarkMode = dark;
        state.session().loggedInUserFullName = QStringLiteral("Sokha Chan");
        state.session().roles = {QStringLiteral("cashier")};
        state.shifts().activeShift->totalSales = 152.75;
        state.notifications().notifications = {Json{{"id", 1},
                                                    {"type", "LowStock"},
                                                    {"title", "Low stock"},
                                                    {"message", "**Ground Coffee 250 g** has **4** left."},
                                                    {"isRead", false},
                                                    {"createdAt", "2026-12-14T02:15:00Z"}},
                                               Json{{"id", 2},
                                                    {"type", "Success"},
                                                    {"title", "ការបញ្ជាទិញថ្មី"},
                                                    {"message", "Order **#41** paid at table T4."},
                                                    {"isRead", false},
                                                    {"createdAt", "2026-12-14T01:05:00Z"}},
                                               Json{{"id", 3},
                                                    {"type", "Warning"},
                                                    {"title", "Shift open for 10 hours"},
                                                    {"message", "Close the shift of **sokha**."},
                                                    {"isRead", true},
                                                    {"createdAt", "2026-12-13T11:00:00Z"}}};
        Shown shown(state);
        state.notify();
        const QString suffix = language + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
        tap(shown.screen, QStringLiteral("saleLogo"));
        QTRY_VERIFY(shown.stack.topModal());
        saveScreenshot(&shown.stack, QStringLiteral("drawer-") + suffix);
        shown.stack.topModal()->done();
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        tap(shown.screen, QStringLiteral("notificationsButton"));
        QTRY_VERIFY(shown.stack.topModal());
        saveScreenshot(&shown.stack, QStringLiteral("notifications-") + suffix);
        shown.stack.topModal()->done();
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

KIRRALO_TEST_MAIN(TestPosScreen)
} // namespace test_pos_screen
#include "test_pos_screen.moc"
