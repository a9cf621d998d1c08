/*
 * Turns the cart into an order document, pushes it and takes back the id, status and pass code.
 * Pushes run one at a time: a change made during a push only raises a flag, and the loop then
 * builds a fresh document for another pass. Voiding and deleting end in the same local cleanup,
 * whether or not the back office accepted the call. Methods that use members after a wait hold a
 * QPointer and leave early once the store is gone.
 */
#include "state/pos_state.h"

#include "models/json_read.h"
#include "models/json_write.h"
#include "models/money_format.h"
#include "services/api_service.h"
#include "state/order_json.h"
#include "state/session.h"
#include "state/state_console.h"

#include <QPointer>

// The cart is the local copy of one open order of the back office. Every change pushes the
// whole order; the back office prices it, so no price is sent.

namespace {
using Json = nlohmann::ordered_json;

const QString kDineIn = QStringLiteral("Dine-in");
const QString kOrderPass = QStringLiteral("Order Pass");

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }
} // namespace

namespace {
// " (Ground - T4)", or " (T4)" when no floor is known.
QString placeOf(const FloorModel* floor, const TableModel& table)
{
    return QStringLiteral(" (") + (floor ? floor->name + QStringLiteral(" - ") : QString()) + table.name + QLatin1Char(')');
}
} // namespace

// The text sent as the order's service type. Table T4 on floor Ground gives "Dine-in (Ground -
// T4)", and no table gives plain "Dine-in". Code that branches on the type compares the bare
// serviceType, never this label.
QString PosState::serviceTypeLabel() const
{
    const FloorModel* floor = selectedFloor ? &*selectedFloor : nullptr;
    if (serviceType == kDineIn)
        return selectedTable ? kDineIn + placeOf(floor, *selectedTable) : kDineIn;
    if (serviceType == kOrderPass)
        return selectedTable ? kOrderPass + placeOf(floor, *selectedTable) : kOrderPass;
    return serviceType;
}

// Looks the floor up by table id instead of using the selected floor.
QString PosState::dineInLabelFor(const QList<FloorModel>& floors, const TableModel& table)
{
    const FloorModel* floor = nullptr;
    for (const FloorModel& candidate : floors) {
        const bool holds = std::any_of(candidate.tables.begin(), candidate.tables.end(),
                                       [&table](const TableModel& t) { return t.id == table.id; });
        if (holds) {
            floor = &candidate;
            break;
        }
    }
    // A table found on no floor is labelled with the first one; only an empty floor list leaves
    // the floor name out.
    if (!floor && !floors.isEmpty())
        floor = &floors.first();
    return kDineIn + placeOf(floor, table);
}

// Each cart line becomes one element, followed directly by one per modifier. A modifier element
// has no field naming its line, so the order of the list is what ties them together. A line of
// quantity 2 with two modifiers gives three elements, each with quantity 2.
PosState::Json PosState::buildItemsList(const QList<CartItem>& lines, int decimals)
{
    Json list = Json::array();
    for (const CartItem& line : lines) {
        Json element;
        element["productId"] = line.product.id;
        element["productName"] = line.product.name.toStdString();
        element["quantity"] = double(line.quantity);
        element["printedQuantity"] = double(line.printedQuantity);
        element["discountType"] = JsonWrite::text(line.discountType);
        element["discountValue"] = double(line.discountValue);
        element["discountAmount"] = double(line.discountAmount(decimals));
        element["comment"] = JsonWrite::text(line.comment);
        element["productStockItemId"] = JsonWrite::whole(line.productStockItemId);
        element["serialNumber"] = JsonWrite::text(line.serialNumber);
        element["lotBatchNumber"] = JsonWrite::text(line.lotBatchNumber);
        element["expirationDate"] = JsonWrite::isoDate(line.expirationDate);
        list.push_back(std::move(element));
        for (const CartItemModifier& modifier : line.selectedModifiers) {
            Json m;
            m["productId"] = modifier.productId;
            // The indent and corner sign show the modifier as part of the line above it.
            m["productName"] = (QStringLiteral("  \u2514 ") + modifier.name).toStdString();
            m["quantity"] = double(line.quantity);
            // The line's discount stands on the line's own element, so modifiers carry a zero one.
            m["discountType"] = "Percentage";
            m["discountValue"] = 0.0;
            m["discountAmount"] = 0.0;
            list.push_back(std::move(m));
        }
    }
    return list;
}

