/*
 * Compares what the cart holds with what has been printed, to tell whether the kitchen is up to
 * date.
 */
#include "state/pos_state.h"

#include <cmath>

QCoro::Task<bool> PosState::sendToKitchen(bool isFinalizing)
{
    Q_UNUSED(isFinalizing);
    co_return true;
}

bool PosState::hasKitchenChanges() const
{
    if (!pendingCancellations.isEmpty())
        return true;
    for (const CartItem& line : items) {
        // Fewer than printed counts as much as more: 2 against 3 is a change.
        if (!(line.quantity == line.printedQuantity))
            return true;
    }
    return false;
}

double PosState::totalPrintedItems() const
{
    double sum = 0;
    for (const CartItem& line : items)
        sum += line.printedQuantity;
    return sum;
}
