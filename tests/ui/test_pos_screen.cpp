#include "builders.h"
#include "ink_pixels.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "models/money_format.h"
#include "order_seed.h"
#include "sale_screen.h"
#include "screens/cart/cart_lines_list.h"
#include "screens/common/drawer_menu.h"
#include "screens/membership/attendance_scanner_screen.h"
#include "screens/sale/customization_dialog.h"
#include "screens/sale/flying_item.h"
#include "screens/sale/product_grid.h"
#include "screens/sale/sale_app_bar.h"
#include "screens/sale/sale_tab_bar.h"
#include "screens/sale/serial_selection_dialog.h"
#include "screens/tables/floor_plan_panel.h"
#include "screens/tables/split_order_dialog.h"
#include "shell/connectivity_service.h"
#include "shell/toast_service.h"
#include "state/notification_center/notification_center.h"
#include "tables_seed.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/look.h"
#include "ui/language_selector_widget.h"
#include "ui/toast_layer.h"
#include "widget_taps.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

namespace test_pos_screen {

using namespace saleScreen;

// The sale screen as a cashier meets it: which page and layout show, what a picked or scanned
// product does, the serial picker, the badges, and the finger targets of the cart and the bar.
namespace {
using Json = nlohmann::ordered_json;

// The latte asks for its Required sauce: Chili (+0.50, chosen at first) or Garlic.
void offerSauce(PosState& state)
{
    // Ties the group to product 10, the latte that the callers pick with products.at(0). Call it
    // before the pick, since a product picked without a matching group goes straight to the cart
    // with no dialog. The cart line later names the choice as group and option together, "Sauce -
    // Chili".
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
    // Assigning the list drops whatever groups were there, so Sauce is the one group the options
    // dialog has to ask about.
    state.catalogue().modifierGroups = {sauce};
}

// The pixels of `button` (on the dialog's card) in the colour of the keyboard's focus ring.
int ringInk(QWidget* button)
{
    // The light theme's colours are fixed here, so the count means something only while the dialog
    // is drawn light. The case that uses it builds its LookRow with dark set to false for that
    // reason.
    const AppTheme& theme = AppTheme::light();
    return inkPixels(button, theme.focusRing, theme.card);
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data supplies the rows for the slot of the same name. A failed QVERIFY or QCOMPARE returns from
// the function it stands in, so the lines after it do not run, while cleanup still does.
class TestPosScreen : public QObject {
    Q_OBJECT
    // The stand-in back office, for the cases that read from it or write to it.
    IntegrationFixture m_env;
    // Bound to a part of m_env, so m_env has to stay declared above it: members are initialised in
    // the order of their declaration.
    BackofficeFixture& m_backoffice = m_env.backoffice();

private slots:
    // Runs once, before the first case; init and cleanup run around every data row, not just once
    // per function.
    void initTestCase() { setUpProgram(); }
    // Several cases compare the whole list of toast texts, so a message left by an earlier case
    // would make them fail.
    void init() { clearToasts(); }
    void cleanup() { m_env.verifyNothingReopened(); }

    // The sizes stand right at the limits. Width 799 against 800 decides the wide layout, and 599
    // against 600 decides rows or tiles in the product grid. The compact bar needs a narrow window
    // that is also taller than wide: 799x900 is compact, while 799x600 and 800x1200 are not.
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
    // Checks the layout the window opens in, then resizes the same window across the 800 px limit
    // and checks that the layout has turned over.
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
        // The tabs switch between products and ticket in the narrow layout; the wide one does
        // without them.
        QCOMPARE(shown.screen->tabBar()->isVisible(), !wide);
        for (const char* name : {"lockoutButton", "exitAppButton", "themeButton", "minimizeButton"})
            QCOMPARE(shown.screen->findChild<QWidget*>(QLatin1String(name))->isVisible(), !compact);
        // Crossing the line moves the shared pieces without losing them.
        shown.stack.resize(wide ? QSize(700, 900) : QSize(1280, 800));
        // A resize leaves layout work posted in the event queue. Running it here lets the screen
        // settle before it is read.
        QCoreApplication::processEvents();
        // A wide row went down to 700x900 and a narrow one up to 1280x800, so whichever layout the
        // row began with must now be the opposite one.
        QCOMPARE(shown.screen->isWideLayout(), !wide);
        QVERIFY(shown.screen->productGrid()->isVisible());
    }

    // An attendance terminal: the brand-coloured bar holds the menu button and the station's name
    // only, and the station inside the screen looks exactly as it does on its own.
    void attendanceStation_data() { addTillWindowRows(); }
    // Checks the bar's contents and clicks first, then compares the embedded station with a
    // free-standing one pixel by pixel, and last turns the same screen back into a selling one.
    void attendanceStation()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        // The time stays fixed until the end of the case, so anything drawn from this clock is the
        // same in two grabs taken one after the other.
        const FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(2, 15), Qt::UTC));
        const InterfaceLanguage shownIn(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English);
        PosState state;
        fillSellingStore(state);
        state.settings().setLanguage(language);
        state.settings().businessType = BusinessType::attendanceTracker;
        // This setting and the next are switched on so that the hidden orderPassButton and
        // membershipButton below prove something: the attendance bar hides them even though the
        // store has them enabled.
        state.settings().enablePrintOrderPass = true;
        state.settings().enableMembershipCard = true;
        // No shift is open, and the station must show all the same; a selling store in this state
        // would be sent to the shift opening.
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
        // Compares a point near the right edge with one in the middle, both two pixels from the
        // top. A gradient running across the bar would give them different colours. The
        // coordinates come from the picture's own width, so they hold when a grab has more pixels
        // than the widget has units.
        QCOMPARE(barPicture.pixelColor(barPicture.width() - 2, 2), barPicture.pixelColor(barPicture.width() / 2, 2));
        // The title is a name here, not the reload; the menu button opens the drawer.
        QSignalSpy reloads(bar, &SaleAppBar::reloadRequested);
        // A spy records from its construction on, so both are made before the clicks they count.
        QSignalSpy drawers(bar, &SaleAppBar::drawerRequested);
        QTest::mouseClick(named<QToolButton>(bar, QStringLiteral("saleTitle")), Qt::LeftButton);
        QCOMPARE(reloads.count(), 0);
        QTest::mouseClick(named<QToolButton>(bar, QStringLiteral("saleMenuButton")), Qt::LeftButton);
        QCOMPARE(drawers.count(), 1);

