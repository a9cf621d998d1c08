/*
 * Copies the history orders over unfiltered; fetching does nothing.
 */
#include "state/shifts.h"

#include "state/pos_state.h"

QCoro::Task<void> Shifts::fetchHistoryOrders()
{
    co_return;
}

void Shifts::applyHistoryFilters()
{
    filteredHistoryOrders = historyOrders;
    notify();
}
