#pragma once

#include "models/record_error.h"
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One choice of a modifier group.
struct ProductModifierOption {
    QString id;
    QString productModifierGroupId;
    QString name;
    double price = 0;
    std::optional<int> modifierProductId; // the catalogue item that stands for the option, if any

    static ProductModifierOption fromJson(const nlohmann::ordered_json& json);
    // modifierProductId is written only when it is set.
    nlohmann::ordered_json toJson() const;

    bool operator==(const ProductModifierOption&) const = default;
};