PosState::Json PosState::buildOrderDocument() const
{
    Json document;
    document["cashierId"] = session().cashierId.toStdString();
    document["paymentMethod"] = paymentMethod.toStdString();
    document["serviceType"] = serviceTypeLabel().toStdString();
    // A table goes out for dine-in only, even if one is still selected under another type. Json()
    // is null, so the key is present either way.
    document["tableId"] = serviceType == kDineIn && selectedTable ? Json(selectedTable->id) : Json();
    document["customerId"] = selectedCustomer ? Json(selectedCustomer->id) : Json();
    document["customerName"] = selectedCustomer ? Json(selectedCustomer->name.toStdString()) : Json();
    document["customerPhone"] = selectedCustomer ? Json(selectedCustomer->phone.toStdString()) : Json();
    document["loyaltyPointsRedeemed"] = loyaltyPointsRedeemed;
    document["loyaltyPointsDiscountAmount"] = double(loyaltyDiscountAmount);
    document["loyaltyPointsEarned"] = estimatedPointsEarned();
    // An order the back office has not answered for yet has no status and goes out as Pending.
    document["status"] = activeOrderStatus.value_or(QStringLiteral("Pending")).toStdString();
    document["paidAmount"] = 0.0;
    document["discountType"] = discountType.toStdString();
    // Carries the figure as entered: 10 for ten percent, or the fixed amount for any other type.
    // The resulting money amount goes in discountAmount.
    document["discountValue"] = double(discountType == QLatin1String("Percentage") ? discountPercentage : fixedDiscountAmount);
    document["discountAmount"] = double(discountAmount());
    document["taxAmount"] = double(taxAmount());
    document["subTotal"] = double(subtotal());
    document["items"] = buildItemsList(items, money().decimals());
    return document;
}

void PosState::_startOrderPush()
{
    // A QCoro task starts running when called, so the push gets as far as its first wait before
    // control returns here.
    syncActiveOrder(); // not awaited: the cart stays responsive while the back office answers
}

QCoro::Task<void> PosState::syncActiveOrder()
{
    // A dine-in cart without a table is not pushed yet; the change goes out with the first push
    // after a table is chosen.
    if (serviceType == kDineIn && !selectedTable)
        co_return;
    // Counts the folded requests as well; the loop sets it back to zero when it ends.
    ++syncRequestCount;
    if (isSyncingOrder) {
        syncRequestedAgain = true; // the running loop carries this change in its next pass
        co_return;
    }
    isSyncingOrder = true;
    co_await _runOrderPushLoop();
}

// Runs under isSyncingOrder, so there is only one loop at a time and a new order is not created
// twice by overlapping pushes. Three changes during one push lead to one more pass, not three,
// because each pass sends the whole cart.
QCoro::Task<void> PosState::_runOrderPushLoop()
{
    QPointer<PosState> self(this);
    do {
        // Lowered before the document is built. A change during the wait raises it again and gets
        // its own pass; lowering it after the answer would lose that change.
        syncRequestedAgain = false;
        if (serviceType == kDineIn && !selectedTable)
            break;
        // Table, type and id are noted before the wait, because the cashier can move on to another
        // order while the answer is under way.
        const std::optional<int> tableId = selectedTable ? std::optional<int>(selectedTable->id) : std::nullopt;
        const QString type = serviceType;
        const std::optional<int> orderId = activeOrderId;
        Json document = buildOrderDocument();
        try {
            // Two statements, not a conditional expression: g++ 12 miscompiles co_await inside ?:.
            Json answer;
            // Without an id the order is created, and the id in the answer turns the following
            // passes into updates.
            if (orderId)
                answer = co_await api().updateOrder(*orderId, std::move(document));
            else
                answer = co_await api().createOrder(std::move(document));
            if (!self)
                co_return;
            const std::optional<int> tableNow = selectedTable ? std::optional<int>(selectedTable->id) : std::nullopt;
            // An answer for a table or service type the cashier has left belongs to that order, not this cart.
            if (answer.is_object() && tableNow == tableId && serviceType == type) {
                if (!orderId)
                    activeOrderId = OrderJson::wholeOf(answer, "id");
                activeOrderStatus = OrderJson::textOf(answer, "status");
                passCode = OrderJson::textOf(answer, "passCode");
                notify();
            }
        } catch (const std::exception& error) {
            if (!self)
                co_return;
            // The cart keeps its state; the next change pushes the whole order again.
            stateConsole(QStringLiteral("Error syncing order: ") + errorText(error));
            // Ends the loop even if another pass was requested, so a failing back office is not
            // called over and over.
            break;
        }
    } while (syncRequestedAgain);
    // Both the normal end and a break come through here. If isSyncingOrder stayed set,
    // syncActiveOrder would only raise the flag and no push would ever start again.
    syncRequestCount = 0;
    isSyncingOrder = false;
    syncRequestedAgain = false;
    emit orderPushFinished();
}

