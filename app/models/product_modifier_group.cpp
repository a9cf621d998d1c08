/*
 * Reads and writes a modifier group together with its options, which are nested records with a
 * fromJson of their own. The type and scope pass through StoredWord in both directions, so a word
 * without an enum value survives a read followed by a write.
 */
#include "models/product_modifier_group.h"

#include "models/json_read.h"
#include "models/json_write.h"

ProductModifierGroup ProductModifierGroup::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "ProductModifierGroup");
    ProductModifierGroup g;
    g.id = JsonRead::anyText(j, {"id", "Id"}).value_or(QString());
    g.productId = JsonRead::whole(j, {"productId", "ProductId"}).value_or(0);
    g.name = JsonRead::text(j, {"name", "Name"}).value_or(QString());
    // The fallback is the word's text, not the enum value, so a missing key and a stored word take
    // the same path through fromStored.
    g.type = StoredWord<ModifierGroupType>::fromStored(
        JsonRead::text(j, {"type", "Type"}).value_or(toText(ModifierGroupType::optional)));
    g.scope = StoredWord<ModifierGroupScope>::fromStored(
        JsonRead::text(j, {"scope", "Scope"}).value_or(toText(ModifierGroupScope::product)));
    g.targetCategoryIds = JsonRead::wholeList(j, {"targetCategoryIds", "TargetCategoryIds"});
    g.targetProductIds = JsonRead::wholeList(j, {"targetProductIds", "TargetProductIds"});
    g.options = JsonRead::objectList<ProductModifierOption>(j, {"options", "Options"});
    return g;
}

nlohmann::ordered_json ProductModifierGroup::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = JsonWrite::text(id);
    j["productId"] = productId;
    j["name"] = JsonWrite::text(name);
    // text() gives the enum's own word when the value is known and the kept text otherwise, so
    // writing needs no case for unknown words.
    j["type"] = JsonWrite::text(type.text());
    j["scope"] = JsonWrite::text(scope.text());
    j["targetCategoryIds"] = JsonWrite::wholeList(targetCategoryIds);
    j["targetProductIds"] = JsonWrite::wholeList(targetProductIds);
    j["options"] = JsonWrite::objects(options);
    return j;
}
