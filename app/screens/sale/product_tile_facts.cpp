#include "screens/sale/product_tile_facts.h"

#include "models/discount_type.h"
#include "models/money_format.h"
#include "state/catalogue.h"
#include "state/pos_state.h"
#include "state/terminal_settings.h"

double ProductTileFacts::promotionPrice(double price, const HappyHourPromotion& promotion)
{
    if (isText(promotion.discountType, DiscountType::percentage))
        return price * (1 - promotion.discountValue / 100);
    return price - promotion.discountValue;
}

ProductTileFacts ProductTileFacts::of(const PosState& state, const Product& product)
{
    ProductTileFacts facts;
    const Catalogue& catalogue = state.catalogue();
    facts.hasSizes = catalogue.productIdsWithSizes.contains(product.id);
    facts.promotion = catalogue.getActivePromotion(product);
    facts.outOfStock =
        !state.settings().allowNegativeStock && product.trackStock && !facts.hasSizes && product.stockQuantity <= 0;

    const QString quantity = QStringLiteral("Qty: %1").arg(product.stockQuantity);
    if (facts.hasSizes) {
        facts.gridStatus = QStringLiteral("Sizes");
        facts.listStatus = QStringLiteral("Sizes available");
        return facts;
    }
    const MoneyFormat money = state.money();
    facts.priceText = money.formatPrice(product.price);
    if (facts.promotion)
        facts.promotionPriceText = money.formatPrice(promotionPrice(product.price, *facts.promotion));
    if (product.trackStock)
        facts.gridStatus = quantity;
    if (facts.outOfStock)
        facts.listStatus = QStringLiteral("OUT OF STOCK");
    else if (product.trackStock)
        facts.listStatus = quantity;
    return facts;
}
