#include "state/tables/tables.h"

#include "models/json_read.h"
#include "models/json_write.h"
#include "models/money_format.h"
#include "models/money_rounding.h"
#include "models/order_status.h"
#include "models/payment_kind.h"
#include "models/table_status.h"
#include "models/tax_type.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/tables/table_operation_builders.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QCoroSignal>
#include <QPointer>
#include <algorithm>

// Orders changed from the tables: a whole order or some of its quantities carried to another
// table, and chosen quantities split off onto a second order of the same table. These write
// straight through the back-office client, outside the cart's push queue, and end with a
// table refresh.

namespace {
using Json = nlohmann::ordered_json;

// A copy of a cart line carrying `quantity`: what moves or splits off keeps the product, its
// discount, comment, modifiers and stock unit, but not a promotion label.
CartItem copyWithQuantity(const CartItem& line, double quantity, double printedQuantity)
{
    CartItem copy = line;
    copy.quantity = quantity;
    copy.printedQuantity = printedQuantity;
    copy.promoLabel.clear();
    return copy;
}

double clampTo(double value, double low, double high) { return std::max(low, std::min(value, high)); }

// A move may go once nothing of this till may still land on the cart's order or under a sale of
// it, and no operation cut short at the target is owed; then the target's open order, if any.
struct MoveTarget {
    bool mayGo = false;
    std::optional<Json> order;
};

QCoro::Task<MoveTarget> readMoveTarget(PosState& state, int targetId)
{
    QPointer<PosState> alive(&state);
    MoveTarget read;
    const QList<int> noOtherOrders;
    const bool mayMove = co_await state.order().mayChangeWithCart(noOtherOrders, PendingWrites::Purpose::move);
    if (!alive || !mayMove)
        co_return read;
    const QList<int> targetTable{targetId};
    const bool mayRead = co_await state.pendingWrites().mayReadTables(targetTable);
    if (!alive || !mayRead)
        co_return read;
    const std::optional<Json> order = co_await state.api().fetchPendingOrderByTable(targetId);
    read.mayGo = alive != nullptr;
    read.order = order;
    co_return read;
}

// Every cart line chosen at its full quantity: the whole order moves.
bool movesEveryLine(const ActiveOrder& order, const QList<Tables::MovedLine>& lines)
{
    if (lines.size() != order.items().size())
        return false;
    return std::all_of(lines.begin(), lines.end(), [&order](const Tables::MovedLine& m) {
        const int index = order.indexOfSeenLine(m.source, m.cartIndex);
        return index >= 0 && m.line.quantity == order.items()[index].quantity;
    });
}

// The move's writes. A whole move leaves the cart's order behind (the cart pushes nothing more
// to the order that leaves this table); a partial one takes the moved quantities off the cart,
// whose own document is then what stays on the source.
OrderOperation buildMove(PosState& state, const QList<Tables::MovedLine>& lines, bool whole, const TableModel& target,
                         const std::optional<Json>& targetOrder, const QString& serviceType)
{
    ActiveOrder& order = state.order();
    QList<CartItem> moving;
    for (const Tables::MovedLine& m : lines)
        moving.append(m.line);
    if (whole) {
        OrderOperation operation = TableOperationBuilders::wholeMove(state, moving, target, targetOrder, serviceType);
        order.leaveOrderMovedAway();
        return operation;
    }
    QList<ActiveOrder::TakenQuantity> taken;
    for (const Tables::MovedLine& m : lines)
        taken.append(ActiveOrder::TakenQuantity{m.source, m.cartIndex, m.line.quantity, m.line.printedQuantity});
    order.takeOffMovedQuantities(taken);
    Json sourceDocument = order.buildOrderDocument();
    return TableOperationBuilders::linesMove(state, moving, target, targetOrder, serviceType,
                                             std::move(sourceDocument));
}
} // namespace

Tables::MovedLine Tables::movedLine(const CartItem& cartLine, int cartIndex, double quantity)
{
    MovedLine moved;
    moved.line = copyWithQuantity(cartLine, quantity, std::min(cartLine.printedQuantity, quantity));
    moved.cartIndex = cartIndex;
    moved.source = cartLine;
    return moved;
}

QList<Tables::MovedLine> Tables::wholeOrderLines() const
{
    QList<MovedLine> lines;
    for (int i = 0; i < m_state.order().items().size(); ++i)
        lines.append(MovedLine{m_state.order().items()[i], i, m_state.order().items()[i]});
    return lines;
}

