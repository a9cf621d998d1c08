/*
 * Holds one catalogue item as editable texts and lists, applies the form's changes in memory and
 * writes the result back in up to four steps. open() fetches the item with its sizes and modifier
 * groups; the constructor then runs fill() to turn the record into working values. The editing
 * methods change those values, and methods that take an index ignore one that is out of range.
 * save() does not call validate() itself, so the caller runs that check first. save() turns the
 * values into a request body through productBody(), and itemId() decides between creating and
 * updating. When the answer to the product request is lost, findStored() compares the body sent
 * with what the back office holds.
 */
#include "state/catalogue/item_editor_state.h"

#include "l10n/app_localizations.h"
#include "models/clock_id.h"
#include "models/modifier_group_words.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "state/pos_state.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <cmath>

Q_LOGGING_CATEGORY(lcItemEditor, "kirralo.admin.items")

const QStringList& ItemEditorState::units()
{
    // Built once and shared by every caller. A unit that is missing here can still be offered,
    // because unitChoices() appends the item's own.
    static const QStringList list{QStringLiteral("pcs"),   QStringLiteral("kg"),  QStringLiteral("g"),
                                  QStringLiteral("ml"),    QStringLiteral("l"),   QStringLiteral("box"),
                                  QStringLiteral("pack"),  QStringLiteral("can"), QStringLiteral("bottle"),
                                  QStringLiteral("case"),  QStringLiteral("set"), QStringLiteral("portion"),
                                  QStringLiteral("glass"), QStringLiteral("cup")};
    return list;
}

ItemEditorState::ItemEditorState(Lists lists, std::optional<Product> product)
    : m_lists(std::move(lists)), m_edited(std::move(product))
{
    // fill() reads m_lists for the default category, so it runs after both members are
    // initialised. It takes m_edited because `product` has been moved from by now.
    fill(m_edited);
}

void ItemEditorState::fill(const std::optional<Product>& product)
{
    // The default category is the first one listed. With no categories it stays empty, and
    // validate() then refuses the form.
    const std::optional<int> firstCategory =
        m_lists.categories.isEmpty() ? std::nullopt : std::optional<int>(m_lists.categories.first().id);
    if (!product) {
        // A new item needs only its category set here; the other working values keep the defaults
        // from their declarations, such as active, "pcs" and a stock of "0".
        categoryId = firstCategory;
        return;
    }
    const Product& p = *product;
    name = p.name;
    sku = p.sku;
    barcode = p.barcode;
    // Prices become text in the form realOf() can read back: 3 is shown as "3.0" and 2.5 as "2.5".
    priceText = decimalText(p.price);
    wholesalePriceText = decimalText(p.wholesalePrice);
    costPriceText = decimalText(p.costPrice);
    stockQuantityText = QString::number(p.stockQuantity);
    lowStockThresholdText = QString::number(p.lowStockThreshold);
    imageUrl = p.imageUrl;
    previewUrl = p.imageUrl;
    description = p.description;
    // A category id of 0 counts as no category and is replaced by the default, so it never reaches
    // the form as a choice.
    categoryId = p.categoryId != 0 ? std::optional<int>(p.categoryId) : firstCategory;
    trackStock = p.trackStock;
    active = p.isActive;
    composite = p.madeFromRecipe();
    trackingUnit = p.trackingUnit;
    saleUnit = p.saleUnit;
    purchasingUnit = p.purchasingUnit;
    printerLocation = p.printerLocation;
    recipe = p.bomItems;
}

