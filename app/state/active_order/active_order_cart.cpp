/*
 * Keeps the cart's lines and the order they belong to in step while the cashier edits, pays or
 * moves on. An edit first asks whether a held sale blocks it, then finds or builds its line in
 * m_items, and ends in afterCartChange, the shared way to recheck loyalty, notify and start the
 * push. The functions that leave or switch an order reset the order's fields around clearCart, and
 * their sequence matters because emptyCart looks at m_activeOrderId. Signals from the pending
 * writes and the session, wired in the constructor, drive the same functions from outside.
 */
#include "state/active_order/active_order.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "shell/date_helper.h"
#include "shell/toast_service.h"
#include "state/catalogue/catalogue.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"

#include <algorithm>
#include <functional>

namespace {
// Text made only of spaces comes back as an empty string, not as none, so callers test for both.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

bool sameModifierNames(const QList<CartItemModifier>& lineModifiers, const QList<CartItemModifier>& given)
{
    // The loop only proves that each given name is on the line, so without this check an empty
    // list would match any line. The order of the names does not matter: A, B matches B, A.
    if (lineModifiers.size() != given.size())
        return false;
    for (const CartItemModifier& wanted : given) {
        const bool found = std::any_of(lineModifiers.begin(), lineModifiers.end(),
                                       [&](const CartItemModifier& m) { return m.name == wanted.name; });
        if (!found)
            return false;
    }
    return true;
}
} // namespace

ActiveOrder::ActiveOrder(PosState& state) : QObject(&state), m_state(state)
{
    connect(&state.pendingWrites(), &PendingWrites::orderWriteLanded, this, &ActiveOrder::adoptLandedWrite);
    connect(&state.pendingWrites(), &PendingWrites::writeSettled, this,
            [this](const QString&, int landed) { hearWriteSettled(landed); });
    // The door withheld a write that would have reopened the cart's order: the cart leaves it.
    connect(&state.pendingWrites(), &PendingWrites::writeWithheld, this, [this](int orderId, OrderStatus closedAs) {
        // An empty m_activeOrderId is unequal to any number, so a cart without an order ignores
        // the signal.
        if (orderId != m_activeOrderId)
            return;
        Json closed = Json::object();
        closed["id"] = orderId;
        closed["status"] = toText(closedAs).toStdString();
        leaveEndedOrder(closed);
    });
    connect(&state.session(), &Session::signedOut, this, [this] {
        // Must run before clearCart, which forgets the cart's changes and drops its lines.
        keepUnpushedChanges(); // the cashier's lines still go to their order
        clearCart();
    });
}

bool ActiveOrder::stockGuardApplies(const Product& product) const
{
    return !m_state.settings().allowNegativeStock && product.trackStock && !m_state.catalogue().isSizedProduct(product);
}

int ActiveOrder::indexOfLine(const CartItem& line) const
{
    // Lines are told apart by address, not by value, so the caller must pass a reference into
    // m_items itself. An equal copy gives -1, and the edit then returns without changing anything.
    for (int i = 0; i < m_items.size(); ++i) {
        if (&m_items.at(i) == &line)
            return i;
    }
    return -1;
}

void ActiveOrder::afterCartChange()
{
    // The redemption is rechecked before anyone is told, so listeners and the push both meet the
    // cart as that check leaves it.
    revalidateLoyaltyRedemption();
    notify();
    startOrderPush();
}