        auto* station = named<AttendanceScannerScreen>(shown.screen, QStringLiteral("attendanceScanner"));
        QVERIFY(station && station->isVisible());
        // The second station shares the state but has no sale screen round it. It takes the
        // embedded one's size, because the pixel loop below reads both pictures at the same
        // coordinates and the size check before it must hold.
        AttendanceScannerScreen alone(state, true);
        alone.resize(station->size());
        alone.show();
        // Lets the new window lay itself out before it is grabbed.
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
        // One pixel in 400 may differ. For a station of 1024x700 that is 716800 / 400 = 1792
        // pixels, enough for a thin ring and far too few for a filled box.
        QVERIFY2(differing < inside.width() * inside.height() / 400, qPrintable(QString::number(differing)));
        saveScreenshot(
            shown.screen,
            QStringLiteral("attendance-station-%1-%2x%3").arg(language).arg(size.width()).arg(size.height()));

        // A store that sells again gets the sale page's bar back.
        state.settings().businessType = BusinessType::restaurant;
        // Needed along with the business type: a selling store without an active shift shows the
        // shift opening instead of the sale.
        state.shifts().activeShift = Shift{};
        // The fields above are assigned directly, so the screen learns of the change through this
        // call.
        state.notify();
        QVERIFY(!bar->isAttendance());
        QVERIFY(named(bar, QStringLiteral("saleLogo"))->isVisible());
        QVERIFY(!named(bar, QStringLiteral("saleMenuButton"))->isVisible());
        QCOMPARE(named<QToolButton>(bar, QStringLiteral("saleTitle"))->text(), QStringLiteral("KIRRALO"));
    }

    // Walks one open screen through the states that decide its route, with a notify() after each
    // change: no shift, a wrongly spelt attendance type, the real one, a restaurant with a shift,
    // and loading.
    void routeFollowsTheStore()
    {
        PosState state;
        fillSellingStore(state);
        state.shifts().activeShift.reset();
        Shown shown(state);
        QCOMPARE(shown.screen->route(), PosScreen::Route::shiftOpening);
        // Letter case matters: only the exact attendance type skips the shift.
        state.settings().businessType = StoredWord<BusinessType>::fromStored(QStringLiteral("attendance_tracker"));
        // The lower-case word is not read as the attendance type, so the store still counts as one
        // that needs a shift and stays on the shift opening.
        state.notify();
        QCOMPARE(shown.screen->route(), PosScreen::Route::shiftOpening);
        state.settings().businessType = BusinessType::attendanceTracker;
        state.notify();
        // There is still no active shift here: the attendance type alone opens the sale route.
        QCOMPARE(shown.screen->route(), PosScreen::Route::sale);
        state.settings().businessType = BusinessType::restaurant;
        state.shifts().activeShift = Shift{};
        state.notify();
        QCOMPARE(shown.screen->route(), PosScreen::Route::sale);
        // Loading outranks the rest: the store has a shift and was on the sale route a moment ago.
        state.isLoading = true;
        state.notify();
        QCOMPARE(shown.screen->route(), PosScreen::Route::loading);
    }

    // The floor plan belongs to the sale layout: an attendance station stays on top whatever the
    // stored service type, while the quiet table refresh follows Dine-in without a table alone.
    void floorPlanAndAttendance_data()
    {
        // Four rows come from two booleans. As the body checks each row both before and after
        // switching the business type, every combination is met as a starting state and as one
        // reached by a change.
        QTest::addColumn<bool>("attendance");
        QTest::addColumn<bool>("table");
        for (const bool attendance : {false, true})
            for (const bool table : {false, true})
                QTest::addRow("%s, Dine-in %s", attendance ? "attendance" : "sale", table ? "at a table" : "no table")
                    << attendance << table;
    }
    // Runs the same check twice on one open screen, so a layer raised for the first business type
    // and not lowered for the second would be caught.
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
            // Puts the table into the state directly, with no tap on the floor plan and no request
            // for the table's order.
            kit::seed(state.tables()).selectedTable = chosen;
        }
        if (attendance)
            state.settings().businessType = BusinessType::attendanceTracker;
        Shown shown(state, QSize(1366, 768));
        // A failed check inside a lambda returns from the lambda alone: the case is marked as
        // failed, but the code after the call still runs.
        const auto check = [&](bool station) {
            auto* floorPlan = shown.screen->floorPlan();
            auto* scanner = shown.screen->findChild<AttendanceScannerScreen*>(QStringLiteral("attendanceScanner"));
            QCOMPARE(floorPlan->isVisible(), !station && !table);
            QCOMPARE(scanner != nullptr && scanner->isVisible(), station);
            // Depends on the table and not on the station. Dine-in without a table keeps the
            // refresh running even while the attendance station covers the floor plan.
            QCOMPARE(shown.screen->isTableRefreshRunning(), !table);
            // What a finger meets in the middle of the body.
            QWidget* body = floorPlan->parentWidget();
            // childAt gives the innermost child at that point, often a label or a viewport inside
            // the page. That is why the test below also accepts a hit whose ancestor is the
            // expected page.
            QWidget* hit = body->childAt(body->rect().center());
            QVERIFY(hit);
            QWidget* expected = station ? static_cast<QWidget*>(scanner)
                : !table                ? static_cast<QWidget*>(floorPlan)
                                        : nullptr;
            // With a table chosen in a selling store no particular widget is expected in the
            // middle, so the check is turned round: whatever is hit must not be the floor plan or
            // a part of it.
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

    // Three picks in turn: refused for want of a table, refused for want of stock, and then
    // accepted. After each refusal the order must still be empty, not just the toast shown.
    void refusedProducts()
    {
        PosState state;
        fillSellingStore(state);
        Shown shown(state);
        const Product latte = state.catalogue().products.at(0);
        const Product tea = state.catalogue().products.at(1);

        // Dine-in with no table chosen. The latte itself can be sold, as the takeaway pick further
        // down shows, so the refusal comes from the missing table.
        state.order().presetServiceType(ServiceType::dineIn);
        state.notify();
        shown.screen->handleProductSelection(latte);
        QCOMPARE(toastTexts(), QStringList({"Please select a floor and table first!"}));
        QVERIFY(state.order().items().isEmpty());

        // The texts are compared as a whole list, so the first refusal has to go before the second
        // is read.
        clearToasts();
        state.order().presetServiceType(ServiceType::takeaway);
        state.notify();
        shown.screen->handleProductSelection(tea);
        QCOMPARE(toastTexts(), QStringList({"Tea is out of stock!"}));
        QVERIFY(state.order().items().isEmpty());

        clearToasts();
        shown.screen->handleProductSelection(latte);
        QCOMPARE(state.order().items().size(), 1);
        // The setting is read when the product is picked: the same tea that was refused above now
        // goes on the order, with no notify() in between.
        state.settings().allowNegativeStock = true;
        shown.screen->handleProductSelection(tea);
        QCOMPARE(state.order().items().size(), 2);
        // No toast has been cleared since the latte was picked, so this covers both accepted
        // products.
        QVERIFY(toastTexts().isEmpty());
    }

    // A pick during an active promotion must carry the promotion's name and its discount on to the
    // cart line.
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
        // No FixedClock is set here, so the window is made as wide as the two fields allow, 00:00
        // to 23:59, to take in the time of the run.
        promotion.startTime = QStringLiteral("00:00");
        promotion.endTime = QStringLiteral("23:59");
        state.catalogue().promotions = {promotion};
        Shown shown(state);
        shown.screen->handleProductSelection(state.catalogue().products.at(0));
        QCOMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items().at(0).promoLabel, QStringLiteral("Morning"));
        // The line keeps the percentage as given, 20.0, and not the money it takes off.
        QCOMPARE(state.order().items().at(0).discountValue, 20.0);
    }

    // A product with a modifier group opens the options dialog and reaches the cart only once Add
    // is pressed, with the option chosen at first on its line.
    void customisedProductAddsTheChosenLine()
    {
        PosState state;
        fillSellingStore(state);
        offerSauce(state);
        Shown shown(state);

        // Stands in for the tile that was tapped. The screen expects it in global coordinates, so
        // the corner is mapped while the size stays as it is. Passing a rectangle at all is what
        // makes the product fly.
        const QRect tile(QPoint(100, 200), QSize(120, 150));
        shown.screen->handleProductSelection(state.catalogue().products.at(0),
                                             QRect(shown.screen->mapToGlobal(tile.topLeft()), tile.size()));
        // The dialog may come up a few turns of the event loop after the pick, so the wait comes
        // first and the pointer is taken once it has ended.
        QTRY_VERIFY(qobject_cast<CustomizationDialog*>(shown.stack.topModal()));
        auto* dialog = qobject_cast<CustomizationDialog*>(shown.stack.topModal());
        auto* add = dialog->findChild<QPushButton*>(QStringLiteral("customAdd"));
        QVERIFY(add);
        // The button shows the price with the chosen option in it: the chili's 0.50 brings the
        // total to 2.50.
        QVERIFY2(add->text().contains(QStringLiteral("2.50")), qPrintable(add->text()));
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_COMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items().at(0).selectedModifiers.size(), 1);
        QCOMPARE(state.order().items().at(0).selectedModifiers.at(0).name, QStringLiteral("Sauce - Chili"));
        // The tapped product flies to the cart.
        QVERIFY(shown.stack.window()->findChild<FlyingItem*>());
        // The flying picture has to remove itself when its flight ends; waiting for that also
        // shows that none is left behind on the window.
        QTRY_VERIFY(!shown.stack.window()->findChild<FlyingItem*>());
    }

    // The options dialog by keys alone: it opens with the keyboard on the first option, where
    // Enter adds the chosen line; Esc, and Enter on Cancel, add nothing. Tab reaches Add and Cancel.
    void optionsDialogAnswersTheKeyboard_data()
    {
        // Rows with an empty name press the key where the dialog opened, on its first option. The
        // others first walk to a named button, so that Enter is seen to follow the focused button
        // while Esc cancels even from Add.
        QTest::addColumn<QString>("on"); // where Tab takes the keyboard first; empty: where it opened
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("added");
        QTest::newRow("return adds") << QString() << int(Qt::Key_Return) << true;
        QTest::newRow("keypad enter adds") << QString() << int(Qt::Key_Enter) << true;
        QTest::newRow("esc cancels") << QString() << int(Qt::Key_Escape) << false;
        QTest::newRow("return on add adds") << QStringLiteral("customAdd") << int(Qt::Key_Return) << true;
        QTest::newRow("return on cancel cancels") << QStringLiteral("customCancel") << int(Qt::Key_Return) << false;
        QTest::newRow("esc on add cancels") << QStringLiteral("customAdd") << int(Qt::Key_Escape) << false;
    }
    // Sends the row's key to the dialog and judges it by the order: one line after an adding key,
    // none after a cancelling one.
    void optionsDialogAnswersTheKeyboard()
    {
        QFETCH(QString, on);
        QFETCH(int, key);
        QFETCH(bool, added);
        PosState state;
        fillSellingStore(state);
        offerSauce(state);
        Shown shown(state);
        shown.screen->handleProductSelection(state.catalogue().products.at(0));
        QTRY_VERIFY(qobject_cast<CustomizationDialog*>(shown.stack.topModal()));
        QWidget* dialog = shown.stack.topModal();
        // The focused widget may be null, so it is tested before its name is read, in the
        // condition as well as in the failure message.
        QVERIFY2(dialog->focusWidget()
                     && dialog->focusWidget()->objectName().startsWith(QLatin1String("customOption_")),
                 qPrintable(dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString()));
        // Ten Tabs are the limit: if the button cannot be reached, the loop ends and the
        // comparison after it fails with the name of the widget that has the focus. An empty name
        // skips the loop.
        for (int i = 0; i < 10 && !on.isEmpty() && dialog->focusWidget()->objectName() != on; ++i)
            keyAtWindow(dialog, Qt::Key_Tab, QString());
        if (!on.isEmpty())
            QCOMPARE(dialog->focusWidget()->objectName(), on);
        keyAtWindow(dialog, key, key == Qt::Key_Escape ? QStringLiteral("\x1b") : QStringLiteral("\r"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        // An added line can be waited for, but a cancel has no event to wait for. That is why the
        // event queue is run once more below before the count is taken for both.
        if (added)
            QTRY_COMPARE(state.order().items().size(), 1);
        QCoreApplication::processEvents(); // what a cancel could still add
        QCOMPARE(state.order().items().size(), added ? 1 : 0);
        if (added)
            QCOMPARE(state.order().items().at(0).selectedModifiers.at(0).name, QStringLiteral("Sauce - Chili"));
    }

    // Cancel and Add wear a ring a cashier can see while the keyboard is on them, and none
    // before the keyboard comes, in both languages at both widths.
    void optionsButtonsShowTheKeyboardRing_data() { addTillWindowRows(); }
    // Counts ring-coloured pixels on both buttons in three moments: on opening, with the keyboard
    // on Add, and one step back on Cancel. The button without the keyboard must show none each
    // time.
    void optionsButtonsShowTheKeyboardRing()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const LookRow row(language, false, size);
        PosState state;
        fillSellingStore(state);
        state.settings().setLanguage(language);
        offerSauce(state);
        Shown shown(state, size);
        shown.screen->handleProductSelection(state.catalogue().products.at(0));
        QTRY_VERIFY(qobject_cast<CustomizationDialog*>(shown.stack.topModal()));
        QWidget* dialog = shown.stack.topModal();
        auto* add = named<QPushButton>(dialog, QStringLiteral("customAdd"));
        auto* cancel = named<QPushButton>(dialog, QStringLiteral("customCancel"));
        QCOMPARE(ringInk(add), 0);
        QCOMPARE(ringInk(cancel), 0);
        // A ring all round: at least the button's width twice over, a finger's height and more.
        for (int i = 0; i < 10 && !add->hasFocus(); ++i)
            keyAtWindow(dialog, Qt::Key_Tab, QString());
        // For a button 120 px wide the count must pass 240. A line one pixel thick along the top
        // and bottom edges alone gives about 240, so a ring without its sides, or a mere
        // underline, does not get through.
        QVERIFY2(ringInk(add) > 2 * add->width(), qPrintable(QString::number(ringInk(add))));
        QCOMPARE(ringInk(cancel), 0);
        saveScreenshot(&shown.stack, QStringLiteral("options_ring_add_") + row.tag);
        // One step back from Add must land on Cancel, so the two have to stay neighbours in the
        // Tab order.
        keyAtWindow(dialog, Qt::Key_Backtab, QString());
        QVERIFY2(ringInk(cancel) > 2 * cancel->width(), qPrintable(QString::number(ringInk(cancel))));
        QCOMPARE(ringInk(add), 0);
        saveScreenshot(&shown.stack, QStringLiteral("options_ring_cancel_") + row.tag);
    }

    // A pick without a rectangle, as a scan makes it, adds the line but has no place to fly from.
    // The same call with a rectangle is then made as the counterpart.
    void scannedProductDoesNotFly()
    {
        PosState state;
        fillSellingStore(state);
        Shown shown(state);
        shown.screen->handleProductSelection(state.catalogue().products.at(0));
        QCOMPARE(state.order().items().size(), 1);
        QVERIFY(!shown.stack.window()->findChild<FlyingItem*>());
        const QRect tile(shown.screen->mapToGlobal(QPoint(40, 200)), QSize(120, 150));
        // Three picks follow each other without returning to the event loop, so all three flights
        // exist at once: a new one must not replace or cut short the one before.
        for (int i = 0; i < 3; ++i)
            shown.screen->handleProductSelection(state.catalogue().products.at(0), tile);
        QCOMPARE(shown.stack.window()->findChildren<FlyingItem*>().size(), 3);
        QTRY_COMPARE(shown.stack.window()->findChildren<FlyingItem*>().size(), 0);
    }

    // A finger's tap on a tile adds its product, whichever column it stands in, the rightmost
    // one too, at both window widths.
    void tapOnEveryColumnAddsItsProduct_data()
    {
        // The column is counted within the first row at run time, since the number of columns
        // depends on the window's width; -1 asks for whichever one is last.
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("column"); // of the first row; -1: the rightmost
        for (const int width : {1024, 1366}) {
            QTest::addRow("%d, first", width) << QSize(width, 768) << 0;
            QTest::addRow("%d, second", width) << QSize(width, 768) << 1;
            QTest::addRow("%d, rightmost", width) << QSize(width, 768) << -1;
        }
    }
    // Finds the first row from the grid's own geometry, picks the tile of the asked column, clicks
    // its centre and expects exactly that tile's product on the order.
    void tapOnEveryColumnAddsItsProduct()
    {
        QFETCH(QSize, window);
        QFETCH(int, column);
        PosState state;
        fillSellingStore(state);
        QList<Product> products;
        // Sixteen plain products, ids 20 to 35, give at least one full row. They take category 1
        // because the grid leaves out products whose category is not loaded.
        for (int id = 20; id < 36; ++id) {
            Product p = kit::product(id, QStringLiteral("Item %1").arg(id), 1.0);
            p.categoryId = 1;
            products.append(p);
        }
        state.catalogue().products = products;
        Shown shown(state, window);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.stack));
        ProductGrid* grid = shown.screen->productGrid();
        // The item view receives mouse events through its viewport, so the click is sent there and
        // not to the grid around it.
        QWidget* viewport = grid->findChild<QAbstractItemView*>()->viewport();

        // The first row's tiles, left to right.
        QList<std::pair<int, QRect>> row;
        // The first product's top edge defines the row; tiles with the same top belong to it, and
        // a product without a valid rectangle is passed over.
        const int top = grid->tileRect(products.first().id).top();
        for (const Product& p : products) {
            const QRect tile = grid->tileRect(p.id);
            if (tile.isValid() && tile.top() == top)
                row.append({p.id, tile});
        }
        // With fewer than three columns the rows "second" and "rightmost" would test the same
        // tile.
        QVERIFY2(row.size() >= 3, qPrintable(QString::number(row.size())));
        const auto [id, tile] = row.at(column < 0 ? row.size() - 1 : column);
        // The tile lies whole in the grid's view.
        QVERIFY(QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size()).contains(tile));

        // The headless screen is 800 px wide, and a kinetic list hands a held-back press on to
        // the widget under the finger on the screen: the window moves so that the tile lies on
        // it, as every tile does on a real screen.
        const int offscreen = tile.center().x() - (QGuiApplication::primaryScreen()->geometry().right() - 40);
        // On a screen 800 px wide the right edge is 799 and the limit 759. A tile centred at 900
        // gives 141, so the window moves 141 px to the left; a result of zero or less means the
        // tile is already well on the screen.
        if (offscreen > 0) {
            shown.stack.move(shown.stack.pos() - QPoint(offscreen, 0));
            QCoreApplication::processEvents();
        }
        // The rectangle is in global coordinates and went out of date when the window moved, so it
        // is read again; an unchanged size shows that the move did not lay the grid out anew.
        const QRect moved = grid->tileRect(id);
        QCOMPARE(moved.size(), tile.size());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFromGlobal(moved.center()));
        QTRY_COMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items().at(0).product.id, id);
    }

    // Checks how the two counters are formed, and that both vanish once there is nothing to count.
    void badges()
    {
        PosState state;
        fillSellingStore(state);
        // Three entries are unread, two are read, and the last has no isRead field at all. The
        // badge says 3, so an entry without the field does not count as unread.
        state.notifications().notifications = {Json{{"isRead", false}}, Json{{"isRead", false}},
                                               Json{{"isRead", false}}, Json{{"isRead", true}},
                                               Json{{"isRead", true}},  Json{{"id", 9}}};
        // The last argument is the quantity. The tab's badge adds quantities and not lines: 1.5 +
        // 2 = 3.5 for two lines.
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
        // An empty cart gives an empty text, not "0".
        QCOMPARE(shown.screen->tabBar()->badgeText(), QString());
    }

    // Category and search narrow the list together, and changing one leaves the other in force.
    void catalogueFiltersByCategoryAndSearch()
    {
        PosState state;
        fillSellingStore(state);
        Product loose = kit::product(12, QStringLiteral("Water"), 0.5); // no category
        Product stray = kit::product(13, QStringLiteral("Ghost"), 1.0);
        stray.categoryId = 99; // not loaded
        // Water has no category, so it shows under all products but not under category 1. Ghost
        // names a category that is not loaded and shows in none of the lists below.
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
        // Id 1 is a loaded category; id 0, chosen further down, stands for no category filter.
        state.catalogue().selectCategory(1);
        QCOMPARE(shownIds(), QList<int>({10, 11}));
        shown.screen->applySearch(QStringLiteral("  LAT "));
        // The query is kept trimmed and in lower case: "  LAT " becomes "lat", which finds Latte.
        QCOMPARE(shown.screen->searchQuery(), QStringLiteral("lat"));
        QCOMPARE(shownIds(), QList<int>({10}));
        state.catalogue().selectCategory(0);
        // Back on all products the search still holds, so the latte alone is left until the query
        // is cleared.
        QCOMPARE(shownIds(), QList<int>({10}));
        shown.screen->applySearch(QString());
        QCOMPARE(shownIds(), QList<int>({10, 11, 12}));
    }

    // The way of a tap from the grid itself: the grid must report the tap together with the tile's
    // place, since the flight needs both.
    void tappedTileAddsAndFlies()
    {
        PosState state;
        fillSellingStore(state);
        Shown shown(state);
        ProductGrid* grid = shown.screen->productGrid();
        // Tiles have no valid rectangle until the grid has been laid out, so the place is read
        // after this wait.
        QTRY_VERIFY(grid->tileRect(10).isValid());
        const QRect tile = grid->tileRect(10);
        // Qt gives the viewport of its scroll areas this object name.
        QWidget* viewport = grid->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
        QVERIFY(viewport);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFromGlobal(tile.center()));
        QTRY_COMPARE(state.order().items().size(), 1);
        QVERIFY(shown.stack.window()->findChild<FlyingItem*>());
    }

    // The stand-in holds three units of product 24; one is on the cart already.
    void serialPickerAddsTheChosenUnits()
    {
        // Follows the units from the request to the cart: the dialog opens at once, its list
        // arrives later, two units are chosen in two different ways, and each becomes a line of
        // its own.
        QVERIFY(m_env.prepare());
        PosState state;
        fillSellingStore(state);
        m_backoffice.aim(state.api());
        Product phone = kit::product(24, QStringLiteral("Tumbler"), 12.0);
        phone.trackingType = TrackingType::serialized;
        // The unit already on the cart must not be offered again, so of the three in stock, 3 - 1
        // = 2 are left to choose from.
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
        // The button opens only when as many units are chosen as asked for: none chosen here, one
        // of two after the first tap, two of two after the scan.
        QVERIFY(!confirm->isEnabled());
        tap(dialog, QStringLiteral("serialPlus"));
        QVERIFY(!named<QPushButton>(dialog, QStringLiteral("serialPlus"))->isEnabled()); // two units offered
        tap(dialog, QStringLiteral("serialRow_TMB-0003"));
        QCOMPARE(confirm->text(), QStringLiteral("Add Selected Serials (1/2)"));
        QVERIFY(!confirm->isEnabled());
        // A scanner types into the search field and ends with Enter.
        auto* search = named<QLineEdit>(dialog, QStringLiteral("serialSearch"));
        // The typed text is in lower case while the serial is TMB-0001, so the match must ignore
        // case. Enter then chooses the unit and empties the field for the next scan.
        QTest::keyClicks(search, QStringLiteral("tmb-0001"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(search->text(), QString());
        QVERIFY(confirm->isEnabled());
        tap(dialog, QStringLiteral("serialConfirm"));
        const QList<CartItem>& lines = state.order().items();
        QTRY_COMPARE(lines.size(), 3);
        // A serialized product does not gather into one line of quantity 2, because each line
        // carries one serial number and the id of its stock item.
        for (int i : {1, 2})
            QCOMPARE(lines.at(i).quantity, 1.0);
        // The lines follow the order of choosing, not of the numbers: TMB-0003 was tapped first
        // and TMB-0001 scanned after it.
        QCOMPARE(lines.at(1).serialNumber, std::optional<QString>(QStringLiteral("TMB-0003")));
        QCOMPARE(lines.at(1).productStockItemId, std::optional<int>(3));
        QCOMPARE(lines.at(2).serialNumber, std::optional<QString>(QStringLiteral("TMB-0001")));
        QCOMPARE(lines.at(2).productStockItemId, std::optional<int>(1));
        QVERIFY(shown.stack.window()->findChild<FlyingItem*>());
    }

    // Two failures with different pages: an answer with status 500 leaves the list empty, while a
    // connection cut off before an answer shows the error with its Refresh.
    void serialPickerEndings_data()
    {
        QTest::addColumn<QString>("reply"); // how the stand-in answers the units
        QTest::addColumn<QString>("page");
        QTest::newRow("refused: empty") << "500"
                                        << "serialEmpty";
        QTest::newRow("cut off: the error and Refresh") << "reset"
                                                        << "serialError";
    }
    // In both endings Confirm must stay shut and closing the dialog must leave the order empty;
    // the error page must also recover by Refresh.
    void serialPickerEndings()
    {
        QFETCH(QString, reply);
        QFETCH(QString, page);
        QVERIFY(m_env.prepare());
        BackofficeFixture::Json script = {
            {"method", "GET"}, {"path", "/api/productstockitems/available"}, {"times", -1}};
        // A cut connection has no status, so the script gets either a fault or a status number,
        // and "500" is turned into one.
        if (reply == QLatin1String("reset"))
            script["fault"] = "reset";
        else
            script["status"] = reply.toInt();
        QVERIFY(m_backoffice.script(script));
        PosState state;
        fillSellingStore(state);
        m_backoffice.aim(state.api());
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
            // The script has to go before Refresh is tapped, or the second request would be cut
            // off as well. The cart is empty here, so all three units are offered, not two as in
            // the case above.
            QVERIFY(m_backoffice.clearScripts());
            tap(dialog, QStringLiteral("serialRefresh"));
            QTRY_COMPARE(dialog->selection().units.size(), 3);
        }
        // Closing adds nothing.
        tap(dialog, QStringLiteral("serialClose"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QVERIFY(state.order().items().isEmpty());
        QVERIFY(m_backoffice.clearScripts());
    }

    // Every button of a cart line, the split dialog's steppers and the language chooser take a
    // finger (48 px each way, whatever the face drawn), at both widths of a till and in both
    // languages, and a line shows its size and every option whole, over more lines where needed.
    void fingerTargetsAndWholeOptions_data() { addTillWindowRows(); }
    // Walks the table tools, the cart lines, the language chooser and the split dialog on one
    // filled table, measuring the area that reacts to a finger and not the picture drawn in it.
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
        // A notice is up while everything is measured and photographed, as it would be just after
        // an order has gone to the kitchen.
        ToastLayer notices(&shown.stack);
        ToastService::info(::tr(QStringLiteral("sent_to_kitchen")));
        auto* lines = shown.screen->findChild<CartLinesList*>();
        QVERIFY(lines);
        QTRY_VERIFY(lines->isVisible());
        QCoreApplication::processEvents();
        // The table tools stand above the lines, not over them, however short the window.
        auto* tools = named<QWidget>(shown.screen, QStringLiteral("tableStrip"));
        QVERIFY(tools && tools->isVisible());
        // Tools and lines lie in different parents, so both rectangles are brought into the
        // window's coordinates before they are compared.
        const QRect toolsAt(tools->mapTo(&shown.stack, QPoint(0, 0)), tools->size());
        const QRect linesAt(lines->viewport()->mapTo(&shown.stack, QPoint(0, 0)), lines->viewport()->size());
        QVERIFY2(toolsAt.bottom() < linesAt.top(),
                 qPrintable(QStringLiteral("%1 over %2").arg(toolsAt.bottom()).arg(linesAt.top())));
        for (auto* button : tools->findChildren<QWidget*>())
            QVERIFY(!button->isVisible() || tools->rect().contains(button->geometry()));

        const MoneyFormat money = state.money();
        // Wrapping may drop or move the spaces at a line's end, so "Iced Latte" over two lines can
        // come back as "IcedLatte". Both sides are compared without spaces to check the letters
        // alone.
        const auto bare = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
        int wrappedPieces = 0;
        for (int row = 0; row < state.order().items().size(); ++row) {
            const CartItem& line = state.order().items().at(row);
            QList<QRect> zones;
            for (const auto part :
                 {CartLinesList::Part::discount, CartLinesList::Part::comment, CartLinesList::Part::minus,
                  CartLinesList::Part::quantity, CartLinesList::Part::plus}) {
                // The parts are drawn zones of the list and not widgets, so their rectangles are
                // asked from the list and checked against its viewport.
                const QRect zone = lines->partRect(row, part);
                const QString what = QStringLiteral("row %1 part %2: %3x%4")
                                         .arg(row)
                                         .arg(int(part))
                                         .arg(zone.width())
                                         .arg(zone.height());
                QVERIFY2(zone.width() >= AppTheme::Size::touch && zone.height() >= AppTheme::Size::touch,
                         qPrintable(what));
                QVERIFY2(zone.left() >= 0 && zone.right() < lines->viewport()->width(), qPrintable(what));
                // Each zone is compared with the ones before it in the same row, which covers
                // every pair once.
                for (const QRect& other : zones)
                    QVERIFY2(!zone.intersects(other), qPrintable(what));
                zones.append(zone);
            }
            QStringList expected{line.productName()};
            for (const CartItemModifier& modifier : line.selectedModifiers) {
                // Builds the text a piece should carry: the modifier's name after a branch sign,
                // and its price in brackets only when it costs something.
                QString text = QStringLiteral(" └ ") + modifier.name;
                if (modifier.price > 0)
                    text += QStringLiteral(" (+") + money.formatPrice(modifier.price) + QLatin1Char(')');
                expected << text;
            }
            const QList<QStringList> shownText = lines->shownText(row);
            QCOMPARE(shownText.size(), expected.size());
            for (int piece = 0; piece < expected.size(); ++piece) {
                const QString joined = shownText.at(piece).join(QString());
                // U+2026 is the ellipsis that a shortened text would end in.
                QVERIFY2(!joined.contains(QChar(0x2026)), qPrintable(joined));
                QCOMPARE(bare(joined), bare(expected.at(piece)));
                // Adds one for a piece that took more than one line, which the check after the
                // loop relies on.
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
        // The menu is closed before the split dialog opens, so that the next picture shows the
        // dialog alone.
        selector->closeMenu();

        auto* split = new SplitOrderDialog(state);
        auto task = shown.stack.openModal(split);
        QCoreApplication::processEvents();
        for (int row = 0; row < state.order().items().size(); ++row) {
            for (const QString& name : {QStringLiteral("lineMinus%1"), QStringLiteral("linePlus%1")}) {
                // The steppers are named after their row, lineMinus0 and linePlus0 for the first,
                // so a missing row shows up as a missing name.
                auto* button = named<QWidget>(split, name.arg(row));
                QVERIFY2(button, qPrintable(name.arg(row)));
                QVERIFY2(button->width() >= AppTheme::Size::touch && button->height() >= AppTheme::Size::touch,
                         qPrintable(name.arg(row)));
            }
        }
        saveScreenshot(&shown.stack, QStringLiteral("sale-split-dialog") + picture);
        split->done();
        // The service lives on after this window, so the notice raised above is taken down here.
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
    // Seats the order at a table on a floor whose name is far too long, and reads the label's
    // drawn text rather than its full one.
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
        // The first three characters of the floor's name must survive. Together with the check of
        // the ending, this places the cut inside the floor's name.
        QVERIFY2(shownText.startsWith(floor.name.left(3)), qPrintable(shownText));
        saveScreenshot(&shown.stack, QStringLiteral("table-header-1024-") + language);
    }

    // Every target a finger meets on the sale screen is at least 48 px high: the language
    // chooser, the order discount's edit button and the rows of the service type's open list.
    void targetsAreFingerHigh()
    {
        // The smaller of the two till widths is used, where the controls have the least room.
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
        // The rows of the list get their final geometry when it opens, so they are measured after
        // the popup is visible.
        serviceType->showPopup();
        QTRY_VERIFY(serviceType->view()->isVisible());
        for (int row = 0; row < serviceType->count(); ++row)
            QVERIFY2(serviceType->view()->visualRect(serviceType->model()->index(row, 0)).height()
                         >= AppTheme::Size::touch,
                     qPrintable(serviceType->itemText(row)));
        // The open list is a window of its own, so the picture is taken of that window and not of
        // the sale screen.
        saveScreenshot(serviceType->view()->window(), QStringLiteral("service-type-list"));
        serviceType->hidePopup();
    }

    // Pictures for a person to look at (KIRRALO_SCREENSHOTS names the folder).
    void look_data() { addLookRowsAt({QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080), QSize(600, 900)}); }
    // Checks nothing about the pictures; it fills the grid and the cart with long, mixed and
    // out-of-stock entries that are hard to lay out.
    void look()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        const LookRow row(language, dark, size);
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
            // Stock is tracked for entries 0, 3 and 6, and entry 3, the croissant, has none, so
            // one tile is drawn as sold out beside others with 12 in stock.
            p.stockQuantity = i == 3 ? 0 : 12;
            state.catalogue().products.append(p);
        }
        Category food;
        food.id = 2;
        food.name = QStringLiteral("អាហារ");
        state.catalogue().categories.append(food);
        // Id 24 is 20 + 4, the fifth name in the list, so that tile is marked as having sizes.
        state.catalogue().productIdsWithSizes.insert(24);
        kit::seed(state.order()).items = {kit::cartLine(20, names.at(0), 2.25, 2),
                                          kit::cartLine(21, names.at(1), 3.25, 1.5)};
        Shown shown(state, size);
        state.notify();
        saveScreenshot(&shown.stack, QStringLiteral("sale-") + row.tag);
    }

    // The sale screen is dressed by name in both themes: a theme switch installs the other sheet
    // and nothing on the screen sets a sheet of its own again.
    void saleScreenIsDressedByName()
    {
        // Lists the widgets that carry a style sheet of their own, before and after a theme
        // switch, and expects none either time.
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
        // Gives class and object name of each offender, and the lists are compared as joined text,
        // so a failure names the widgets at once.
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
        // The state started in the light theme, so one toggle must leave the application with the
        // sheet of the dark one.
        QCOMPARE(qApp->styleSheet(), Look::sheet(AppTheme::forMode(true)));
        QCOMPARE(ownSheets().join(QStringLiteral(", ")), QString());
    }

    // Tells three gestures apart by their direction: a sideways stroke changes the tab either way,
    // while a mostly vertical one leaves it alone.
    void narrowTabsFollowAStroke()
    {
        PosState state;
        fillSellingStore(state);
        Shown shown(state, {700, 900});
        QWidget* viewport = shown.screen->productGrid()->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(500, 300));
        // The finger goes 200 px to the left and 20 px down, which counts as a stroke to the next
        // tab. The 50 ms put some time between press and release.
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(300, 320), 50);
        QCOMPARE(shown.screen->tabBar()->currentIndex(), 1);
        QVERIFY(state.order().items().isEmpty());              // a stroke is no tap
        QWidget* cart = shown.stack.childAt(QPoint(350, 500)); // whatever the ticket tab shows there
        QVERIFY(cart);
        QTest::mousePress(cart, Qt::LeftButton, {}, QPoint(100, 100));
        // Here it is 10 px sideways and 200 px down, so the ticket tab stays.
        QTest::mouseRelease(cart, Qt::LeftButton, {}, QPoint(110, 300), 50); // a scroll, not a stroke
        QCOMPARE(shown.screen->tabBar()->currentIndex(), 1);
        QTest::mousePress(cart, Qt::LeftButton, {}, QPoint(100, 100));
        // 200 px to the right and 10 px down leads back to the products.
        QTest::mouseRelease(cart, Qt::LeftButton, {}, QPoint(300, 110), 50);
        QCOMPARE(shown.screen->tabBar()->currentIndex(), 0);
    }

    // Where the keyboard is, for a person to look at (KIRRALO_SCREENSHOTS): the ring on a bar
    // button, a cart line's button, the cart's actions and a drawer row.
    void lookAtKeyboardRings_data() { addTillWindowRows(); }
    // Moves the focus over the named controls in turn and takes a picture at each, then opens the
    // drawer by keyboard for the last one.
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
        // Keyboard focus is shown only in an active window, so the pictures wait for this.
        QVERIFY(QTest::qWaitForWindowActive(&shown.stack));
        const QString suffix = QStringLiteral("%1-%2x%3").arg(language).arg(size.width()).arg(size.height());
        for (const char* name : {"saleLogo", "notificationsButton", "languageButton", "cartLines", "attachCustomer",
                                 "editOrderDiscount", "checkout"}) {
            QWidget* control = named(shown.screen, QLatin1String(name));
            QVERIFY2(control, name);
            control->setFocus(Qt::TabFocusReason);
            // Shift changes nothing on a control, yet it is a key press, which tells the screen
            // that the keyboard is being used.
            QTest::keyClick(control, Qt::Key_Shift); // the keyboard is in use
            // The cart's list takes the focus as one widget; the Right key moves on to a button
            // within the line, so that the ring stands there.
            if (QLatin1String(name) == QLatin1String("cartLines"))
                QTest::keyClick(control, Qt::Key_Right);
            saveScreenshot(&shown.stack, QStringLiteral("keys-%1-%2").arg(QLatin1String(name), suffix));
        }
        named(shown.screen, QStringLiteral("saleLogo"))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<DrawerMenu*>(shown.stack.topModal()));
        // The focus moves with each Tab, so the receiver is looked up afresh for each key.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        saveScreenshot(&shown.stack, QStringLiteral("keys-drawer-") + suffix);
        shown.stack.topModal()->done();
    }

    // Each screen registers its routine with the one shared ConnectivityService. An older screen
    // that is destroyed later must not take away the newer one's routine, while the newest must
    // leave none behind that would refer to a deleted screen.
    void reconnectionRoutineBelongsToTheNewestScreen()
    {
        PosState state;
        fillSellingStore(state);
        // Made with new, because local objects would be destroyed newest first, and the case needs
        // the older screen to go first.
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
