/*
 * Keeps the menu lists and answers questions about them: which products show, which sizes,
 * modifier groups and promotion belong to a product, and which product a stored id and name stand
 * for. These lookups scan the lists in memory on each call and change nothing. Refreshing the
 * payment methods and choosing a category do change state, and both end in notify(). Payment
 * methods come from the back office, else from the stored cache, else from the built-in defaults.
 */
#include "state/catalogue/catalogue.h"

#include "models/modifier_group_words.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "state/load_problems/load_problems.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QPointer>
#include <algorithm>
#include <iterator>

namespace {
QString sizeCode(const QString& sizeName)
{
    const QString code = sizeName.trimmed().toUpper();
    return code.size() > 3 ? code.left(3) : code;
}
} // namespace

Catalogue::Catalogue(PosState& state) : QObject(&state), m_state(state) { }

QCoro::Task<QList<NotePreset>> Catalogue::fetchNotePresets()
{
    const QList<NotePreset> presets = co_await m_state.api().fetchNotePresets();
    co_return presets;
}

QCoro::Task<void> Catalogue::refreshPaymentMethods()
{
    QPointer<Catalogue> self(this);
    const QString cacheKey = TerminalSettings::keyOf(TerminalSettings::Pref::paymentMethodsCache);
    const std::optional<QList<PaymentMethod>> answer =
        co_await m_state.api().fetchPaymentMethodsOrNone(m_state.branchNumber());
    // The catalogue may have been destroyed during the wait, so no member may be touched before
    // this check.
    if (!self)
        co_return;
    if (answer && !answer->isEmpty()) {
        paymentMethods = *answer;
        // Each method is stored in its toJson() form within one array. cachedPaymentMethods()
        // reads that same shape back, so the two have to change together.
        nlohmann::ordered_json cache = nlohmann::ordered_json::array();
        for (const PaymentMethod& method : *answer)
            cache.push_back(method.toJson());
        // A cache that cannot be stored leaves the answer in use; the cashier is told.
        try {
            m_state.preferences().setText(cacheKey, QString::fromStdString(cache.dump()));
        } catch (const PreferenceError& error) {
            m_state.loadProblems().preferencesNotSaved(error.text());
        }
    } else if (!answer) {
        // Offline, the tenders the back office gave last time are the branch's, not the built-in
        // ones; the cache is only read here, so a failure never overwrites it.
        qCDebug(lcState).noquote() << QStringLiteral(
            "Error loading payment methods: the back office could not be read; using the cache");
        if (const std::optional<QList<PaymentMethod>> cached = cachedPaymentMethods(); cached && !cached->isEmpty())
            paymentMethods = *cached;
    } else {
        // The back office offers none: the built-in tenders stand in, and the cache keeps the
        // branch's own list for a day without the back office.
        paymentMethods.clear();
    }
    // Reached with an empty list after an empty answer, or after a failed read when neither the
    // cache nor an earlier load gave any methods. A failed read without a usable cache otherwise
    // keeps the list already in use.
    if (paymentMethods.isEmpty())
        paymentMethods = m_state.api().defaultPaymentMethods();
    notify();
}

// Missing text, empty text and text that cannot be parsed or converted all come back as none. A
// stored empty array comes back as an empty list, which the caller turns down as well.
std::optional<QList<PaymentMethod>> Catalogue::cachedPaymentMethods() const
{
    try {
        const std::optional<QString> text =
            m_state.preferences().getText(TerminalSettings::keyOf(TerminalSettings::Pref::paymentMethodsCache));
        if (!text || text->isEmpty())
            return std::nullopt;
        QList<PaymentMethod> cached;
        for (const nlohmann::ordered_json& element : nlohmann::ordered_json::parse(text->toStdString()))
            cached.append(PaymentMethod::fromJson(element));
        return cached;
    } catch (const std::exception&) {
        // A damaged cache is no worse than none.
        return std::nullopt;
    }
}

