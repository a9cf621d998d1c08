/*
 * Drives the cart panel through taps, drags and key presses, and checks what becomes of the order,
 * the dialogs and the toasts. Nearly all cases take the same path: fill a local PosState, seed the
 * order through kit::seed, build a Shown around the state, then call notify so that the widgets
 * take in what was seeded. Only then does a case act and compare, with the waiting QTRY checks
 * where the outcome arrives through the event loop. Each slot ending in _data feeds rows to the
 * slot of the same name, and each row starts with a new state. Toasts are read through free
 * functions and not through the state, so they are cleared before each row. The back office
 * fixture belongs to the class, and only the keyboard case prepares it.
 */
#include "builders.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "models/discount_type.h"
#include "order_seed.h"
#include "sale_screen.h"
#include "screens/cart/cart_choice_dialog.h"
#include "screens/sale/sale_tab_bar.h"
#include "state/checkout/checkout.h"
#include "state/pending_writes/pending_writes.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "touch_drag.h"
#include "widget_taps.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace test_cart_panel {

using saleScreen::fillStore;
using saleScreen::Shown;

// The cart panel as the cashier uses it: the rights its minus, tiles and void buttons ask for,
// the sliding rows, the summary's labels, and the notices after printing.
namespace {
// Dine-in at table T4 of a floor of that name.
void seatAtTable(PosState& state, const QString& floorName)
{
    // The service type goes through the order itself, while floor and table are written through
    // the seed. Nothing here notifies at the end, so the callers do it once the panel exists.
    state.order().presetServiceType(ServiceType::dineIn);
    FloorModel floor;
    floor.id = 1;
    floor.name = floorName;
    TableModel table;
    table.id = 4;
    table.name = QStringLiteral("T4");
    kit::seed(state.tables()).selectedFloor = floor;
    kit::seed(state.tables()).selectedTable = table;
}

// A supervisor is asked and says no: the approval dialog is on top and is cancelled.
void refuseSupervisor(LayerStack& stack)
{
    // The dialog's name is compared too, so another modal lying on top does not pass for the
    // approval. The pointer is tested first because the stack may still be empty while this waits.
    QTRY_VERIFY(stack.topModal() && stack.topModal()->objectName() == QLatin1String("supervisorPinDialog"));
    // Counted only once the approval is up, so that dialogs under it are included. When the void
    // tile's question lies below, the count goes from 2 to 1, not to 0.
    const int before = stack.modalCount();
    tap(stack.topModal(), QStringLiteral("supervisorCancel"));
    QTRY_COMPARE(stack.modalCount(), before - 1);
}
} // namespace

// QtTest runs each private slot as a test, except initTestCase, init, cleanup and the _data slots.
// The states are locals of the slots, so no case sees the order of another; what the cases do
// share is the fixture and the toasts.
class TestCartPanel : public QObject {
    Q_OBJECT
    // The stand-in back office, for the cases that read from it or write to it.
    IntegrationFixture m_env;
    // Refers into m_env, so m_env has to stay declared above it: members are initialised in the
    // order of their declaration.
    BackofficeFixture& m_backoffice = m_env.backoffice();

private slots:
    // Runs once, before the first case. The two below run around each data row, and cleanup also
    // runs after a row that failed.
    void initTestCase() { saleScreen::setUpProgram(); }
    void init() { clearToasts(); }
    void cleanup() { m_env.verifyNothingReopened(); }

