// The sale screen's product selection: the refusals, the customisation and the flight.
#include "screens/sale/pos_screen.h"

#include "l10n/app_localizations.h"
#include "models/discount_type.h"
#include "models/service_type.h"
#include "screens/sale/customization_dialog.h"
#include "screens/sale/flying_item.h"
#include "screens/sale/serial_selection_dialog.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/active_order.h"
#include "state/catalogue.h"
#include "state/pos_state.h"
#include "state/tables.h"
#include "state/terminal_settings.h"

namespace {
struct PromotionValues {
    QString discountType = toText(DiscountType::percentage);
    QString label;
    double value = 0;
};

// The promotion running now for the product, as the cart line takes it.
PromotionValues promotionNow(const PosState& state, const Product& product)
{
    PromotionValues values;
    if (const auto promotion = state.catalogue().getActivePromotion(product)) {
        if (!promotion->discountType.isEmpty())
            values.discountType = promotion->discountType;
        values.value = promotion->discountValue;
        values.label = promotion->name;
    }
    return values;
}
} // namespace

void PosScreen::handleProductSelection(const Product& product, std::optional<QRect> tile)
{
    if (m_state.order().serviceType == toText(ServiceType::dineIn) && !m_state.tables().selectedTable) {
        ToastService::error(::tr(QStringLiteral("select_floor_table_first")));
        return;
    }
    Catalogue& catalogue = m_state.catalogue();
    const QList<ProductSize> sizes = catalogue.getSizesForProduct(product.id);
    const bool knownSized = catalogue.productIdsWithSizes.contains(product.id);
    const bool hasSizes = knownSized || !sizes.isEmpty() || product.isMultiSize;
    // Sized products carry their stock on the sizes.
    if (!m_state.settings().allowNegativeStock && product.trackStock && !hasSizes && product.stockQuantity <= 0) {
        ToastService::error(product.name + QLatin1Char(' ') + ::tr(QStringLiteral("product_out_of_stock")));
        return;
    }
    const QList<ProductModifierGroup> groups = catalogue.getModifiersForProduct(product.id, product.categoryId);
    if (hasSizes || !groups.isEmpty()) {
        const bool fetchSizes = sizes.isEmpty() && (product.isMultiSize || knownSized);
        customise(this, product, fetchSizes, tile);
        return;
    }
    addWithPromotion(product, tile, {}, std::nullopt);
}

void PosScreen::addWithPromotion(const Product& product, std::optional<QRect> tile,
                                 const QList<CartItemModifier>& modifiers, const std::optional<ProductSize>& size)
{
    const PromotionValues promotion = promotionNow(m_state, product);
    if (product.trackingType == 2) {
        showSerialSelection(product, promotion.discountType, promotion.label, promotion.value, modifiers, size, tile);
        return;
    }
    m_state.order().addToCart(product, promotion.discountType, promotion.label, promotion.value,
                              ActiveOrder::AddToCartExtras{modifiers, size, std::nullopt});
    // The flight runs whatever the cart made of the add.
    if (tile)
        runFlyAnimation(*tile, product);
}

void PosScreen::showSerialSelection(const Product& product, const QString& discountType, const QString& promoLabel,
                                    double discountValue, const QList<CartItemModifier>& modifiers,
                                    const std::optional<ProductSize>& size, std::optional<QRect> tile)
{
    pickSerials(this, product, discountType, promoLabel, discountValue, modifiers, size, tile);
}

QCoro::Task<void> PosScreen::pickSerials(QPointer<PosScreen> self, Product product, QString discountType,
                                         QString promoLabel, double discountValue, QList<CartItemModifier> modifiers,
                                         std::optional<ProductSize> size, std::optional<QRect> tile)
{
    PosState& state = self->m_state;
    // Units already on the cart, also on the lines of a size sold under its own id.
    QStringList excluded = state.order().serialsInCart(product.id);
    if (size) {
        const int lineId = Catalogue::sizeVariant(product, *size).id;
        if (lineId != product.id)
            excluded += state.order().serialsInCart(lineId);
    }
    const std::optional<QList<ProductStockItem>> chosen =
        co_await SerialSelectionDialog::ask(self, state, product, size, excluded);
    if (!self || !chosen)
        co_return;
    state.order().addSerializedStockItemsToCart(product, *chosen, discountType, modifiers, promoLabel, discountValue,
                                                size);
    if (tile)
        self->runFlyAnimation(*tile, product);
}

QCoro::Task<void> PosScreen::customise(QPointer<PosScreen> self, Product product, bool fetchSizes,
                                       std::optional<QRect> tile)
{
    PosState& state = self->m_state;
    QList<ProductSize> sizes;
    if (fetchSizes) {
        // Nothing shows while the sizes come; each tap opens its own dialog when its fetch ends.
        sizes = co_await state.catalogue().fetchSizesForProduct(product.id);
        if (!self)
            co_return;
    } else {
        sizes = state.catalogue().getSizesForProduct(product.id);
    }
    const QList<ProductModifierGroup> groups = state.catalogue().getModifiersForProduct(product.id, product.categoryId);
    const std::optional<CustomizationResult> chosen =
        co_await CustomizationDialog::ask(self, state, product, sizes, groups);
    if (!self || !chosen)
        co_return;
    self->addWithPromotion(product, tile, chosen->modifiers, chosen->size);
}

void PosScreen::runFlyAnimation(const QRect& tile, const Product& product)
{
    if (!tile.isValid())
        return;
    const QRect target = flightTarget();
    if (!target.isValid())
        return;
    FlyingItem::launch(this, QRectF(tile).center(), QRectF(target).center(),
                       m_state.api().resolveImageUrl(product.imageUrl));
}
