#pragma once

#include "models/cart_item.h"
#include "models/table_model.h"
#include "state/pending_writes/order_operation.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

class PosState;

// The table operations as the door runs them, side by side: a move of the whole order, a move of
// some lines, a split and a merge. Each is the writes of one change of orders, in the order that
// leaves lines on two orders rather than on none when it is cut, with what takes the first write
// back should a later one find its order paid or voided elsewhere. They only build: the tables
// read the orders first and run what is built through the door.
class TableOperationBuilders {
public:
    using Json = nlohmann::ordered_json;

    // The cart's whole order to `target` (`lines` at their full quantities): a free table takes
    // the order itself (same id, status and order discount); an occupied one (`targetOrder`, as
    // read) takes its lines, and then the cart's order leaves its table, empty and voided.
    static OrderOperation wholeMove(const PosState& state, const QList<CartItem>& lines, const TableModel& target,
                                    const std::optional<Json>& targetOrder, const QString& serviceType);
    // Chosen lines to `target`: its order is written first (made, on a free table), then the
    // cart's order without them (`sourceDocument`).
    static OrderOperation linesMove(const PosState& state, const QList<CartItem>& movedLines, const TableModel& target,
                                    const std::optional<Json>& targetOrder, const QString& serviceType,
                                    Json sourceDocument);
    // The cart's chosen quantities become an order of their own on table `tableId` (`place` is
    // how the floor plan names it: "Floor - Table"); the rest stays on the cart's order. A cart
    // never pushed has no order: both parts are made then.
    static OrderOperation split(const PosState& state, int tableId, const QString& place,
                                const QList<CartItem>& splitItems, const QList<CartItem>& remainingItems);

    // What a merge reads before it writes anything: every line of the target's and the sources'
    // open orders, the target order's id and header, and the source orders to void.
    struct MergeReads {
        QList<CartItem> lines;
        qsizetype targetLines = 0;       // how many of `lines` are the target's
        QList<qsizetype> sourceLineEnds; // where each source's lines end in `lines`
        std::optional<int> targetOrderId;
        Json targetLinesAsRead; // the target order's lines (OrderJson::shapeOf), when it has one
        QList<int> sourceOrderIds;
        QList<Json> sourceRows; // each source order's rows as read, which the merge carries off
        QString paymentMethodText;
        QString statusText;
        QString discountTypeText;
        double discountValue = 0;
    };
    // Every line gathered onto table `targetTableId`, lines of the same item joined, the target
    // order's header kept; the merged order is written first and the sources voided after it.
    // Raises, before anything is written, while a line is not sent to the kitchen yet.
    static OrderOperation merge(const PosState& state, const MergeReads& reads, int targetTableId,
                                const QString& serviceType);

    // The id of an order as read; raises when it has no whole one.
    static int orderIdOf(const Json& order);
};
