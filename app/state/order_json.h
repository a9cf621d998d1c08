#pragma once

#include "models/json_read.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Values of the back office's order objects. The lenient readers serve answers whose shape only
// decides whether something is adopted; the strict ones fail a read-back on a value of the
// wrong kind (RecordError naming the key). JSON null counts as absent everywhere.
struct OrderJson {
    using Json = nlohmann::ordered_json;

    // Whole numbers are cut toward zero; one that does not fit an int is a value of the wrong
    // kind (none for wholeOf, RecordError for wholeOrNone).
    static std::optional<int> wholeOf(const Json& object, const char* key)
    {
        const auto it = object.find(key);
        if (it == object.end())
            return std::nullopt;
        return JsonRead::checkedNumber<int>(*it, JsonRead::Whole::cut);
    }
    static std::optional<QString> textOf(const Json& object, const char* key)
    {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null())
            return std::nullopt;
        return it->is_string() ? QString::fromStdString(it->get<std::string>()) : JsonRead::textForm(*it);
    }

    static std::optional<int> wholeOrNone(const Json& object, const char* key)
    {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null())
            return std::nullopt;
        if (!it->is_number())
            JsonRead::fail(key, "a number", *it);
        return JsonRead::number<int>(*it, key, JsonRead::Whole::cut);
    }
    static double numberOr(const Json& object, const char* key, double fallback)
    {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null())
            return fallback;
        if (!it->is_number())
            JsonRead::fail(key, "a number", *it);
        return JsonRead::number<double>(*it, key);
    }
    // What identifies an order's lines when two readings are compared: product, name and
    // quantity of every row in turn, from the back office's "orderItems" or the terminal's "items".
    static Json linesOf(const Json& order)
    {
        Json out = Json::array();
        const auto rows = order.contains("orderItems") ? order.find("orderItems") : order.find("items");
        if (rows == order.end() || !rows->is_array())
            return out;
        for (const Json& row : *rows) {
            if (!row.is_object())
                continue;
            const auto quantity = row.find("quantity");
            out.push_back(Json::array(
                {wholeOf(row, "productId").value_or(0), textOf(row, "productName").value_or(QString()).toStdString(),
                 quantity != row.end() && quantity->is_number() ? quantity->get<double>() : 1.0}));
        }
        return out;
    }
    static std::optional<QString> textOrNone(const Json& object, const char* key)
    {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null())
            return std::nullopt;
        if (it->is_string())
            return QString::fromStdString(it->get<std::string>());
        if (it->is_number())
            return JsonRead::textForm(*it);
        JsonRead::fail(key, "a text", *it);
    }

    // A row of "orderItems" that is a modifier of the line before it: its name starts with
    // "  └", " └" or "└".
    static bool isModifierRow(const QString& productName)
    {
        return productName.startsWith(QStringLiteral("  \u2514")) || productName.startsWith(QStringLiteral(" \u2514"))
            || productName.startsWith(QStringLiteral("\u2514"));
    }
    // The modifier's own name: trimmed, every "└" removed, trimmed again.
    static QString modifierName(const QString& productName)
    {
        return productName.trimmed().remove(QStringLiteral("\u2514")).trimmed();
    }
};
