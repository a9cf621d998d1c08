/*
 * Converts a menu category between JSON and its record. Reading fills absent fields with defaults
 * and tidies the picture and the branch list, so the rest of the program meets one form of each.
 */
#include "models/category.h"

#include "models/json_read.h"
#include "models/json_write.h"

Category Category::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "Category");
    Category c;
    c.id = JsonRead::whole(j, {"id"}).value_or(0);
    c.name = JsonRead::text(j, {"name"}).value_or(QString());
    c.imageUrl = JsonRead::anyText(j, {"imageUrl", "ImageUrl"}, true).value_or(QString());
    // A picture sent as the word "null", in any letter case, counts as no picture instead of being
    // taken for an address.
    if (c.imageUrl.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        c.imageUrl.clear();
    c.isActive = JsonRead::flag(j, {"isActive"}).value_or(true);
    c.parentCategoryId = JsonRead::whole(j, {"parentCategoryId"});
    c.displayOrder = JsonRead::whole(j, {"displayOrder"}).value_or(0);
    // With no list found, branchIds stays empty, which means every branch; a value of another kind
    // goes to JsonRead::fail.
    if (const auto* ids = JsonRead::find(j, {"branchIds"})) {
        if (!ids->is_array())
            JsonRead::fail("branchIds", "a list", *ids);
        // Branch ids come as numbers or texts; what is not a positive whole number is dropped.
        for (const auto& element : *ids) {
            // Going through the text form lets 3 and "3" read alike. Text that is no whole number
            // becomes 0, which the test for positive ids then drops.
            const int id = JsonRead::parseWhole(JsonRead::textForm(element)).value_or(0);
            if (id > 0)
                c.branchIds.append(id);
        }
    }
    return c;
}

nlohmann::ordered_json Category::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = id;
    j["name"] = JsonWrite::text(name);
    j["imageUrl"] = JsonWrite::text(imageUrl);
    j["isActive"] = isActive;
    j["parentCategoryId"] = JsonWrite::whole(parentCategoryId);
    j["displayOrder"] = displayOrder;
    j["branchIds"] = JsonWrite::wholeList(branchIds);
    return j;
}
