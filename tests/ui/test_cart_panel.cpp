#include "backoffice_fixture.h"
#include "builders.h"
#include "l10n/app_localizations.h"
#include "models/cart_item.h"
#include "models/customer_model.h"
#include "models/discount_type.h"
#include "models/money_format.h"
#include "models/shift.h"
#include "order_seed.h"
#include "screens/cart/cart_choice_dialog.h"
#include "screens/cart/cart_lines_list.h"
#include "screens/cart/cart_panel.h"
#include "screens/cart/cart_summary.h"
#include "screens/membership/customer_lookup_modal.h"
#include "screens/membership/redeem_points_modal.h"
#include "screens/sale/pos_screen.h"
#include "screens/sale/sale_tab_bar.h"
#include "services/api_service.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "touch_drag.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace test_cart_panel {

// The cart panel as the cashier uses it: the rights its minus, tiles and void buttons ask for,
// the sliding rows, the summary's labels, and the notices after printing.
namespace {
// A selling store in English with nothing reachable behind it: pushes and printers are refused
// at once by a closed loopback port.
void fillStore(PosState& state)
{
    state.isLoading = false;
    state.api().setBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    state.settings().setLanguage(QStringLiteral("en"));
    state.shifts().activeShift = Shift{};
    state.order().presetServiceType(ServiceType::takeaway);
    // A user whose rights are known and who holds only those a test gives.
    state.session().permissionsLoaded = true;
    state.session().permissions = {};
}

// Dine-in at table T4 of a floor of that name.
void seatAtTable(PosState& state, const QString& floorName)
{
    state.order().presetServiceType(ServiceType::dineIn);
    FloorModel floor;
    floor.id = 1;
    floor.name = floorName;
    TableModel table;
    table.id = 4;
    table.name = QStringLiteral("T4");
    state.tables().selectedFloor = floor;
    state.tables().selectedTable = table;
}

struct Shown {
    explicit Shown(PosState& state, QSize size = {1366, 768})
    {
        stack.resize(size);
        screen = new PosScreen(state);
        stack.setPage(screen);
        stack.show();
        QCoreApplication::processEvents();
        panel = screen->cartPanel();
        list = panel->lines();
    }
    void tapPart(int row, CartLinesList::Part part, int tile = 0)
    {
        const QRect r = list->partRect(row, part, tile);
        QVERIFY2(r.isValid(), "the part is not shown");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    LayerStack stack;
    PosScreen* screen = nullptr;
    CartPanel* panel = nullptr;
    CartLinesList* list = nullptr;
};
} // namespace

// A supervisor is asked and says no: the approval dialog is on top and is cancelled.
void refuseSupervisor(LayerStack& stack)
{
    QTRY_VERIFY(stack.topModal() && stack.topModal()->objectName() == QLatin1String("supervisorPinDialog"));
    const int before = stack.modalCount();
    tap(stack.topModal(), QStringLiteral("supervisorCancel"));
    QTRY_COMPARE(stack.modalCount(), before - 1);
}

// A customer of `points` points, in the group `group` (none when empty) whose tier starts at `minimum`.
CustomerModel loyalCustomer(int points, const QString& group = {}, int minimum = 0)
{
    CustomerModel customer;
    customer.id = 5;
    customer.name = QStringLiteral("Dara Kim");
    customer.phone = QStringLiteral("011 222 333");
    customer.loyaltyPoints = points;
    if (!group.isEmpty()) {
        CustomerGroupModel tier;
        tier.name = group;
        tier.minimumPoints = minimum;
        customer.customerGroup = tier;
    }
    return customer;
}

// The redeem dialog opened from the banner's points chip over a cart of 3.00 at a cent a point.
RedeemPointsModal* openRedeem(Shown& shown)
{
    auto* summary = shown.panel->findChild<CartSummary*>();
    tap(summary, QStringLiteral("redeemPoints"));
    return qobject_cast<RedeemPointsModal*>(shown.stack.topModal());
}

class TestCartPanel : public QObject {
    Q_OBJECT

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

    // A selling store whose customers are the stand-in's: Sophea Lim (VIP, 10 %, 120 points),
    // Vannak Chea and Bopha Sok (no group).
    void fillCustomerStore(PosState& state)
    {
        fillStore(state);
        m_backoffice->aim(state.api());
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
    }

private slots:
    void initTestCase()
    {
        ToastService::instance()->setLeaveDurationForTesting(0);
        QLocale::setDefault(QLocale(QLocale::English));
    }
    void init()
    {
        clearToasts();
        if (m_backoffice)
            QVERIFY(m_backoffice->clearScripts());
    }

