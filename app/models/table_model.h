#pragma once

#include "models/record_error.h"
#include "models/table_status.h"
#include <QString>
#include <nlohmann/json.hpp>

// A table on a floor. The tables view overwrites `status` from the open orders.
struct TableModel {
    int id = 0;
    QString name;
    QString status = toText(TableStatus::available); // a TableStatus's text, any letter case

    static TableModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    // The status `status` names, any letter case; none for a text no status has.
    std::optional<TableStatus> statusKind() const { return tableStatusOf(status); }

    bool operator==(const TableModel&) const = default;
};