QCoro::Task<ItemEditorState> ItemEditorState::open(PosState& state, Lists lists, std::optional<Product> product)
{
    ApiService& api = state.api();
    if (product) {
        try {
            // An empty answer is treated like a failed fetch: the copy passed in stays the one
            // being edited.
            const std::optional<Product> fresh = co_await api.fetchProductById(product->id);
            if (fresh)
                product = fresh;
        } catch (const std::exception& error) {
            qCWarning(lcItemEditor) << "Item fetch failed, editing the listed copy:" << error.what();
        }
    }
    // `product` is copied and not moved, because its id and category are still needed for the
    // fetches below.
    ItemEditorState work(std::move(lists), product);
    if (!product)
        co_return work;
    const int id = product->id;
    try {
        // No value and an empty list mean different things. An empty list says the item has no
        // sizes and may be edited; no value says they could not be read, which clears
        // variantsLoaded.
        const std::optional<QList<ProductSize>> sizes = co_await api.fetchSizesForProductOrNone(id);
        work.variantsLoaded = sizes.has_value();
        if (sizes)
            work.variants = *sizes;
    } catch (const std::exception& error) {
        // The flag has to be cleared along with the empty list: save() deletes the stored sizes of
        // an edited item when the list is loaded and empty, so an unread list must not look like a
        // loaded one.
        work.variantsLoaded = false;
        qCWarning(lcItemEditor) << "Sizes of the item could not be read:" << error.what();
    }
    try {
        // Uses the category of the fetched record and not work.categoryId, which may be the
        // default that fill() put in place of 0.
        const std::optional<QList<ProductModifierGroup>> groups =
            co_await api.fetchModifiersForProductOrNone(id, product->categoryId);
        work.modifierGroupsLoaded = groups.has_value();
        if (groups)
            work.modifierGroups = *groups;
    } catch (const std::exception& error) {
        work.modifierGroupsLoaded = false;
        qCWarning(lcItemEditor) << "Modifier groups of the item could not be read:" << error.what();
    }
    co_return work;
}

int ItemEditorState::itemId() const
{
    // The id of an edited item wins. m_createdId only matters for a new item whose product was
    // stored by an earlier save, and it turns the next save into an update.
    if (m_edited)
        return m_edited->id;
    return m_createdId.value_or(0);
}

bool ItemEditorState::hasVariants() const
{
    if (variantsLoaded)
        return !variants.isEmpty();
    // With unread sizes the stored flag is repeated, so productBody() sends isMultiSize unchanged
    // instead of reporting that the item has no sizes.
    return m_edited && m_edited->isMultiSize;
}

// ---------------------------------------------------------------------------------------------
// Main and inventory choices

int ItemEditorState::shownCategoryIndex() const
{
    // With category ids 4, 7 and 9 and categoryId 7 the result is 1. The fallback to 0 concerns
    // only what is shown and leaves categoryId as it is; -1 means there is nothing to show.
    for (qsizetype i = 0; i < m_lists.categories.size(); ++i) {
        if (categoryId && m_lists.categories.at(i).id == *categoryId)
            return int(i);
    }
    return m_lists.categories.isEmpty() ? -1 : 0;
}

QStringList ItemEditorState::printerLocationChoices(const QStringList& known) const
{
    QStringList out = known.isEmpty() ? QStringList{QStringLiteral("Cashier Printer")} : known;
    // The comparison is case-sensitive, so a location that differs from a known name only in
    // letter case is added as a choice of its own.
    if (printerLocation && !printerLocation->isEmpty() && !out.contains(*printerLocation))
        out << *printerLocation;
    return out;
}

QStringList ItemEditorState::unitChoices(const QString& current)
{
    // Works on a copy, so that appending the item's unit does not change the list shared through
    // units().
    QStringList out = units();
    if (!current.isEmpty() && !out.contains(current))
        out << current;
    return out;
}

void ItemEditorState::setComposite(bool on)
{
    // Turning the recipe on switches stock tracking off; turning it off again does not bring
    // tracking back.
    composite = on;
    if (on)
        trackStock = false;
}

void ItemEditorState::setDeductionUnit(const QString& unit)
{
    // One choice sets both the tracking and the sale unit, while the purchasing unit is set on its
    // own. An empty choice keeps the present units.
    if (unit.isEmpty())
        return;
    trackingUnit = unit;
    saleUnit = unit;
}

void ItemEditorState::setPurchasingUnit(const QString& unit)
{
    if (!unit.isEmpty())
        purchasingUnit = unit;
}

// ---------------------------------------------------------------------------------------------
// Variants

double ItemEditorState::typedPrice() const { return realOf(priceText); }

void ItemEditorState::addVariantRow()
{
    // A new row starts at the item's typed price: "4.5" gives 4.5, and text that is not a number
    // gives 0. For an item not yet created productId is 0; save() passes the real id alongside the
    // list.
    ProductSize size;
    size.id = nextClockId();
    size.productId = itemId();
    size.name = QStringLiteral("New Size");
    size.price = typedPrice();
    variants << size;
}

void ItemEditorState::setVariantName(int index, const QString& text)
{
    if (index >= 0 && index < variants.size())
        variants[index].name = text;
}

void ItemEditorState::setVariantPrice(int index, const QString& text)
{
    if (index >= 0 && index < variants.size())
        variants[index].price = realOf(text);
}

