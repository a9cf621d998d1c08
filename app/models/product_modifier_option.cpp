/*
 * Reads and writes one modifier option, keeping apart an option that is linked to a catalogue item
 * and one that is not.
 */
#include "models/product_modifier_option.h"

#include "models/json_read.h"
#include "models/json_write.h"

ProductModifierOption ProductModifierOption::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "ProductModifierOption");
    ProductModifierOption o;
    o.id = JsonRead::anyText(j, {"id", "Id"}).value_or(QString());
    o.productModifierGroupId =
        JsonRead::anyText(j, {"productModifierGroupId", "ProductModifierGroupId"}).value_or(QString());
    o.name = JsonRead::text(j, {"name", "Name"}).value_or(QString());
    o.price = JsonRead::real(j, {"price", "Price"}).value_or(0);
    // No fallback here: an id of 0 would look like a link to an item, while an empty optional says
    // there is none.
    o.modifierProductId = JsonRead::whole(j, {"modifierProductId", "ModifierProductId"});
    return o;
}

nlohmann::ordered_json ProductModifierOption::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = JsonWrite::text(id);
    j["productModifierGroupId"] = JsonWrite::text(productModifierGroupId);
    j["name"] = JsonWrite::text(name);
    j["price"] = price;
    // Using the subscript creates the key, so it has to stay inside the test; an unlinked option
    // is then written without the key rather than with a null.
    if (modifierProductId)
        j["modifierProductId"] = *modifierProductId;
    return j;
}
