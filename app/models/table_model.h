#pragma once

#include "models/record_error.h"
#include <QString>
#include <nlohmann/json.hpp>

// A table on a floor. The tables view overwrites `status` from the open orders.
struct TableModel {
    int id = 0;
    QString name;
    QString status = QStringLiteral("Available"); // "Available", "Occupied", "Billing"

    static TableModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const TableModel&) const = default;
};
