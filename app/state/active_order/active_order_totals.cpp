/*
 * Works out the cart's subtotal, discount, tax and total afresh from its lines and the terminal's
 * tax settings, storing none of them. The order is fixed: the discount needs the subtotal, the tax
 * needs both, and the total needs all three. Discount, tax and total are each rounded before the
 * next step uses them, so the figures agree with one another.
 */
#include "state/active_order/active_order.h"

#include "models/money_format.h"
#include "models/tax_type.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"

// Every amount derives from the subtotal; it is worked out once per call and handed down, since
// a long cart makes each pass over the lines count.
namespace {
double orderDiscountOf(const ActiveOrder& order, const PosState& state, double subtotal)
{
    // A 10 percent discount on 50 gives 5; a fixed amount is taken as it stands, even above the
    // subtotal.
    const double amount = order.discountKind() == DiscountType::percentage
        ? subtotal * (order.discountPercentage() / 100)
        : order.fixedDiscountAmount();
    return state.roundToBaseCurrency(amount);
}

double discountOf(const ActiveOrder& order, const PosState& state, double subtotal)
{
    // The order's discount is already rounded before the loyalty amount joins it.
    return state.roundToBaseCurrency(orderDiscountOf(order, state, subtotal) + order.loyaltyDiscountAmount());
}

double taxOf(const PosState& state, double subtotal, double discount)
{
    const TerminalSettings& settings = state.settings();
    if (!settings.enableTax)
        return 0;
    // Not clamped: a discount above the subtotal gives a negative tax.
    const double base = subtotal - discount;
    const double rate = settings.taxPercentage / 100;
    // Inclusive tax is taken out of the price: at 20 percent, 120 holds 120 - 120 / 1.2 = 20.
    // Otherwise it comes on top: 120 * 0.2 = 24.
    const double tax = settings.taxType == TaxType::inclusive ? base - base / (rate + 1) : base * rate;
    return state.roundToBaseCurrency(tax);
}

double totalOf(const PosState& state, double subtotal, double discount, double tax)
{
    const TerminalSettings& settings = state.settings();
    const bool inclusive = settings.enableTax && settings.taxType == TaxType::inclusive;
    // Inclusive tax is already within the subtotal; adding it here would charge it twice.
    const double value = inclusive ? subtotal - discount : subtotal - discount + tax;
    if (!(value > 0)) // NaN too
        return 0;
    return state.roundToBaseCurrency(value);
}
} // namespace

double ActiveOrder::subtotal() const
{
    const int decimals = m_state.money().decimals();
    double sum = 0;
    for (const CartItem& line : m_items)
        sum += line.total(decimals);
    return sum;
}

double ActiveOrder::orderDiscountAmount() const { return orderDiscountOf(*this, m_state, subtotal()); }

double ActiveOrder::discountAmount() const { return discountOf(*this, m_state, subtotal()); }

double ActiveOrder::taxAmount() const
{
    const double sub = subtotal();
    return taxOf(m_state, sub, discountOf(*this, m_state, sub));
}

double ActiveOrder::total() const { return amounts().total; }

ActiveOrder::Amounts ActiveOrder::amounts() const
{
    Amounts a;
    a.subtotal = subtotal();
    a.discount = discountOf(*this, m_state, a.subtotal);
    a.tax = taxOf(m_state, a.subtotal, a.discount);
    a.total = totalOf(m_state, a.subtotal, a.discount, a.tax);
    return a;
}
