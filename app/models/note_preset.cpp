/*
 * Reads and writes the cashier's canned notes as JSON and supplies the built-in list. Reading
 * takes each key with a small or a capital first letter; writing uses the small one.
 */
#include "models/note_preset.h"

#include "models/json_read.h"
#include "models/json_write.h"

NotePreset NotePreset::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "NotePreset");
    NotePreset n;
    n.id = JsonRead::wholeOrText(j, {"id", "Id"}).value_or(0);
    n.text = JsonRead::anyText(j, {"text", "Text"}).value_or(QString());
    n.category = JsonRead::anyText(j, {"category", "Category"}).value_or(QStringLiteral("General"));
    n.displayOrder = JsonRead::wholeOrText(j, {"displayOrder", "DisplayOrder"}).value_or(0);
    // The kind is tested first because get<bool> throws on a value that is not a boolean. Text
    // "true" or the number 1 therefore gives an inactive preset, while a missing key keeps the
    // default of true.
    if (const auto* active = JsonRead::find(j, {"isActive", "IsActive"}))
        n.isActive = active->is_boolean() && active->get<bool>();
    return n;
}

nlohmann::ordered_json NotePreset::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = id;
    j["text"] = JsonWrite::text(text);
    j["category"] = JsonWrite::text(category);
    j["displayOrder"] = displayOrder;
    j["isActive"] = isActive;
    return j;
}

const QList<NotePreset>& NotePreset::builtInPresets()
{
    // Built once, on the first call; later calls return a reference to the same list.
    static const QList<NotePreset> presets = [] {
        const std::pair<const char*, const char*> rows[] = {
            {"Less Ice", "Beverage"},      {"No Ice", "Beverage"},        {"More Ice", "Beverage"},
            {"Less Sugar (50%)", "Sugar"}, {"No Sugar (0%)", "Sugar"},    {"Extra Sugar", "Sugar"},
            {"Mild Spicy", "Spice"},       {"Medium Spicy", "Spice"},     {"Extra Spicy", "Spice"},
            {"No Spicy", "Spice"},         {"Take Away", "General"},      {"No Garlic", "General"},
            {"No Onion", "General"},       {"Separate Sauce", "General"}, {"Extra Sauce", "General"},
            {"Less Salt", "General"},
        };
        QList<NotePreset> list;
        int id = 0;
        for (const auto& [text, category] : rows) {
            // The position in the table serves as both id and displayOrder, from 1 for "Less Ice"
            // to 16 for "Less Salt". A row inserted in the middle renumbers those after it, so new
            // ones belong at the end if ids are to stay.
            ++id;
            list.append({id, QString::fromUtf8(text), QString::fromUtf8(category), id, true});
        }
        return list;
    }();
    return presets;
}
