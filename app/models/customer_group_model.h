#pragma once

#include "models/record_error.h"
#include <QString>
#include <nlohmann/json.hpp>

// A customer group with its discount and loyalty threshold. Numbers and truth values may come
// as text; reading never fails on a value's kind.
struct CustomerGroupModel {
    int id = 0;
    QString name;
    double discountPercentage = 0;
    int minimumPoints = 0;
    QString description;
    QString colorCode = QStringLiteral("#1890ff");
    bool isActive = false; // a group without the flag is inactive

    static CustomerGroupModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const CustomerGroupModel&) const = default;
};
