#pragma once

#include "models/product_modifier_option.h"
#include "models/record_error.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

// A group of choices offered with products. `scope` ("Global", "Category", "Product") with the
// two target lists and productId decides which products offer it.
struct ProductModifierGroup {
    QString id;
    int productId = 0;
    QString name;
    QString type = QStringLiteral("Optional"); // "Optional", "Required" or "Instructional"
    QString scope = QStringLiteral("Product");
    QList<int> targetCategoryIds;
    QList<int> targetProductIds;
    QList<ProductModifierOption> options;

    static ProductModifierGroup fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const ProductModifierGroup&) const = default;
};