    // A row is drawn once per look and then copied: whatever the row shows changes it on the
    // screen, and going back shows the first look again.
    void rowShowsWhatChanged_data()
    {
        // The column holds the same word as the row's name. The lambda that changes the line
        // branches on that word, so a new row needs a branch there as well, or its look will not
        // change.
        QTest::addColumn<QString>("change");
        for (const char* change :
             {"quantity", "discount", "discount type", "comment", "option", "unit price", "name", "serial", "dark"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void rowShowsWhatChanged()
    {
        QFETCH(QString, change);
        PosState state;
        fillStore(state);
        // Kept aside as the starting point for each change. The last comparison needs the line to
        // be exactly this one again.
        const CartItem original = kit::cartLine(1, QStringLiteral("Soup"), 3, 2);
        kit::seed(state.order()).items = {original, kit::cartLine(2, QStringLiteral("Rice"), 1, 1)};
        Shown shown(state);
        state.notify();
        // Pending events are handled first, so the picture shows the state after the last notify.
        // The row's rectangle is asked for anew each time, because a change such as a comment may
        // alter its height; pictures of different sizes count as different.
        const auto look = [&] {
            QCoreApplication::processEvents();
            const QRect row = shown.list->visualRect(shown.list->model()->index(0, 0));
            return shown.list->viewport()->grab(row).toImage();
        };
        const QImage before = look();
        // Two null images compare equal, so without this check the last comparison could pass
        // without a row having been drawn.
        QVERIFY(!before.isNull());

        // Puts the line and the theme back first and then makes at most the one change named by
        // the row, so calls do not add up. With false it only restores the original.
        const auto apply = [&](bool changed) {
            CartItem& line = kit::seed(state.order()).items.first();
            line = original;
            state.settings().isDarkMode = false;
            if (changed && change == QLatin1String("quantity"))
                line.quantity = 3;
            // Matches both "discount" and "discount type". The first stays at 10 percent; the
            // second is switched to a fixed amount of 10 by the next branch.
            if (changed && change.startsWith(QLatin1String("discount"))) {
                line.discountType = DiscountType::percentage;
                line.discountValue = 10;
            }
            if (changed && change == QLatin1String("discount type"))
                line.discountType = DiscountType::fixedAmount;
            if (changed && change == QLatin1String("comment"))
                line.comment = QStringLiteral("No onion");
            if (changed && change == QLatin1String("option"))
                line.selectedModifiers = {CartItemModifier{0, QStringLiteral("Size - Large"), 0.5}};
            if (changed && change == QLatin1String("unit price"))
                line.product.price = 4;
            if (changed && change == QLatin1String("name"))
                line.product.name = QStringLiteral("Noodle soup");
            if (changed && change == QLatin1String("serial"))
                line.serialNumber = QStringLiteral("SN-0042");
            if (changed && change == QLatin1String("dark"))
                state.settings().isDarkMode = true;
            // The line was written behind the order's back through the seed, so the screen learns
            // of it only here.
            state.notify();
        };
        apply(true);
        QVERIFY2(look() != before, "the row still shows its old look");
        if (change == QLatin1String("discount type")) {
            // Ten off as an amount and as a share differ on the row, not only in its total.
            apply(true);
            // From here the value stays 10 and only the type goes from fixed amount to percentage,
            // so a difference between the pictures comes from the type alone.
            const QImage amount = look();
            CartItem& line = kit::seed(state.order()).items.first();
            line.discountType = DiscountType::percentage;
            state.notify();
            QVERIFY(look() != amount);
        }
        apply(false);
        // The pictures are compared pixel by pixel, so a leftover of the changed look in row 0
        // fails here, including a theme that did not go back.
        QCOMPARE(look(), before);
    }

    // Minus takes back only with the right to: past what the kitchen has, or anything of a
    // billed order. Without the right (and no supervisor) the line stays.
    void minusAsksForTheVoidRight_data()
    {
        // An empty granted column means no permission is set. quantityAfter is read only when a
        // line is left, so its value does not matter in a row with linesAfter 0.
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("printed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("granted");
        QTest::addColumn<int>("linesAfter");
        QTest::addColumn<double>("quantityAfter");
        // Taking one off would leave 1 where the kitchen has 2, so the right is needed; without it
        // the line stays at 2.
        QTest::newRow("2 printed 2, no right") << 2.0 << 2.0 << "Pending"
                                               << "" << 1 << 2.0;
        QTest::newRow("2 printed 2, order right") << 2.0 << 2.0 << "Pending"
                                                  << "void_items_after_printed_order" << 1 << 1.0;
        // From 3 to 2 removes only the unit the kitchen has not seen, so the tap works with no
        // permission.
        QTest::newRow("3 printed 2 asks nothing") << 3.0 << 2.0 << "Pending"
                                                  << "" << 1 << 2.0;
        QTest::newRow("unsent asks nothing") << 2.0 << 0.0 << "Pending"
                                             << "" << 1 << 1.0;
        // Nothing was printed, yet the order is billed: the right for printed orders does not
        // cover that and the quantity stays at 3. The next row has the bill's right and gets to 2.
        QTest::newRow("billing, order right is not enough") << 3.0 << 0.0 << "Billing"
                                                            << "void_items_after_printed_order" << 1 << 3.0;
        QTest::newRow("billing, bill right") << 3.0 << 0.0 << "Billing"
                                             << "void_items_after_printed_bill" << 1 << 2.0;
        // The general "void_items" right also does. From 1 to 0 the line itself goes, and since it
        // had been printed, a cancellation has to be left behind.
        QTest::newRow("last unit printed goes with the right") << 1.0 << 1.0 << "Pending"
                                                               << "void_items" << 0 << 0.0;
    }
    void minusAsksForTheVoidRight()
    {
        QFETCH(double, quantity);
        QFETCH(double, printed);
        QFETCH(QString, status);
        QFETCH(QString, granted);
        QFETCH(int, linesAfter);
        QFETCH(double, quantityAfter);
        PosState state;
        fillStore(state);
        // The permissions are replaced and not added to, so a row with a right holds exactly that
        // one.
        if (!granted.isEmpty())
            state.session().permissions = {granted};
        kit::seed(state.order()).activeOrderId = 7;
        // The status goes in as stored text, so reading the word is part of what is tested.
        kit::seed(state.order()).activeOrderStatus = StoredWord<OrderStatus>::fromStored(status);
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, quantity, printed)};
        Shown shown(state);
        state.notify();

        shown.tapPart(0, CartLinesList::Part::minus);

        // Waits, since the tap's result may come through the event loop. The quantity is read
        // afterwards, and only if a line is left, because first() needs a list that is not empty.
        QTRY_COMPARE(state.order().items().size(), linesAfter);
        if (linesAfter > 0)
            QCOMPARE(state.order().items().first().quantity, quantityAfter);
        // A printed line that is gone must leave one cancellation, or the kitchen would not learn
        // that the dish is off.
        if (printed > 0 && linesAfter == 0)
            QCOMPARE(state.order().pendingCancellations().size(), 1);
    }

    void plusStopsAtTheStock()
    {
        PosState state;
        fillStore(state);
        // Three in stock and three already in the cart, so the next plus would make 4 and exceed
        // the stock.
        Product cake = kit::product(3, QStringLiteral("Cake"), 2);
        cake.trackStock = true;
        cake.stockQuantity = 3;
        kit::seed(state.order()).items = {kit::cartLine(cake, 3)};
        Shown shown(state);
        state.notify();
        shown.tapPart(0, CartLinesList::Part::plus);
        // Read right after the tap, without waiting: the refusal and its toast have to come within
        // the tap itself.
        QCOMPARE(state.order().items().first().quantity, 3.0);
        QVERIFY(toastTexts().contains(QStringLiteral("Cannot exceed available stock!")));
        // With negative stock allowed the same tap adds one.
        state.settings().allowNegativeStock = true;
        // No notify comes between the setting and this tap, so plus has to read the setting at the
        // moment it is used.
        shown.tapPart(0, CartLinesList::Part::plus);
        QCOMPARE(state.order().items().first().quantity, 4.0);
    }

    // The tiles follow the kitchen: unsent delete and print, fully sent void, changed print.
    void tilesFollowTheKitchen_data()
    {
        // Tiles are compared as a list of numbers, so their order counts as well as their
        // presence. Other cases rely on it when they tap tile 0 of an unsent line to delete it.
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("printed");
        QTest::addColumn<QList<int>>("tiles");
        using Tile = CartLinesList::Tile;
        QTest::newRow("unsent") << 2.0 << 0.0 << QList<int>{int(Tile::remove), int(Tile::print)};
        QTest::newRow("fully sent") << 2.0 << 2.0 << QList<int>{int(Tile::voidLine)};
        QTest::newRow("increased") << 3.0 << 2.0 << QList<int>{int(Tile::print)};
        // Fewer than the kitchen has is a change to print, just like more. The void tile comes
        // only when quantity and printed are equal and not zero, as in the 2 and 2 above.
        QTest::newRow("decreased after sending") << 3.0 << 5.0 << QList<int>{int(Tile::print)};
    }
    void tilesFollowTheKitchen()
    {
        QFETCH(double, quantity);
        QFETCH(double, printed);
        QFETCH(QList<int>, tiles);
        QList<int> shown;
        // tilesFor needs only the line, so this case builds neither a state nor a panel.
        for (CartLinesList::Tile tile :
             CartLinesList::tilesFor(kit::cartLine(1, QStringLiteral("Soup"), 3, quantity, printed)))
            shown.append(int(tile));
        QCOMPARE(shown, tiles);
    }

    // A row follows the finger to the left, no further than its tiles, and on release opens
    // past half their width, else closes. A drag to the right from closed does nothing.
    void rowSlidesAndSnaps_data()
    {
        QTest::addColumn<double>("printed"); // 0: two tiles (160), 2: one tile (80)
        QTest::addColumn<int>("drag");
        QTest::addColumn<int>("after");
        // Two tiles are 160 wide, so the turning point is 80: a drag of 70 falls back to 0, and
        // the 90 in the next row snaps to -160.
        QTest::newRow("two tiles, 70 closes") << 0.0 << -70 << 0;
        QTest::newRow("two tiles, 90 opens") << 0.0 << -90 << -160;
        QTest::newRow("two tiles, 300 stops at the tiles") << 0.0 << -300 << -160;
        // The line is fully sent and has the void tile alone, 80 wide. Half of that is 40, so 45
        // is enough to open it.
        QTest::newRow("one tile, 45 opens") << 2.0 << -45 << -80;
        QTest::newRow("to the right stays closed") << 0.0 << 120 << 0;
    }
    void rowSlidesAndSnaps()
    {
        QFETCH(double, printed);
        QFETCH(int, drag);
        QFETCH(int, after);
        PosState state;
        fillStore(state);
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 2, printed)};
        Shown shown(state);
        state.notify();
        const QRect row = shown.list->visualRect(shown.list->model()->index(0, 0));
        // Offsets to the left are negative, so the smallest one seen is the furthest the row went.
        // It is noted during the drag because the offset after release would not show a row that
        // overshot and came back.
        int widest = 0;
        dragBy(shown.list->viewport(), QPoint(row.center().x(), row.top() + 12), QPoint(drag, 0),
               [&](int) { widest = qMin(widest, int(shown.list->offsetOf(0))); });
        QCOMPARE(int(shown.list->offsetOf(0)), after);
        // The limit is minus the number of tiles times the width of one. With two tiles of 80 that
        // is -160, which must hold even while the finger is 300 to the left.
        QVERIFY(widest
                >= -int(CartLinesList::tilesFor(state.order().items().first()).size()) * CartLinesList::tileWidth);
        // A sideways drag belongs to the row, so the list must not have scrolled along with it.
        QCOMPARE(shown.list->verticalScrollBar()->value(), 0);
    }

