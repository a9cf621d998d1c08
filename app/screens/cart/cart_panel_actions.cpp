// What the cart panel's buttons and tiles do: guards first (the kitchen-first rule, the stock
// limit, a supervisor's approval), then the store's operation, then a notice of the outcome.
#include "screens/cart/cart_panel.h"
#include "screens/checkout/checkout_dialog.h"

#include "l10n/app_localizations.h"
#include "screens/cart/cart_choice_dialog.h"
#include "screens/common/supervisor_approval.h"
#include "screens/tables/order_selection_dialog.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/layer_stack.h"

#include <exception>
#include <functional>

namespace {
// The names of the two rights as the session and the supervisor's approval receive them. They are
// compared as text, so they must match the permission names exactly.
const QString voidAfterBill = QStringLiteral("void_items_after_printed_bill");
const QString voidAfterOrder = QStringLiteral("void_items_after_printed_order");

// An order without a status compares unequal to billing and so counts as not billed.
bool isBilling(const ActiveOrder& order) { return order.activeOrderStatus() == OrderStatus::billing; }

// Taking back what the kitchen or a bill has: the bill's right while the order is billed.
QString voidPermission(const ActiveOrder& order) { return isBilling(order) ? voidAfterBill : voidAfterOrder; }
} // namespace

// Asks the signed-in user's own rights first, so the supervisor is called only when those fall
// short. The name is taken by value because a coroutine keeps its own copy across the wait, where
// a reference could dangle. The panel may be gone when this returns, so callers test their
// QPointer before using it.
QCoro::Task<bool> CartPanel::approve(QString permission)
{
    if (m_state.session().hasPermission(permission))
        co_return true;
    const bool approved = co_await SupervisorApproval::request(this, m_state, permission);
    co_return approved;
}

// Shared path for actions on one line that may need approval. It copies the line, waits for the
// approval if one is needed, looks the row up again and acts only if the line there equals the
// copy. Without a permission nothing is awaited and the action runs at once.
QCoro::Task<void> CartPanel::actOnLine(int row, std::optional<QString> permission,
                                       std::function<void(ActiveOrder&, const CartItem&)> act)
{
    QPointer<CartPanel> self(this);
    const CartItem* line = lineAt(row);
    if (!line)
        co_return;
    // A copy, not the pointer: the list may change during the wait and leave the pointer dangling.
    const CartItem before = *line;
    if (permission) {
        const bool approved = co_await approve(*permission);
        if (!self || !approved)
            co_return;
    }
    // The cart may have changed while the supervisor was asked: only the same line gives way.
    line = lineAt(row);
    // If row 1 was tapped and row 0 vanished meanwhile, row 1 now holds another line; it differs
    // from the copy and is left alone.
    if (line && *line == before)
        act(m_state.order(), *line);
}

// Approval is needed when the order is billed, or when the step would go below what was printed.
// With 2 printed, going from 3 to 2 is free because 2 < 2 is false, while going from 2 to 1 needs
// the right. A line with nothing printed goes down freely.
QCoro::Task<void> CartPanel::decrease(int row)
{
    const CartItem* line = lineAt(row);
    if (!line)
        co_return;
    std::optional<QString> needed;
    if (isBilling(m_state.order()))
        needed = voidAfterBill;
    else if (line->printedQuantity > 0 && line->quantity - 1 < line->printedQuantity)
        needed = voidAfterOrder;
    co_await actOnLine(row, needed, [](ActiveOrder& order, const CartItem& target) { order.decreaseQuantity(target); });
}

// Adding needs no approval, so nothing is awaited here and the line pointer stays valid to the
// end.
QCoro::Task<void> CartPanel::increase(int row)
{
    const CartItem* line = lineAt(row);
    if (!line)
        co_return;
    if (line->product.trackingType == TrackingType::serialized) {
        // The quantity is not raised here: the units have to be picked one by one, and that is
        // left to whoever handles the signal.
        emit serialUnitsRequested(*line);
        co_return;
    }
    // Only this line's quantity counts against the stock, not the product's other lines.
    if (m_state.order().stockGuardApplies(line->product) && line->quantity >= line->product.stockQuantity) {
        // With a stock of 5, a line of 4 may still go to 5; at 5 the next plus ends here with the
        // notice.
        ToastService::error(::tr(QStringLiteral("cannot_exceed_available_stock")));
        co_return;
    }
    m_state.order().increaseQuantity(*line);
}

