#pragma once

#include "models/category.h"
#include "models/product.h"
#include "models/product_modifier_group.h"

#include <QList>
#include <QSet>
#include <QString>
#include <exception>
#include <qcorotask.h>

class PosState;

// The item administration's reads and writes on the back office: the lists the item screen shows
// and the changes it makes. Every operation raises the back office's failure unchanged; the
// caller tells the cashier and keeps what it showed.
namespace CatalogueAdmin {

// Everything the item screen lists, read in one go.
struct ItemLists {
    QList<Category> categories;
    QList<Product> products;
    QList<ProductModifierGroup> sharedGroups;
    QSet<int> productIdsWithSizes;
};

// Categories, every product, the shared modifier groups and the sizes, each request finished
// before the next starts. Sizes that cannot be read count as none.
QCoro::Task<ItemLists> loadItemLists(PosState& state);
QCoro::Task<void> deleteItem(PosState& state, int productId);
// Creates or updates a shared group (its id tells the back office which).
QCoro::Task<void> saveSharedGroup(PosState& state, ProductModifierGroup group, int defaultCategoryId);
QCoro::Task<void> deleteSharedGroup(PosState& state, QString groupId);

// Modifier lines stored as products (an SKU starting "MOD-", a name holding the modifier mark)
// are never listed nor offered as targets.
bool isListable(const Product& product);
// The listable products whose name or SKU holds `query`, ignoring case; the query is taken as
// typed, blanks included.
QList<Product> listedItems(const QList<Product>& products, const QString& query);
// The category the back office files a new shared group under: the first target category, else
// the first target product's category, else the first category loaded; 0 when none is known.
int defaultCategoryId(const ProductModifierGroup& group, const QList<Product>& products,
                      const QList<Category>& categories);
// A failure as the cashier reads it: the back office's refusal as the client raised it
// ("Exception: …", its reason and status); a failed exchange in the cashier's language, never the
// transport's own English ("TimeoutError: …"), which goes to the log.
QString failureText(const std::exception& error);

} // namespace CatalogueAdmin
