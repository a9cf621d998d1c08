#include "state/active_order.h"

#include "state/pos_state.h"

double ActiveOrder::subtotal() const
{
    double sum = 0;
    for (const CartItem& line : items)
        sum += line.total();
    return sum;
}

double ActiveOrder::orderDiscountAmount() const
{
    const double amount =
        discountType == QLatin1String("Percentage") ? subtotal() * (discountPercentage / 100) : fixedDiscountAmount;
    return m_state.roundToBaseCurrency(amount);
}

double ActiveOrder::discountAmount() const
{
    return m_state.roundToBaseCurrency(orderDiscountAmount() + loyaltyDiscountAmount);
}

double ActiveOrder::taxAmount() const
{
    if (!m_state.enableTax)
        return 0;
    // Not clamped: a discount above the subtotal gives a negative tax.
    const double base = subtotal() - discountAmount();
    const double tax = m_state.taxType == QLatin1String("Inclusive") ? base - base / (m_state.taxPercentage / 100 + 1)
                                                              : base * (m_state.taxPercentage / 100);
    return m_state.roundToBaseCurrency(tax);
}

double ActiveOrder::total() const
{
    const bool inclusive = m_state.enableTax && m_state.taxType == QLatin1String("Inclusive");
    const double value = inclusive ? subtotal() - discountAmount() : subtotal() - discountAmount() + taxAmount();
    if (!(value > 0)) // NaN too
        return 0;
    return m_state.roundToBaseCurrency(value);
}
