#pragma once

#include "models/cart_item.h"

#include <QList>

// Gathers the lines of orders put together on one table (merged tables, moved orders) so that
// one dish ordered on two tables becomes one line with the quantities added up, and nothing
// that was already sent to the kitchen is sent again.
class OrderLineConsolidation {
public:
    // Whether `line` joins `kept`: same product id and name, the same modifiers by product id
    // and name (prices not compared), the same comment once trimmed (none counts as empty),
    // the same discount type and value. Stock unit, serial, batch and expiry are not compared.
    static bool joins(const CartItem& kept, const CartItem& line);

    // Adds `line` to the first line of `kept` it joins (quantity and printed quantity added,
    // the kept line's other values stay), else appends a copy of it.
    static void addLine(QList<CartItem>& kept, const CartItem& line);

    // The lines taken in order, each added to those kept before it.
    static QList<CartItem> consolidate(const QList<CartItem>& lines);
};
