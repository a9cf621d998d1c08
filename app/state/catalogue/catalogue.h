#pragma once

#include "models/category.h"
#include "models/happy_hour_promotion.h"
#include "models/note_preset.h"
#include "models/payment_method.h"
#include "models/product.h"
#include "models/product_modifier_group.h"
#include "models/product_size.h"
#include "models/product_stock_item.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <optional>
#include <qcorotask.h>

class PosState;

// The catalogue: what the terminal sells and how it can be paid. It owns the branch's
// categories, products, sizes, modifier groups, promotions, note presets and tenders, and the
// sale screen's chosen category. The start-up load and the menu refresh fill the lists; the
// sale screen, the cart and the order read-back only look things up. Look-ups never change
// anything; the tender refresh is its one operation that reaches the back office, falling back
// to the cached list and then to the built-in tenders, so the list is never empty afterwards.
class Catalogue : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Catalogue)
public:
    explicit Catalogue(PosState& state);

    QList<Category> categories;
    QList<Product> products;
    QList<NotePreset> notePresets;
    QList<PaymentMethod> paymentMethods;
    int selectedCategoryId = 0;
    QList<ProductModifierGroup> modifierGroups;
    QList<ProductSize> productSizes;
    QSet<int> productIdsWithSizes;
    QList<HappyHourPromotion> promotions;

    void notify() { emit changed(); }

    // The sale screen's products: those of a loaded category, or of none, in the back office's
    // order; with a category chosen, only that category's.
    QList<Product> filteredProducts() const;
    // Chooses the category of the sale screen (0: all), unchecked; notifies.
    void selectCategory(int categoryId);
    // The product search's rule: name, SKU or barcode in lower case contains the query (already
    // trimmed and lower-cased); an empty query matches every product.
    static bool matchesSearch(const Product& product, const QString& loweredQuery);

    // The branch's tenders. An answer with tenders is used and cached under
    // "pos_payment_methods_cache"; when the back office cannot be read the cached list stands in
    // (the one in use when there is none), and the built-in tenders only when neither holds any.
    // The built-in list is never cached. Never raises; notifies.
    QCoro::Task<void> refreshPaymentMethods();
    // The back office's active note presets, else the built-in ones; never empty, never raises.
    // Leaves notePresets (the list loaded at start) as it is.
    QCoro::Task<QList<NotePreset>> fetchNotePresets();

    // The promotion running now (business clock) for the product or its category.
    std::optional<HappyHourPromotion> getActivePromotion(const Product& product) const;
    QList<ProductModifierGroup> getModifiersForProduct(int productId, int categoryId) const;
    // The product's own sizes, else those of the product it is a size of.
    QList<ProductSize> getSizesForProduct(int productId) const;
    bool isSizedProduct(const Product& product) const;
    // Asks the back office for the product's sizes; a non-empty answer replaces the cached ones
    // and marks the product as sized. Answers the sizes to offer: the fetched ones, else the
    // cached ones (also on failure, which is only logged). Does not notify.
    QCoro::Task<QList<ProductSize>> fetchSizesForProduct(int productId);
    // The serial-numbered units of the product that the back office holds available in this
    // branch; empty when it refuses. Raises ApiError when it cannot be reached or read.
    QCoro::Task<QList<ProductStockItem>> fetchAvailableStockItems(int productId);
    // The product a line carries for a chosen size: "Tea (Large)", sku "TEA-LAR".
    static Product sizeVariant(const Product& product, const ProductSize& size);
    // The product of an order line read back: the menu's, else a size variant of its parent
    // under the line's name and price, else a bare product of that id, name and price.
    Product resolveProductWithParent(int productId, const QString& productName, double unitPrice) const;

signals:
    void changed();

private:
    // The tenders cached from the back office's last answer; none when absent or unreadable.
    std::optional<QList<PaymentMethod>> cachedPaymentMethods() const;

    PosState& m_state;
};
