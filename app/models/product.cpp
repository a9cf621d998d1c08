/*
 * Turns a product's JSON record into a Product and back, and answers two questions about it: which
 * station prints it and whether it is made from a recipe. Reading fills in a fallback for fields
 * the record leaves out, so a sparse record still gives a complete product. Both answers are
 * worked out from the fields at the time of the call, so they follow later changes to the product.
 */
#include "models/product.h"

#include "models/json_read.h"
#include "models/json_write.h"

// The fallbacks repeat the member defaults of the struct, apart from isCompositeItem, which looks
// at the recipe lines. Change a default in both places, or a product built by hand and one read
// from a bare record will differ.
Product Product::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "Product");
    Product p;
    p.id = JsonRead::whole(j, {"id", "Id"}).value_or(0);
    p.categoryId = JsonRead::whole(j, {"categoryId", "CategoryId"}).value_or(0);
    p.name = JsonRead::anyText(j, {"name", "Name"}, true).value_or(QString());
    p.sku = JsonRead::anyText(j, {"sku", "SKU"}, true).value_or(QString());
    p.barcode = JsonRead::anyText(j, {"barcode", "Barcode"}, true).value_or(QString());
    p.price = JsonRead::real(j, {"price", "Price"}).value_or(0);
    p.stockQuantity = JsonRead::whole(j, {"stockQuantity", "StockQuantity"}).value_or(0);
    p.imageUrl = JsonRead::anyText(j, {"imageUrl", "ImageUrl"}, true).value_or(QString());
    // The word "null" in any letter case, such as "NULL", counts as no image, so code that tests
    // for an empty imageUrl needs no second test.
    if (p.imageUrl.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        p.imageUrl.clear();
    // Left without a fallback so that an unset location stays distinct from an empty text;
    // printerStation treats both as no station.
    p.printerLocation = JsonRead::text(j, {"printerLocation", "PrinterLocation"});
    p.trackStock = JsonRead::flag(j, {"trackStock", "TrackStock"}).value_or(false);
    p.trackingUnit = JsonRead::text(j, {"trackingUnit", "TrackingUnit"}).value_or(QStringLiteral("pcs"));
    p.description = JsonRead::text(j, {"description", "Description"}).value_or(QString());
    p.wholesalePrice = JsonRead::real(j, {"wholesalePrice", "WholesalePrice"}).value_or(0);
    p.costPrice = JsonRead::real(j, {"costPrice", "CostPrice"}).value_or(0);
    p.isActive = JsonRead::flag(j, {"isActive", "IsActive"}).value_or(true);
    p.saleUnit = JsonRead::text(j, {"saleUnit", "SaleUnit"}).value_or(QStringLiteral("pcs"));
    p.purchasingUnit = JsonRead::text(j, {"purchasingUnit", "PurchasingUnit"}).value_or(QStringLiteral("pcs"));
    p.lowStockThreshold = JsonRead::whole(j, {"lowStockThreshold", "LowStockThreshold"}).value_or(0);
    // The enum has int as its fixed underlying type, so casting a number it does not list is well
    // defined: 7 stays 7 and toJson writes 7 again.
    p.type = ProductType(JsonRead::code(j, {"type", "Type"}, {{"unitconverted", 1}, {"bom", 2}}).value_or(0));
    // The default of isCompositeItem depends on the recipe lines, so those are read first.
    p.bomItems = JsonRead::objectList<BillOfMaterialItem>(j, {"bomItems", "BOMItems"});
    // A flag in the record wins over the recipe lines: false with two lines stays false, while a
    // missing flag with two lines gives true.
    p.isCompositeItem = JsonRead::flag(j, {"isCompositeItem", "IsCompositeItem"}).value_or(!p.bomItems.isEmpty());
    p.isMultiSize = JsonRead::flag(j, {"isMultiSize", "IsMultiSize"}).value_or(false);
    p.trackingType = TrackingType(
        JsonRead::code(j, {"trackingType", "TrackingType"}, {{"batchlot", 1}, {"serialized", 2}}).value_or(0));
    p.requiresExpiration = JsonRead::flag(j, {"requiresExpiration", "RequiresExpiration"}).value_or(false);
    p.expirationAlertDays = JsonRead::whole(j, {"expirationAlertDays", "ExpirationAlertDays"}).value_or(30);
    return p;
}

nlohmann::ordered_json Product::toJson() const
{
    // An ordered_json keeps its keys in the order they are first assigned, so the order of these
    // statements is the order in the written text.
    nlohmann::ordered_json j;
    j["id"] = id;
    j["categoryId"] = categoryId;
    j["name"] = JsonWrite::text(name);
    j["sku"] = JsonWrite::text(sku);
    j["barcode"] = JsonWrite::text(barcode);
    j["price"] = price;
    j["stockQuantity"] = stockQuantity;
    j["imageUrl"] = JsonWrite::text(imageUrl);
    j["printerLocation"] = JsonWrite::text(printerLocation);
    j["trackStock"] = trackStock;
    j["trackingUnit"] = JsonWrite::text(trackingUnit);
    j["description"] = JsonWrite::text(description);
    j["wholesalePrice"] = wholesalePrice;
    j["costPrice"] = costPrice;
    j["isActive"] = isActive;
    j["saleUnit"] = JsonWrite::text(saleUnit);
    j["purchasingUnit"] = JsonWrite::text(purchasingUnit);
    j["lowStockThreshold"] = lowStockThreshold;
    j["type"] = int(type);
    j["isCompositeItem"] = isCompositeItem;
    j["isMultiSize"] = isMultiSize;
    j["bomItems"] = JsonWrite::objects(bomItems);
    j["trackingType"] = int(trackingType);
    j["requiresExpiration"] = requiresExpiration;
    j["expirationAlertDays"] = expirationAlertDays;
    return j;
}

std::optional<QString> Product::printerStation() const
{
    // The unset test must come first, since the other two dereference the optional. Trimming
    // serves only the blank test; a station is returned with its text as stored.
    if (!printerLocation || printerLocation->trimmed().isEmpty() || *printerLocation == QLatin1String("None"))
        return std::nullopt;
    return printerLocation;
}

bool Product::madeFromRecipe() const
{
    // The flag alone does not settle it: a product read with isCompositeItem false but one recipe
    // line still counts as made from a recipe.
    return isCompositeItem || type == ProductType::billOfMaterials || !bomItems.isEmpty();
}