// Adds one unit, either to a line that matches it in every respect tested below or as a new line.
void ActiveOrder::addToCart(const Product& product, const StoredWord<DiscountType>& promoDiscountType,
                            const QString& promoLabel, double promoDiscountValue, const AddToCartExtras& extras)
{
    if (refuseWhileHeld())
        return;
    // From here on the size variant stands in for the product: its stock, id and name are what the
    // guard and the search compare.
    const Product lineProduct = extras.size ? Catalogue::sizeVariant(product, *extras.size) : product;

    std::optional<int> stockItemId;
    std::optional<QString> serial;
    std::optional<QString> batch;
    std::optional<QDateTime> expiry;
    if (extras.stockItem) {
        stockItemId = extras.stockItem->id;
        serial = trimmedOrNone(extras.stockItem->serialNumber);
        batch = trimmedOrNone(extras.stockItem->lotBatchNumber);
        expiry = extras.stockItem->expirationDate;
    }

    // A size variant stands for its parent: neither is guarded when either is known to be sized.
    const bool guarded = stockGuardApplies(lineProduct) && !m_state.catalogue().isSizedProduct(product);
    if (guarded && lineProduct.stockQuantity <= 0)
        return;

    int match = -1;
    // A unit with a serial number skips the search, leaves match at -1 and so gets a line to
    // itself.
    if (!serial || serial->isEmpty()) {
        for (int i = 0; i < m_items.size(); ++i) {
            const CartItem& line = m_items.at(i);
            if (line.product.id != lineProduct.id || line.product.name != lineProduct.name)
                continue;
            if (line.serialNumber && !line.serialNumber->isEmpty())
                continue;
            if (!sameModifierNames(line.selectedModifiers, extras.modifiers))
                continue;
            // Only the label is compared, so a unit that joins a line takes the discount already
            // on it.
            if (line.promoLabel != promoLabel)
                continue;
            // A comment was written for the units already there, so a new unit does not join them.
            if (line.comment && !line.comment->trimmed().isEmpty())
                continue;
            // Units of different stock lots stay on lines of their own, so each keeps its lot.
            if (line.productStockItemId != stockItemId)
                continue;
            match = i;
            break;
        }
    }

    if (match < 0) {
        CartItem line;
        line.product = lineProduct;
        line.quantity = 1;
        line.printedQuantity = 0;
        line.discountType = promoDiscountType;
        line.discountValue = promoDiscountValue;
        line.promoLabel = promoLabel;
        line.selectedModifiers = extras.modifiers;
        line.productStockItemId = stockItemId;
        line.serialNumber = serial;
        line.lotBatchNumber = batch;
        line.expirationDate = expiry;
        m_items.append(line);
    } else {
        // With a stock of 5, a line at 4 still rises to 5, and the next unit is refused.
        if (guarded && m_items.at(match).quantity >= lineProduct.stockQuantity)
            return;
        m_items[match].quantity += 1;
    }
    afterCartChange();
}

void ActiveOrder::addToCart(const Product& product, const StoredWord<DiscountType>& promoDiscountType,
                            const QString& promoLabel, double promoDiscountValue)
{
    addToCart(product, promoDiscountType, promoLabel, promoDiscountValue, AddToCartExtras());
}

// Appends a new line on each call and never merges, so an entered quantity stays as it was given.
void ActiveOrder::addToCartWithQuantity(const Product& product, double quantity)
{
    if (refuseWhileHeld())
        return;
    // Written as a negation so that NaN is refused too; quantity <= 0 would let it through.
    if (!(quantity > 0))
        return;
    const std::optional<HappyHourPromotion> promotion = m_state.catalogue().getActivePromotion(product);
    CartItem line;
    line.product = product;
    line.quantity = quantity;
    line.discountType = promotion ? promotion->lineDiscountType() : StoredWord<DiscountType>(DiscountType::percentage);
    line.discountValue = promotion ? promotion->discountValue : 0;
    line.promoLabel = promotion ? promotion->name : QString();
    m_items.append(line);
    afterCartChange();
}

void ActiveOrder::increaseQuantity(const CartItem& line)
{
    if (refuseWhileHeld())
        return;
    const int i = indexOfLine(line);
    if (i < 0)
        return;
    m_items[i].quantity += 1;
    afterCartChange();
}

