/*
 * Turns taps on products into cart lines and answers which promotion, modifiers and sizes a
 * product has. An added product may first become a size variant, then passes the stock guard, and
 * either joins a matching line or opens a new one. Changes to a line's quantity end in
 * _afterCartChange(), which settles the loyalty redemption, notifies and starts the order push. A
 * line that leaves the cart after being printed leaves a cancellation record behind for the
 * kitchen.
 */
#include "state/pos_state.h"

#include "models/money_format.h"
#include "shell/date_helper.h"
#include "state/terminal_settings.h"

namespace {
// At most three capitals for the end of a SKU: " Large " gives "LAR", "M" stays "M".
QString sizeCode(const QString& sizeName)
{
    const QString code = sizeName.trimmed().toUpper();
    return code.size() > 3 ? code.left(3) : code;
}

std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

// Only names count, in whatever order: a line with Ice and Milk matches a request for Milk and
// Ice.
bool sameModifierNames(const QList<CartItemModifier>& lineModifiers, const QList<CartItemModifier>& given)
{
    if (lineModifiers.size() != given.size())
        return false;
    for (const CartItemModifier& wanted : given) {
        const bool found = std::any_of(lineModifiers.begin(), lineModifiers.end(),
                                       [&](const CartItemModifier& m) { return m.name == wanted.name; });
        if (!found)
            return false;
    }
    return true;
}
} // namespace

// The product a cart line carries when a size was chosen: "Tea" with SKU "T1" in size "Large"
// becomes "Tea (Large)" with SKU "T1-LAR" at the size's price. A size without a product id of its
// own keeps the parent's id, so the name is then what tells the sizes apart.
Product PosState::sizeVariant(const Product& product, const ProductSize& size)
{
    Product variant; // trackingUnit, description and bomItems keep the record's defaults
    variant.id = size.sizeProductId.value_or(product.id);
    variant.name = product.name + QStringLiteral(" (") + size.name + QLatin1Char(')');
    variant.price = size.price;
    variant.sku = product.sku + QLatin1Char('-') + sizeCode(size.name);
    variant.categoryId = product.categoryId;
    variant.barcode = product.barcode;
    variant.stockQuantity = product.stockQuantity;
    variant.imageUrl = product.imageUrl;
    variant.printerLocation = product.printerLocation;
    variant.trackStock = product.trackStock;
    variant.wholesalePrice = product.wholesalePrice;
    variant.costPrice = product.costPrice;
    variant.isActive = product.isActive;
    variant.saleUnit = product.saleUnit;
    variant.purchasingUnit = product.purchasingUnit;
    variant.lowStockThreshold = product.lowStockThreshold;
    variant.type = product.type;
    variant.isCompositeItem = product.isCompositeItem;
    variant.isMultiSize = product.isMultiSize;
    variant.trackingType = product.trackingType;
    variant.requiresExpiration = product.requiresExpiration;
    variant.expirationAlertDays = product.expirationAlertDays;
    return variant;
}

// True for a parent listed as having sizes and also for a product that is itself one of the sizes.
bool PosState::isSizedProduct(const Product& product) const
{
    if (productIdsWithSizes.contains(product.id))
        return true;
    return std::any_of(productSizes.begin(), productSizes.end(),
                       [&](const ProductSize& s) { return s.sizeProductId == product.id; });
}

bool PosState::stockGuardApplies(const Product& product) const
{
    return !settings().allowNegativeStock && product.trackStock && !isSizedProduct(product);
}

// Finds the line by address, not by content, so two equal lines stay distinct. The caller must
// pass a reference into `items`; a copy gives -1 and the operation does nothing. The callers go on
// with the index, since a changed list may leave the reference dangling.
int PosState::indexOfLine(const CartItem& line) const
{
    for (int i = 0; i < items.size(); ++i) {
        if (&items.at(i) == &line)
            return i;
    }
    return -1;
}

void PosState::_afterCartChange()
{
    // Comes first, so that the screens and the pushed order follow the revalidated redemption.
    _revalidateLoyaltyRedemption();
    notify();
    _startOrderPush();
}

