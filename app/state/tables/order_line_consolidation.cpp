/*
 * Compares cart lines and merges the ones that match. consolidate feeds the lines one at a time to
 * addLine, which uses joins to find the first kept line that fits; the result keeps the order in
 * which dishes first appeared.
 */
#include "state/tables/order_line_consolidation.h"

#include <algorithm>

namespace {
bool sameModifiers(const QList<CartItemModifier>& kept, const QList<CartItemModifier>& line)
{
    if (kept.size() != line.size())
        return false;
    // Looked up by search, so the order of the modifiers does not matter.
    for (const CartItemModifier& modifier : line) {
        const bool found = std::any_of(kept.begin(), kept.end(), [&](const CartItemModifier& other) {
            return other.productId == modifier.productId && other.name == modifier.name;
        });
        if (!found)
            return false;
    }
    return true;
}

QString trimmedComment(const CartItem& line) { return line.comment.value_or(QString()).trimmed(); }
} // namespace

bool OrderLineConsolidation::joins(const CartItem& kept, const CartItem& line)
{
    return kept.product.id == line.product.id && kept.product.name == line.product.name
        && sameModifiers(kept.selectedModifiers, line.selectedModifiers) && trimmedComment(kept) == trimmedComment(line)
        && kept.discountType == line.discountType && kept.discountValue == line.discountValue;
}

void OrderLineConsolidation::addLine(QList<CartItem>& kept, const CartItem& line)
{
    for (CartItem& existing : kept) {
        if (joins(existing, line)) {
            // Both counts grow together, so what is still unprinted is preserved: 2 with 2 printed
            // plus 1 with 0 printed gives 3 with 2 printed, 1 open.
            existing.quantity += line.quantity;
            existing.printedQuantity += line.printedQuantity;
            return;
        }
    }
    kept.append(line);
}

QList<CartItem> OrderLineConsolidation::consolidate(const QList<CartItem>& lines)
{
    QList<CartItem> kept;
    for (const CartItem& line : lines)
        addLine(kept, line);
    return kept;
}
