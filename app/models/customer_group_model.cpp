/*
 * Reads a customer group from a JSON object and writes it back under the same keys, starting from
 * a default record and giving each value that yields nothing its fallback.
 */
#include "models/customer_group_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

CustomerGroupModel CustomerGroupModel::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "CustomerGroupModel");
    CustomerGroupModel g;
    g.id = JsonRead::wholeOrText(j, {"id"}).value_or(0);
    g.name = JsonRead::anyText(j, {"name"}).value_or(QString());
    g.discountPercentage = JsonRead::realOrText(j, {"discountPercentage"}).value_or(0);
    g.minimumPoints = JsonRead::wholeOrText(j, {"minimumPoints"}).value_or(0);
    g.description = JsonRead::anyText(j, {"description"}).value_or(QString());
    g.colorCode = JsonRead::anyText(j, {"colorCode"}).value_or(QStringLiteral("#1890ff"));
    // Without the flag the group keeps its default, inactive. A value that is not a boolean counts
    // as active only when its text form is exactly "true", so "True" leaves the group inactive.
    if (const auto* active = JsonRead::find(j, {"isActive"}))
        g.isActive = active->is_boolean() ? active->get<bool>() : JsonRead::textForm(*active) == QLatin1String("true");
    return g;
}

nlohmann::ordered_json CustomerGroupModel::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = id;
    j["name"] = JsonWrite::text(name);
    j["discountPercentage"] = discountPercentage;
    j["minimumPoints"] = minimumPoints;
    j["description"] = JsonWrite::text(description);
    j["colorCode"] = JsonWrite::text(colorCode);
    j["isActive"] = isActive;
    return j;
}