    // A row is drawn once per look and then copied: whatever the row shows changes it on the
    // screen, and going back shows the first look again.
    void rowShowsWhatChanged_data()
    {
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
        const CartItem original = kit::cartLine(1, QStringLiteral("Soup"), 3, 2);
        kit::seed(state.order()).items = {original, kit::cartLine(2, QStringLiteral("Rice"), 1, 1)};
        Shown shown(state);
        state.notify();
        const auto look = [&] {
            QCoreApplication::processEvents();
            const QRect row = shown.list->visualRect(shown.list->model()->index(0, 0));
            return shown.list->viewport()->grab(row).toImage();
        };
        const QImage before = look();
        QVERIFY(!before.isNull());

        const auto apply = [&](bool changed) {
            CartItem& line = kit::seed(state.order()).items.first();
            line = original;
            state.settings().isDarkMode = false;
            if (changed && change == QLatin1String("quantity"))
                line.quantity = 3;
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
            state.notify();
        };
        apply(true);
        QVERIFY2(look() != before, "the row still shows its old look");
        if (change == QLatin1String("discount type")) {
            // Ten off as an amount and as a share differ on the row, not only in its total.
            apply(true);
            const QImage amount = look();
            CartItem& line = kit::seed(state.order()).items.first();
            line.discountType = DiscountType::percentage;
            state.notify();
            QVERIFY(look() != amount);
        }
        apply(false);
        QCOMPARE(look(), before);
    }

    // Minus takes back only with the right to: past what the kitchen has, or anything of a
    // billed order. Without the right (and no supervisor) the line stays.
    void minusAsksForTheVoidRight_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("printed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("granted");
        QTest::addColumn<int>("linesAfter");
        QTest::addColumn<double>("quantityAfter");
        QTest::newRow("2 printed 2, no right") << 2.0 << 2.0 << "Pending"
                                               << "" << 1 << 2.0;
        QTest::newRow("2 printed 2, order right") << 2.0 << 2.0 << "Pending"
                                                  << "void_items_after_printed_order" << 1 << 1.0;
        QTest::newRow("3 printed 2 asks nothing") << 3.0 << 2.0 << "Pending"
                                                  << "" << 1 << 2.0;
        QTest::newRow("unsent asks nothing") << 2.0 << 0.0 << "Pending"
                                             << "" << 1 << 1.0;
        QTest::newRow("billing, order right is not enough") << 3.0 << 0.0 << "Billing"
                                                            << "void_items_after_printed_order" << 1 << 3.0;
        QTest::newRow("billing, bill right") << 3.0 << 0.0 << "Billing"
                                             << "void_items_after_printed_bill" << 1 << 2.0;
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
        if (!granted.isEmpty())
            state.session().permissions = {granted};
        kit::seed(state.order()).activeOrderId = 7;
        kit::seed(state.order()).activeOrderStatus = StoredWord<OrderStatus>::fromStored(status);
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, quantity, printed)};
        Shown shown(state);
        state.notify();

        shown.tapPart(0, CartLinesList::Part::minus);