// Cancel carries an empty id, and only the exact id "void" counts as yes, so any other answer
// leaves the order as it is.
QCoro::Task<bool> CartPanel::confirmVoidOrder()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    QList<CartChoiceDialog::Choice> choices;
    choices.append({QString(), ::tr(QStringLiteral("cancel")), QColor()});
    choices.append({QStringLiteral("void"), ::tr(QStringLiteral("void")), theme.statusOccupied});
    const QString answer =
        co_await CartChoiceDialog::ask(this, m_state.settings().isDarkMode, ::tr(QStringLiteral("void_order")),
                                       ::tr(QStringLiteral("void_order_confirm")), choices);
    co_return answer == QLatin1String("void");
}

// The mode is read once, at the press, and decides the whole run. Each branch tests the QPointer
// after a wait before it uses the panel or changes the order, so a panel closed meanwhile ends the
// action.
QCoro::Task<void> CartPanel::clearOrVoid()
{
    QPointer<CartPanel> self(this);
    ActiveOrder& order = m_state.order();
    switch (clearModeOf(m_state)) {
    case ClearMode::clear: {
        const bool approved = co_await approve(QStringLiteral("clear_cart"));
        if (self && approved)
            order.clearCart();
        co_return;
    }
    case ClearMode::remove: {
        const bool approved = co_await approve(QStringLiteral("clear_cart"));
        if (!self || !approved)
            co_return;
        // Emptying and deleting share the approval given above; the choice between them comes
        // after it. Cancel matches neither id below and changes nothing.
        const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
        QList<CartChoiceDialog::Choice> choices;
        choices.append({QString(), ::tr(QStringLiteral("cancel")), QColor()});
        choices.append({QStringLiteral("clear_items"), ::tr(QStringLiteral("clear_items")), theme.statusBilling});
        choices.append({QStringLiteral("delete_order"), ::tr(QStringLiteral("delete_order")), theme.statusOccupied});
        const QString answer =
            co_await CartChoiceDialog::ask(this, m_state.settings().isDarkMode, ::tr(QStringLiteral("remove_all")),
                                           ::tr(QStringLiteral("clear_or_delete_order_msg")), choices);
        if (!self)
            co_return;
        if (answer == QLatin1String("clear_items"))
            co_await order.clearOrderItems();
        else if (answer == QLatin1String("delete_order"))
            co_await order.deleteOrder();
        co_return;
    }
    case ClearMode::voidOrder: {
        if (!order.items().isEmpty()) {
            // The right asked for depends on the order's status at this moment: one for a billed
            // order, another otherwise.
            const bool approved = co_await approve(voidPermission(order));
            if (!self || !approved)
                co_return;
        }
        const bool confirmed = co_await confirmVoidOrder();
        if (self && confirmed)
            co_await order.voidOrder();
        co_return;
    }
    }
}

// Approval comes first and the question second, so the confirmation is not shown to someone who
// was refused. The QPointer is tested after both waits.
QCoro::Task<void> CartPanel::voidFromEmptyCart()
{
    // The same right as every other void: the kitchen has had this order's dishes.
    QPointer<CartPanel> self(this);
    const bool approved = co_await approve(voidPermission(m_state.order()));
    if (!self || !approved)
        co_return;
    const bool confirmed = co_await confirmVoidOrder();
    if (self && confirmed)
        co_await m_state.order().voidOrder();
}

// An order with unsent changes stays at its table until they are sent; the warning says so and the
// change does not start.
void CartPanel::changeTable()
{
    if (m_state.order().hasKitchenChanges()) {
        ToastService::warning(::tr(QStringLiteral("send_pending_to_kitchen_before_move")));
        return;
    }
    m_state.tables().startChangeTable();
}

