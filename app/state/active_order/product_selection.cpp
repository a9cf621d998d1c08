/*
 * Decides the first step of a tap by reading the order, settings and catalogue through PosState,
 * and changes none of them. The checks run in a fixed order and the first that applies ends the
 * call, so a missing table is reported before an empty stock.
 */
#include "state/active_order/product_selection.h"

#include "models/service_type.h"
#include "models/tracking_type.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"

ProductSelection::Answer ProductSelection::onTap(const Product& product) const
{
    if (m_state.order().serviceType() == ServiceType::dineIn && !m_state.order().selectedTableId())
        return {Step::needsTable};
    const Catalogue& catalogue = m_state.catalogue();
    // One of three signs is enough to count as sized, so a product whose size rows are not loaded
    // yet still escapes the stock refusal below.
    const bool sizesKnown = !catalogue.getSizesForProduct(product.id).isEmpty();
    const bool listedAsSized = catalogue.productIdsWithSizes.contains(product.id);
    const bool hasSizes = listedAsSized || sizesKnown || product.isMultiSize;
    if (!m_state.settings().allowNegativeStock && product.trackStock && !hasSizes && product.stockQuantity <= 0)
        return {Step::outOfStock};
    // Options alone open the dialog with fetchSizes false; a sized product asks for the fetch
    // while the catalogue holds no size rows for it.
    if (hasSizes || !catalogue.getModifiersForProduct(product.id, product.categoryId).isEmpty())
        return {Step::customise, !sizesKnown && (product.isMultiSize || listedAsSized)};
    return {addStep(product)};
}

ProductSelection::Step ProductSelection::addStep(const Product& product)
{
    return product.trackingType == TrackingType::serialized ? Step::pickSerials : Step::add;
}

ProductSelection::Promotion ProductSelection::promotionNow(const Product& product) const
{
    Promotion values;
    if (const auto promotion = m_state.catalogue().getActivePromotion(product)) {
        values.discountType = promotion->lineDiscountType();
        values.value = promotion->discountValue;
        values.label = promotion->name;
    }
    return values;
}
