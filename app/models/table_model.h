#pragma once

#include "models/record_error.h"
#include "models/stored_word.h"
#include "models/table_status.h"
#include <QString>
#include <nlohmann/json.hpp>

// A table on a floor. The tables view overwrites `status` from the open orders.
struct TableModel {
    int id = 0;
    QString name;
    StoredWord<TableStatus> status = TableStatus::available;

    static TableModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    // The status a back-office text names, any letter case; another text is kept as it came.
    static StoredWord<TableStatus> statusOf(const QString& text);

    bool operator==(const TableModel&) const = default;
};