// Reads the tables again and then goes by how many orders the table has: none selects the table
// alone, one loads that order, two or more let the user choose. Away from a table it simply
// reloads the current order.
QCoro::Task<void> CartPanel::reloadTable()
{
    QPointer<CartPanel> self(this);
    // These references live in the coroutine's own frame, so the code after a wait can use the
    // store without going through a panel that may be gone. The store must outlive the panel for
    // that.
    PosState& state = m_state;
    ActiveOrder& order = state.order();
    Tables& tables = state.tables();
    if (order.serviceType() != ServiceType::dineIn || !tables.selectedTable()) {
        co_await order.reloadCurrentOrder();
        co_return;
    }
    order.beginTableOrdersRead();
    try {
        // Not silent, so that a failed read keeps its reason: the order's read would then wait on
        // the same back office, and the card says why at once, with a retry of the whole reload.
        co_await tables.refreshTables(false);
        if (tables.tablesError()) {
            // The retry runs this whole method again, not just the failed read. It holds a
            // QPointer, as the panel may be closed before anyone presses it.
            order.tableOrdersReadFailed(*tables.tablesError(), [self] {
                if (self)
                    self->reloadTable();
            });
            co_return;
        }
        // The selection can be dropped during the read. Throwing leads to the catch below, which
        // logs the reason and ends the read.
        if (!tables.selectedTable())
            throw std::runtime_error("the table was left while the tables were read");
        // Copied because the selection may change again during the waits that follow.
        const TableModel table = *tables.selectedTable();
        // value() gives an empty list for a table without an entry, which leads to the last
        // branch.
        const QList<Json> orders = tables.tableOrders().value(table.id);
        if (orders.size() >= 2) {
            order.endTableOrdersRead();
            // The read is ended in any case, but the chooser opens only over a panel that still
            // exists and is on screen.
            if (self && self->isVisible())
                OrderSelectionDialog::show(self, state, table, orders);
        } else if (orders.size() == 1) {
            // The id stays empty unless the field is present and a whole number; an id sent as
            // text, such as "12", is not converted.
            std::optional<int> id;
            const auto found = orders.first().find("id");
            if (found != orders.first().end() && found->is_number_integer())
                id = found->get<int>();
            co_await tables.selectTable(table, id);
        } else {
            co_await tables.selectTable(table);
        }
    } catch (const std::exception& error) {
        qCDebug(lcUi).noquote() << QStringLiteral("Error reloading the table's order: ")
                + QString::fromUtf8(error.what());
        order.endTableOrdersRead();
    }
}

// With the kitchen-first setting on, unsent changes stop the bill before anything is printed.
// Afterwards the outcome picks the notice, and no notice appears if the panel has been closed or
// hidden.
QCoro::Task<void> CartPanel::printBill()
{
    QPointer<CartPanel> self(this);
    ActiveOrder& order = m_state.order();
    if (m_state.settings().requireKitchenBeforeBillCheckout && order.hasKitchenChanges()) {
        ToastService::warning(::tr(QStringLiteral("send_pending_to_kitchen_before_bill_checkout")));
        co_return;
    }
    using BillPrint = ActiveOrder::BillPrint;
    // Starts as not printed, so an exception during printing ends in the failure notice without
    // extra handling.
    BillPrint outcome = BillPrint::notPrinted;
    try {
        outcome = co_await order.printBill();
    } catch (const std::exception& error) {
        qCDebug(lcUi).noquote() << QStringLiteral("Error printing bill: ") + QString::fromUtf8(error.what());
    }
    // A withheld bill was never sent to a printer: the notice saying why is the one true one.
    if (!self || !self->isVisible() || outcome == BillPrint::withheld)
        co_return;
    if (outcome == BillPrint::printed)
        ToastService::success(::tr(QStringLiteral("printing_bill_toast")));
    else
        ToastService::error(::tr(QStringLiteral("print_bill_failed")));
}

// Applies the same kitchen-first rule as printBill(); with the setting off, unsent changes don't
// hold up the checkout.
void CartPanel::openCheckout()
{
    if (m_state.settings().requireKitchenBeforeBillCheckout && m_state.order().hasKitchenChanges()) {
        ToastService::warning(::tr(QStringLiteral("send_pending_to_kitchen_before_bill_checkout")));
        return;
    }
    CheckoutDialog::open(this, m_state);
}

