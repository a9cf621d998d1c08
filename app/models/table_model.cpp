/*
 * Reads and writes a table, accepting its status in any letter case.
 */
#include "models/table_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

StoredWord<TableStatus> TableModel::statusOf(const QString& text)
{
    // The lookup that ignores case has to come first, because fromStored matches exactly:
    // "OCCUPIED" becomes occupied here and is written back as "Occupied". A text such as
    // "Reserved" matches neither way and is kept unchanged.
    const std::optional<TableStatus> known = tableStatusOf(text);
    return known ? StoredWord<TableStatus>(*known) : StoredWord<TableStatus>::fromStored(text);
}

TableModel TableModel::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "TableModel");
    TableModel t;
    t.id = JsonRead::whole(j, {"id"}).value_or(0);
    t.name = JsonRead::text(j, {"name"}).value_or(QString());
    t.status = statusOf(JsonRead::text(j, {"status"}).value_or(toText(TableStatus::available)));
    return t;
}

nlohmann::ordered_json TableModel::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = id;
    j["name"] = JsonWrite::text(name);
    j["status"] = JsonWrite::text(status.text());
    return j;
}
