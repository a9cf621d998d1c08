/*
 * Edits the order's discount and single cart lines. Each edit first asks refuseWhileHeld() and
 * changes nothing when it refuses. The discount and quantity edits then end in afterCartChange(),
 * a comment edit in notify() and startOrderPush(); these closing calls run even when indexOfLine()
 * finds no line.
 */
#include "state/active_order/active_order.h"

#include "state/pos_state.h"

void ActiveOrder::applyDiscountPercent(double percent)
{
    if (refuseWhileHeld())
        return;
    m_discountPercentage = percent;
    m_discountType = DiscountType::percentage;
    // The two discount forms exclude each other: 10 percent applied after a fixed 5 leaves 10 and
    // 0.
    m_fixedDiscountAmount = 0;
    afterCartChange();
}

void ActiveOrder::applyDiscountDollar(double amount)
{
    if (refuseWhileHeld())
        return;
    m_fixedDiscountAmount = amount;
    m_discountType = DiscountType::fixedAmount;
    m_discountPercentage = 0;
    afterCartChange();
}

void ActiveOrder::updateItemDiscount(const CartItem& line, const StoredWord<DiscountType>& discountType, double value)
{
    if (refuseWhileHeld())
        return;
    const int i = indexOfLine(line);
    if (i >= 0) {
        m_items[i].discountType = discountType;
        m_items[i].discountValue = value;
    }
    afterCartChange();
}

void ActiveOrder::updateItemQuantity(const CartItem& line, double quantity)
{
    if (refuseWhileHeld())
        return;
    const int i = indexOfLine(line);
    if (i >= 0)
        m_items[i].quantity = quantity;
    afterCartChange();
}

void ActiveOrder::updateItemComment(const CartItem& line, const QString& comment)
{
    if (refuseWhileHeld())
        return;
    const int i = indexOfLine(line);
    if (i >= 0)
        m_items[i].comment = comment;
    notify();
    startOrderPush();
}

const CartItem* ActiveOrder::lineStillInCart(const CartItem* address, const CartItem& seen) const
{
    for (const CartItem& line : m_items) {
        // Only addresses are compared until one matches, so a stale pointer is not read. Another
        // line may sit there by now, hence the id and name check.
        if (&line == address)
            return line.product.id == seen.product.id && line.product.name == seen.product.name ? &line : nullptr;
    }
    return nullptr;
}