    // Up and down is the list's: a vertical drag scrolls it and slides no row.
    void verticalDragScrolls()
    {
        PosState state;
        fillStore(state);
        // Enough lines to give the list something to scroll; with a short list the scroll bar
        // would stay at 0.
        for (int id = 1; id <= 30; ++id)
            kit::seed(state.order()).items.append(kit::cartLine(id, QStringLiteral("Dish %1").arg(id), 2, 1));
        Shown shown(state);
        state.notify();
        shown.list->scrollToTop();
        QCoreApplication::processEvents();
        const QPoint start = shown.list->viewport()->rect().center();
        // The drag goes 160 up and also 6 to the left. That small sideways part must not be taken
        // for the start of a row slide.
        dragBy(shown.list->viewport(), start, QPoint(-6, -160));
        // Asks for more than 100 of the 160 pixels and not for an exact position, so the check
        // does not hang on how much of the drag turns into scrolling.
        QTRY_VERIFY(shown.list->verticalScrollBar()->value() > 100);
        // Each row is checked, not only the one under the finger, since the rows move during the
        // drag.
        for (int row = 0; row < 30; ++row)
            QCOMPARE(shown.list->offsetOf(row), 0.0);
        QCOMPARE(state.order().items().size(), 30);
    }

    // An open row's delete tile removes an unsent line; the line changing closes other rows.
    void deleteTileRemovesAndChangesClose()
    {
        PosState state;
        fillStore(state);
        // Both lines are unsent, so each has two tiles and an open row stands at -160. The drag of
        // 120 below is past the half of 80.
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 2),
                                          kit::cartLine(2, QStringLiteral("Rice"), 2, 1)};
        Shown shown(state);
        state.notify();
        for (int row : {0, 1}) {
            const QRect r = shown.list->visualRect(shown.list->model()->index(row, 0));
            dragBy(shown.list->viewport(), QPoint(r.center().x(), r.top() + 12), QPoint(-120, 0));
            QCOMPARE(shown.list->offsetOf(row), -160.0);
        }
        state.order().increaseQuantity(state.order().items()[1]); // Rice changes: its row closes
        QCOMPARE(shown.list->offsetOf(1), 0.0);
        // Only the row of the changed line closes. Soup did not change, so its row stays open and
        // its delete tile can still be tapped.
        QCOMPARE(shown.list->offsetOf(0), -160.0);
        // Tile 0 of an unsent line is the delete tile; print comes second.
        shown.tapPart(0, CartLinesList::Part::tile, 0);
        QTRY_COMPARE(state.order().items().size(), 1);
        // The count alone would not tell which line went, so the one that is left is named.
        QCOMPARE(state.order().items().first().productName(), QStringLiteral("Rice"));
    }

    // Deleting an unsent line of a billed order needs the bill's right.
    void deleteTileOfABilledOrderAsks()
    {
        PosState state;
        fillStore(state);
        // The line is unsent, so in a pending order its delete would ask nothing. It is the
        // billing status that brings in the need for a right.
        kit::seed(state.order()).activeOrderId = 7;
        kit::seed(state.order()).activeOrderStatus = OrderStatus::billing;
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
        Shown shown(state);
        state.notify();
        const QRect r = shown.list->visualRect(shown.list->model()->index(0, 0));
        dragBy(shown.list->viewport(), QPoint(r.center().x(), r.top() + 12), QPoint(-120, 0));
        shown.tapPart(0, CartLinesList::Part::tile, 0);
        // The line is expected to stay, so there is no change to wait for. Handling the events
        // first gives a wrong removal the chance to show before the count is compared.
        QCoreApplication::processEvents();
        QCOMPARE(state.order().items().size(), 1);
        // Granted after the panel was built and without a notify, so the right has to be looked up
        // at the tap. The same tap on the same tile then removes the line.
        state.session().permissions = {QStringLiteral("void_items_after_printed_bill")};
        shown.tapPart(0, CartLinesList::Part::tile, 0);
        QTRY_VERIFY(state.order().items().isEmpty());
    }

    // "Remove All" asks for the clearing right, then offers to clear the lines or delete the order.
    void removeAllOffersTheChoice()
    {
        PosState state;
        fillStore(state);
        state.session().permissions = {QStringLiteral("clear_cart")};
        // A stored, pending order with nothing printed puts the header's button into its "Remove
        // All" mode. Without the id the button would clear the cart at once, and with a printed
        // line it would void.
        kit::seed(state.order()).activeOrderId = 7;
        kit::seed(state.order()).activeOrderStatus = OrderStatus::pending;
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
        Shown shown(state);
        state.notify();
        tap(shown.panel, QStringLiteral("clearOrVoid"));
        QTRY_COMPARE(shown.stack.modalCount(), 1);
        QWidget* dialog = shown.stack.topModal();
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("cartChoiceMessage"))->text(),
                 QStringLiteral("Please decide whether to clear items or delete the order."));
        // Only the presence of this choice is checked here; the case goes on with the other one.
        QVERIFY(named<QPushButton>(dialog, QStringLiteral("clear_items")));
        tap(dialog, QStringLiteral("delete_order"));
        // The delete goes to a back office out of reach: until it answers, the order is not
        // forgotten here (what a refusal or a lost answer does is the order writes' own test).
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QCOMPARE(state.order().activeOrderId(), std::optional<int>(7));
        QCOMPARE(state.order().items().size(), 1);
    }

    // The void tile asks first, and its Void needs the right; a refusal keeps the dialog open.
    void voidTileConfirmsAndAsks()
    {
        PosState state;
        fillStore(state);
        kit::seed(state.order()).activeOrderId = 7;
        kit::seed(state.order()).activeOrderStatus = OrderStatus::pending;
        // Two ordered and two printed: the line is fully sent, so its row has the void tile and no
        // other.
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 2, 2)};
        Shown shown(state);
        state.notify();
        const QRect r = shown.list->visualRect(shown.list->model()->index(0, 0));
        // One tile is 80 wide and opens past 40, so 60 is enough here where the rows with two
        // tiles are dragged by 120.
        dragBy(shown.list->viewport(), QPoint(r.center().x(), r.top() + 12), QPoint(-60, 0));
        shown.tapPart(0, CartLinesList::Part::tile, 0);
        QTRY_COMPARE(shown.stack.modalCount(), 1);
        // The cast gives null for any other kind of dialog, so the check below it also proves
        // which dialog came up.
        auto* dialog = qobject_cast<CartChoiceDialog*>(shown.stack.topModal());
        QVERIFY(dialog);
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("cartChoiceMessage"))->text(),
                 QStringLiteral("Are you sure you want to void this item? \"Soup\"?"));
        tap(dialog, QStringLiteral("void"));
        // The approval opens on top of the question, so two dialogs are up until it is refused.
        // Afterwards the question must still be there with the line untouched.
        refuseSupervisor(shown.stack);
        QCOMPARE(shown.stack.modalCount(), 1);
        QCOMPARE(state.order().items().size(), 1);
        state.session().permissions = {QStringLiteral("void_items_after_printed_order")};
        // The pointer from before is used again, which works only because the refusal left that
        // same dialog open.
        tap(dialog, QStringLiteral("void"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QVERIFY(state.order().items().isEmpty());
        // The kitchen has the dish already, so taking the line away must leave a cancellation for
        // it.
        QCOMPARE(state.order().pendingCancellations().size(), 1);
    }

    // The header's button has three modes. Without a stored order it clears; a pending order with
    // nothing printed is removed; one that is partly or fully printed, or billed, is voided.
    void clearModeFollowsTheOrder_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("printed");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("label");
        QTest::newRow("no order") << false << "" << 0.0 << int(CartPanel::ClearMode::clear) << "Clear All";
        // The status is in lower case here and has a capital in the next row. Both go through
        // fromStored and have to be understood.
        QTest::newRow("pending, unsent") << true << "pending" << 0.0 << int(CartPanel::ClearMode::remove)
                                         << "Remove All";
        QTest::newRow("pending, sent") << true << "Pending" << 1.0 << int(CartPanel::ClearMode::voidOrder)
                                       << "Void Order";
        QTest::newRow("billing") << true << "Billing" << 0.0 << int(CartPanel::ClearMode::voidOrder) << "Void Order";
    }
    void clearModeFollowsTheOrder()
    {
        QFETCH(bool, stored);
        QFETCH(QString, status);
        QFETCH(double, printed);
        QFETCH(int, mode);
        QFETCH(QString, label);
        PosState state;
        fillStore(state);
        // Without a stored order neither id nor status is seeded, and the row's empty status is
        // not parsed.
        if (stored) {
            kit::seed(state.order()).activeOrderId = 7;
            kit::seed(state.order()).activeOrderStatus = StoredWord<OrderStatus>::fromStored(status);
        }
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1, printed)};
        Shown shown(state);
        state.notify();
        // The mode is checked on the function and its label on the button, so a panel that does
        // not follow the function is noticed too.
        QCOMPARE(int(CartPanel::clearModeOf(state)), mode);
        auto* button = named<QPushButton>(shown.panel, QStringLiteral("clearOrVoid"));
        // The billing row has printed 0 of 1, so its button reads "Void Order" but is disabled;
        // the pending row with 1 of 1 printed has it enabled.
        QCOMPARE(button->text(), label);
        // "Void Order" waits while the kitchen lacks something.
        QCOMPARE(button->isEnabled(), !(mode == int(CartPanel::ClearMode::voidOrder) && printed == 0));
    }

    // With no stored order the button clears the cart. Without the right it asks a supervisor,
    // whose refusal keeps the line; with the right the lines go straight away.
    void clearAllNeedsTheRight()
    {
        PosState state;
        fillStore(state);
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
        Shown shown(state);
        state.notify();
        tap(shown.panel, QStringLiteral("clearOrVoid"));
        refuseSupervisor(shown.stack);
        QCOMPARE(state.order().items().size(), 1);
        state.session().permissions = {QStringLiteral("clear_cart")};
        tap(shown.panel, QStringLiteral("clearOrVoid"));
        QTRY_VERIFY(state.order().items().isEmpty());
        QCOMPARE(shown.stack.modalCount(), 0); // no confirmation
    }

    // The empty cart's "Void Order" asks for the void right too, then confirms.
    void emptyCartVoidAsksTheVoidRight_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("granted");
        // Tells whether the question about voiding comes up, not whether a supervisor is asked.
        // Where it is false, the supervisor's dialog comes first and its refusal ends the attempt.
        QTest::addColumn<bool>("asks");
        QTest::newRow("no right") << "Pending"
                                  << "" << false;
        QTest::newRow("order right") << "Pending"
                                     << "void_items_after_printed_order" << true;
        QTest::newRow("billing needs the bill right") << "Billing"
                                                      << "void_items_after_printed_order" << false;
        QTest::newRow("billing, bill right") << "Billing"
                                             << "void_items_after_printed_bill" << true;
    }
    void emptyCartVoidAsksTheVoidRight()
    {
        QFETCH(QString, status);
        QFETCH(QString, granted);
        QFETCH(bool, asks);
        PosState state;
        fillStore(state);
        if (!granted.isEmpty())
            state.session().permissions = {granted};
        kit::seed(state.order()).activeOrderId = 7;
        kit::seed(state.order()).activeOrderStatus = StoredWord<OrderStatus>::fromStored(status);
        // Leaves a cart with no lines but with something the kitchen still has to hear about. That
        // is what disables the header's button while the empty cart offers its own.
        state.order().recordCancellation(kit::cartLine(1, QStringLiteral("Soup"), 3, 1, 1), 1);
        Shown shown(state);
        state.notify();
        // The header's control waits for the kitchen; the empty cart's button does not.
        QVERIFY(!named<QPushButton>(shown.panel, QStringLiteral("clearOrVoid"))->isEnabled());
        tap(shown.panel, QStringLiteral("emptyCartVoid"));
        if (!asks)
            refuseSupervisor(shown.stack);
        QCoreApplication::processEvents();
        // With the right exactly the question is open; without it nothing is left once the
        // supervisor has refused.
        QCOMPARE(shown.stack.modalCount(), asks ? 1 : 0);
        if (asks) {
            auto* dialog = shown.stack.topModal();
            QCOMPARE(named<QLabel>(dialog, QStringLiteral("cartChoiceTitle"))->text(), QStringLiteral("Void Order"));
            tap(dialog, QStringLiteral("cancel"));
            QTRY_COMPARE(shown.stack.modalCount(), 0);
        }
        // Both ways out, the refusal and the question's cancel, must leave the order as the active
        // one.
        QCOMPARE(*state.order().activeOrderId(), 7);
    }

    // The void's question answers the keyboard alone: Esc keeps the order, Enter voids it, on the
    // back office too.
    void voidOrderAnswersTheKeyboard_data()
    {
        // Return and the keypad's Enter are different key codes in Qt, so each has a row of its
        // own.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("voided");
        QTest::newRow("esc keeps") << int(Qt::Key_Escape) << false;
        QTest::newRow("return voids") << int(Qt::Key_Return) << true;
        QTest::newRow("keypad enter voids") << int(Qt::Key_Enter) << true;
    }
    void voidOrderAnswersTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(bool, voided);
        // This case needs real answers, so the back office has to be ready before the state's api
        // is aimed at it.
        QVERIFY(m_env.prepare());
        PosState state;
        fillStore(state);
        m_backoffice.aim(state.api());
        state.session().permissions = {QStringLiteral("void_items_after_printed_order")};
        using Json = nlohmann::ordered_json;
        const Json body{
            {"serviceType", "Walk-in"}, {"status", "Pending"}, {"totalAmount", 3.0}, {"items", Json::array()}};
        // The order is created there first, since the void is sent for its id. The cases that stay
        // on this side can use a made-up id such as 7.
        const Json created = awaitTask(m_backoffice.orderWrites().createOrder(body));
        const int id = created["id"].get<int>();
        kit::seed(state.order()).activeOrderId = id;
        kit::seed(state.order()).activeOrderStatus = OrderStatus::pending;
        // The cart stays without lines, which is what brings up the empty cart's void button
        // tapped below.
        state.order().recordCancellation(kit::cartLine(1, QStringLiteral("Soup"), 3, 1, 1), 1);
        Shown shown(state);
        state.notify();
        tap(shown.panel, QStringLiteral("emptyCartVoid"));
        QTRY_COMPARE(shown.stack.modalCount(), 1);
        // The text goes with the key as a keyboard would send it: the escape character for Esc, a
        // carriage return for both Enter keys.
        keyAtWindow(shown.stack.topModal(), key, key == Qt::Key_Escape ? QStringLiteral("\x1b") : QStringLiteral("\r"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        // The dialog closes before the order is forgotten, so the voiding rows wait for that. With
        // Esc there is nothing to wait for, and the next line checks that the id is still there.
        if (voided)
            QTRY_VERIFY(!state.order().activeOrderId());
        QCOMPARE(state.order().activeOrderId().has_value(), !voided);
        const QString voidPath = QStringLiteral("/api/orders/%1/void").arg(id);
        int voids = 0;
        // Each entry whose path is this order's void adds 1. An entry without a path is read as
        // empty text and does not match.
        for (const Json& entry : m_backoffice.settledJournal())
            voids += QString::fromStdString(entry.value("path", std::string())) == voidPath;
        // The count is compared exactly, so a void sent twice fails as well as one not sent, and
        // Esc must have sent none.
        QCOMPARE(voids, voided ? 1 : 0);
    }

    // The discount's label shows whole percents, so 12.4 becomes 12%, and leaves the bracket out
    // at 0 or for a fixed amount. The tax label keeps its decimals: 7.5 stays 7.5%, while 10 has
    // no trailing zero.
    void summaryLabels_data()
    {
        QTest::addColumn<QString>("kind"); // "discount" or "tax"
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("discount 12.4") << "discount"
                                       << "Percentage" << 12.4 << "Discount (12%)";
        QTest::newRow("discount 0") << "discount"
                                    << "Percentage" << 0.0 << "Discount";
        QTest::newRow("fixed discount") << "discount"
                                        << "FixedAmount" << 5.0 << "Discount";
        QTest::newRow("tax 7.5") << "tax"
                                 << "Exclusive" << 7.5 << "Tax (7.5%)";
        QTest::newRow("tax 10") << "tax"
                                << "Exclusive" << 10.0 << "Tax (10%)";
        QTest::newRow("tax 10 inclusive") << "tax"
                                          << "Inclusive" << 10.0 << "Tax (10% Incl)";
    }
    void summaryLabels()
    {
        QFETCH(QString, kind);
        QFETCH(QString, type);
        QFETCH(double, value);
        QFETCH(QString, label);
        PosState state;
        fillStore(state);
        // One unit at 10 gives a subtotal on which a percentage is easy to follow.
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 10, 1)};
        state.settings().enableTax = kind == QLatin1String("tax");
        if (kind == QLatin1String("tax")) {
            state.settings().taxType = StoredWord<TaxType>::fromStored(type);
            state.settings().taxPercentage = value;
        } else {
            kit::seed(state.order()).discountType = StoredWord<DiscountType>::fromStored(type);
            // The value is written to the percentage and to the fixed amount alike, so the type
            // alone decides which of them the summary uses.
            kit::seed(state.order()).discountPercentage = value;
            kit::seed(state.order()).fixedDiscountAmount = value;
        }
        Shown shown(state);
        state.notify();
        const QString name =
            kind == QLatin1String("tax") ? QStringLiteral("summaryTaxLabel") : QStringLiteral("summaryDiscountLabel");
        QCOMPARE(named<QLabel>(shown.panel, name)->text(), label);
        QCOMPARE(named<QWidget>(shown.panel, QStringLiteral("summaryTax"))->isVisible(), kind == QLatin1String("tax"));
        // 12.4 percent of 10 is 1.24. Had the rounded 12 of the label been used, this would read
        // 1.20.
        if (kind == QLatin1String("discount") && value == 12.4) // the amount uses the exact percentage
            QCOMPARE(named<QLabel>(shown.panel, QStringLiteral("summaryDiscountValue"))->text(),
                     QStringLiteral("-$1.24"));
    }

    // Dine-in without a table: nothing can print or be sent; RETAIL shows neither button.
    void actionsFollowTheContext()
    {
        PosState state;
        fillStore(state);
        // Dine-in with no table chosen is the starting point; the line in the cart shows that it
        // is the missing table that holds the three buttons back.
        state.order().presetServiceType(ServiceType::dineIn);
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
        Shown shown(state);
        state.notify();
        // The pointers are kept for the whole case, so the panel has to update these buttons on
        // notify and not build new ones.
        auto* bill = named<QPushButton>(shown.panel, QStringLiteral("printBill"));
        auto* kitchen = named<QPushButton>(shown.panel, QStringLiteral("sendToKitchen"));
        auto* checkout = named<QPushButton>(shown.panel, QStringLiteral("checkout"));
        QVERIFY(!bill->isEnabled());
        QVERIFY(!kitchen->isEnabled());
        QVERIFY(!checkout->isEnabled());
        state.order().presetServiceType(ServiceType::takeaway);
        state.notify();
        QVERIFY(bill->isEnabled());
        QVERIFY(kitchen->isEnabled());
        QVERIFY(checkout->isEnabled());
        // Only the business type changes. Bill and kitchen are hidden, not just disabled, while
        // checkout stays.
        state.settings().businessType = BusinessType::retail;
        state.notify();
        QVERIFY(!bill->isVisible());
        QVERIFY(!kitchen->isVisible());
        QVERIFY(checkout->isVisible());
        kit::seed(state.order()).items.clear();
        // Here the order alone notifies, so the panel has to listen to it and not only to the
        // state as a whole.
        state.order().notify();
        QVERIFY(!checkout->isEnabled());
    }

    // Send to kitchen is offered while the kitchen lacks something, whether or not lines are
    // left: a line taken off after it was sent leaves a cancellation to print.
    void sendToKitchenFollowsTheKitchen_data()
    {
        QTest::addColumn<double>("quantity"); // below 0: no line
        QTest::addColumn<double>("printed");
        QTest::addColumn<bool>("cancellationWaits");
        QTest::addColumn<bool>("offered");
        QTest::newRow("empty cart") << -1.0 << 0.0 << false << false;
        QTest::newRow("unsent line") << 2.0 << 0.0 << false << true;
        QTest::newRow("part sent") << 3.0 << 1.0 << false << true;
        QTest::newRow("all sent") << 2.0 << 2.0 << false << false;
        // One on the line and two printed: the kitchen has to hear about less as well as about
        // more.
        QTest::newRow("lowered after sending") << 1.0 << 2.0 << false << true;
        QTest::newRow("empty cart, cancellation waits") << -1.0 << 0.0 << true << true;
    }
    void sendToKitchenFollowsTheKitchen()
    {
        QFETCH(double, quantity);
        QFETCH(double, printed);
        QFETCH(bool, cancellationWaits);
        QFETCH(bool, offered);
        PosState state;
        fillStore(state);
        // The rows for an empty cart use -1, so no line is seeded and the printed column is not
        // used.
        if (quantity >= 0)
            kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, quantity, printed)};
        if (cancellationWaits)
            kit::seed(state.order()).pendingCancellations = {{{"name", "Soup"}, {"isCancelled", true}, {"qty", 1}}};
        Shown shown(state);
        state.notify();
        QCOMPARE(named<QPushButton>(shown.panel, QStringLiteral("sendToKitchen"))->isEnabled(), offered);
    }

    // A notice tells what happened: a bill that did not print is an error, never "Printing
    // Bill..."; lines of a station without a printer stay unsent and the station is named.
    void noticesTellTheOutcome()
    {
        PosState state;
        fillStore(state);
        // With this on, the unsent line could have the bill refused before printing is tried, and
        // the case would see another notice.
        state.settings().requireKitchenBeforeBillCheckout = false;
        // The one printer is the cashier's. The line below belongs to Patio, which has none.
        state.settings().printerLocationConfigs = {kit::networkPrinter(QStringLiteral("Cashier Printer"), 1)};
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Salad"), 5, 1, 0, QStringLiteral("Patio"))};
        Shown shown(state);
        state.notify();

        // The task is run to its end before the toasts are looked at, so the check that "Printing
        // Bill..." is missing covers the whole attempt.
        awaitTask(shown.panel->printBill());
        QTRY_VERIFY(toastTexts().contains(QStringLiteral("The bill could not be printed.")));
        QVERIFY(!toastTexts().contains(QStringLiteral("Printing Bill...")));

        clearToasts();
        awaitTask(shown.panel->sendToKitchen(false));
        QTRY_VERIFY(toastTexts().contains(QStringLiteral("No printer for Patio: those items were not sent.")));
        QVERIFY(!toastTexts().contains(QStringLiteral("Sent to Kitchen!")));
        // Still 0, so the line counts as unsent and can be sent again once the station has a
        // printer.
        QCOMPARE(state.order().items().first().printedQuantity, 0.0);
    }

    // A bill the order may not have now (its sale is held) is not begun: the one notice says
    // why, and none adds that the bill could not be printed.
    void withheldBillSaysWhyOnce()
    {
        // Declared before the state and so destroyed after it: the folder is still there for as
        // long as the state may use it.
        QTemporaryDir folder;
        PosState state(PosState::Options::quiet(folder.path()));
        fillStore(state);
        state.order().presetServiceType(ServiceType::orderPass);
        // The held sale and the order below belong together by the id 41 and by the key. Both are
        // set on the order, so the two places have to be changed together.
        SaleOutbox::Entry held;
        held.key = QStringLiteral("held-pass-sale");
        held.orderId = 41;
        held.document = nlohmann::ordered_json::object();
        QVERIFY(state.pendingWrites().holdSale(held));
        {
            ActiveOrderSeed seed = kit::seed(state.order());
            // The line is fully printed, so nothing waits for the kitchen and the held sale is the
            // only reason to refuse the bill.
            seed.items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1, 1)};
            seed.activeOrderId = 41;
            seed.heldSaleKey = held.key;
        }
        Shown shown(state);
        state.notify();
        tap(shown.panel, QStringLiteral("printBill"));
        QTRY_VERIFY(!toastTexts().isEmpty());
        // After the first notice the case still waits for the printing to end and handles the
        // events, so that a second notice would be in the list by the time it is compared.
        QTRY_VERIFY(!state.order().isPrintingBill());
        QCoreApplication::processEvents();
        // The whole list is compared and not searched, because one notice too many is the failure
        // this case looks for.
        QCOMPARE(toastTexts(), QStringList{::tr(QStringLiteral("sale_held_notice"))});
    }

    // One unsent line and the setting on: the bill and the checkout both refuse with the same
    // notice until the line's printed quantity has caught up.
    void kitchenFirstRefusesTheBill()
    {
        PosState state;
        fillStore(state);
        state.settings().requireKitchenBeforeBillCheckout = true;
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
        Shown shown(state);
        state.notify();
        tap(shown.panel, QStringLiteral("printBill"));
        QTRY_VERIFY(toastTexts().contains(
            QStringLiteral("Please send all pending items to the kitchen before printing the bill or checking out.")));
        QVERIFY(!state.order().isPrintingBill());

        // Checkout answers the same and opens nothing.
        clearToasts();
        // The toasts were cleared just before, since the bill's refusal has the same text and
        // would satisfy the check below by itself.
        tap(shown.panel, QStringLiteral("checkout"));
        QTRY_VERIFY(toastTexts().contains(
            QStringLiteral("Please send all pending items to the kitchen before printing the bill or checking out.")));
        QCOMPARE(shown.stack.modalCount(), 0);
        QVERIFY(!state.checkout().isCheckoutActive());

        // Once the kitchen has everything, it opens the checkout.
        kit::seed(state.order()).items.first().printedQuantity = 1;
        // Printed is now 1 of 1, so the same button that refused a moment ago has to open the
        // dialog and start the checkout.
        state.notify();
        tap(shown.panel, QStringLiteral("checkout"));
        QTRY_VERIFY(shown.stack.topModal() && shown.stack.topModal()->objectName() == QLatin1String("checkoutDialog"));
        QVERIFY(state.checkout().isCheckoutActive());
    }

    // The table strip's change-table refuses while the kitchen lacks changes.
    void tableStripFollowsTheTable()
    {
        PosState state;
        fillStore(state);
        seatAtTable(state, QStringLiteral("Ground"));
        kit::seed(state.order()).activeOrderId = 12;
        // The line is unsent, so the first tap on change-table has a reason to refuse.
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
        Shown shown(state);
        state.notify();
        QVERIFY(named<QWidget>(shown.panel, QStringLiteral("tableStrip"))->isVisible());
        // At a table the strip is shown and the button for clearing or voiding is hidden.
        QVERIFY(!named<QWidget>(shown.panel, QStringLiteral("clearOrVoid"))->isVisible());
        // The label joins floor, table and order id, so "Ground", "T4" and 12 give "Ground - T4
        // (#12)".
        QCOMPARE(named<QLabel>(shown.panel, QStringLiteral("cartTableLabel"))->text(),
                 QStringLiteral("Ground - T4 (#12)"));
        tap(shown.panel, QStringLiteral("changeTable"));
        QVERIFY(
            toastTexts().contains(QStringLiteral("Please send pending changes to the kitchen before moving items.")));
        QVERIFY(!state.tables().isChangingTable());
        // One printed of one: the kitchen lacks nothing more, and the same tap now starts the
        // change of table.
        kit::seed(state.order()).items.first().printedQuantity = 1;
        state.notify();
        tap(shown.panel, QStringLiteral("changeTable"));
        QVERIFY(state.tables().isChangingTable());
    }

    // The strip has two looks: the entry field while no code is loaded, and the code with its
    // print button afterwards. Closing forgets the code and brings the entry back.
    void passStripShowsTheCode()
    {
        PosState state;
        fillStore(state);
        state.order().presetServiceType(ServiceType::orderPass);
        Shown shown(state);
        state.notify();
        QVERIFY(named<QWidget>(shown.panel, QStringLiteral("passCodeEntry"))->isVisible());
        QVERIFY(!named<QWidget>(shown.panel, QStringLiteral("passPrint"))->isVisible());
        kit::seed(state.order()).passCode = QStringLiteral("AB12");
        state.notify();
        // The sentence is spread over two labels, so their texts are joined before the comparison.
        QCOMPARE(named<QLabel>(shown.panel, QStringLiteral("passCodePrefix"))->text()
                     + named<QLabel>(shown.panel, QStringLiteral("passCodeLoaded"))->text(),
                 QStringLiteral("Loaded Pass Code: AB12"));
        QVERIFY(named<QWidget>(shown.panel, QStringLiteral("passPrint"))->isVisible());
        tap(shown.panel, QStringLiteral("passClose"));
        QVERIFY(!state.order().passCode());
        QVERIFY(named<QWidget>(shown.panel, QStringLiteral("passCodeEntry"))->isVisible());
    }

    // A place lower than 450 px makes the whole panel scroll; a taller one does not.
    void lowPlaceScrollsThePanel()
    {
        PosState state;
        fillStore(state);
        // Built directly and not through Shown, so that the case can set the panel's own height.
        CartPanel panel(state);
        panel.resize(400, 300);
        panel.show();
        QCoreApplication::processEvents();
        auto* scroll = named<QScrollArea>(&panel, QStringLiteral("cartPanelScroll"));
        // At 300 the content keeps its minimum height and does not shrink to fit, which is what
        // gives the scroll bar below a range.
        QVERIFY(named<QWidget>(&panel, QStringLiteral("cartPanelContent"))->height() >= CartPanel::minimumPanelHeight);
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        panel.resize(400, 700);
        QCoreApplication::processEvents();
        // Above the minimum the content takes the full 700, so there is neither an empty strip
        // below it nor anything to scroll.
        QCOMPARE(named<QWidget>(&panel, QStringLiteral("cartPanelContent"))->height(), 700);
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    }

    // Pictures for a person to look at (KIRRALO_SCREENSHOTS names the folder): six lines with
    // modifiers, a discount, a comment, a printed line, a serial and an open row.
    void look_data()
    {
        // Two sizes, two languages and two themes give eight takeaway rows with names such as
        // "1366x768-en-light"; the table and pass rows below add three more.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("place"); // "takeaway" (a row slid open, the list at its end), "table", "pass"
        for (const QSize size : {QSize(1366, 768), QSize(700, 900)})
            for (const QString& language : {QStringLiteral("en"), QStringLiteral("kh")})
                for (const bool dark : {false, true})
                    QTest::addRow("%dx%d-%s-%s", size.width(), size.height(), qPrintable(language),
                                  dark ? "dark" : "light")
                        << size << language << dark << QStringLiteral("takeaway");
        QTest::newRow("table-en") << QSize(1366, 768) << "en" << false << "table";
        QTest::newRow("table-kh-dark") << QSize(1024, 768) << "kh" << true << "table";
        QTest::newRow("pass-en") << QSize(1366, 768) << "en" << false << "pass";
    }
    void look()
    {
        // True for a variable that is not set as well as for an empty one, so an ordinary run
        // skips these rows.
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QString, place);
        const LookRow row(language, dark, size);
        PosState state;
        fillStore(state);
        state.settings().setLanguage(language);
        state.settings().isDarkMode = dark;
        state.settings().enableTax = true;
        state.settings().taxType = TaxType::exclusive;
        state.settings().taxPercentage = 10;
        kit::seed(state.order()).activeOrderId = 41;
        kit::seed(state.order()).activeOrderStatus = OrderStatus::pending;
        kit::seed(state.order()).discountType = DiscountType::percentage;
        kit::seed(state.order()).discountPercentage = 5;
        // Each line brings something different to the picture. Rice is fully sent with 2 of 2, and
        // the cake partly with 1 of 3.
        CartItem latte = kit::cartLine(1, QStringLiteral("កាហ្វេទឹកដោះគោ Iced Latte"), 2.5, 2);
        latte.selectedModifiers = {{0, QStringLiteral("Extra shot"), 0.5}, {0, QStringLiteral("Oat milk"), 0}};
        CartItem tea = kit::cartLine(2, QStringLiteral("តែបៃតង Green Tea"), 1.75, 1);
        tea.discountType = DiscountType::percentage;
        tea.discountValue = 10;
        CartItem croissant = kit::cartLine(3, QStringLiteral("Croissant au beurre"), 2.25, 1);
        croissant.comment = QStringLiteral("Warm it up, no butter on the side");
        CartItem rice = kit::cartLine(4, QStringLiteral("បាយឆា Fried Rice"), 4, 2, 2);
        CartItem phone = kit::cartLine(5, QStringLiteral("Bluetooth Speaker"), 35, 1);
        phone.product.trackingType = TrackingType::serialized;
        phone.serialNumber = QStringLiteral("SPK-0042-K");
        CartItem cake = kit::cartLine(6, QStringLiteral("Mango Cake"), 3.5, 3, 1);
        kit::seed(state.order()).items = {latte, tea, croissant, rice, phone, cake};
        CustomerModel customer;
        customer.name = QStringLiteral("Sokha Chan");
        customer.phone = QStringLiteral("012 345 678");
        customer.loyaltyPoints = 120;
        CustomerGroupModel group;
        group.name = QStringLiteral("Gold");
        customer.customerGroup = group;
        kit::seed(state.order()).selectedCustomer = customer;
        // The takeaway rows match neither branch, so they keep the service type the state already
        // has.
        if (place == QLatin1String("table")) {
            seatAtTable(state, QStringLiteral("ជាន់ផ្ទាល់ដី"));
        } else if (place == QLatin1String("pass")) {
            state.order().presetServiceType(ServiceType::orderPass);
            kit::seed(state.order()).passCode = QStringLiteral("K7Q2");
            // The customer was seeded for all places above and is taken out again for the pass.
            kit::seed(state.order()).selectedCustomer.reset();
        }
        Shown shown(state, size);
        state.notify();
        // A narrow window shows one tab at a time, so the tab at index 1 is chosen to have the
        // cart in the picture.
        if (!shown.screen->isWideLayout())
            shown.screen->tabBar()->setCurrentIndex(1);
        QCoreApplication::processEvents();
        if (place == QLatin1String("takeaway")) {
            // The last of the six lines, the cake. With 1 of 3 sent it has the print tile alone,
            // so a drag of 100 is well past the half of 40 and leaves the row open.
            const int open = 5;
            shown.list->scrollToBottom();
            // Scrolling moves the rows, so the events are handled before the row's place is asked
            // for; the drag would otherwise start at an old position.
            QCoreApplication::processEvents();
            const QRect r = shown.list->visualRect(shown.list->model()->index(open, 0));
            dragBy(shown.list->viewport(), QPoint(r.center().x(), r.top() + 12), QPoint(-100, 0));
        } else {
            shown.list->scrollToTop();
        }
        // The file name carries every column of the row, as in "cart-takeaway-1366x768-en-dark",
        // so the rows do not overwrite each other's pictures.
        saveScreenshot(&shown.stack,
                       QStringLiteral("cart-%1-%2x%3-%4-%5")
                           .arg(place)
                           .arg(size.width())
                           .arg(size.height())
                           .arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
};

// Stands inside the namespace, where the class can be named without a prefix. The moc file is
// included at the end because a class with Q_OBJECT that is defined in a .cpp file needs its
// generated code in the same unit, after the class.
KIRRALO_TEST_MAIN(TestCartPanel)
} // namespace test_cart_panel
#include "test_cart_panel.moc"
