#pragma once

#include "models/bill_of_material_item.h"
#include "models/product_type.h"
#include "models/record_error.h"
#include "models/tracking_type.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A catalogue item. The member defaults are those of a product built by hand (the cart builds one
// per chosen size), so isCompositeItem is false unless set.
struct Product {
    int id = 0;
    int categoryId = 0;
    QString name;
    QString sku;
    QString barcode;
    double price = 0;
    int stockQuantity = 0;
    QString imageUrl;
    std::optional<QString> printerLocation; // the kitchen station that prints this item
    bool trackStock = false;
    QString trackingUnit = QStringLiteral("pcs");
    QString description;
    double wholesalePrice = 0;
    double costPrice = 0;
    bool isActive = true;
    QString saleUnit = QStringLiteral("pcs");
    QString purchasingUnit = QStringLiteral("pcs");
    int lowStockThreshold = 0;
    ProductType type = ProductType::plain;
    bool isCompositeItem = false;
    bool isMultiSize = false;
    QList<BillOfMaterialItem> bomItems;
    TrackingType trackingType = TrackingType::none;
    bool requiresExpiration = false;
    int expirationAlertDays = 30;

    // Camel-case keys, then the PascalCase ones. Without isCompositeItem a product with recipe
    // lines is composite.
    static Product fromJson(const nlohmann::ordered_json& json);
    // Every field under its camel-case key; reads back to an equal product.
    nlohmann::ordered_json toJson() const;
    // The station printerLocation names; none when it is unset, blank or "None", the back
    // office's name for no station.
    std::optional<QString> printerStation() const;
    // Made from a recipe by any of the three marks the back office may set: the flag, the type or
    // recipe lines.
    bool madeFromRecipe() const;

    bool operator==(const Product&) const = default;
};
