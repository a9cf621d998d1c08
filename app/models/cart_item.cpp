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

double CartItem::discountAmount(int decimals) const
{
    if (discountType == QLatin1String("Percentage"))
        return roundMoney(gross() * (discountValue / 100), decimals);
    if (discountType == QLatin1String("FixedAmount"))
        return roundMoney(discountValue, decimals);
    return 0;
}

double CartItem::total(int decimals) const
{
    const double value = gross() - discountAmount(decimals);
    return value > 0 ? value : 0; // NaN compares false and gives 0 too
}
