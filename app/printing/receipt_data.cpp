#include "printing/receipt_data.h"

namespace {
const ReceiptData* find(const ReceiptData& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString numberText(const ReceiptData& v)
{
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    return QString::number(v.get<double>(), 'g', 15);
}
} // namespace

bool ReceiptDataReader::has(const ReceiptData& object, const char* key)
{
    return find(object, key) != nullptr;
}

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
    if (!v || !v->is_number())
        return std::nullopt;
    return v->get<double>();
}

bool ReceiptDataReader::flag(const ReceiptData& object, const char* key, bool fallback)
{
    const ReceiptData* v = find(object, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

QStringList ReceiptDataReader::textList(const ReceiptData& object, const char* key)
{
    QStringList out;
    const ReceiptData* v = find(object, key);
    if (!v || !v->is_array())
        return out;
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
    return v && v->is_array() ? *v : ReceiptData::array();
}
