#pragma once

#include "models/record_error.h"
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A size of a product, with its own price.
struct ProductSize {
    QString id;
    int productId = 0;
    QString name;
    double price = 0;
    std::optional<int> sizeProductId; // the catalogue item that stands for this size, if any

    static ProductSize fromJson(const nlohmann::ordered_json& json);
    // sizeProductId is written only when it is set.
    nlohmann::ordered_json toJson() const;

    bool operator==(const ProductSize&) const = default;
};