// Switching the type starts over with an empty cart. The old id, status and pass code go before
// the cart is cleared, so the emptied cart no longer points at the order left behind.
QCoro::Task<void> PosState::setServiceType(QString type)
{
    QPointer<PosState> self(this);
    serviceType = type;
    activeOrderId.reset();
    activeOrderStatus.reset();
    passCode.reset();
    clearCart();
    if (type == kDineIn) {
        isChangingTable = true;
        selectedTable.reset();
        refreshTables(); // not awaited: the floor plan shows its own progress
    } else if (type == kOrderPass) {
        selectedTable.reset();
        co_await fetchActiveOrderPassOrders();
    } else {
        selectedTable.reset();
        // Types other than dine-in and order pass have no table or pass to choose from, so a
        // pending order of that type is looked for directly.
        co_await loadPendingOrderForServiceType(type);
    }
    if (self)
        notify();
}

// The local half of voiding and deleting. It does not call the back office about the order; the
// callers have done that before.
QCoro::Task<void> PosState::_forgetActiveOrder()
{
    QPointer<PosState> self(this);
    clearCart();
    selectedTable.reset();
    activeOrderId.reset();
    activeOrderStatus.reset();
    if (serviceType == kDineIn) {
        // The order that just ended may have held a table, so the floor plan is fetched again.
        co_await refreshTables();
        if (!self)
            co_return;
    }
    notify();
}

// Tells the kitchen about the lines it already has on paper, then voids the order. A failure in
// either step is logged and does not stop what follows, so the cart is given up in the end.
QCoro::Task<void> PosState::voidOrder()
{
    QPointer<PosState> self(this);
    if (activeOrderId) {
        // Starts from an empty list so that only this void is announced. A line of quantity 3 with
        // 2 printed records a cancellation of 2; unprinted lines need none.
        pendingCancellations.clear();
        for (const CartItem& line : items) {
            if (line.printedQuantity > 0)
                _recordCancellation(line, line.printedQuantity);
        }
        if (!pendingCancellations.isEmpty()) {
            try {
                co_await sendToKitchen();
            } catch (const std::exception& error) {
                if (!self)
                    co_return;
                stateConsole(QStringLiteral("Error sending cancellations to kitchen: ") + errorText(error));
            }
            if (!self)
                co_return;
        }
        try {
            // The id can be reset while the kitchen tickets are awaited, so it is checked again
            // before use. The throw lands in the catch just below, and the cleanup still runs.
            if (!activeOrderId)
                throw std::runtime_error("the order was closed while its cancellations printed");
            co_await api().voidOrder(*activeOrderId);
        } catch (const std::exception& error) {
            if (!self)
                co_return;
            stateConsole(QStringLiteral("Error voiding order: ") + errorText(error));
        }
        if (!self)
            co_return;
    }
    co_await _forgetActiveOrder();
}

// Unlike voidOrder, it sends no cancellations to the kitchen.
QCoro::Task<void> PosState::deleteOrder()
{
    QPointer<PosState> self(this);
    if (activeOrderId) {
        try {
            co_await api().deleteOrder(*activeOrderId);
        } catch (const std::exception& error) {
            if (!self)
                co_return;
            stateConsole(QStringLiteral("Error deleting order: ") + errorText(error));
        }
        if (!self)
            co_return;
    }
    co_await _forgetActiveOrder();
}

QCoro::Task<void> PosState::clearOrderItems()
{
    QPointer<PosState> self(this);
    if (!activeOrderId) {
        clearCart();
        co_return;
    }
    try {
        co_await api().clearOrderItems(*activeOrderId);
        if (!self)
            co_return;
        // The cart is emptied only after the back office has done so; on failure the lines stay.
        // The order itself remains open under the same id.
        clearCart();
        activeOrderStatus = QStringLiteral("Pending");
        if (serviceType == kDineIn) {
            co_await refreshTables();
            if (!self)
                co_return;
        }
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        stateConsole(QStringLiteral("Error clearing order items: ") + errorText(error));
    }
    notify();
}
