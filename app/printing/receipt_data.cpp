/*
 * Reads single values out of a loosely typed JSON document and turns them into Qt types. Each
 * reader looks the key up through the same find helper, tests the kind of the value, and answers
 * with a fallback instead of an error. The readers keep no state, so they work alike on the whole
 * document and on one item in it.
 */
#include "printing/receipt_data.h"

#include "models/json_read.h"

namespace {
const ReceiptData* find(const ReceiptData& object, const char* key) { return JsonRead::find(object, {key}); }

QString numberText(const ReceiptData& v)
{
    // Integers are dumped digit for digit. Other numbers go through double with 15 significant
    // digits, which hides rounding noise: 0.30000000000000004 becomes 0.3.
    if (v.is_number_integer())
        return QString::fromStdString(v.dump());
    return QString::number(JsonRead::checkedNumber<double>(v).value_or(0), 'g', 15);
}
} // namespace

bool ReceiptDataReader::has(const ReceiptData& object, const char* key) { return find(object, key) != nullptr; }

QString ReceiptDataReader::text(const ReceiptData& object, const char* key, const QString& fallback)
{
    const ReceiptData* v = find(object, key);
    if (!v)
        return fallback;
    if (v->is_string())
        return QString::fromStdString(v->get<std::string>());
    if (v->is_number())
        return numberText(*v);
    return fallback;
}

double ReceiptDataReader::number(const ReceiptData& object, const char* key, double fallback)
{
    return optionalNumber(object, key).value_or(fallback);
}

std::optional<double> ReceiptDataReader::optionalNumber(const ReceiptData& object, const char* key)
{
    const ReceiptData* v = find(object, key);
    return v ? JsonRead::checkedNumber<double>(*v) : std::nullopt;
}

bool ReceiptDataReader::flag(const ReceiptData& object, const char* key, bool fallback)
{
    const ReceiptData* v = find(object, key);
    // Only a JSON boolean counts; 1 or "true" gives the fallback.
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

DiscountType ReceiptDataReader::discountType(const ReceiptData& object)
{
    const QString text = ReceiptDataReader::text(object, "discountType", toText(DiscountType::percentage));
    return isText(text, DiscountType::percentage) ? DiscountType::percentage : DiscountType::fixedAmount;
}

QStringList ReceiptDataReader::textList(const ReceiptData& object, const char* key)
{
    QStringList out;
    const ReceiptData* v = find(object, key);
    if (!v || !v->is_array())
        return out;
    // Entries of other kinds are skipped: ["No ice", {"name": "Large"}, 3] gives "No ice" and
    // "Large". An object without a name still adds an empty text.
    for (const auto& entry : *v) {
        if (entry.is_string())
            out << QString::fromStdString(entry.get<std::string>());
        else if (entry.is_object())
            out << text(entry, "name");
    }
    return out;
}

ReceiptData ReceiptDataReader::list(const ReceiptData& object, const char* key)
{
    const ReceiptData* v = find(object, key);
    // Returns a copy, so the result does not depend on the document staying alive.
    return v && v->is_array() ? *v : ReceiptData::array();
}