void ActiveOrder::decreaseQuantity(const CartItem& line)
{
    if (refuseWhileHeld())
        return;
    const int i = indexOfLine(line);
    if (i < 0)
        return;
    // A quantity of 2 drops to 1, while 1 or a fraction below it takes the whole line off.
    if (m_items.at(i).quantity > 1) {
        m_items[i].quantity -= 1;
    } else {
        // Recorded before removeAt, since the record is built from the line about to go.
        recordCancellation(m_items.at(i), m_items.at(i).printedQuantity);
        m_items.removeAt(i);
    }
    afterCartChange();
}

void ActiveOrder::removeCartItem(const CartItem& line)
{
    if (refuseWhileHeld())
        return;
    const int i = indexOfLine(line);
    if (i < 0)
        return;
    recordCancellation(m_items.at(i), m_items.at(i).printedQuantity);
    m_items.removeAt(i);
    afterCartChange();
}

void ActiveOrder::recordCancellation(const CartItem& line, double quantity)
{
    // Only what has been printed needs a cancellation; a line that never was leaves no record.
    if (!(line.printedQuantity > 0) || !(quantity > 0))
        return;
    Json modifiers = Json::array();
    for (const CartItemModifier& m : line.selectedModifiers)
        modifiers.push_back(m_state.money().modifierText(m).toStdString());
    Json record;
    record["name"] = line.product.name.toStdString();
    record["isCancelled"] = true;
    record["qty"] = quantity;
    record["unitPrice"] = line.product.price;
    // The unit price is kept but the total is zero: two cancelled units at 3.50 add nothing.
    record["total"] = 0;
    record["modifiers"] = modifiers;
    record["printerLocation"] =
        line.product.printerLocation ? Json(line.product.printerLocation->toStdString()) : Json();
    record["comment"] = line.comment ? Json(line.comment->toStdString()) : Json();
    m_pendingCancellations.append(record);
}

// The order's fields go first, so emptyCart finds no order id and the notification inside
// clearCart shows everything already reset.
void ActiveOrder::clearActiveOrder()
{
    m_orderReference.clear();
    m_confirmedShape = Json();
    m_activeOrderId.reset();
    m_activeOrderStatus.reset();
    m_passCode.reset();
    m_waitingNumber.reset();
    clearCart(); // notifies; nothing is sent to the back office
}

void ActiveOrder::clearCart()
{
    ++m_cartTurn; // a read begun for the cart before is of a cart no longer shown
    emptyCart();
}

// Unlike clearCart, this leaves m_cartTurn alone, so a read already under way still counts as
// being for this cart. The order id, status and pass code are not touched.
void ActiveOrder::emptyCart()
{
    forgetCartChanges();
    m_items.clear();
    m_pendingCancellations.clear();
    m_discountPercentage = 0;
    m_fixedDiscountAmount = 0;
    m_selectedCustomer.reset();
    m_loyaltyPointsRedeemed = 0;
    m_loyaltyDiscountAmount = 0;
    // Directly connected slots run here, while the waiting number and the held sale key are still
    // set.
    emit cartEmptied();
    // The waiting number goes with the order, so it survives as long as the cart stands on one.
    if (!m_activeOrderId)
        m_waitingNumber.reset();
    m_heldSaleKey.clear(); // a held sale of the cart before stays held under its own key
    notify();
}

void ActiveOrder::closePaidSale()
{
    // The order id is still set at this point, so emptyCart keeps the waiting number and it has to
    // be reset below. The second notify reports the fields cleared after this call.
    clearCart();
    place().leaveCartTable();
    m_activeOrderId.reset();
    m_orderReference.clear();
    m_confirmedShape = Json();
    m_activeOrderStatus.reset();
    m_passCode.reset();
    m_waitingNumber.reset();
    notify();
}

void ActiveOrder::markSaleHeld(const QString& key) { m_heldSaleKey = key; }

void ActiveOrder::releaseHeldSale() { m_heldSaleKey.clear(); }

void ActiveOrder::standOnOrder(int orderId) { m_activeOrderId = orderId; }