// Sends the whole order. `fromTile` changes only the success notice: info when started from a
// line's tile, success from the summary's button.
QCoro::Task<void> CartPanel::sendToKitchen(bool fromTile)
{
    QPointer<CartPanel> self(this);
    ActiveOrder& order = m_state.order();
    bool sent = false;
    try {
        sent = co_await order.sendToKitchen();
    } catch (const std::exception& error) {
        qCDebug(lcUi).noquote() << QStringLiteral("Error sending to kitchen: ") + QString::fromUtf8(error.what());
    }
    if (!self || !self->isVisible())
        co_return;
    if (sent) {
        if (fromTile)
            ToastService::info(::tr(QStringLiteral("sent_to_kitchen")));
        else
            ToastService::success(::tr(QStringLiteral("sent_to_kitchen")));
        co_return;
    }
    // An unsent order gets at least one notice. If "Bar" and "Grill" have no printer, the first
    // one names "Bar, Grill"; the general failure is added only if a print failed too, or stands
    // alone when no station is named.
    const ActiveOrder::KitchenSendOutcome& outcome = order.lastKitchenSend();
    if (!outcome.stationsWithoutPrinter.isEmpty())
        ToastService::error(AppLocalizations::fill(
            ::tr(QStringLiteral("kitchen_station_no_printer")),
            {{QStringLiteral("name"), outcome.stationsWithoutPrinter.join(QStringLiteral(", "))}}));
    if (outcome.printFailed || outcome.stationsWithoutPrinter.isEmpty())
        ToastService::error(::tr(QStringLiteral("kitchen_print_failed")));
}

QCoro::Task<void> CartPanel::deleteLine(int row)
{
    // Nothing of an unsent line is in the kitchen; only a billed order guards it.
    std::optional<QString> needed;
    if (isBilling(m_state.order()))
        needed = voidAfterBill;
    co_await actOnLine(row, needed, [](ActiveOrder& order, const CartItem& target) { order.removeCartItem(target); });
}

// Does nothing when the row has no line or there is no layer stack to open the dialog on.
QCoro::Task<void> CartPanel::voidLine(int row)
{
    const CartItem* line = lineAt(row);
    LayerStack* stack = LayerStack::of(this);
    if (!line || !stack)
        co_return;
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    QList<CartChoiceDialog::Choice> choices;
    choices.append({QString(), ::tr(QStringLiteral("cancel")), QColor()});
    choices.append({QStringLiteral("void"), ::tr(QStringLiteral("void")), theme.statusOccupied});
    auto* dialog = new CartChoiceDialog(m_state.settings().isDarkMode, ::tr(QStringLiteral("void_item")),
                                        ::tr(QStringLiteral("void_item_confirm")) + QStringLiteral(" \"")
                                            + line->productName() + QStringLiteral("\"?"),
                                        choices);
    dialog->setObjectName(QStringLiteral("voidItemDialog"));
    // The approval is asked over the open dialog; a refusal leaves it open.
    dialog->setGuard(
        QStringLiteral("void"),
        [self = QPointer<CartPanel>(this), dialog = QPointer<CartChoiceDialog>(dialog), row, before = *line] {
            // The guard holds its own copy of the line and the row, because the cart can change
            // while the dialog stands open. The task is started and left to finish by itself.
            if (self)
                self->voidLineApproved(self, dialog, row, before);
        });
    co_await stack->openModal(dialog, true);
}

// Static, with its parameters held by value, so it does not depend on the panel still being there
// after the wait. The caller has already made sure that `self` is not null at the start.
QCoro::Task<void> CartPanel::voidLineApproved(QPointer<CartPanel> self, QPointer<CartChoiceDialog> dialog, int row,
                                              CartItem before)
{
    const bool approved = co_await self->approve(voidPermission(self->m_state.order()));
    if (!self || !dialog || !approved)
        co_return;
    // The same check as in actOnLine(): the line is removed only if the row still holds an equal
    // one.
    const CartItem* line = self->lineAt(row);
    if (line && *line == before)
        self->m_state.order().removeCartItem(*line);
    // The dialog closes also when the line had changed and nothing was removed; only a refusal
    // leaves it open.
    dialog->done(QStringLiteral("void"));
}

// The code is copied before the wait, so closing the pass meanwhile does not affect the ticket
// being printed. Without a loaded code nothing happens.
QCoro::Task<void> CartPanel::printPassTicket()
{
    QPointer<CartPanel> self(this);
    const std::optional<QString> code = m_state.order().passCode();
    if (!code)
        co_return;
    const bool printed = co_await m_state.tables().printOrderPassTicket(*code);
    // Reprinting says nothing when it works; a failure is told.
    if (self && self->isVisible() && !printed)
        ToastService::error(::tr(QStringLiteral("order_pass_ticket_print_failed")));
}
