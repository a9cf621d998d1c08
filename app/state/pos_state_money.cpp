#include "state/pos_state.h"

#include "models/money_format.h"
#include "models/money_rounding.h"
#include "state/terminal_settings.h"

double PosState::roundToBaseCurrency(double value) const { return roundMoney(value, money().decimals()); }

double PosState::subtotal() const
{
    const int decimals = money().decimals();
    double sum = 0;
    for (const CartItem& line : items)
        sum += line.total(decimals);
    return sum;
}

double PosState::orderDiscountAmount() const
{
    const double amount =
        discountType == QLatin1String("Percentage") ? subtotal() * (discountPercentage / 100) : fixedDiscountAmount;
    return roundToBaseCurrency(amount);
}

double PosState::discountAmount() const
{
    return roundToBaseCurrency(orderDiscountAmount() + loyaltyDiscountAmount);
}

double PosState::taxAmount() const
{
    if (!settings().enableTax)
        return 0;
    // Not clamped: a discount above the subtotal gives a negative tax.
    const double base = subtotal() - discountAmount();
    const double rate = settings().taxPercentage / 100;
    const double tax = settings().taxType == QLatin1String("Inclusive") ? base - base / (rate + 1) : base * rate;
    return roundToBaseCurrency(tax);
}

double PosState::total() const
{
    const bool inclusive = settings().enableTax && settings().taxType == QLatin1String("Inclusive");
    const double value = inclusive ? subtotal() - discountAmount() : subtotal() - discountAmount() + taxAmount();
    if (!(value > 0)) // NaN too
        return 0;
    return roundToBaseCurrency(value);
}