void ActiveOrder::revertStatusAfterRefusedCharge(const QString& priorStatus)
{
    // An empty prior status falls back to pending.
    m_activeOrderStatus = priorStatus.isEmpty() ? StoredWord<OrderStatus>(OrderStatus::pending)
                                                : StoredWord<OrderStatus>::fromStored(priorStatus);
}

void ActiveOrder::adoptSavedSale(std::optional<int> orderId)
{
    m_heldSaleKey.clear();
    m_activeOrderId = orderId;
}

// Neither notifies nor starts a push, so showing the change is left to the caller.
void ActiveOrder::leaveOrderMovedAway()
{
    m_items.clear();
    m_activeOrderId.reset();
    m_activeOrderStatus.reset();
    m_passCode.reset();
    m_discountPercentage = 0;
    m_fixedDiscountAmount = 0;
}

int ActiveOrder::indexOfSeenLine(const CartItem& seen, int seenAt) const
{
    // The remembered place is tried first, because two equal lines could otherwise be confused. If
    // the lines have shifted, the first equal one is taken, and -1 means the line has changed or
    // gone.
    if (seenAt >= 0 && seenAt < m_items.size() && m_items[seenAt] == seen)
        return seenAt;
    return int(m_items.indexOf(seen));
}

void ActiveOrder::takeOffMovedQuantities(const QList<TakenQuantity>& taken)
{
    // A line that gives all it holds stays in place until every quantity is found, so that the
    // indexes seen still point at the lines they were taken from.
    QList<int> emptiedLines;
    for (const TakenQuantity& t : taken) {
        const int index = indexOfSeenLine(t.seen, t.seenAt);
        if (index < 0 || emptiedLines.contains(index))
            continue;
        CartItem& line = m_items[index];
        if (line.quantity > t.quantity) {
            line.quantity -= t.quantity;
            // Printed units can't exceed what remains: from 5 units, all printed, taking 2 with
            // none marked printed leaves 3, and the printed count is cut from 5 to 3.
            line.printedQuantity = std::max(0.0, std::min(line.printedQuantity - t.printedQuantity, line.quantity));
        } else {
            emptiedLines.append(index);
        }
    }
    // Highest index first, so each removal leaves the remaining indexes valid. With 1 and 3
    // emptied, removing 1 first would make 3 point at the line that was 4.
    std::sort(emptiedLines.begin(), emptiedLines.end(), std::greater<int>());
    for (int index : emptiedLines)
        m_items.removeAt(index);
}

void ActiveOrder::leaveVoidedOrder() { m_activeOrderId.reset(); }

void ActiveOrder::forgetSplitOrder()
{
    m_activeOrderId.reset();
    m_items.clear();
}

void ActiveOrder::leaveForAnotherTable()
{
    // Comes first, while the lines and the order id they belong to are both still in place.
    keepUnpushedChanges();
    m_activeOrderId.reset();
    m_activeOrderStatus.reset();
    m_passCode.reset();
    clearCart(); // notifies
}

void ActiveOrder::startOrderPass(std::optional<int> orderId, std::optional<QString> code)
{
    // Must precede the new id, or the unpushed lines would be taken for the order being opened.
    keepUnpushedChanges();
    m_activeOrderId = orderId;
    m_passCode = code;
    m_serviceType = ServiceType::orderPass;
    clearCart(); // the new id is set first, so the waiting number stays; notifies
}

// An edit of the cart stays local until its push, which waits for earlier writes by itself: only
// a held sale of the cart refuses it, at once.
bool ActiveOrder::refuseWhileHeld()
{
    if (!isSaleHeld())
        return false;
    ToastService::warning(::tr(QStringLiteral("sale_held_notice")));
    return true;
}

bool ActiveOrder::isSaleHeld() const
{
    // A key alone does not block the cart: the pending writes must still hold a sale under it, so
    // a leftover key does no harm once that sale is gone.
    return !m_heldSaleKey.isEmpty() && m_state.pendingWrites().heldSale(m_heldSaleKey);
}