void ItemEditorState::removeVariant(int index)
{
    if (index >= 0 && index < variants.size())
        variants.removeAt(index);
}

QStringList ItemEditorState::parseBulkVariantNames(const QString& text)
{
    const QString whole = text.trimmed();
    if (whole.isEmpty())
        return {};
    // A Windows line break matches twice and leaves an empty piece between its two characters,
    // which the loop drops. "S, M\r\nL" therefore gives S, M and L.
    static const QRegularExpression separators(QStringLiteral("[\\r\\n,]"));
    QStringList names;
    for (const QString& piece : whole.split(separators)) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

void ItemEditorState::addBulkVariants(const QStringList& names)
{
    // One clock id per batch; the position keeps the batch's ids apart.
    const QString stamp = nextClockId();
    for (const QString& name : names) {
        // Checks the growing list and not a copy taken before the loop, so repeats within the
        // batch are caught too. With "Small" listed, the names "small", "Large" and "large" add
        // just "Large".
        const bool listed = std::any_of(variants.cbegin(), variants.cend(), [&](const ProductSize& v) {
            return v.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (listed)
            continue;
        ProductSize size;
        // The list grows by one with each row added, so the suffix differs each time: with two
        // rows present, the batch gets the suffixes _2 and _3. Skipped names use up no number.
        size.id = stamp + QLatin1Char('_') + QString::number(variants.size());
        size.productId = itemId();
        size.name = name;
        size.price = typedPrice();
        variants << size;
    }
}

// ---------------------------------------------------------------------------------------------
// Modifier groups

bool ItemEditorState::hasGroupNamed(const QString& groupName) const
{
    return std::any_of(modifierGroups.cbegin(), modifierGroups.cend(),
                       [&](const ProductModifierGroup& g) { return g.name == groupName; });
}

void ItemEditorState::attachSharedGroup(const ProductModifierGroup& shared)
{
    // Groups are recognised by exact name, so attaching one whose name is already present does
    // nothing, even if its options differ.
    if (hasGroupNamed(shared.name))
        return;
    ProductModifierGroup copy;
    copy.id = shared.id;
    copy.productId = itemId();
    copy.name = shared.name;
    copy.type = shared.type;
    copy.scope = shared.scope;
    copy.targetCategoryIds = shared.targetCategoryIds;
    copy.targetProductIds = shared.targetProductIds;
    // Options are rebuilt field by field. modifierProductId is not among the fields carried over,
    // so the copies start without the shared option's value.
    for (const ProductModifierOption& option : shared.options) {
        ProductModifierOption o;
        o.id = option.id;
        o.productModifierGroupId = option.productModifierGroupId;
        o.name = option.name;
        o.price = option.price;
        copy.options << o;
    }
    modifierGroups << copy;
}

void ItemEditorState::detachGroupsNamed(const QString& groupName)
{
    // Removes every group with this exact name, whatever its scope, including one created for this
    // item alone.
    modifierGroups.removeIf([&](const ProductModifierGroup& g) { return g.name == groupName; });
}

QList<int> ItemEditorState::itemSpecificGroupIndexes() const
{
    QList<int> out;
    for (qsizetype i = 0; i < modifierGroups.size(); ++i) {
        const ProductModifierGroup& g = modifierGroups.at(i);
        const bool shared = std::any_of(m_lists.sharedGroups.cbegin(), m_lists.sharedGroups.cend(),
                                        [&](const ProductModifierGroup& s) { return s.name == g.name; });
        // A group is listed when its scope is product or when no shared group has its name. With a
        // shared "Sauces", an item group "Sauces" is listed only if its scope is product, while
        // "Extras" is listed under any scope. The indexes hold until modifierGroups next gains or
        // loses an entry.
        if (g.scope == ModifierGroupScope::product || !shared)
            out << int(i);
    }
    return out;
}

void ItemEditorState::addItemGroup()
{
    ProductModifierGroup group;
    // The group starts with one option, so its editor has a row to fill in. Group and option each
    // take an id of their own from nextClockId().
    group.id = nextClockId();
    group.productId = itemId();
    group.name = QStringLiteral("New Modifier Group");
    group.type = ModifierGroupType::optional;
    group.scope = ModifierGroupScope::product;
    group.targetProductIds = {itemId()};
    ProductModifierOption option;
    option.id = nextClockId();
    option.name = QStringLiteral("Option 1");
    group.options << option;
    modifierGroups << group;
}

void ItemEditorState::setGroupName(int group, const QString& text)
{
    if (group >= 0 && group < modifierGroups.size())
        modifierGroups[group].name = text;
}

void ItemEditorState::setGroupType(int group, ModifierGroupType type)
{
    if (group >= 0 && group < modifierGroups.size())
        modifierGroups[group].type = type;
}

void ItemEditorState::removeGroup(int group)
{
    if (group >= 0 && group < modifierGroups.size())
        modifierGroups.removeAt(group);
}

void ItemEditorState::addOption(int group)
{
    if (group < 0 || group >= modifierGroups.size())
        return;
    ProductModifierOption option;
    option.id = nextClockId();
    option.productModifierGroupId = modifierGroups.at(group).id;
    option.name = QStringLiteral("New Option");
    modifierGroups[group].options << option;
}

void ItemEditorState::setOptionName(int group, int option, const QString& text)
{
    // The group test has to come first, since the option's upper bound is read through at(group),
    // which requires a valid index.
    if (group < 0 || group >= modifierGroups.size() || option < 0 || option >= modifierGroups.at(group).options.size())
        return;
    ProductModifierOption& o = modifierGroups[group].options[option];
    o.name = text;
    // An option renamed by hand no longer carries the product id it had; setOptionPrice() does the
    // same for a changed price.
    o.modifierProductId.reset();
}

void ItemEditorState::setOptionPrice(int group, int option, const QString& text)
{
    if (group < 0 || group >= modifierGroups.size() || option < 0 || option >= modifierGroups.at(group).options.size())
        return;
    ProductModifierOption& o = modifierGroups[group].options[option];
    o.price = realOf(text);
    o.modifierProductId.reset();
}

void ItemEditorState::removeOption(int group, int option)
{
    if (group >= 0 && group < modifierGroups.size() && option >= 0 && option < modifierGroups.at(group).options.size())
        modifierGroups[group].options.removeAt(option);
}

ModifierGroupType ItemEditorState::shownGroupType(const StoredWord<ModifierGroupType>& type)
{
    // Works on the word as stored, so a type written in another letter case is still matched. An
    // unknown word only changes what is shown, because the group itself is not touched.
    return fromText<ModifierGroupType>(type.text(), Qt::CaseInsensitive).value_or(ModifierGroupType::optional);
}

// ---------------------------------------------------------------------------------------------
// Recipe

QList<Product> ItemEditorState::ingredientCandidates() const
{
    QList<Product> out;
    for (const Product& p : m_lists.products) {
        // Only products with tracked stock qualify, and an edited item is kept out of its own
        // recipe.
        if (!p.trackStock || (m_edited && p.id == m_edited->id))
            continue;
        // The SKU is put in upper case first, so the prefix counts in any letter case. The name
        // test looks for the character anywhere in the name, not just at its start.
        if (p.sku.toUpper().startsWith(QLatin1String("MOD-")) || p.name.contains(QChar(0x2514)))
            continue;
        out << p;
    }
    return out;
}

Product ItemEditorState::ingredientOf(const BillOfMaterialItem& row) const
{
    for (const Product& p : m_lists.products) {
        if (p.id == row.ingredientProductId)
            return p;
    }
    // The caller gets a product in every case, so a row whose ingredient is not in the list can
    // still be drawn.
    Product unknown;
    unknown.name = QStringLiteral("Unknown");
    return unknown;
}

double ItemEditorState::unitCost(const Product& ingredient)
{
    // A cost of zero or less counts as not entered and the selling price stands in: cost 0 with
    // price 2.5 gives 2.5.
    return ingredient.costPrice > 0 ? ingredient.costPrice : ingredient.price;
}

double ItemEditorState::calculateBOMTotalCost() const
{
    // Sums quantity times unit cost over the rows of all sizes together: 2 at 1.5 plus 0.5 at 4
    // gives 5. A row whose ingredient is not in the list adds nothing.
    double total = 0;
    for (const BillOfMaterialItem& row : recipe) {
        for (const Product& p : m_lists.products) {
            if (p.id == row.ingredientProductId) {
                total += row.quantity * unitCost(p);
                // Stops at the first match, so each row is counted at most once.
                break;
            }
        }
    }
    return total;
}

// Text that is not a number falls back to 1, but a typed "0" stays 0 and is then refused by
// addIngredient().
void ItemEditorState::setRecipeQuantityText(const QString& text) { recipeQuantity = realOf(text, 1); }

std::optional<QString> ItemEditorState::addIngredient()
{
    if (!chosenIngredient)
        return ::tr(QStringLiteral("select_ingredient"));
    if (recipeQuantity <= 0)
        return QStringLiteral("Invalid quantity");
    BillOfMaterialItem row;
    // The row is new, so it has no id of its own yet. Its parent id is 0 as well while the item is
    // uncreated; save() passes the real product id to saveBOMItems().
    row.id = 0;
    row.parentProductId = itemId();
    row.productSizeId = chosenRecipeVariant;
    row.ingredientProductId = *chosenIngredient;
    row.quantity = recipeQuantity;
    recipe << row;
    // Keeps the cost field in step with the recipe. The text is rounded to two decimals for
    // display, whereas productBody() sends the unrounded sum: a total of 0.333 shows as "0.33" and
    // is sent as 0.333.
    costPriceText = QString::number(calculateBOMTotalCost(), 'f', 2);
    return std::nullopt;
}

void ItemEditorState::removeRecipeRow(int index)
{
    if (index < 0 || index >= recipe.size())
        return;
    recipe.removeAt(index);
    // The cost is worked out anew from the remaining rows; removing the last one gives "0.00".
    costPriceText = QString::number(calculateBOMTotalCost(), 'f', 2);
}

QString ItemEditorState::recipeRowVariantName(const BillOfMaterialItem& row) const
{
    if (!row.productSizeId)
        return {};
    for (const ProductSize& v : variants) {
        if (v.id == *row.productSizeId)
            return v.name;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Save

std::optional<QString> ItemEditorState::validate() const
{
    // A price is required only of an active item without sizes. An inactive item may leave it
    // empty, and so may one whose sizes carry their own prices.
    if (name.trimmed().isEmpty() || !categoryId || (active && !hasVariants() && priceText.trimmed().isEmpty()))
        return ::tr(QStringLiteral("fill_required_fields"));
    if (trackStock && sku.trimmed().isEmpty())
        return ::tr(QStringLiteral("sku_required_track_stock"));
    const QString code = barcode.trimmed();
    if (!code.isEmpty()) {
        // The item's own record is skipped, since otherwise an unchanged barcode would clash with
        // itself. With id 0 there is no own record and every product is compared. Letter case is
        // ignored, so "ab1" clashes with "AB1".
        const int self = itemId();
        for (const Product& p : m_lists.products) {
            if ((self == 0 || p.id != self) && !p.barcode.isEmpty()
                && p.barcode.compare(code, Qt::CaseInsensitive) == 0)
                return ::tr(QStringLiteral("barcode_already_exists"));
        }
    }
    return std::nullopt;
}

ItemEditorState::Json ItemEditorState::productBody() const
{
    // A recipe item never sends tracked stock, whatever trackStock says, and both stock numbers go
    // out as 0. Its cost comes from the recipe and not from the cost field.
    const bool stocked = !composite && trackStock;
    const double cost = composite ? calculateBOMTotalCost() : realOf(costPriceText.trimmed());
    // holdsEverySent() looks up each key of this body in Product::toJson() and treats a missing
    // one as not stored. A key added here must therefore exist there too, or a save whose answer
    // was lost will not be recognised.
    Json body = Json::object();
    body["name"] = name.trimmed().toStdString();
    body["sku"] = sku.trimmed().toStdString();
    body["barcode"] = barcode.trimmed().toStdString();
    body["price"] = realOf(priceText.trimmed());
    body["wholesalePrice"] = realOf(wholesalePriceText.trimmed());
    body["costPrice"] = cost;
    body["categoryId"] = categoryId.value_or(0);
    body["imageUrl"] = imageUrl.trimmed().toStdString();
    body["trackStock"] = stocked;
    body["stockQuantity"] = stocked ? wholeOf(stockQuantityText.trimmed()) : 0;
    body["lowStockThreshold"] = stocked ? wholeOf(lowStockThresholdText.trimmed()) : 0;
    body["description"] = description.trimmed().toStdString();
    body["isActive"] = active;
    body["trackingUnit"] = trackingUnit.toStdString();
    body["saleUnit"] = saleUnit.toStdString();
    body["purchasingUnit"] = purchasingUnit.toStdString();
    body["printerLocation"] = printerLocation ? Json(printerLocation->toStdString()) : Json(nullptr);
    body["type"] = int(composite ? ProductType::billOfMaterials : ProductType::plain);
    body["isCompositeItem"] = composite;
    body["isMultiSize"] = hasVariants();
    // The id is sent only once the item has one, so its absence marks a create.
    if (itemId() > 0)
        body["id"] = itemId();
    return body;
}

QCoro::Task<std::optional<int>> ItemEditorState::storeProduct(PosState& state, Json body, int id,
                                                              CatalogueWriteCheck::Watcher watcher, QString& errorText)
{
    namespace Check = CatalogueWriteCheck;
    ApiService& api = state.api();
    // Taken before the request goes out, so that settledAfter() can reckon from the time of
    // sending.
    const QDateTime sentAt = DateHelper::nowUtc();
    // co_await is not allowed inside a catch block. The handler therefore only notes the message
    // and the time, and the reading back happens after it.
    QString failure;
    QDateTime settledAfter;
    try {
        if (id > 0) {
            co_await api.updateProduct(id, body);
            co_return id;
        }
        const Product created = co_await api.createProduct(body);
        // Remembered at once, before sizes, groups or recipe are sent, so that a failure in one of
        // those leads to an update on the next try.
        m_createdId = created.id;
        co_return created.id;
    } catch (const std::exception& error) {
        // An error that rules out a stored change is final and reported straight away. The others
        // leave the result open and go on to the read-back.
        if (!Check::mayHaveLanded(error)) {
            errorText = Check::failureText(error);
            co_return std::nullopt;
        }
        failure = QString::fromUtf8(error.what());
        settledAfter = Check::settledAfter(state, sentAt, error);
    }
    qCWarning(lcItemEditor).noquote() << QStringLiteral("Item save without an answer: ") + failure;
    // The ids known before this save let findStored() tell a newly created product from an older
    // one with the same values.
    QList<int> known;
    for (const Product& p : m_lists.products)
        known << p.id;
    // The lambda is not a coroutine itself: it starts findStored(), which takes the body and the
    // ids by value, so the task does not depend on the lambda staying alive. `state` is held by
    // reference and must outlive the wait.
    Check::ReadBack readBack = [&state, body, id, known] { return findStored(state, body, id, known); };
    const Check::Finding found = co_await Check::settle(state, settledAfter, std::move(readBack), std::move(watcher));
    if (found.kind == Check::Finding::Kind::stored) {
        // Only a create has an id to remember; for an update the edited item already supplies it.
        if (id <= 0)
            m_createdId = found.id;
        co_return found.id;
    }
    if (found.kind == Check::Finding::Kind::notStored)
        errorText = ::tr(QStringLiteral("catalogue_save_not_stored"));
    co_return std::nullopt;
}

namespace {
// Whether `stored` holds every value of the body `sent` (read as `wanted`), each as the record
// reads it, so that 3 and 3.0 are one value and a printer location is the station it names.
bool holdsEverySent(const Product& stored, const Product& wanted, const ItemEditorState::Json& sent)
{
    // Both records go through the same conversion, so differences in how the body was written,
    // such as a missing fraction, do not count as differences in value.
    const ItemEditorState::Json want = wanted.toJson();
    const ItemEditorState::Json held = stored.toJson();
    for (auto it = sent.begin(); it != sent.end(); ++it) {
        const std::string& key = it.key();
        if (key == "printerLocation") {
            if (stored.printerStation() != wanted.printerStation())
                return false;
            continue;
        }
        const auto a = want.find(key);
        const auto b = held.find(key);
        // A field the record does not know cannot be seen stored.
        if (a == want.end() || b == held.end())
            return false;
        // The back office may round a price to the cent.
        if (a->is_number() && b->is_number()) {
            // 2.499 and 2.50 differ by 0.001 and count as equal; 2.49 and 2.50 differ by 0.01 and
            // do not. Whole numbers pass the same test, where a difference of 1 is always too
            // much.
            if (qAbs(a->get<double>() - b->get<double>()) >= 0.005)
                return false;
        } else if (*a != *b) {
            return false;
        }
    }
    return true;
}
} // namespace

QCoro::Task<std::optional<int>> ItemEditorState::findStored(PosState& state, Json sent, int id, QList<int> known)
{
    // The body is read into a Product so that it can be compared record to record. `sent` and
    // `known` are taken by value because the coroutine still uses them after it has been
    // suspended.
    const Product wanted = Product::fromJson(sent);
    if (id > 0) {
        const std::optional<Product> stored = co_await state.api().fetchProductById(id);
        // The item is there to be updated: an item that cannot be read says nothing either way.
        if (!stored)
            throw std::runtime_error("the item could not be read back");
        co_return holdsEverySent(*stored, wanted, sent) ? std::optional<int>(id) : std::nullopt;
    }
    // A new item is one the list did not hold, with every value sent (its id aside).
    sent.erase("id");
    const QList<Product> stored = co_await state.api().fetchAllProducts();
    // The id and name tests come first, which spares most products the conversion to JSON in
    // holdsEverySent().
    for (const Product& p : stored)
        if (!known.contains(p.id) && p.name == wanted.name && holdsEverySent(p, wanted, sent))
            co_return p.id;
    co_return std::nullopt;
}

QCoro::Task<ItemEditorState::SaveOutcome> ItemEditorState::save(PosState& state, std::function<void()> onStored,
                                                                std::function<QCoro::Task<void>()> reloadList,
                                                                CatalogueWriteCheck::Watcher watcher)
{
    ApiService& api = state.api();
    SaveOutcome outcome;
    // Everything to be sent is copied before the first co_await. The form may change the members
    // while a request is under way, and the steps would otherwise mix values from different
    // moments.
    const Json body = productBody();
    const QList<ProductSize> sizes = variants;
    const QList<ProductModifierGroup> groups = modifierGroups;
    const QList<BillOfMaterialItem> rows = recipe;
    const bool sendRecipe = composite;
    const bool wasEditing = isEditing();
    const bool sendSizes = variantsLoaded;
    const bool sendGroups = modifierGroupsLoaded;
    const int category = categoryId.value_or(0);
    // failedStep is set before each call and not after it, so the catch block and the early
    // returns already name the right step. It is cleared only once all steps are through.
    outcome.failedStep = QStringLiteral("product");
    const std::optional<int> stored =
        co_await storeProduct(state, body, itemId(), std::move(watcher), outcome.errorText);
    if (!stored)
        co_return outcome;
    const int id = *stored;
    try {
        if (sendSizes) {
            outcome.failedStep = QStringLiteral("sizes");
            // Stays true when there is nothing to send. An empty list is sent as a deletion only
            // for an item that was opened for editing.
            bool kept = true;
            if (!sizes.isEmpty())
                kept = co_await api.saveSizesForProduct(id, sizes);
            else if (wasEditing)
                kept = co_await api.deleteSizesForProduct(id);
            if (!kept) {
                outcome.errorText = ::tr(QStringLiteral("item_sizes_save_failed"));
                co_return outcome;
            }
        }
        if (sendGroups) {
            outcome.failedStep = QStringLiteral("modifiers");
            co_await api.saveModifiersForProduct(id, groups, category);
        }
        // The recipe is sent only for a composite item; rows left over after the switch was turned
        // off stay unsent.
        if (sendRecipe) {
            outcome.failedStep = QStringLiteral("recipe");
            const bool kept = co_await api.saveBOMItems(id, rows);
            if (!kept) {
                outcome.errorText = ::tr(QStringLiteral("item_recipe_save_failed"));
                co_return outcome;
            }
        }
    } catch (const std::exception& error) {
        // The lists go whole each time: saving again after a lost answer stores no second copy.
        outcome.errorText = CatalogueWriteCheck::failureText(error);
        qCWarning(lcItemEditor) << "Item save stopped at" << outcome.failedStep << ":" << error.what();
        co_return outcome;
    }
    // The outcome is settled before the reloads. They run outside the try block, so an exception
    // from them goes to the awaiting caller and does not fill errorText.
    outcome.saved = true;
    outcome.failedStep.clear();
    if (onStored)
        onStored();
    co_await state.refreshMenuData();
    if (reloadList)
        co_await reloadList();
    co_return outcome;
}

// ---------------------------------------------------------------------------------------------
// Number texts

QString ItemEditorState::decimalText(double value)
{
    // QString::number() always writes a point as the decimal sign, which is what realOf() expects.
    // Text with a point, an exponent or a non-finite word is left alone: 3 becomes "3.0", while
    // 1e+20 stays as it is.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf"))
        && !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

double ItemEditorState::realOf(const QString& text, double fallback)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

int ItemEditorState::wholeOf(const QString& text)
{
    bool ok = false;
    // Only whole numbers within the range of int are read: "12" gives 12, while an empty text or
    // "3.5" gives 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}