// Adds one unit. A refusal by the stock guard returns silently, with no signal and no order push.
void PosState::addToCart(const Product& product, const QString& promoDiscountType, const QString& promoLabel,
                         double promoDiscountValue, const AddToCartExtras& extras)
{
    const Product lineProduct = extras.size ? sizeVariant(product, *extras.size) : product;

    std::optional<int> stockItemId;
    std::optional<QString> serial;
    std::optional<QString> batch;
    std::optional<QDateTime> expiry;
    if (extras.stockItem) {
        stockItemId = extras.stockItem->id;
        serial = trimmedOrNone(extras.stockItem->serialNumber);
        batch = trimmedOrNone(extras.stockItem->lotBatchNumber);
        expiry = extras.stockItem->expirationDate;
    }

    // A size variant stands for its parent: neither is guarded when either is known to be sized.
    const bool guarded = stockGuardApplies(lineProduct) && !isSizedProduct(product);
    if (guarded && lineProduct.stockQuantity <= 0)
        return;

    int match = -1;
    // A unit with a serial number skips the search and always gets a line of its own.
    if (!serial || serial->isEmpty()) {
        for (int i = 0; i < items.size(); ++i) {
            const CartItem& line = items.at(i);
            // The name is compared as well as the id, because size variants may share their
            // parent's id.
            if (line.product.id != lineProduct.id || line.product.name != lineProduct.name)
                continue;
            if (line.serialNumber && !line.serialNumber->isEmpty())
                continue;
            if (!sameModifierNames(line.selectedModifiers, extras.modifiers))
                continue;
            // A unit sold under another promotion, or under none, opens its own line; a matched
            // line keeps the discount it was opened with.
            if (line.promoLabel != promoLabel)
                continue;
            // A line with a note takes no further units, so the note stays with those it was
            // written for.
            if (line.comment && !line.comment->trimmed().isEmpty())
                continue;
            // Units of different stock lots stay on lines of their own, so each keeps its lot.
            if (line.productStockItemId != stockItemId)
                continue;
            match = i;
            break;
        }
    }

    if (match < 0) {
        CartItem line;
        line.product = lineProduct;
        line.quantity = 1;
        // Nothing printed yet, so the new line counts as a kitchen change.
        line.printedQuantity = 0;
        line.discountType = promoDiscountType;
        line.discountValue = promoDiscountValue;
        line.promoLabel = promoLabel;
        line.selectedModifiers = extras.modifiers;
        line.productStockItemId = stockItemId;
        line.serialNumber = serial;
        line.lotBatchNumber = batch;
        line.expirationDate = expiry;
        items.append(line);
    } else {
        // With 3 in stock, a line of 2 may still grow to 3; the next unit is refused.
        if (guarded && items.at(match).quantity >= lineProduct.stockQuantity)
            return;
        items[match].quantity += 1;
    }
    _afterCartChange();
}

void PosState::addToCart(const Product& product, const QString& promoDiscountType, const QString& promoLabel,
                         double promoDiscountValue)
{
    addToCart(product, promoDiscountType, promoLabel, promoDiscountValue, AddToCartExtras());
}

// Opens a new line on each call, even for a product already in the cart, and looks up the running
// promotion itself, where addToCart() is given it by the caller.
void PosState::addToCartWithQuantity(const Product& product, double quantity)
{
    // Written as a negation so that NaN is refused along with zero and negative quantities.
    if (!(quantity > 0))
        return;
    const std::optional<HappyHourPromotion> promotion = getActivePromotion(product);
    CartItem line;
    line.product = product;
    line.quantity = quantity;
    // Without a promotion the line carries a percentage discount of 0 and no label.
    line.discountType = promotion ? promotion->discountType : QStringLiteral("Percentage");
    line.discountValue = promotion ? promotion->discountValue : 0;
    line.promoLabel = promotion ? promotion->name : QString();
    items.append(line);
    _afterCartChange();
}

void PosState::increaseQuantity(const CartItem& line)
{
    const int i = indexOfLine(line);
    if (i < 0)
        return;
    items[i].quantity += 1;
    _afterCartChange();
}

void PosState::decreaseQuantity(const CartItem& line)
{
    const int i = indexOfLine(line);
    if (i < 0)
        return;
    // A quantity of 1 or less removes the line: 2.5 goes to 1.5, then 0.5, then the line is gone.
    // While the line stays no cancellation is recorded; hasKitchenChanges() sees the difference
    // from the printed quantity instead.
    if (items.at(i).quantity > 1) {
        items[i].quantity -= 1;
    } else {
        // Recorded before the removal, which destroys the line the record is read from.
        _recordCancellation(items.at(i), items.at(i).printedQuantity);
        items.removeAt(i);
    }
    _afterCartChange();
}

void PosState::removeCartItem(const CartItem& line)
{
    const int i = indexOfLine(line);
    if (i < 0)
        return;
    _recordCancellation(items.at(i), items.at(i).printedQuantity);
    items.removeAt(i);
    _afterCartChange();
}

