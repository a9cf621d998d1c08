/*
 * Reads and writes the place, size and look of one table on the floor plan. A record with nothing
 * but a tableId still gives a table that can be drawn: a 100 by 100 square with four seats at
 * position 0, 0.
 */
#include "models/table_layout_info.h"

#include "models/json_read.h"
#include "models/json_write.h"

TableLayoutInfo TableLayoutInfo::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "TableLayoutInfo");
    TableLayoutInfo t;
    t.tableId = JsonRead::whole(j, {"tableId", "TableId"}).value_or(0);
    t.x = JsonRead::real(j, {"x", "X"}).value_or(0);
    t.y = JsonRead::real(j, {"y", "Y"}).value_or(0);
    t.width = JsonRead::real(j, {"width", "Width"}).value_or(100);
    t.height = JsonRead::real(j, {"height", "Height"}).value_or(100);
    // A missing shape reads as square, but an unfamiliar one does not: its text is kept and
    // value() is empty, so drawing code has to handle that case.
    t.shape =
        StoredWord<TableShape>::fromStored(JsonRead::text(j, {"shape", "Shape"}).value_or(toText(TableShape::square)));
    t.seats = JsonRead::whole(j, {"seats", "Seats"}).value_or(4);
    t.imageUrl = JsonRead::text(j, {"imageUrl", "ImageUrl"}).value_or(QString());
    return t;
}

nlohmann::ordered_json TableLayoutInfo::toJson() const
{
    nlohmann::ordered_json j;
    j["tableId"] = tableId;
    j["x"] = x;
    j["y"] = y;
    j["width"] = width;
    j["height"] = height;
    j["shape"] = JsonWrite::text(shape.text());
    j["seats"] = seats;
    j["imageUrl"] = JsonWrite::text(imageUrl);
    return j;
}
