#pragma once

#include "models/modifier_group_words.h"
#include "models/product_modifier_option.h"
#include "models/record_error.h"
#include "models/stored_word.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

// A group of choices offered with products. `scope` with the two target lists and productId
// decides which products offer it. A type or scope this terminal does not know is kept as it came.
struct ProductModifierGroup {
    QString id;
    int productId = 0;
    QString name;
    StoredWord<ModifierGroupType> type = ModifierGroupType::optional;
    StoredWord<ModifierGroupScope> scope = ModifierGroupScope::product;
    QList<int> targetCategoryIds;
    QList<int> targetProductIds;
    QList<ProductModifierOption> options;

    static ProductModifierGroup fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const ProductModifierGroup&) const = default;
};
