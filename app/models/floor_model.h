#pragma once

#include "models/record_error.h"
#include "models/table_model.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

// A floor or area of the premises, with its tables in the back office's order.
struct FloorModel {
    int id = 0;
    QString name;
    QList<TableModel> tables;

    static FloorModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const FloorModel&) const = default;
};
