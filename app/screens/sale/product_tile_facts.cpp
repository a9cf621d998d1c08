/*
 * Turns a product, the catalogue and the store settings into the flags and ready texts a tile
 * draws. A product with sizes leaves early with only its tags, so its price texts stay empty; the
 * others get a price, a promotion price when one is active, and a stock text when stock is
 * tracked.
 */
#include "screens/sale/product_tile_facts.h"

#include "l10n/app_localizations.h"
#include "models/discount_type.h"
#include "models/money_format.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"

double ProductTileFacts::promotionPrice(double price, const HappyHourPromotion& promotion)
{
    if (promotion.discountType == DiscountType::percentage)
        return price * (1 - promotion.discountValue / 100);
    return price - promotion.discountValue;
}

ProductTileFacts ProductTileFacts::of(const PosState& state, const Product& product)
{
    ProductTileFacts facts;
    const Catalogue& catalogue = state.catalogue();
    facts.hasSizes = catalogue.productIdsWithSizes.contains(product.id);
    facts.promotion = catalogue.getActivePromotion(product);
    // Reads facts.hasSizes, so that flag must be set first.
    facts.outOfStock =
        !state.settings().allowNegativeStock && product.trackStock && !facts.hasSizes && product.stockQuantity <= 0;

    if (facts.hasSizes) {
        facts.gridStatus = ::tr(QStringLiteral("sizes_tag"));
        facts.listStatus = ::tr(QStringLiteral("sizes_available"));
        return facts;
    }
    const MoneyFormat money = state.money();
    facts.priceText = money.formatPrice(product.price);
    if (facts.promotion)
        facts.promotionPriceText = money.formatPrice(promotionPrice(product.price, *facts.promotion));
    const QString quantity = product.trackStock
        ? AppLocalizations::fill(::tr(QStringLiteral("stock_qty")),
                                 {{QStringLiteral("qty"), QString::number(product.stockQuantity)}})
        : QString();
    // Tracked stock of 0 with negative stock forbidden gives the grid the quantity text and the
    // list the out-of-stock text; with negative stock allowed, both show the quantity.
    if (product.trackStock)
        facts.gridStatus = quantity;
    if (facts.outOfStock)
        facts.listStatus = ::tr(QStringLiteral("out_of_stock_caps"));
    else if (product.trackStock)
        facts.listStatus = quantity;
    return facts;
}
