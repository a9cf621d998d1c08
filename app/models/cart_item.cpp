#include "models/cart_item.h"

#include "models/currency_decimals.h"
#include "models/money_rounding.h"

double CartItem::modifiersSum() const
{
    double sum = 0;
    for (const CartItemModifier& m : selectedModifiers)
        sum += m.price;
    return sum;
}

double CartItem::gross() const { return quantity * (product.price + modifiersSum()); }

double CartItem::discountAmount() const
{
    if (discountType == QLatin1String("Percentage"))
        return roundMoney(gross() * (discountValue / 100), activeDecimalPlaces);
    if (discountType == QLatin1String("FixedAmount"))
        return roundMoney(discountValue, activeDecimalPlaces);
    return 0;
}

double CartItem::total() const
{
    const double value = gross() - discountAmount();
    return value > 0 ? value : 0; // NaN compares false and gives 0 too
}
