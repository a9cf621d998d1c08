#pragma once

#include "builders.h"
#include "models/cart_item.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

// Two occupied tables as the order-write tests set them: the cart's order at T1 and another
// till's at T2, every line sent to the kitchen (a merge refuses lines that were not), and how
// the stand-in's stored orders read afterwards.
namespace twoTables {
using Json = nlohmann::ordered_json;

// The cart at T1: two iced lattes and a banana cake.
inline QList<CartItem> cartLines()
{
    return {kit::addedLine(1, QStringLiteral("Iced Latte"), 2.5, 2, 2),
            kit::addedLine(17, QStringLiteral("Banana Cake"), 1.5, 1, 1)};
}
// A line sent to the kitchen, as another till writes it.
inline Json printedRow(int productId, const char* name)
{
    return Json{{"productId", productId}, {"productName", name},          {"quantity", 1.0},
                {"printedQuantity", 1.0}, {"discountType", "Percentage"}, {"discountValue", 0.0}};
}
// Another till's open order at T2: one americano.
inline Json otherTillsOrder()
{
    return Json{{"cashierId", "E002"},      {"paymentMethod", "Cash"},
                {"serviceType", "Dine-in"}, {"tableId", 2},
                {"status", "Pending"},      {"discountType", "Percentage"},
                {"discountValue", 0.0},     {"items", Json::array({printedRow(4, "Americano")})}};
}
inline double numberOr(const Json& object, const char* key, double fallback = 0)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}
inline bool isOpen(const Json& order)
{
    const auto status = order.find("status");
    if (status == order.end() || !status->is_string())
        return false;
    const std::string text = status->get<std::string>();
    return text == "Pending" || text == "Editing" || text == "Billing";
}
} // namespace twoTables
