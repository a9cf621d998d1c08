/*
 * Reads and writes one size of a product, whose link to a catalogue item of its own is optional.
 */
#include "models/product_size.h"

#include "models/json_read.h"
#include "models/json_write.h"

ProductSize ProductSize::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "ProductSize");
    ProductSize s;
    s.id = JsonRead::anyText(j, {"id", "Id"}).value_or(QString());
    s.productId = JsonRead::whole(j, {"productId", "ProductId"}).value_or(0);
    s.name = JsonRead::text(j, {"name", "Name"}).value_or(QString());
    s.price = JsonRead::real(j, {"price", "Price"}).value_or(0);
    // Stays empty when the record has no id, so that toJson can leave the key out again instead of
    // writing a made-up 0.
    s.sizeProductId = JsonRead::whole(j, {"sizeProductId", "SizeProductId"});
    return s;
}

nlohmann::ordered_json ProductSize::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = JsonWrite::text(id);
    j["productId"] = productId;
    j["name"] = JsonWrite::text(name);
    j["price"] = price;
    if (sizeProductId)
        j["sizeProductId"] = *sizeProductId;
    return j;
}
