#pragma once

#include "models/floor_model.h"
#include "models/table_model.h"

#include <QString>
#include <optional>
#include <qcorotask.h>

// Where the cart stands on the floor plan, as far as the cart needs to know: the table it stands
// at, the floors to read again after one of its writes and the day's waiting numbers. The tables
// part, which owns the floor plan, answers it; the store hands it to the cart
// (ActiveOrder::standOn), so the cart never reads the floor plan's own fields.
class CartPlace {
public:
    virtual ~CartPlace() = default;

    // The table the cart stands at and the floor shown; none when none is chosen.
    virtual const std::optional<TableModel>& cartTable() const = 0;
    virtual const FloorModel* cartFloor() const = 0;
    // The cart leaves its table; nothing is read.
    virtual void leaveCartTable() = 0;
    // Dine-in starts: no table is chosen and the floor plan opens on a fresh read, not awaited
    // (it shows its own progress).
    virtual void pickCartTable() = 0;
    // The floors and their open orders read again; a silent read shows no loading. Never raises.
    virtual QCoro::Task<void> refreshCartFloors(bool silent) = 0;
    // `table` becomes the cart's, and its open order (or the order `forceOrderId`) is read in.
    virtual QCoro::Task<void> selectCartTable(TableModel table, std::optional<int> forceOrderId) = 0;
    // The branch's open order passes read again. Never raises.
    virtual QCoro::Task<void> readOrderPasses() = 0;
    // The waiting number kept for the order `orderId`, if any.
    virtual std::optional<QString> waitingNumberOf(int orderId) const = 0;
    // The next number of the day, for a document that goes out anyway.
    virtual QCoro::Task<QString> nextWaitingNumber() = 0;
    // Keeps `number` as the order's. Never raises; true when it is stored.
    virtual QCoro::Task<bool> keepWaitingNumber(int orderId, QString number) = 0;
};
