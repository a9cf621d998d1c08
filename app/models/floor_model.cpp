/*
 * Reads and writes a floor together with its tables, leaving each table's own fields to
 * TableModel.
 */
#include "models/floor_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

FloorModel FloorModel::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "FloorModel");
    FloorModel f;
    f.id = JsonRead::whole(j, {"id"}).value_or(0);
    f.name = JsonRead::text(j, {"name"}).value_or(QString());
    // List order matters beyond display: two floors with the same tables in another order compare
    // unequal.
    f.tables = JsonRead::objectList<TableModel>(j, {"tables"});
    return f;
}

nlohmann::ordered_json FloorModel::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = id;
    j["name"] = JsonWrite::text(name);
    j["tables"] = JsonWrite::objects(tables);
    return j;
}