void PosState::_recordCancellation(const CartItem& line, double quantity)
{
    // A line that was never printed leaves no record, as there is nothing to call back.
    if (!(line.printedQuantity > 0) || !(quantity > 0))
        return;
    Json modifiers = Json::array();
    for (const CartItemModifier& m : line.selectedModifiers)
        modifiers.push_back(money().modifierText(m).toStdString());
    Json record;
    record["name"] = line.product.name.toStdString();
    record["isCancelled"] = true;
    record["qty"] = quantity;
    record["unitPrice"] = line.product.price;
    // The unit price is kept for reference, but a cancelled line adds nothing to a total.
    record["total"] = 0;
    record["modifiers"] = modifiers;
    record["printerLocation"] = line.product.printerLocation ? Json(line.product.printerLocation->toStdString()) : Json();
    record["comment"] = line.comment ? Json(line.comment->toStdString()) : Json();
    pendingCancellations.append(record);
}

void PosState::clearActiveOrder()
{
    // The order id goes before clearCart() runs, so that the cart is cleared as one without an
    // open order.
    activeOrderId.reset();
    activeOrderStatus.reset();
    passCode.reset();
    waitingNumber.reset();
    clearCart(); // notifies; nothing is sent to the back office
}

// The first promotion in list order that passes all the tests wins; later ones are not compared
// with it. Dates and times are compared as text, which gives the right order only because each is
// written at full width: "09:00" sorts before "10:00", but "9:00" would not. Both ends count, so
// an end time of "14:00" still holds throughout that minute.
std::optional<HappyHourPromotion> PosState::getActivePromotion(const Product& product) const
{
    const QDateTime now = DateHelper::getNowInTz7();
    const QString today = now.toString(QStringLiteral("yyyy-MM-dd"));
    const QString timeOfDay = now.toString(QStringLiteral("HH:mm"));
    // Sunday's 7 becomes 0 and Monday to Saturday stay 1 to 6, the numbering `daysOfWeek` is
    // matched against.
    const int weekday = now.date().dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7

    for (const HappyHourPromotion& promotion : promotions) {
        if (!promotion.isActive)
            continue;
        if (promotion.startDate && today < promotion.startDate->date().toString(QStringLiteral("yyyy-MM-dd")))
            continue;
        if (promotion.endDate && today > promotion.endDate->date().toString(QStringLiteral("yyyy-MM-dd")))
            continue;
        // An empty list of days means every day.
        if (!promotion.daysOfWeek.isEmpty() && !promotion.daysOfWeek.contains(weekday))
            continue;
        if (timeOfDay < promotion.startTime || timeOfDay > promotion.endTime)
            continue;
        if (promotion.productIds.contains(product.id) || promotion.categoryIds.contains(product.categoryId))
            return promotion;
    }
    return std::nullopt;
}

QList<ProductModifierGroup> PosState::getModifiersForProduct(int productId, int categoryId) const
{
    QList<ProductModifierGroup> result;
    for (const ProductModifierGroup& group : modifierGroups) {
        bool applies = false;
        if (group.scope == QLatin1String("Global")) {
            applies = true;
        } else if (group.scope == QLatin1String("Category")) {
            applies = group.targetCategoryIds.contains(categoryId);
        } else if (group.scope == QLatin1String("Product")) {
            // A filled target list admits the products it names; with an empty list, a `productId`
            // of 0 admits every product. A group whose own `productId` is this product applies in
            // both cases.
            applies = (!group.targetProductIds.isEmpty() && group.targetProductIds.contains(productId))
                || (group.targetProductIds.isEmpty() && group.productId == 0) || group.productId == productId;
        } else {
            // With another scope or none, the group's `productId` alone decides, 0 standing for
            // every product.
            applies = group.productId == productId || group.productId == 0;
        }
        if (applies)
            result.append(group);
    }
    return result;
}

// Works from the parent or from one of its sizes: if product 10 has sizes sold as 11 and 12,
// asking for 10 or for 11 gives the same two entries. An unsized product gives an empty list.
QList<ProductSize> PosState::getSizesForProduct(int productId) const
{
    QList<ProductSize> own;
    for (const ProductSize& size : productSizes) {
        if (size.productId == productId)
            own.append(size);
    }
    if (!own.isEmpty())
        return own;
    // The product has no sizes of its own, so it may be a size itself: its parent's whole set is
    // returned.
    for (const ProductSize& size : productSizes) {
        if (size.sizeProductId == productId) {
            QList<ProductSize> parents;
            for (const ProductSize& sibling : productSizes) {
                if (sibling.productId == size.productId)
                    parents.append(sibling);
            }
            return parents;
        }
    }
    return {};
}
