/*
 * Thin coroutines pass the item screen's reads and writes to the ApiService held by PosState, and
 * plain functions filter and place what came back. No state is kept here: a write ends once its
 * request has, and lists loaded earlier stay as they were, so a caller that wants to see the
 * change runs loadItemLists again. A failure leaves the coroutines as an exception, which
 * failureText turns into a line for the cashier.
 */
#include "state/catalogue/catalogue_admin_items.h"

#include "models/modifier_group_words.h"
#include "models/product_size.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "services/shown_text.h"
#include "shell/log_categories.h"
#include "state/pos_state.h"

namespace CatalogueAdmin {

QCoro::Task<ItemLists> loadItemLists(PosState& state)
{
    ApiService& api = state.api();
    ItemLists lists;
    lists.categories = co_await api.fetchCategories();
    lists.products = co_await api.fetchAllProducts();
    lists.sharedGroups = co_await api.fetchModifierGroups();
    const QList<ProductSize> sizes = co_await api.fetchAllSizes();
    // The set only tells whether a product has sizes, so repeats collapse: sizes of products 7, 7
    // and 9 give {7, 9}.
    for (const ProductSize& size : sizes)
        lists.productIdsWithSizes.insert(size.productId);
    co_return lists;
}

QCoro::Task<void> deleteItem(PosState& state, int productId) { co_await state.api().deleteProduct(productId); }

QCoro::Task<void> saveSharedGroup(PosState& state, ProductModifierGroup group, int defaultCategoryId)
{
    co_await state.api().saveSharedModifierGroup(std::move(group), defaultCategoryId);
}

QCoro::Task<void> deleteSharedGroup(PosState& state, QString groupId)
{
    co_await state.api().deleteModifierGroup(std::move(groupId));
}

bool isListable(const Product& product)
{
    // The SKU is compared in upper case, so "mod-12" is left out as well; the mark in a name is
    // the character U+2514.
    return !product.sku.toUpper().startsWith(QLatin1String("MOD-")) && !product.name.contains(QChar(0x2514));
}

QList<Product> listedItems(const QList<Product>& products, const QString& query)
{
    const QString needle = query.toLower();
    QList<Product> listed;
    for (const Product& product : products) {
        if (!isListable(product))
            continue;
        // An empty needle is contained in every text, so an empty query lists every listable
        // product.
        if (product.name.toLower().contains(needle) || product.sku.toLower().contains(needle))
            listed.append(product);
    }
    return listed;
}

int defaultCategoryId(const ProductModifierGroup& group, const QList<Product>& products,
                      const QList<Category>& categories)
{
    int id = 0;
    if (group.scope == ModifierGroupScope::category && !group.targetCategoryIds.isEmpty()) {
        id = group.targetCategoryIds.first();
    } else if (group.scope == ModifierGroupScope::product && !group.targetProductIds.isEmpty()) {
        const int target = group.targetProductIds.first();
        for (const Product& product : products) {
            if (product.id == target) {
                id = product.categoryId;
                break;
            }
        }
    }
    // Also reached when the first target product is not in `products`, or has category 0 itself;
    // later targets are not tried.
    if (id == 0 && !categories.isEmpty())
        id = categories.first().id;
    return id;
}

QString failureText(const std::exception& error)
{
    const QString raised = QString::fromUtf8(error.what());
    if (dynamic_cast<const ApiError*>(&error))
        return raised;
    qCWarning(lcState).noquote() << QStringLiteral("A catalogue exchange failed: ") + raised;
    return ShownText::message(raised);
}

} // namespace CatalogueAdmin
