/*
 * Works out an order's amounts afresh on every call: the line totals add up to a subtotal, the
 * discounts come off it, tax is taken on what remains, and the total joins the three. Nothing is
 * stored here, so a change to the lines, the discounts or the tax settings shows at the next call.
 */
#include "state/active_order.h"

#include "models/money_format.h"
#include "models/tax_type.h"
#include "state/pos_state.h"
#include "state/terminal_settings.h"

double ActiveOrder::subtotal() const
{
    const int decimals = m_state.money().decimals();
    double sum = 0;
    for (const CartItem& line : items)
        sum += line.total(decimals);
    return sum;
}

double ActiveOrder::orderDiscountAmount() const
{
    const double amount =
        discountKind() == DiscountType::percentage ? subtotal() * (discountPercentage / 100) : fixedDiscountAmount;
    return m_state.roundToBaseCurrency(amount);
}

double ActiveOrder::discountAmount() const
{
    return m_state.roundToBaseCurrency(orderDiscountAmount() + loyaltyDiscountAmount);
}

double ActiveOrder::taxAmount() const
{
    const TerminalSettings& settings = m_state.settings();
    if (!settings.enableTax)
        return 0;
    // Not clamped: a discount above the subtotal gives a negative tax.
    const double base = subtotal() - discountAmount();
    const double rate = settings.taxPercentage / 100;
    // With a rate of 0.1, an inclusive base of 110 already holds 110 - 110 / 1.1 = 10 of tax,
    // while an exclusive base of 100 gets 10 on top.
    const double tax = taxTypeOf(settings.taxType) == TaxType::inclusive ? base - base / (rate + 1) : base * rate;
    return m_state.roundToBaseCurrency(tax);
}

double ActiveOrder::total() const
{
    const TerminalSettings& settings = m_state.settings();
    const bool inclusive = settings.enableTax && taxTypeOf(settings.taxType) == TaxType::inclusive;
    const double value = inclusive ? subtotal() - discountAmount() : subtotal() - discountAmount() + taxAmount();
    if (!(value > 0)) // NaN too
        return 0;
    return m_state.roundToBaseCurrency(value);
}
