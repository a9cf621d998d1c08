/*
 * Reads one recipe line from JSON and writes it back. Reading accepts each key in camel case or
 * with a capital first letter, while writing uses camel case only.
 */
#include "models/bill_of_material_item.h"

#include "models/json_read.h"
#include "models/json_write.h"

BillOfMaterialItem BillOfMaterialItem::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "BillOfMaterialItem");
    BillOfMaterialItem r;
    r.id = JsonRead::whole(j, {"id", "Id"}).value_or(0);
    r.parentProductId = JsonRead::whole(j, {"parentProductId", "ParentProductId"}).value_or(0);
    r.productSizeId = JsonRead::text(j, {"productSizeId", "ProductSizeId"});
    r.ingredientProductId = JsonRead::whole(j, {"ingredientProductId", "IngredientProductId"}).value_or(0);
    // Without a usable quantity the line counts as 1, the same as the field's default, whereas a
    // missing id becomes 0.
    r.quantity = JsonRead::real(j, {"quantity", "Quantity"}).value_or(1);
    return r;
}

nlohmann::ordered_json BillOfMaterialItem::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = id;
    j["parentProductId"] = parentProductId;
    if (productSizeId && !productSizeId->isEmpty())
        j["productSizeId"] = productSizeId->toStdString();
    j["ingredientProductId"] = ingredientProductId;
    j["quantity"] = quantity;
    return j;
}