QCoro::Task<bool> Tables::moveTable(QList<MovedLine> lines, bool moveAll, TableModel target)
{
    ActiveOrder& order = m_state.order();
    QPointer<Tables> self(this);
    if (!m_selectedTable || !order.activeOrderId() || target.id == m_selectedTable->id)
        co_return false;
    const TableModel current = *m_selectedTable;
    const MoveTarget read = co_await readMoveTarget(m_state, target.id);
    if (!self || !read.mayGo)
        co_return false;
    if (!m_selectedTable || m_selectedTable->id != current.id || !order.activeOrderId())
        co_return false; // the cashier left the table or its order while the target was read
    if (read.order) {
        const QList<int> targetIds{TableOperationBuilders::orderIdOf(*read.order)};
        const bool mayWrite = co_await m_state.pendingWrites().mayChange(targetIds, PendingWrites::Purpose::move);
        if (!self || !mayWrite)
            co_return false;
    }
    const QString serviceType = ActiveOrder::dineInLabelFor(m_floors, target);
    const bool whole = moveAll || movesEveryLine(order, lines);
    const QList<CartItem> cartBefore = order.items();
    OrderOperation operation = buildMove(m_state, lines, whole, target, read.order, serviceType);
    if (whole)
        setTableStatus(current.id, TableStatus::available);
    operation.tableIds = {current.id, target.id};
    operation.tableName = operationTableName(target);
    PendingWrites::OperationEnd end = PendingWrites::OperationEnd::done;
    std::exception_ptr refused;
    try {
        end = co_await runTableOperation(operation);
    } catch (const std::exception&) {
        refused = std::current_exception();
    }
    if (!self)
        co_return false;
    if (refused) {
        // Refused before anything landed. A partial move's cart keeps every line it had; a whole
        // move's cart stays empty until a table is chosen again.
        if (!whole)
            order.placeLines(cartBefore);
        std::rethrow_exception(refused);
    }
    if (end != PendingWrites::OperationEnd::done)
        co_return false;
    if (whole) {
        co_await selectTable(target);
    } else {
        const bool billing = order.activeOrderStatus() == OrderStatus::billing;
        setTableStatus(current.id, billing ? TableStatus::billing : TableStatus::occupied);
        co_await selectTable(current); // the source order as the back office now holds it
    }
    if (!self)
        co_return false;
    co_await refreshTables();
    if (!self)
        co_return false;
    notify();
    co_return true;
}

void Tables::divideForSplit(const QList<CartItem>& lines, const QList<double>& chosen, QList<CartItem>* splitItems,
                            QList<CartItem>* remainingItems)
{
    splitItems->clear();
    remainingItems->clear();
    for (int i = 0; i < lines.size(); ++i) {
        const CartItem& line = lines[i];
        const double a = clampTo(i < chosen.size() ? chosen[i] : 0, 0, line.quantity);
        double splitPrinted = 0;
        if (a > 0) {
            splitPrinted = std::min(line.printedQuantity, a);
            splitItems->append(copyWithQuantity(line, a, splitPrinted));
        }
        const double left = line.quantity - a;
        if (left > 0)
            remainingItems->append(copyWithQuantity(line, left, clampTo(line.printedQuantity - splitPrinted, 0, left)));
    }
}

double Tables::calculateSubtotal(const QList<CartItem>& lines)
{
    double sum = 0;
    for (const CartItem& line : lines) {
        const double unitGross = line.product.price + line.modifiersSum();
        const double unitDiscount = line.discountKind() == DiscountType::percentage
            ? unitGross * (line.discountValue / 100)
            : line.discountValue;
        sum += (unitGross - unitDiscount) * line.quantity;
    }
    return sum;
}

QCoro::Task<bool> Tables::splitOrder(QList<CartItem> splitItems, QList<CartItem> remainingItems)
{
    ActiveOrder& order = m_state.order();
    QPointer<Tables> self(this);
    try {
        if (!m_selectedTable)
            co_return false;
        // The parts are written from the cart's lines: never over a write of the order that may
        // still land, nor under its held sale.
        const int table = m_selectedTable->id;
        const QList<int> noOtherOrders;
        const bool maySplit = co_await m_state.order().mayChangeWithCart(noOtherOrders, PendingWrites::Purpose::split);
        if (!self || !maySplit)
            co_return false;
        if (!m_selectedTable || m_selectedTable->id != table)
            co_return false;

        QString place = m_selectedTable->name;
        if (m_selectedFloor)
            place = m_selectedFloor->name + QStringLiteral(" - ") + place;
        OrderOperation operation = TableOperationBuilders::split(m_state, table, place, splitItems, remainingItems);
        operation.tableIds = {table};
        operation.tableName = operationTableName(*m_selectedTable);
        const PendingWrites::OperationEnd end = co_await runTableOperation(operation);
        if (!self || end != PendingWrites::OperationEnd::done)
            co_return false;
        co_await refreshTables();
        if (!self)
            co_return false;
        order.forgetSplitOrder();
        notify();
        co_return true;
    } catch (const std::exception& error) {
        if (self)
            qCDebug(lcState).noquote() << QStringLiteral("Error splitting order: ") + QString::fromUtf8(error.what());
        co_return false;
    }
}
