// The sale screen's product selection: the refusals, the customisation and the flight.
#include "screens/sale/pos_screen.h"

#include "l10n/app_localizations.h"
#include "screens/sale/customization_dialog.h"
#include "screens/sale/flying_item.h"
#include "screens/sale/serial_selection_dialog.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/active_order/product_selection.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"

// Turns a chosen product into cart lines, or into an error toast when a table must be chosen first
// or stock is out. The customise step awaits the sizes if they must be fetched, then a dialog, and
// rejoins the direct path in addWithPromotion, which either adds at once or opens the serial
// picker. The optional tile rectangle travels through the whole chain so that the picture can fly
// from it once the add has been made; without one there is no flight. The dialogs run as
// coroutines that hold the screen by QPointer and check it again after each wait.
void PosScreen::handleProductSelection(const Product& product, std::optional<QRect> tile)
{
    const ProductSelection::Answer answer = ProductSelection(m_state).onTap(product);
    switch (answer.step) {
    case ProductSelection::Step::needsTable:
        ToastService::error(::tr(QStringLiteral("select_floor_table_first")));
        return;
    case ProductSelection::Step::outOfStock:
        ToastService::error(product.name + QLatin1Char(' ') + ::tr(QStringLiteral("product_out_of_stock")));
        return;
    case ProductSelection::Step::customise: customise(this, product, answer.fetchSizes, tile); return;
    // Both steps share one call because addWithPromotion asks addStep itself, as it must for
    // products arriving from the customisation dialog.
    case ProductSelection::Step::pickSerials:
    case ProductSelection::Step::add: addWithPromotion(product, tile, {}, std::nullopt); return;
    }
}

void PosScreen::addWithPromotion(const Product& product, std::optional<QRect> tile,
                                 const QList<CartItemModifier>& modifiers, const std::optional<ProductSize>& size)
{
    // Looked up here rather than at the tap, so after a customisation the promotion is the one
    // found when that dialog has closed.
    const ProductSelection::Promotion promotion = ProductSelection(m_state).promotionNow(product);
    if (ProductSelection::addStep(product) == ProductSelection::Step::pickSerials) {
        showSerialSelection(product, promotion.discountType, promotion.label, promotion.value, modifiers, size, tile);
        return;
    }
    m_state.order().addToCart(product, promotion.discountType, promotion.label, promotion.value,
                              ActiveOrder::AddToCartExtras{modifiers, size, std::nullopt});
    // The flight runs whatever the cart made of the add.
    if (tile)
        runFlyAnimation(*tile, product);
}

// Returns as soon as the picker first waits; the task is not awaited, so code after this call
// cannot count on the units being in the cart.
void PosScreen::showSerialSelection(const Product& product, const StoredWord<DiscountType>& discountType,
                                    const QString& promoLabel, double discountValue,
                                    const QList<CartItemModifier>& modifiers, const std::optional<ProductSize>& size,
                                    std::optional<QRect> tile)
{
    pickSerials(this, product, discountType, promoLabel, discountValue, modifiers, size, tile);
}

// The arguments are taken by value because the caller's references may be gone by the time the
// dialog answers. The promotion is likewise the one read before the dialog opened.
QCoro::Task<void> PosScreen::pickSerials(QPointer<PosScreen> self, Product product,
                                         StoredWord<DiscountType> discountType, QString promoLabel,
                                         double discountValue, QList<CartItemModifier> modifiers,
                                         std::optional<ProductSize> size, std::optional<QRect> tile)
{
    PosState& state = self->m_state;
    // Units already on the cart, also on the lines of a size sold under its own id.
    QStringList excluded = state.order().serialsInCart(product.id);
    if (size) {
        // With product id 12 and a size sold as id 40, the serials of both are excluded; if the
        // size keeps id 12, a second lookup would only repeat the first.
        const int lineId = Catalogue::sizeVariant(product, *size).id;
        if (lineId != product.id)
            excluded += state.order().serialsInCart(lineId);
    }
    const std::optional<QList<ProductStockItem>> chosen =
        co_await SerialSelectionDialog::ask(self, state, product, size, excluded);
    // Tests whether there is an answer, not whether it holds units: an empty list would still go
    // on to the add.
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
        // The screen may have been destroyed during the fetch, and the dialog below needs it.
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
    // Worked out at launch, since the layout may have changed while a dialog was open.
    const QRect target = flightTarget();
    if (!target.isValid())
        return;
    // QRectF keeps the half pixel that QRect::center() drops: a tile 101 wide at x = 0 gives 50.5,
    // not 50.
    FlyingItem::launch(this, QRectF(tile).center(), QRectF(target).center(),
                       m_state.api().resolveImageUrl(product.imageUrl));
}
