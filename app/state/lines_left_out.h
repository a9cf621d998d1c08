#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// Lines one reading of an order held that another does not carry: what a sale written over the
// order left out. Readings are the "lines" of OrderJson::shapeOf (product, name, quantity, ...),
// or an earlier answer of missing(); lines count by product and name, whatever their discounts,
// and a modifier's row is not a line of its own.
struct LinesLeftOut {
    using Json = nlohmann::ordered_json;

    // [[productId, name, quantity], ...]: the quantity `had` holds beyond what `has` holds, in
    // the order `had` first names each line; empty when nothing is left out.
    static Json missing(const Json& had, const Json& has);
    // "Water ×1, Latte ×2": the lines of missing() as the cashier reads them.
    static QString shown(const Json& lines);
};
