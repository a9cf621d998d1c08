#pragma once

#include "models/record_error.h"
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One ingredient line of a product's recipe.
struct BillOfMaterialItem {
    int id = 0;
    int parentProductId = 0;
    std::optional<QString> productSizeId;
    int ingredientProductId = 0;
    double quantity = 1;

    static BillOfMaterialItem fromJson(const nlohmann::ordered_json& json);
    // productSizeId is written only when it is set and not empty.
    nlohmann::ordered_json toJson() const;

    bool operator==(const BillOfMaterialItem&) const = default;
};
