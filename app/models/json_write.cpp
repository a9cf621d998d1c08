/*
 * Builds JSON values from Qt and optional C++ values, and renders a JSON tree as compact text. The
 * value writers return a Json for a record's toJson to place under a key, with absence turned into
 * null. Date writers go through isoText, so one format serves them all. Rendering walks the tree
 * recursively because reals need their own spelling.
 */
#include "models/json_write.h"

#include "shell/date_helper.h"

// An empty QString is written as "" and not as null; only the optional overload can give null.
JsonWrite::Json JsonWrite::text(const QString& value) { return value.toStdString(); }

JsonWrite::Json JsonWrite::text(const std::optional<QString>& value)
{
    return value ? Json(value->toStdString()) : Json();
}

JsonWrite::Json JsonWrite::whole(const std::optional<int>& value) { return value ? Json(*value) : Json(); }

JsonWrite::Json JsonWrite::real(const std::optional<double>& value) { return value ? Json(*value) : Json(); }

namespace {
// Appends to one shared string through the recursion. Objects and arrays are walked here and not
// dumped whole, so that reals nested at any depth reach the number_float case.
void appendCompact(std::string& out, const JsonWrite::Json& value)
{
    using Json = JsonWrite::Json;
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, element] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            // Dumping the key as a JSON string adds its quotes and escapes.
            out += Json(key).dump();
            out += ':';
            appendCompact(out, element);
        }
        out += '}';
        return;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json& element : value) {
            if (!first)
                out += ',';
            first = false;
            appendCompact(out, element);
        }
        out += ']';
        return;
    }
    case Json::value_t::number_float: {
        std::string text = value.dump();
        // The shortest form drops the point once an exponent is needed; a non-finite real is
        // written as null and stays so.
        const auto exponent = text.find_first_of("eE");
        // "1e+20" has its exponent at index 1 and becomes "1.0e+20"; "1.5e+20" and "36.0" are left
        // as they are.
        if (exponent != std::string::npos && text.find('.') == std::string::npos)
            text.insert(exponent, ".0");
        out += text;
        return;
    }
    default: out += value.dump(); return;
    }
}
} // namespace

QString JsonWrite::compactText(const Json& value)
{
    std::string out;
    appendCompact(out, value);
    return QString::fromStdString(out);
}

JsonWrite::Json JsonWrite::wholeList(const QList<int>& values)
{
    // Starts as an array so that an empty list is written as [] and not as null.
    Json out = Json::array();
    for (int v : values)
        out.push_back(v);
    return out;
}

QString JsonWrite::isoText(const QDateTime& value)
{
    static const QString format = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");
    // Every time that is not local is converted to UTC first, so the "Z" is true for values with
    // an offset too.
    if (value.timeSpec() == Qt::LocalTime)
        return value.toString(format);
    return value.toUTC().toString(format) + QLatin1Char('Z');
}

JsonWrite::Json JsonWrite::isoDate(const std::optional<QDateTime>& value)
{
    return value ? Json(isoText(*value).toStdString()) : Json();
}

// Undoes the shift to the business clock before writing; isoText alone would write the business
// time's own hours.
JsonWrite::Json JsonWrite::businessInstant(const std::optional<QDateTime>& businessTime)
{
    if (!businessTime)
        return Json();
    return isoText(DateHelper::fromBusinessTime(*businessTime)).toStdString();
}
