#include "l10n/app_localizations.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"

#include <QPointer>

// Moves, splits, merges and order passes cut short: the cart never stands on a table whose
// operation is owed, and the cashier reads what was finished once it is.

namespace {
using OperationEnd = PendingWrites::OperationEnd;
using OperationKind = OrderOperation::Kind;

QString sentenceOf(OperationKind kind, OperationEnd end)
{
    static const char* const owed[] = {"op_move_owed", "op_split_owed", "op_merge_owed", "op_pass_owed"};
    static const char* const finished[] = {"op_move_finished", "op_split_finished", "op_merge_finished",
                                           "op_pass_finished"};
    if (end == OperationEnd::abandoned)
        return QStringLiteral("op_abandoned");
    if (end == OperationEnd::refused)
        return QStringLiteral("op_refused");
    const int at = int(kind);
    return QString::fromLatin1(end == OperationEnd::owed ? owed[at] : finished[at]);
}
} // namespace

QString Tables::operationTableName(const TableModel& table) const
{
    for (const FloorModel& floor : m_floors) {
        for (const TableModel& t : floor.tables)
            if (t.id == table.id)
                return t.name;
    }
    return table.name;
}

void Tables::sayOperationEnd(const OrderOperation& operation, OperationEnd end)
{
    const QString text = ::tr(sentenceOf(operation.kind, end)).replace(QStringLiteral("{table}"), operation.tableName);
    if (end == OperationEnd::done)
        ToastService::success(text);
    else
        ToastService::warning(text);
}

QCoro::Task<OperationEnd> Tables::runTableOperation(OrderOperation operation, OrderOperation* ended)
{
    QPointer<Tables> self(this);
    const OperationEnd end = co_await m_state.pendingWrites().runOperation(operation, ended);
    if (!self || end == OperationEnd::done)
        co_return end;
    sayOperationEnd(operation, end);
    if (operation.kind == OperationKind::orderPass)
        co_return end; // the next New Pass gives it out; the cart never stood on it
    // Nothing may write these tables' orders before the operation is finished: the cart leaves.
    if (m_selectedTable && operation.touchesTable(m_selectedTable->id)) {
        m_state.order().leaveOrderMovedAway();
        m_selectedTable.reset();
        m_state.order().notify();
    }
    co_await refreshTables();
    co_return end;
}

QCoro::Task<void> Tables::takeOperationEnd(OrderOperation operation, OperationEnd end)
{
    QPointer<Tables> self(this);
    sayOperationEnd(operation, end);
    co_await refreshTables(true);
    if (!self)
        co_return;
    if (operation.kind == OperationKind::orderPass) {
        co_await fetchActiveOrderPassOrders();
        co_return;
    }
    // A cart at one of its tables with no order of its own takes what the table now holds.
    if (m_selectedTable && operation.touchesTable(m_selectedTable->id) && !m_state.order().activeOrderId()
        && m_state.order().items().isEmpty())
        co_await selectTable(*m_selectedTable);
}
