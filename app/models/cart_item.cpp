/*
 * Prices a cart line in steps that build on each other: modifier prices join the unit price, gross
 * multiplies by the quantity, and total takes off the rounded discount. Nothing is stored, so each
 * call follows the current fields.
 */
#include "models/cart_item.h"

#include "models/money_rounding.h"

double CartItem::modifiersSum() const
{
    double sum = 0;
    for (const CartItemModifier& m : selectedModifiers)
        sum += m.price;
    return sum;
}

double CartItem::gross() const { return quantity * (product.price + modifiersSum()); }

std::optional<DiscountType> CartItem::discountKind() const
{
    return discountType ? discountType->value() : std::nullopt;
}

std::optional<QString> CartItem::discountTypeText() const
{
    return discountType ? std::optional(discountType->text()) : std::nullopt;
}

double CartItem::discountAmount(int decimals) const
{
    const std::optional<DiscountType> type = discountKind();
    // An empty optional equals no enum value, so an unknown type falls through to 0. Two items at
    // 3.00 with a 0.50 modifier have a gross of 7.00, and 10 percent gives 0.70.
    if (type == DiscountType::percentage)
        return roundMoney(gross() * (discountValue / 100), decimals);
    if (type == DiscountType::fixedAmount)
        return roundMoney(discountValue, decimals);
    return 0; // none, or a type this terminal does not know
}

double CartItem::total(int decimals) const
{
    // A fixed discount of 8 on a gross of 5 leaves -3, which becomes 0.
    const double value = gross() - discountAmount(decimals);
    return value > 0 ? value : 0; // NaN compares false and gives 0 too
}
