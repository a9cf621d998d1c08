#pragma once

#include "models/cart_item_modifier.h"
#include "models/discount_type.h"
#include "models/product.h"
#include "models/stored_word.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// One line of the cart, changed in place by the cart operations. Set product, quantity,
// discountType and discountValue; every other field has its default.
struct CartItem {
    Product product;            // for a chosen size, the product the cart builds for that size
    double quantity = 0;        // a weighed line carries a fraction
    double printedQuantity = 0; // already sent to the kitchen
    // The line's discount type as the order holds it: none, a DiscountType, or another text,
    // which is kept and written back but gives no discount.
    std::optional<StoredWord<DiscountType>> discountType;
    double discountValue = 0; // the percentage, or an amount for the whole line
    QString promoLabel;
    QList<CartItemModifier> selectedModifiers; // in the order chosen
    std::optional<QString> comment;
    std::optional<int> productStockItemId;
    std::optional<QString> serialNumber;
    std::optional<QString> lotBatchNumber;
    std::optional<QDateTime> expirationDate;

    // Sum of the modifier prices, in list order; not rounded.
    double modifiersSum() const;
    // quantity × (price + modifiersSum): the line before its discount.
    double gross() const;
    // The type discountType names (exactly, letter case included); none for none or another text.
    std::optional<DiscountType> discountKind() const;
    // discountType as the order writes it; none for none.
    std::optional<QString> discountTypeText() const;
    // The line discount rounded to `decimals` (the base currency's); 0 without a known type.
    double discountAmount(int decimals) const;
    // gross − discountAmount, never below 0 nor NaN; not rounded.
    double total(int decimals) const;
    QString productName() const { return product.name; }

    bool operator==(const CartItem&) const = default;
};