QList<Product> Catalogue::filteredProducts() const
{
    QSet<int> loaded;
    for (const Category& category : categories)
        loaded.insert(category.id);
    // Category 0 stands for "no category" on a product and for "show all" in the selection. A
    // product without a category therefore shows until a category is selected, and one whose
    // category is not loaded stays hidden even under "show all".
    const auto isShown = [&](const Product& product) {
        return (product.categoryId == 0 || loaded.contains(product.categoryId))
            && (selectedCategoryId == 0 || product.categoryId == selectedCategoryId);
    };
    // Most often every product shows: the list itself is answered, shared, not copied product by
    // product (a long menu's copy costs as much as reading it).
    if (std::all_of(products.begin(), products.end(), isShown))
        return products;
    QList<Product> shown;
    shown.reserve(products.size());
    std::copy_if(products.begin(), products.end(), std::back_inserter(shown), isShown);
    return shown;
}

void Catalogue::selectCategory(int categoryId)
{
    selectedCategoryId = categoryId;
    notify();
}

// The caller lowers the query beforehand, since only the product's own texts are lowered here: a
// query of "Tea" would match nothing, "tea" finds "Green Tea". An empty query matches every
// product.
bool Catalogue::matchesSearch(const Product& product, const QString& loweredQuery)
{
    if (loweredQuery.isEmpty())
        return true;
    return product.name.toLower().contains(loweredQuery) || product.sku.toLower().contains(loweredQuery)
        || product.barcode.toLower().contains(loweredQuery);
}

