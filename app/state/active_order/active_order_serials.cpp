/*
 * Adds stock units to the cart one call at a time, skipping those whose serial number a line of
 * the product already carries.
 */
#include "state/active_order/active_order.h"

#include "state/catalogue/catalogue.h"

QStringList ActiveOrder::serialsInCart(int productId) const
{
    // Lines without a serial, or with an empty one, are left out, so an empty serial never counts
    // as a duplicate.
    QStringList serials;
    for (const CartItem& line : m_items) {
        if (line.product.id == productId && line.serialNumber && !line.serialNumber->isEmpty())
            serials.append(*line.serialNumber);
    }
    return serials;
}

void ActiveOrder::addSerializedStockItemsToCart(const Product& product, const QList<ProductStockItem>& units,
                                                const StoredWord<DiscountType>& promoDiscountType,
                                                const QList<CartItemModifier>& modifiers, const QString& promoLabel,
                                                double promoDiscountValue, const std::optional<ProductSize>& size)
{
    if (refuseWhileHeld())
        return;
    // A size sold under its own id carries the unit on that id's lines.
    const int lineId = size ? Catalogue::sizeVariant(product, *size).id : product.id;
    for (const ProductStockItem& unit : units) {
        // The cart is read afresh for each unit, so lines added earlier in this loop count. Both
        // ids are searched because a size may be sold under its own.
        if (unit.serialNumber
            && (serialsInCart(product.id).contains(*unit.serialNumber)
                || serialsInCart(lineId).contains(*unit.serialNumber)))
            continue;
        addToCart(product, promoDiscountType, promoLabel, promoDiscountValue, AddToCartExtras{modifiers, size, unit});
    }
}
