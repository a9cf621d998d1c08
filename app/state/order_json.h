#pragma once

#include "models/json_read.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct CartItem;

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
    // Whether a read-back is an order at all (of `id` when given): an object with a whole "id",
    // a text "status" and "orderItems" as a list of objects. Anything else (an empty object, a
    // busy message, a proxy's page) says nothing of what the order holds.
    static bool isOrder(const Json& value, std::optional<int> id = std::nullopt)
    {
        if (!value.is_object())
            return false;
        const auto number = value.find("id");
        const auto status = value.find("status");
        const auto rows = value.find("orderItems");
        if (number == value.end() || !number->is_number_integer() || status == value.end() || !status->is_string()
            || rows == value.end() || !rows->is_array())
            return false;
        if (id && number->get<long long>() != *id)
            return false;
        return std::all_of(rows->begin(), rows->end(), isReadableRow);
    }
    // A row of "orderItems" that can be read as a line: its product (a whole number) and name (a
    // text), and every number or text it carries of its kind. An empty object, a row of other
    // names or of values of the wrong kinds says nothing of the order's lines.
    static bool isReadableRow(const Json& row)
    {
        if (!row.is_object())
            return false;
        const auto product = row.find("productId");
        const auto name = row.find("productName");
        if (product == row.end() || !product->is_number_integer() || name == row.end() || !name->is_string())
            return false;
        const auto absentOr = [&row](const char* key, bool (Json::*kind)() const noexcept) {
            const auto it = row.find(key);
            return it == row.end() || it->is_null() || ((*it).*kind)();
        };
        for (const char* key : {"quantity", "printedQuantity", "discountValue", "discountAmount", "unitPrice"}) {
            if (!absentOr(key, &Json::is_number))
                return false;
        }
        for (const char* key : {"discountType", "comment"}) {
            if (!absentOr(key, &Json::is_string))
                return false;
        }
        return true;
    }
    // What another till may change in an order and a sale must not write over: the lines with
    // their discounts, the order discount, the table, the service type and the customer; from
    // the back office's order or the terminal's document alike.
    static Json shapeOf(const Json& order)
    {
        const auto number = [](const Json& object, const char* key) {
            const auto it = object.find(key);
            return it != object.end() && it->is_number() ? Json(it->get<double>()) : Json();
        };
        const auto text = [](const Json& object, const char* key) {
            const std::optional<QString> value = textOf(object, key);
            return value ? Json(value->toStdString()) : Json();
        };
        Json lines = Json::array();
        const auto rows = order.contains("orderItems") ? order.find("orderItems") : order.find("items");
        if (rows != order.end() && rows->is_array()) {
            for (const Json& row : *rows) {
                if (row.is_object())
                    lines.push_back(rowKey(row));
            }
        }
        Json shape = Json::object();
        shape["lines"] = std::move(lines);
        shape["discountType"] = text(order, "discountType");
        shape["discountValue"] = number(order, "discountValue");
        shape["tableId"] = number(order, "tableId");
        shape["serviceType"] = text(order, "serviceType");
        shape["customerId"] = number(order, "customerId");
        return shape;
    }
    // One row's part of shapeOf's lines: product, name, quantity and discount.
    static Json rowKey(const Json& row)
    {
        if (row.is_array())
            return row; // already one
        const auto number = [&row](const char* key) {
            const auto it = row.find(key);
            return it != row.end() && it->is_number() ? Json(it->get<double>()) : Json();
        };
        const auto text = [&row](const char* key) {
            const std::optional<QString> value = textOf(row, key);
            return value ? Json(value->toStdString()) : Json();
        };
        const Json quantity = number("quantity");
        return Json::array({wholeOf(row, "productId").value_or(0), text("productName"),
                            quantity.is_null() ? Json(1.0) : quantity, text("discountType"), number("discountValue")});
    }
    // The rows of a list (or shapeOf's lines) by line: each line's row with its option rows after it.
    static QList<Json> lineGroups(const Json& rows)
    {
        QList<Json> groups;
        if (!rows.is_array())
            return groups;
        for (const Json& row : rows) {
            if (!row.is_object() && !row.is_array())
                continue;
            const Json key = rowKey(row);
            const QString name = key[1].is_string() ? QString::fromStdString(key[1].get<std::string>()) : QString();
            if (isModifierRow(name) && !groups.isEmpty())
                groups.last().push_back(row);
            else
                groups.append(Json::array({row}));
        }
        return groups;
    }
    static Json groupKey(const Json& group)
    {
        Json key = Json::array();
        for (const Json& row : group)
            key.push_back(rowKey(row));
        return key;
    }
    // A line's identity: groupKey without the quantities (the line's and its option rows'), so
    // that two tills changing how many of one line there are change the same line.
    static Json lineIdentity(const Json& group);
    // What a till changed from `base` (shapeOf's lines of the order as it last had it) to `mine`
    // (its document's rows), done again on `theirs` (the order's rows as another till has left
    // them since), by quantity: each line's quantity moves by what the till moved it from base
    // (never below none, and a line at none is left out), lines it added are added, the lines
    // both hold are written as the till has them, and every other line stays as it is. The
    // till's whole document would write the other till's lines away.
    static Json rebaseLines(const Json& theirs, const Json& base, const Json& mine);
    // Whether `current` already holds what `mine` changed from `base`: by line, as many as the
    // till raised it to where it raised a quantity (or added the line), no more than it left
    // where it lowered one (or took the line out), so made again it would change nothing. False
    // when it changed no quantity (nothing tells then).
    static bool holdsChange(const Json& current, const Json& base, const Json& mine);
    // A row of the back office's "orderItems" as the terminal's "items" write it.
    static Json documentRow(const Json& row)
    {
        Json out = Json::object();
        for (const char* key :
             {"productId", "productName", "quantity", "printedQuantity", "discountType", "discountValue",
              "discountAmount", "comment", "productStockItemId", "serialNumber", "lotBatchNumber", "expirationDate"}) {
            const auto it = row.find(key);
            if (it != row.end())
                out[key] = *it;
        }
        return out;
    }
    // Whether `order` still has the shape `known` (from shapeOf; an older outbox kept the lines
    // alone, as linesOf gives them).
    static bool hasShape(const Json& order, const Json& known)
    {
        if (known.is_array())
            return linesOf(order) == known;
        return shapeOf(order) == known;
    }
    // Whether an invoice read back is the one `document` wrote: the same tender, references and
    // amounts, and the same lines. Another till's invoice of the order is not.
    static bool isSaleOf(const Json& order, const Json& document)
    {
        for (const char* key : {"paymentMethod", "transactionNumber", "cardNumber", "cashierId"}) {
            if (textOf(order, key) != textOf(document, key))
                return false;
        }
        const auto amount = [](const Json& object, const char* key) {
            const auto it = object.find(key);
            return it != object.end() && it->is_number() ? std::optional<double>(it->get<double>()) : std::nullopt;
        };
        for (const char* key : {"paidAmount", "cashReceived", "cashChange"}) {
            const std::optional<double> a = amount(order, key);
            const std::optional<double> b = amount(document, key);
            if (a.has_value() != b.has_value() || (a && std::abs(*a - *b) >= 0.005))
                return false;
        }
        return shapeOf(order)["lines"] == shapeOf(document)["lines"];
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

    // The most rows ("orderItems", a modifier's row counted) an order may hold for a till to take
    // it. A full table's order holds a few dozen and a banquet's a couple of hundred. Taken, every
    // row costs again with each tap (the whole order is pushed), the bill and the receipt's
    // picture: at 500 rows a tap's push takes about 0.15 s and the sale 0.3 s within 100 MB; at
    // 10,000 a tap takes 1.4 s and the sale 12 s and 900 MB.
    static constexpr std::size_t mostSaleRows = 500;

    // An order a till never takes as a sale, nor writes. what() is the cashier's sentence, in the
    // interface language.
    class NotASale : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // Raises NotASale for rows that cannot be a sale: more than mostSaleRows; a line's quantity
    // not above 0, a modifier's below 0, a unit price below 0, or either beyond
    // JsonRead::largestReal (where an overflow lands). It reads those numbers alone, so it costs
    // little before the rows are read. A value of the wrong kind is left to the readers.
    static void requireSale(const Json& orderItems);
    // The same for lines of a cart, with their prices and their rows as the order would write them.
    static void requireSale(const QList<CartItem>& lines);
    static bool isSale(const QList<CartItem>& lines);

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