// Builds a sellable product from a parent and one of its sizes: "Latte" with SKU LT and size
// "Large" becomes "Latte (Large)" with SKU LT-LAR. resolveProductWithParent() recognises a size by
// this exact name pattern, so a change to the format must be made in both places.
Product Catalogue::sizeVariant(const Product& product, const ProductSize& size)
{
    Product variant; // trackingUnit, description and bomItems keep the record's defaults
    // A size with no product of its own keeps the parent's id, which leaves the name and SKU to
    // tell the two apart.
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

bool Catalogue::isSizedProduct(const Product& product) const
{
    if (productIdsWithSizes.contains(product.id))
        return true;
    return std::any_of(productSizes.begin(), productSizes.end(),
                       [&](const ProductSize& s) { return s.sizeProductId == product.id; });
}

// The first promotion in list order that passes every test wins, so the order of the list decides
// between overlapping ones. A missing start or end date leaves that side open, and an empty
// daysOfWeek means every day.
std::optional<HappyHourPromotion> Catalogue::getActivePromotion(const Product& product) const
{
    // Every tile asks at every repaint: the clock is read only once a promotion names the product.
    std::optional<QDateTime> now;
    QString today, timeOfDay;
    int weekday = 0;
    for (const HappyHourPromotion& promotion : promotions) {
        if (!promotion.isActive)
            continue;
        if (!promotion.productIds.contains(product.id) && !promotion.categoryIds.contains(product.categoryId))
            continue;
        if (!now) {
            now = DateHelper::getNowInTz7();
            today = now->toString(QStringLiteral("yyyy-MM-dd"));
            timeOfDay = now->toString(QStringLiteral("HH:mm"));
            // Sunday's 7 becomes 0 while Monday to Saturday stay 1 to 6; daysOfWeek is matched
            // against this numbering.
            weekday = now->date().dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7
        }
        // Text in year-month-day order sorts as dates do, so comparing strings compares whole
        // days. The start day and the end day both count as inside.
        if (promotion.startDate && today < promotion.startDate->date().toString(QStringLiteral("yyyy-MM-dd")))
            continue;
        if (promotion.endDate && today > promotion.endDate->date().toString(QStringLiteral("yyyy-MM-dd")))
            continue;
        if (!promotion.daysOfWeek.isEmpty() && !promotion.daysOfWeek.contains(weekday))
            continue;
        // Also a text comparison, which holds for zero-padded 24-hour times: "09:30" sorts before
        // "17:00", but "9:30" would not. With an end of 17:00 the promotion still applies
        // throughout that minute and stops at 17:01.
        if (timeOfDay < promotion.startTime || timeOfDay > promotion.endTime)
            continue;
        return promotion;
    }
    return std::nullopt;
}

QList<ProductModifierGroup> Catalogue::getModifiersForProduct(int productId, int categoryId) const
{
    QList<ProductModifierGroup> result;
    for (const ProductModifierGroup& group : modifierGroups) {
        bool applies = false;
        if (group.scope == ModifierGroupScope::global) {
            applies = true;
        } else if (group.scope == ModifierGroupScope::category) {
            applies = group.targetCategoryIds.contains(categoryId);
        } else if (group.scope == ModifierGroupScope::product) {
            // With targets 5 and 6 and a productId of 9, the group applies to products 5, 6 and 9.
            // With no targets, a productId of 0 makes it apply to every product.
            applies = (!group.targetProductIds.isEmpty() && group.targetProductIds.contains(productId))
                || (group.targetProductIds.isEmpty() && group.productId == 0) || group.productId == productId;
        } else {
            // Any other scope goes by productId alone, where 0 again means every product.
            applies = group.productId == productId || group.productId == 0;
        }
        if (applies)
            result.append(group);
    }
    return result;
}

// Accepts the id of a parent or of a size that is a product itself. If product 10 has sizes sold
// as 11 and 12, asking for 10 finds them directly, and asking for 11 finds its parent 10 and
// answers the same two sizes, itself included. An id that is neither gives an empty list.
QList<ProductSize> Catalogue::getSizesForProduct(int productId) const
{
    QList<ProductSize> own;
    for (const ProductSize& size : productSizes) {
        if (size.productId == productId)
            own.append(size);
    }
    if (!own.isEmpty())
        return own;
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

// Tries three sources in turn: a loaded product with this id, then the loaded parent of a size
// whose own product has this id, and last a bare record. The answer is a copy, so changing it
// leaves the catalogue as it was.
Product Catalogue::resolveProductWithParent(int productId, const QString& productName, double unitPrice) const
{
    for (const Product& product : products) {
        if (product.id != productId)
            continue;
        // A size without a product of its own is sold under its parent's id and named
        // "Parent (Size)": taking the parent as it stands would drop the size and its price.
        if (productName != product.name) {
            for (const ProductSize& size : getSizesForProduct(product.id)) {
                if (productName == product.name + QStringLiteral(" (") + size.name + QLatin1Char(')')) {
                    Product variant = sizeVariant(product, size);
                    // The price passed in replaces the size's current price that sizeVariant() has
                    // just set.
                    variant.price = unitPrice;
                    return variant;
                }
            }
        }
        // A name that fits no size also ends here, and the product is answered with the
        // catalogue's own name and price rather than those passed in.
        return product;
    }
    for (const ProductSize& size : productSizes) {
        if (size.sizeProductId != productId)
            continue;
        for (const Product& parent : products) {
            if (parent.id != size.productId)
                continue;
            Product variant = parent;
            variant.id = productId;
            variant.name = productName;
            variant.price = unitPrice;
            // Unlike sizeVariant(), which carries the tracking type and expiry settings over, this
            // path resets them along with the description and bomItems. The rest, such as category
            // and barcode, stays the parent's.
            variant.description.clear();
            variant.bomItems.clear();
            variant.trackingType = TrackingType::none;
            variant.requiresExpiration = false;
            variant.expirationAlertDays = 30;
            return variant;
        }
    }
    // Neither the product nor a parent is loaded, so the id, name and price passed in are all that
    // is known, and the other fields keep their defaults.
    Product bare;
    bare.id = productId;
    bare.name = productName;
    bare.price = unitPrice;
    return bare;
}