        QTRY_COMPARE(state.order().items().size(), linesAfter);
        if (linesAfter > 0)
            QCOMPARE(state.order().items().first().quantity, quantityAfter);
        if (printed > 0 && linesAfter == 0)
            QCOMPARE(state.order().pendingCancellations().size(), 1);
    }

    void plusStopsAtTheStock()
    {
        PosState state;
        fillStore(state);
        Product cake = kit::product(3, QStringLiteral("Cake"), 2);
        cake.trackStock = true;
        cake.stockQuantity = 3;
        kit::seed(state.order()).items = {kit::cartLine(cake, 3)};
        Shown shown(state);
        state.notify();
        shown.tapPart(0, CartLinesList::Part::plus);
        QCOMPARE(state.order().items().first().quantity, 3.0);
        QVERIFY(toastTexts().contains(QStringLiteral("Cannot exceed available stock!")));
        // With negative stock allowed the same tap adds one.
        state.settings().allowNegativeStock = true;
        shown.tapPart(0, CartLinesList::Part::plus);
        QCOMPARE(state.order().items().first().quantity, 4.0);
    }

    // The tiles follow the kitchen: unsent delete and print, fully sent void, changed print.
    void tilesFollowTheKitchen_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("printed");
        QTest::addColumn<QList<int>>("tiles");
        using Tile = CartLinesList::Tile;
        QTest::newRow("unsent") << 2.0 << 0.0 << QList<int>{int(Tile::remove), int(Tile::print)};
        QTest::newRow("fully sent") << 2.0 << 2.0 << QList<int>{int(Tile::voidLine)};
        QTest::newRow("increased") << 3.0 << 2.0 << QList<int>{int(Tile::print)};
        QTest::newRow("decreased after sending") << 3.0 << 5.0 << QList<int>{int(Tile::print)};
    }
    void tilesFollowTheKitchen()
    {
        QFETCH(double, quantity);
        QFETCH(double, printed);
        QFETCH(QList<int>, tiles);
        QList<int> shown;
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
        QTest::newRow("two tiles, 70 closes") << 0.0 << -70 << 0;
        QTest::newRow("two tiles, 90 opens") << 0.0 << -90 << -160;
        QTest::newRow("two tiles, 300 stops at the tiles") << 0.0 << -300 << -160;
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
        int widest = 0;
        dragBy(shown.list->viewport(), QPoint(row.center().x(), row.top() + 12), QPoint(drag, 0),
               [&](int) { widest = qMin(widest, int(shown.list->offsetOf(0))); });
        QCOMPARE(int(shown.list->offsetOf(0)), after);
        QVERIFY(widest
                >= -int(CartLinesList::tilesFor(state.order().items().first()).size()) * CartLinesList::tileWidth);
        QCOMPARE(shown.list->verticalScrollBar()->value(), 0);
    }

    // Up and down is the list's: a vertical drag scrolls it and slides no row.
    void verticalDragScrolls()
    {
        PosState state;
        fillStore(state);
        for (int id = 1; id <= 30; ++id)
            kit::seed(state.order()).items.append(kit::cartLine(id, QStringLiteral("Dish %1").arg(id), 2, 1));
        Shown shown(state);
        state.notify();
        shown.list->scrollToTop();
        QCoreApplication::processEvents();
        const QPoint start = shown.list->viewport()->rect().center();
        dragBy(shown.list->viewport(), start, QPoint(-6, -160));
        QTRY_VERIFY(shown.list->verticalScrollBar()->value() > 100);
        for (int row = 0; row < 30; ++row)
            QCOMPARE(shown.list->offsetOf(row), 0.0);
        QCOMPARE(state.order().items().size(), 30);
    }

    // An open row's delete tile removes an unsent line; the line changing closes other rows.
    void deleteTileRemovesAndChangesClose()
    {
        PosState state;
        fillStore(state);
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
        QCOMPARE(shown.list->offsetOf(0), -160.0);
        shown.tapPart(0, CartLinesList::Part::tile, 0);
        QTRY_COMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items().first().productName(), QStringLiteral("Rice"));
    }

    // Deleting an unsent line of a billed order needs the bill's right.
    void deleteTileOfABilledOrderAsks()
    {
        PosState state;
        fillStore(state);
        kit::seed(state.order()).activeOrderId = 7;
        kit::seed(state.order()).activeOrderStatus = OrderStatus::billing;
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
        Shown shown(state);
        state.notify();
        const QRect r = shown.list->visualRect(shown.list->model()->index(0, 0));
        dragBy(shown.list->viewport(), QPoint(r.center().x(), r.top() + 12), QPoint(-120, 0));
        shown.tapPart(0, CartLinesList::Part::tile, 0);
        QCoreApplication::processEvents();
        QCOMPARE(state.order().items().size(), 1);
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
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 2, 2)};
        Shown shown(state);
        state.notify();
        const QRect r = shown.list->visualRect(shown.list->model()->index(0, 0));
        dragBy(shown.list->viewport(), QPoint(r.center().x(), r.top() + 12), QPoint(-60, 0));
        shown.tapPart(0, CartLinesList::Part::tile, 0);
        QTRY_COMPARE(shown.stack.modalCount(), 1);
        auto* dialog = qobject_cast<CartChoiceDialog*>(shown.stack.topModal());
        QVERIFY(dialog);
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("cartChoiceMessage"))->text(),
                 QStringLiteral("Are you sure you want to void this item? \"Soup\"?"));
        tap(dialog, QStringLiteral("void"));
        refuseSupervisor(shown.stack);
        QCOMPARE(shown.stack.modalCount(), 1);
        QCOMPARE(state.order().items().size(), 1);
        state.session().permissions = {QStringLiteral("void_items_after_printed_order")};
        tap(dialog, QStringLiteral("void"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QVERIFY(state.order().items().isEmpty());
        QCOMPARE(state.order().pendingCancellations().size(), 1);
    }

    void clearModeFollowsTheOrder_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("printed");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("label");
        QTest::newRow("no order") << false << "" << 0.0 << int(CartPanel::ClearMode::clear) << "Clear All";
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
        if (stored) {
            kit::seed(state.order()).activeOrderId = 7;
            kit::seed(state.order()).activeOrderStatus = StoredWord<OrderStatus>::fromStored(status);
        }
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1, printed)};
        Shown shown(state);
        state.notify();
        QCOMPARE(int(CartPanel::clearModeOf(state)), mode);
        auto* button = named<QPushButton>(shown.panel, QStringLiteral("clearOrVoid"));
        QCOMPARE(button->text(), label);
        // "Void Order" waits while the kitchen lacks something.
        QCOMPARE(button->isEnabled(), !(mode == int(CartPanel::ClearMode::voidOrder) && printed == 0));
    }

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
        state.order().recordCancellation(kit::cartLine(1, QStringLiteral("Soup"), 3, 1, 1), 1);
        Shown shown(state);
        state.notify();
        // The header's control waits for the kitchen; the empty cart's button does not.
        QVERIFY(!named<QPushButton>(shown.panel, QStringLiteral("clearOrVoid"))->isEnabled());
        tap(shown.panel, QStringLiteral("emptyCartVoid"));
        if (!asks)
            refuseSupervisor(shown.stack);
        QCoreApplication::processEvents();
        QCOMPARE(shown.stack.modalCount(), asks ? 1 : 0);
        if (asks) {
            auto* dialog = shown.stack.topModal();
            QCOMPARE(named<QLabel>(dialog, QStringLiteral("cartChoiceTitle"))->text(), QStringLiteral("Void Order"));
            tap(dialog, QStringLiteral("cancel"));
            QTRY_COMPARE(shown.stack.modalCount(), 0);
        }
        QCOMPARE(*state.order().activeOrderId(), 7);
    }

    // The void's question answers the keyboard alone: Esc keeps the order, Enter voids it, on the
    // back office too.
    void voidOrderAnswersTheKeyboard_data()
    {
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
        if (!startBackoffice())
            QSKIP("the stand-in back office did not start");
        QVERIFY(m_backoffice->prepareOrders());
        QVERIFY(m_backoffice->resetJournal());
        PosState state;
        fillStore(state);
        m_backoffice->aim(state.api());
        state.session().permissions = {QStringLiteral("void_items_after_printed_order")};
        using Json = nlohmann::ordered_json;
        const Json body{
            {"serviceType", "Walk-in"}, {"status", "Pending"}, {"totalAmount", 3.0}, {"items", Json::array()}};
        const Json created = awaitTask(m_backoffice->api().createOrder(body));
        const int id = created["id"].get<int>();
        kit::seed(state.order()).activeOrderId = id;
        kit::seed(state.order()).activeOrderStatus = OrderStatus::pending;
        state.order().recordCancellation(kit::cartLine(1, QStringLiteral("Soup"), 3, 1, 1), 1);
        Shown shown(state);
        state.notify();
        tap(shown.panel, QStringLiteral("emptyCartVoid"));
        QTRY_COMPARE(shown.stack.modalCount(), 1);
        keyAtWindow(shown.stack.topModal(), key, key == Qt::Key_Escape ? QStringLiteral("\x1b") : QStringLiteral("\r"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        if (voided)
            QTRY_VERIFY(!state.order().activeOrderId());
        QCOMPARE(state.order().activeOrderId().has_value(), !voided);
        const QString voidPath = QStringLiteral("/api/orders/%1/void").arg(id);
        int voids = 0;
        for (const Json& entry : m_backoffice->settledJournal())
            voids += QString::fromStdString(entry.value("path", std::string())) == voidPath;
        QCOMPARE(voids, voided ? 1 : 0);
    }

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
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 10, 1)};
        state.settings().enableTax = kind == QLatin1String("tax");
        if (kind == QLatin1String("tax")) {
            state.settings().taxType = StoredWord<TaxType>::fromStored(type);
            state.settings().taxPercentage = value;
        } else {
            kit::seed(state.order()).discountType = StoredWord<DiscountType>::fromStored(type);
            kit::seed(state.order()).discountPercentage = value;
            kit::seed(state.order()).fixedDiscountAmount = value;
        }
        Shown shown(state);
        state.notify();
        const QString name =
            kind == QLatin1String("tax") ? QStringLiteral("summaryTaxLabel") : QStringLiteral("summaryDiscountLabel");
        QCOMPARE(named<QLabel>(shown.panel, name)->text(), label);
        QCOMPARE(named<QWidget>(shown.panel, QStringLiteral("summaryTax"))->isVisible(), kind == QLatin1String("tax"));
        if (kind == QLatin1String("discount") && value == 12.4) // the amount uses the exact percentage
            QCOMPARE(named<QLabel>(shown.panel, QStringLiteral("summaryDiscountValue"))->text(),
                     QStringLiteral("-$1.24"));
    }

    // Dine-in without a table: nothing can print or be sent; RETAIL shows neither button.
    void actionsFollowTheContext()
    {
        PosState state;
        fillStore(state);
        state.order().presetServiceType(ServiceType::dineIn);
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
        Shown shown(state);
        state.notify();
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
        state.settings().businessType = BusinessType::retail;
        state.notify();
        QVERIFY(!bill->isVisible());
        QVERIFY(!kitchen->isVisible());
        QVERIFY(checkout->isVisible());
        kit::seed(state.order()).items.clear();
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
        state.settings().requireKitchenBeforeBillCheckout = false;
        state.settings().printerLocationConfigs = {kit::networkPrinter(QStringLiteral("Cashier Printer"), 1)};
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Salad"), 5, 1, 0, QStringLiteral("Patio"))};
        Shown shown(state);
        state.notify();

        awaitTask(shown.panel->printBill());
        QTRY_VERIFY(toastTexts().contains(QStringLiteral("The bill could not be printed.")));
        QVERIFY(!toastTexts().contains(QStringLiteral("Printing Bill...")));

        clearToasts();
        awaitTask(shown.panel->sendToKitchen(false));
        QTRY_VERIFY(toastTexts().contains(QStringLiteral("No printer for Patio: those items were not sent.")));
        QVERIFY(!toastTexts().contains(QStringLiteral("Sent to Kitchen!")));
        QCOMPARE(state.order().items().first().printedQuantity, 0.0);
    }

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
        tap(shown.panel, QStringLiteral("checkout"));
        QTRY_VERIFY(toastTexts().contains(
            QStringLiteral("Please send all pending items to the kitchen before printing the bill or checking out.")));
        QCOMPARE(shown.stack.modalCount(), 0);
        QVERIFY(!state.checkout().isCheckoutActive);

        // Once the kitchen has everything, it opens the checkout.
        kit::seed(state.order()).items.first().printedQuantity = 1;
        state.notify();
        tap(shown.panel, QStringLiteral("checkout"));
        QTRY_VERIFY(shown.stack.topModal() && shown.stack.topModal()->objectName() == QLatin1String("checkoutDialog"));
        QVERIFY(state.checkout().isCheckoutActive);
    }

    // The table strip's change-table refuses while the kitchen lacks changes.
    void tableStripFollowsTheTable()
    {
        PosState state;
        fillStore(state);
        seatAtTable(state, QStringLiteral("Ground"));
        kit::seed(state.order()).activeOrderId = 12;
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
        Shown shown(state);
        state.notify();
        QVERIFY(named<QWidget>(shown.panel, QStringLiteral("tableStrip"))->isVisible());
        QVERIFY(!named<QWidget>(shown.panel, QStringLiteral("clearOrVoid"))->isVisible());
        QCOMPARE(named<QLabel>(shown.panel, QStringLiteral("cartTableLabel"))->text(),
                 QStringLiteral("Ground - T4 (#12)"));
        tap(shown.panel, QStringLiteral("changeTable"));
        QVERIFY(
            toastTexts().contains(QStringLiteral("Please send pending changes to the kitchen before moving items.")));
        QVERIFY(!state.tables().isChangingTable);
        kit::seed(state.order()).items.first().printedQuantity = 1;
        state.notify();
        tap(shown.panel, QStringLiteral("changeTable"));
        QVERIFY(state.tables().isChangingTable);
    }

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
        CartPanel panel(state);
        panel.resize(400, 300);
        panel.show();
        QCoreApplication::processEvents();
        auto* scroll = named<QScrollArea>(&panel, QStringLiteral("cartPanelScroll"));
        QVERIFY(named<QWidget>(&panel, QStringLiteral("cartPanelContent"))->height() >= CartPanel::minimumPanelHeight);
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        panel.resize(400, 700);
        QCoreApplication::processEvents();
        QCOMPARE(named<QWidget>(&panel, QStringLiteral("cartPanelContent"))->height(), 700);
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    }

    // Attach Customer opens the look-up on the whole list; typing searches as it goes (blanks are
    // no search), and Attach puts the customer and the group's discount on the order.
    void lookupSearchesAndAttaches()
    {
        QVERIFY(startBackoffice());
        PosState state;
        fillCustomerStore(state);
        Shown shown(state);
        auto* summary = shown.panel->findChild<CartSummary*>();
        tap(summary, QStringLiteral("attachCustomer"));
        auto* lookup = qobject_cast<CustomerLookupModal*>(shown.stack.topModal());
        QVERIFY(lookup);
        QVERIFY(!lookup->searchInput()->hasFocus());
        QTRY_VERIFY(!lookup->isLoading());
        QCOMPARE(lookup->customers().size(), 3);
        QWidget* sophea = named(lookup, QStringLiteral("customerRow_1"));
        QVERIFY(sophea);
        QCOMPARE(named<QLabel>(sophea, QStringLiteral("customerTierDiscount"))->text(),
                 QStringLiteral("Tier Auto-Discount: 10.0% off"));
        QCOMPARE(named<QLabel>(sophea, QStringLiteral("customerGroupChip"))->text(), QStringLiteral("VIP"));
        QWidget* vannak = named(lookup, QStringLiteral("customerRow_2"));
        QVERIFY(!named(vannak, QStringLiteral("customerGroupChip")));
        QVERIFY(!named(vannak, QStringLiteral("customerTierDiscount")));
        QCOMPARE(named<QPushButton>(vannak, QStringLiteral("customerAttach_2"))->text(), QStringLiteral("Attach"));

        QTest::keyClicks(lookup->searchInput(), QStringLiteral("0987"));
        QTRY_VERIFY(!lookup->isLoading() && lookup->customers().size() == 1);
        QCOMPARE(lookup->customers().first().name, QStringLiteral("Vannak Chea"));
        QVERIFY(!named(lookup, QStringLiteral("customerRow_1")));
        lookup->searchInput()->setText(QStringLiteral("   "));
        QTRY_VERIFY(!lookup->isLoading() && lookup->customers().size() == 3);
        tap(lookup, QStringLiteral("customerSearchClear"));
        QCOMPARE(lookup->searchInput()->text(), QString());
        QTRY_VERIFY(!lookup->isLoading() && lookup->customers().size() == 3);

        kit::seed(state.order()).discountType = StoredWord<DiscountType>::fromStored(QStringLiteral("Fixed"));
        kit::seed(state.order()).fixedDiscountAmount = 1;
        tap(lookup, QStringLiteral("customerAttach_1"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QVERIFY(state.order().selectedCustomer());
        QCOMPARE(state.order().selectedCustomer()->id, 1);
        QVERIFY(state.order().discountType() == DiscountType::percentage);
        QCOMPARE(state.order().discountPercentage(), 10.0);
        QTRY_VERIFY(!named(summary, QStringLiteral("attachCustomer"))->isVisible());
        QVERIFY(named(summary, QStringLiteral("redeemPoints"))->isVisible());

        // The customer's own row says Selected; pressing it attaches again and drops a redemption.
        state.order().applyRedeemedLoyaltyPoints(100);
        QCOMPARE(state.order().loyaltyPointsRedeemed(), 100);
        CustomerLookupModal::open(shown.panel, state);
        lookup = qobject_cast<CustomerLookupModal*>(shown.stack.topModal());
        QVERIFY(lookup);
        QTRY_VERIFY(!lookup->isLoading());
        QCOMPARE(named<QPushButton>(lookup, QStringLiteral("customerAttach_1"))->text(), QStringLiteral("Selected"));
        tap(lookup, QStringLiteral("customerAttach_1"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QCOMPARE(state.order().selectedCustomer()->id, 1);
        QCOMPARE(state.order().loyaltyPointsRedeemed(), 0);
    }

    // A refused search shows why in place of the list, and the next keystroke searches again; an
    // inactive customer cannot be attached and the dialog stays.
    void lookupFailsAndRefusesInactive()
    {
        QVERIFY(startBackoffice());
        QVERIFY(m_backoffice->script(
            {{"method", "GET"}, {"path", "/api/customers"}, {"times", 1}, {"status", 500}, {"body", ""}}));
        PosState state;
        fillCustomerStore(state);
        Shown shown(state);
        CustomerLookupModal::open(shown.panel, state);
        auto* lookup = qobject_cast<CustomerLookupModal*>(shown.stack.topModal());
        QVERIFY(lookup);
        auto* error = named<QLabel>(lookup, QStringLiteral("customerLookupError"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Failed to load customers: Exception: Failed to load customers"));

        const BackofficeFixture::Json inactive = {
            {"id", 9},           {"name", "Rina Ouk"},
            {"phone", ""},       {"loyaltyPoints", 40},
            {"isActive", false}, {"customerGroup", {{"id", 2}, {"name", "Gold"}, {"colorCode", "#ABCDE"}}}};
        QVERIFY(m_backoffice->script({{"method", "GET"},
                                      {"path", "/api/customers"},
                                      {"times", -1},
                                      {"status", 200},
                                      {"body", BackofficeFixture::Json::array({inactive}).dump()}}));
        QTest::keyClicks(lookup->searchInput(), QStringLiteral("R"));
        QTRY_VERIFY(!lookup->isLoading() && !error->isVisible());
        QCOMPARE(lookup->customers().size(), 1);
        QVERIFY(named(lookup, QStringLiteral("customerInactiveChip")));
        auto* button = named<QPushButton>(lookup, QStringLiteral("customerAttach_9"));
        QCOMPARE(button->text(), QStringLiteral("Inactive"));
        tap(lookup, QStringLiteral("customerAttach_9"));
        QCOMPARE(toastTexts(), QStringList{QStringLiteral("Cannot attach inactive customer to the sale: Rina Ouk")});
        QCOMPARE(shown.stack.topModal(), lookup);
        QVERIFY(!state.order().selectedCustomer());
    }

    // The rows end where the search field and the close mark end, whether the list scrolls or not,
    // as far from the right border as the field is from the left one.
    void lookupRowsKeepToTheSearchField_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("customers");
        QTest::newRow("1366x768 English, three") << QSize(1366, 768) << "en" << 3;
        QTest::newRow("1366x768 English, scrolling") << QSize(1366, 768) << "en" << 12;
        QTest::newRow("1024x768 Khmer, three") << QSize(1024, 768) << "kh" << 3;
        QTest::newRow("1024x768 Khmer, scrolling") << QSize(1024, 768) << "kh" << 12;
    }
    void lookupRowsKeepToTheSearchField()
    {
        QFETCH(QSize, window);
        QFETCH(QString, language);
        QFETCH(int, customers);
        QVERIFY(startBackoffice());
        BackofficeFixture::Json list = BackofficeFixture::Json::array();
        for (int id = 1; id <= customers; ++id)
            list.push_back({{"id", id}, {"name", "Sophea Lim"}, {"phone", "012345678"}, {"loyaltyPoints", 5}});
        QVERIFY(m_backoffice->script(
            {{"method", "GET"}, {"path", "/api/customers"}, {"times", -1}, {"status", 200}, {"body", list.dump()}}));
        const QLocale before;
        QLocale::setDefault(QLocale(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English));
        PosState state;
        fillCustomerStore(state);
        state.settings().setLanguage(language);
        Shown shown(state, window);
        CustomerLookupModal::open(shown.panel, state);
        auto* lookup = qobject_cast<CustomerLookupModal*>(shown.stack.topModal());
        QVERIFY(lookup);
        QTRY_COMPARE(lookup->customers().size(), customers);
        QTest::qWait(50); // posted layout passes, as on screen
        saveScreenshot(lookup,
                       QStringLiteral("lookup-edge-%1-%2x%3-%4")
                           .arg(language)
                           .arg(window.width())
                           .arg(window.height())
                           .arg(customers));
        QCOMPARE(named<QScrollArea>(lookup, QStringLiteral("customerList"))->verticalScrollBar()->maximum() > 0,
                 customers > 3);
        const QRect search = placeIn(lookup, QStringLiteral("customerSearch"));
        QCOMPARE(placeIn(lookup, QStringLiteral("customerRow_1")).right(), search.right());
        QCOMPARE(placeIn(lookup, QStringLiteral("customerRow_3")).right(), search.right());
        QCOMPARE(placeIn(lookup, QStringLiteral("customerLookupClose")).right(), search.right());
        QCOMPARE(placeIn(lookup, QStringLiteral("customerRow_1")).left(), search.left());
        QCOMPARE(lookup->width() - 1 - search.right(), search.left());
        QLocale::setDefault(before);
    }

    void groupColourAndTierPercent_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("colour"); // empty: none, drawn in blue
        QTest::newRow("#1890ff") << "#1890ff"
                                 << "#ff1890ff";
        QTest::newRow("1890FF") << "1890FF"
                                << "#ff1890ff";
        QTest::newRow("##1890ff") << "##1890ff"
                                  << "#ff1890ff";
        QTest::newRow("five digits") << "#ABCDE"
                                     << "";
        QTest::newRow("not hex") << "#12345g"
                                 << "";
        QTest::newRow("0x prefix") << "0x1234"
                                   << "";
        QTest::newRow("blanks") << " 12345"
                                << "";
    }
    void groupColourAndTierPercent()
    {
        QFETCH(QString, code);
        QFETCH(QString, colour);
        const std::optional<QColor> read = CustomerLookupModal::hexToColor(code);
        QCOMPARE(read ? read->name(QColor::HexArgb) : QString(), colour);
        QCOMPARE(CustomerLookupModal::percentText(10), QStringLiteral("10.0"));
        QCOMPARE(CustomerLookupModal::percentText(12.5), QStringLiteral("12.5"));
        QCOMPARE(CustomerLookupModal::percentText(0.1), QStringLiteral("0.1"));
    }

    // On 3.00 at a cent a point the order takes at most 300 of 500 points: entries are whole
    // numbers cut to that, anything else takes the redemption back.
    void redeemStaysWithinTheOrder_data()
    {
        QTest::addColumn<QString>("entry"); // "max": the USE MAX button
        QTest::addColumn<int>("redeemed");
        QTest::newRow("120") << "120" << 120;
        QTest::newRow("above the maximum") << "99999" << 300;
        QTest::newRow("far above") << "99999999999999" << 300;
        QTest::newRow("USE MAX") << "max" << 300;
        QTest::newRow("decimal") << "12.5" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("negative") << "-5" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("blanks round") << " 42 " << 42;
    }
    void redeemStaysWithinTheOrder()
    {
        QFETCH(QString, entry);
        QFETCH(int, redeemed);
        PosState state;
        fillStore(state);
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
        state.settings().enableTax = false;
        kit::seed(state.order()).selectedCustomer = loyalCustomer(500);
        kit::seed(state.order()).loyaltyPointsRedeemed = 7; // taken back by anything that is not a number
        Shown shown(state);
        RedeemPointsModal* dialog = openRedeem(shown);
        QVERIFY(dialog);
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("redeemMaximum"))->text(),
                 QStringLiteral("Max Redeemable on this order: 300 pts (-%1)").arg(state.money().formatPrice(3)));
        QVERIFY(dialog->pointsInput()->hasFocus());
        dialog->pointsInput()->clear();
        if (entry == QLatin1String("max"))
            tap(dialog, QStringLiteral("redeemUseMax"));
        else
            QTest::keyClicks(dialog->pointsInput(), entry);
        tap(dialog, QStringLiteral("redeemApply"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QCOMPARE(state.order().loyaltyPointsRedeemed(), redeemed);
        QCOMPARE(state.order().loyaltyDiscountAmount(), redeemed / 100.0);
        QCOMPARE(state.order().total(), 3 - redeemed / 100.0);
    }

    // A customer who may not redeem is told why and can only close the dialog.
    void redeemRefusedWithoutEnoughPoints_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no points") << 0 << "" << 0 << "Customer has 0 points.";
        QTest::newRow("below the tier")
            << 40 << "Gold" << 100 << "Tier (Gold) requires at least 100 points to redeem. Customer has 40 points.";
    }
    void redeemRefusedWithoutEnoughPoints()
    {
        QFETCH(int, points);
        QFETCH(QString, group);
        QFETCH(int, minimum);
        QFETCH(QString, reason);
        PosState state;
        fillStore(state);
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
        kit::seed(state.order()).selectedCustomer = loyalCustomer(points, group, minimum);
        Shown shown(state);
        RedeemPointsModal* dialog = openRedeem(shown);
        QVERIFY(dialog);
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("redeemIneligibleText"))->text(), reason);
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("redeemTier"))->text(),
                 group.isEmpty() ? QStringLiteral("Standard") : group);
        QCOMPARE(bool(named(dialog, QStringLiteral("redeemTierMinimum"))), minimum > 0);
        for (const char* name : {"redeemPointsInput", "redeemApply", "redeemUseMax", "redeemClear", "redeemCancel"})
            QVERIFY2(!named(dialog, QLatin1String(name)), name);
        tap(dialog, QStringLiteral("redeemCloseButton"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QCOMPARE(state.order().loyaltyPointsRedeemed(), 0);
    }

    // Points already on the order: the entry starts with them, the balance shows what is left,
    // and Clear Redemption takes them back.
    void redeemShowsAndClearsTheRedemption()
    {
        PosState state;
        fillStore(state);
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("Soup"), 3, 1)};
        kit::seed(state.order()).selectedCustomer = loyalCustomer(120);
        state.order().applyRedeemedLoyaltyPoints(50);
        Shown shown(state);
        RedeemPointsModal* dialog = openRedeem(shown);
        QVERIFY(dialog);
        QCOMPARE(dialog->pointsInput()->text(), QStringLiteral("50"));
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("redeemBalanceOriginal"))->text(), QStringLiteral("120 pts"));
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("redeemBalanceRedeemed"))->text(), QStringLiteral("-50 pts"));
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("redeemBalanceRemaining"))->text(), QStringLiteral("70 pts"));
        QVERIFY(!named(dialog, QStringLiteral("redeemBalanceTotal")));
        tap(dialog, QStringLiteral("redeemCancel"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QCOMPARE(state.order().loyaltyPointsRedeemed(), 50);
        dialog = openRedeem(shown);
        tap(dialog, QStringLiteral("redeemClear"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QCOMPARE(state.order().loyaltyPointsRedeemed(), 0);
        QCOMPARE(state.order().loyaltyDiscountAmount(), 0.0);
    }

    // Pictures of the look-up (an inactive customer pressed, its notice showing) and the redeem
    // dialog with points already on the order, when KIRRALO_SCREENSHOTS names a folder.
    void lookCustomerDialogs_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        for (const QSize size : {QSize(1366, 768), QSize(420, 760)})
            for (const QString& language : {QStringLiteral("en"), QStringLiteral("kh")})
                for (const bool dark : {false, true})
                    QTest::addRow("%dx%d-%s-%s", size.width(), size.height(), qPrintable(language),
                                  dark ? "dark" : "light")
                        << size << language << dark;
        for (const QSize size : {QSize(1366, 768), QSize(1024, 768)})
            QTest::addRow("%dx%d-zh-light", size.width(), size.height()) << size << QStringLiteral("zh") << false;
        QTest::addRow("1024x768-kh-light") << QSize(1024, 768) << QStringLiteral("kh") << false;
    }
    void lookCustomerDialogs()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QVERIFY(startBackoffice());
        using Json = BackofficeFixture::Json;
        const Json vip = {
            {"id", 1}, {"name", "VIP"}, {"discountPercentage", 12.5}, {"minimumPoints", 100}, {"colorCode", "#722ed1"}};
        const Json gold = {{"id", 2}, {"name", "Gold"}, {"discountPercentage", 0}, {"colorCode", "#d48806"}};
        const Json list =
            Json::array({Json{{"id", 1},
                              {"name", "Sophea Lim with a very long family name indeed"},
                              {"phone", "012345678"},
                              {"loyaltyPoints", 1200},
                              {"customerGroup", vip}},
                         Json{{"id", 2}, {"name", "វណ្ណៈ ជា"}, {"phone", "098765432"}, {"loyaltyPoints", 15}},
                         Json{{"id", 3},
                              {"name", "Rina Ouk"},
                              {"phone", ""},
                              {"loyaltyPoints", 40},
                              {"isActive", false},
                              {"customerGroup", gold}},
                         Json{{"id", 4}, {"name", ""}, {"phone", "077111222"}, {"loyaltyPoints", 0}}});
        QVERIFY(m_backoffice->script(
            {{"method", "GET"}, {"path", "/api/customers"}, {"times", -1}, {"status", 200}, {"body", list.dump()}}));
        const QLocale before;
        QLocale::setDefault(QLocale(language == QLatin1String("kh")       ? QLocale::Khmer
                                        : language == QLatin1String("zh") ? QLocale::Chinese
                                                                          : QLocale::English));
        PosState state;
        fillCustomerStore(state);
        state.settings().setLanguage(language);
        state.settings().isDarkMode = dark;
        kit::seed(state.order()).items = {kit::cartLine(1, QStringLiteral("បាយឆា Fried Rice"), 4, 2)};
        Shown shown(state, size);
        state.notify();
        const QString suffix = QStringLiteral("%1x%2-%3-%4")
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        CustomerLookupModal::open(shown.panel, state);
        auto* lookup = qobject_cast<CustomerLookupModal*>(shown.stack.topModal());
        QVERIFY(lookup);
        QTRY_COMPARE(lookup->customers().size(), 4);
        tap(lookup, QStringLiteral("customerAttach_3"));
        saveScreenshot(&shown.stack, QStringLiteral("customer-lookup-") + suffix);
        tap(lookup, QStringLiteral("customerAttach_1"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        state.order().applyRedeemedLoyaltyPoints(150);
        RedeemPointsModal::open(shown.panel, state);
        QVERIFY(qobject_cast<RedeemPointsModal*>(shown.stack.topModal()));
        saveScreenshot(&shown.stack, QStringLiteral("redeem-points-") + suffix);
        QLocale::setDefault(before);
    }

    // Pictures for a person to look at (KIRRALO_SCREENSHOTS names the folder): six lines with
    // modifiers, a discount, a comment, a printed line, a serial and an open row.
    void look_data()
    {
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
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QString, place);
        const QLocale before;
        QLocale::setDefault(QLocale(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English));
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
        if (place == QLatin1String("table")) {
            seatAtTable(state, QStringLiteral("ជាន់ផ្ទាល់ដី"));
        } else if (place == QLatin1String("pass")) {
            state.order().presetServiceType(ServiceType::orderPass);
            kit::seed(state.order()).passCode = QStringLiteral("K7Q2");
            kit::seed(state.order()).selectedCustomer.reset();
        }
        Shown shown(state, size);
        state.notify();
        if (!shown.screen->isWideLayout())
            shown.screen->tabBar()->setCurrentIndex(1);
        QCoreApplication::processEvents();
        if (place == QLatin1String("takeaway")) {
            const int open = 5;
            shown.list->scrollToBottom();
            QCoreApplication::processEvents();
            const QRect r = shown.list->visualRect(shown.list->model()->index(open, 0));
            dragBy(shown.list->viewport(), QPoint(r.center().x(), r.top() + 12), QPoint(-100, 0));
        } else {
            shown.list->scrollToTop();
        }
        saveScreenshot(&shown.stack,
                       QStringLiteral("cart-%1-%2x%3-%4-%5")
                           .arg(place)
                           .arg(size.width())
                           .arg(size.height())
                           .arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light")));
        QLocale::setDefault(before);
    }
};

KIRRALO_TEST_MAIN(TestCartPanel)
} // namespace test_cart_panel
#include "test_cart_panel.moc"
