#pragma once

#include "models/bill_of_material_item.h"
#include "models/category.h"
#include "models/product.h"
#include "models/product_modifier_group.h"
#include "models/product_size.h"
#include "state/catalogue/catalogue_write_check.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>

class PosState;

// The working copy of one item as the item editor holds it, and the operations on it: opening
// (fetching what editing needs), the list editors' changes, the checks and the save. Nothing is
// written to the back office before save(). Widgets drive it; tests drive it without widgets.
class ItemEditorState {
public:
    using Json = nlohmann::ordered_json;

    // What the item screen lends: every product, the categories and the shared modifier groups.
    struct Lists {
        QList<Product> products;
        QList<Category> categories;
        QList<ProductModifierGroup> sharedGroups;
    };

    // How a save ended. `errorText` is what the cashier is told when it failed; `failedStep`
    // names the call that failed ("product", "sizes", "modifiers", "recipe").
    struct SaveOutcome {
        bool saved = false;
        QString failedStep;
        QString errorText;
    };

    static const QStringList& units(); // the fixed unit choices, shown verbatim

    explicit ItemEditorState(Lists lists = {}, std::optional<Product> product = std::nullopt);

    // Fetches the item afresh and its sizes and modifier groups, one after the other, then fills
    // the working values. A failed item fetch edits the product passed in; a failed list fetch
    // marks that list as not loaded, and the save then leaves the stored list alone.
    static QCoro::Task<ItemEditorState> open(PosState& state, Lists lists, std::optional<Product> product);

    const Lists& lists() const { return m_lists; }
    bool isEditing() const { return m_edited.has_value(); }
    const std::optional<Product>& editedProduct() const { return m_edited; }
    // The edited item's id, 0 for a new one until its creation succeeded.
    int itemId() const;

    // --- Working values (the form writes them as typed) ---
    QString name, sku, barcode, priceText, wholesalePriceText, costPriceText;
    QString stockQuantityText = QStringLiteral("0");
    QString lowStockThresholdText = QStringLiteral("0");
    QString imageUrl, previewUrl, description;
    std::optional<int> categoryId;
    bool trackStock = false;
    bool active = true;
    bool composite = false;
    QString trackingUnit = QStringLiteral("pcs");
    QString saleUnit = QStringLiteral("pcs");
    QString purchasingUnit = QStringLiteral("pcs");
    std::optional<QString> printerLocation;
    bool uploading = false;
    QList<ProductSize> variants;
    QList<ProductModifierGroup> modifierGroups;
    QList<BillOfMaterialItem> recipe;
    std::optional<int> chosenIngredient;
    std::optional<QString> chosenRecipeVariant;
    double recipeQuantity = 1.0;

    // Whether the stored sizes and modifier groups were read at opening; a list that was not is
    // neither shown for editing nor saved.
    bool variantsLoaded = true;
    bool modifierGroupsLoaded = true;

    // True when the item has sizes: the loaded list is not empty, or (not loaded) the stored
    // item says it has them.
    bool hasVariants() const;

    // --- Main and inventory choices ---
    // Category choices are the screen's categories; the shown one is the selected one when
    // listed, else the first.
    int shownCategoryIndex() const;
    // The printer location choices after "none": the known names (or "Cashier Printer"), then
    // the item's own when not listed.
    QStringList printerLocationChoices(const QStringList& known) const;
    static QStringList unitChoices(const QString& current);
    void setComposite(bool on);
    void setDeductionUnit(const QString& unit);
    void setPurchasingUnit(const QString& unit);

    // --- Variants ---
    void addVariantRow();
    void setVariantName(int index, const QString& text);
    void setVariantPrice(int index, const QString& text);
    void removeVariant(int index);
    // The names of a bulk text: split at line breaks and commas, trimmed, empty pieces dropped.
    static QStringList parseBulkVariantNames(const QString& text);
    // Appends a size per name unless one of that name (ignoring case) is listed already.
    void addBulkVariants(const QStringList& names);

    // --- Modifier groups ---
    bool hasGroupNamed(const QString& name) const;
    void attachSharedGroup(const ProductModifierGroup& shared);
    void detachGroupsNamed(const QString& name);
    // The item's groups shown with an editor of their own (indexes into modifierGroups).
    QList<int> itemSpecificGroupIndexes() const;
    void addItemGroup();
    void setGroupName(int group, const QString& text);
    void setGroupType(int group, ModifierGroupType type);
    void removeGroup(int group);
    void addOption(int group);
    void setOptionName(int group, int option, const QString& text);
    void setOptionPrice(int group, int option, const QString& text);
    void removeOption(int group, int option);
    // The type a group's drop-down shows: its type matched ignoring case, else optional.
    static ModifierGroupType shownGroupType(const StoredWord<ModifierGroupType>& type);

    // --- Recipe ---
    QList<Product> ingredientCandidates() const;
    // The row's ingredient, or a product named "Unknown" costing nothing.
    Product ingredientOf(const BillOfMaterialItem& row) const;
    static double unitCost(const Product& ingredient);
    double calculateBOMTotalCost() const;
    void setRecipeQuantityText(const QString& text);
    // Adds the chosen ingredient; the error text when refused ("select_ingredient" translated or
    // "Invalid quantity").
    std::optional<QString> addIngredient();
    void removeRecipeRow(int index);
    // The name of a row's size for its tag; empty for every size.
    QString recipeRowVariantName(const BillOfMaterialItem& row) const;

    // --- Save ---
    // The refusal the cashier is shown, or none when the form may be saved.
    std::optional<QString> validate() const;
    Json productBody() const;
    // Sends the item, then its sizes, modifier groups and recipe, each after the one before,
    // stopping at the first that fails. After a success it runs `onStored` (the form closes and
    // says so), reloads the menu and then runs `reloadList`. A created item is remembered, so
    // that saving again after a failure updates it rather than creating a second one. When the
    // item's own answer is lost, cut or late, it is read back (CatalogueWriteCheck, `watcher`
    // told meanwhile) and the save goes on once it is found; a save nobody waits for any more
    // ends without a text. The state must outlive the save.
    QCoro::Task<SaveOutcome> save(PosState& state, std::function<void()> onStored = {},
                                  std::function<QCoro::Task<void>()> reloadList = {},
                                  CatalogueWriteCheck::Watcher watcher = {});
    // Where the back office holds the save whose body was `sent` (a productBody): product `id`
    // once it holds every value sent, or for a create (`id` 0) a product that is not among
    // `known` and holds every value sent. None when there is no such product; raises when the
    // back office cannot be read.
    static QCoro::Task<std::optional<int>> findStored(PosState& state, Json sent, int id, QList<int> known);

    // Shortest decimal text that reads back as the same number, always with a fraction.
    static QString decimalText(double value);
    static double realOf(const QString& text, double fallback = 0);
    static int wholeOf(const QString& text);

private:
    void fill(const std::optional<Product>& product);
    // The item itself: its id once the back office holds it; none, with `errorText` (empty when
    // nobody waits any more), when it was refused or not stored.
    QCoro::Task<std::optional<int>> storeProduct(PosState& state, Json body, int id,
                                                 CatalogueWriteCheck::Watcher watcher, QString& errorText);
    double typedPrice() const;

    Lists m_lists;
    std::optional<Product> m_edited;
    std::optional<int> m_createdId; // a new item created by an earlier save that failed later
};
