#pragma once

#include "models/record_error.h"
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A menu category. Camel-case keys only, but for the picture.
struct Category {
    int id = 0;
    QString name;
    QString imageUrl;
    bool isActive = true;
    std::optional<int> parentCategoryId;
    int displayOrder = 0;
    QList<int> branchIds; // the branches that show it; empty means every branch

    static Category fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const Category&) const = default;
};
