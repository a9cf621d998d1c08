#include "state/tables/tables.h"

#include "models/discount_type.h"
#include "models/json_read.h"
#include "models/json_write.h"
#include "models/money_format.h"
#include "models/order_status.h"
#include "models/payment_kind.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/order_json.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/tables/table_operation_builders.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <exception>

// Merging tables: the open orders of several tables become one order on the target table. The
// source orders are voided and the target's order is written with the lines gathered, so lines
// already sent to the kitchen keep their printed quantities and are not sent again.

namespace {
using Json = nlohmann::ordered_json;
using MergeReads = TableOperationBuilders::MergeReads;

// A whole number within int's range; a whole-valued real (5.0) counts as one here.
std::optional<int> wholeNumber(const Json& value)
{
    const std::optional<int> cut = JsonRead::checkedNumber<int>(value, JsonRead::Whole::cut);
    if (!cut || (value.is_number_float() && value.get<double>() != double(*cut)))
        return std::nullopt;
    return cut;
}

const Json* present(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

void requireText(const Json& object, const char* key)
{
    if (const Json* value = present(object, key); value && !value->is_string())
        JsonRead::fail(key, "a text", *value);
}

void requireNumber(const Json& object, const char* key)
{
    if (const Json* value = present(object, key); value && !value->is_number())
        JsonRead::fail(key, "a number", *value);
}

// The order's id when it has one; a value that is not a whole number fails the merge.
std::optional<int> orderId(const Json& order)
{
    const Json* value = present(order, "id");
    if (!value)
        return std::nullopt;
    const std::optional<int> id = wholeNumber(*value);
    if (!id)
        JsonRead::fail("id", "a whole number", *value);
    return id;
}

// The lines the merge writes are read more strictly than a cart load reads them: a product id
// must be a whole number rather than be cut to one, and a text must be a text rather than be
// taken in its text form, so that a line never lands on the merged order as another product.
void checkOrderRows(const Json& orderItems)
{
    if (orderItems.is_null())
        return;
    if (!orderItems.is_array())
        JsonRead::fail("orderItems", "a list", orderItems);
    for (const Json& row : orderItems) {
        if (!row.is_object())
            JsonRead::fail("orderItems", "a list of objects", row);
        if (const Json* id = present(row, "productId"); id && !wholeNumber(*id))
            JsonRead::fail("productId", "a whole number", *id);
        for (const char* key : {"productName", "discountType", "comment", "serialNumber", "lotBatchNumber"})
            requireText(row, key);
        for (const char* key : {"unitPrice", "quantity", "printedQuantity", "discountValue", "productStockItemId"})
            requireNumber(row, key);
    }
}

Json orderRows(const Json& order)
{
    const Json* rows = present(order, "orderItems");
    return rows ? *rows : Json();
}

QString textOr(const Json& order, const char* key, const QString& fallback)
{
    const Json* value = present(order, key);
    if (!value)
        return fallback;
    if (!value->is_string())
        JsonRead::fail(key, "a text", *value);
    return QString::fromStdString(value->get<std::string>());
}

double numberOr(const Json& order, const char* key, double fallback)
{
    const Json* value = present(order, key);
    if (!value)
        return fallback;
    if (!value->is_number())
        JsonRead::fail(key, "a number", *value);
    return value->get<double>();
}

// The target table's open order, if it has one. Its header is read before anything is voided,
// so that a value of the wrong kind stops the merge while every order is still as it was.
// False when the tables went away meanwhile.
QCoro::Task<bool> readTargetOrder(PosState& state, const QPointer<Tables>& self, int tableId, MergeReads& reads)
{
    const std::optional<Json> targetOrder = co_await state.api().fetchPendingOrderByTable(tableId);
    if (!self)
        co_return false;
    const Json header = targetOrder ? *targetOrder : Json::object();
    reads.paymentMethodText = textOr(header, "paymentMethod", toText(PaymentKind::cash));
    reads.statusText = textOr(header, "status", toText(OrderStatus::pending));
    reads.discountTypeText = textOr(header, "discountType", toText(DiscountType::percentage));
    reads.discountValue = numberOr(header, "discountValue", 0);
    if (targetOrder) {
        reads.targetOrderId = orderId(*targetOrder);
        const Json rows = orderRows(*targetOrder);
        checkOrderRows(rows);
        reads.targetLinesAsRead = OrderJson::shapeOf(*targetOrder)["lines"];
        reads.lines = state.order().readOrderLines(rows);
    }
    co_return true;
}

// The open orders of the other tables, in turn; a table whose order closed meanwhile adds none.
// False when the tables went away meanwhile.
QCoro::Task<bool> readSourceOrders(PosState& state, const QPointer<Tables>& self, const QList<TableModel>& sources,
                                   int targetId, MergeReads& reads)
{
    reads.targetLines = reads.lines.size();
    for (const TableModel& source : sources) {
        if (source.id == targetId)
            continue;
        const std::optional<Json> order = co_await state.api().fetchPendingOrderByTable(source.id);
        if (!self)
            co_return false;
        if (!order)
            continue; // closed elsewhere meanwhile
        const std::optional<int> id = orderId(*order);
        if (!id)
            JsonRead::fail("id", "a whole number", Json());
        reads.sourceOrderIds.append(*id);
        const Json rows = orderRows(*order);
        checkOrderRows(rows);
        reads.sourceRows.append(rows.is_array() ? rows : Json::array());
        reads.lines += state.order().readOrderLines(rows);
        reads.sourceLineEnds.append(reads.lines.size());
    }
    co_return true;
}

// Whether the cart shows the target or one of the sources.
bool showsMergedTable(const std::optional<TableModel>& cartTable, const TableModel& target,
                      const QList<TableModel>& sources)
{
    return cartTable
        && (cartTable->id == target.id
            || std::any_of(sources.begin(), sources.end(),
                           [&cartTable](const TableModel& source) { return source.id == cartTable->id; }));
}

// Every order the merge touches, read once no write of this terminal may still land on one. The
// cart's push lands before the orders are read (`cartsTable`: the cart shows one of the tables);
// then no order is written over a write that may still land on it, nor under a sale of it that is
// held. False when the merge must not go on, or the tables went away meanwhile.
QCoro::Task<bool> readMergeOrders(PosState& state, const QPointer<Tables>& self, bool cartsTable,
                                  const TableModel& target, const QList<TableModel>& sources, MergeReads& reads)
{
    const QList<int> noOtherOrders;
    const bool mayMerge = cartsTable
        ? co_await state.order().mayChangeWithCart(noOtherOrders, PendingWrites::Purpose::merge)
        : co_await state.pendingWrites().mayChange(noOtherOrders, PendingWrites::Purpose::merge);
    if (!mayMerge)
        co_return false;
    QList<int> tables{target.id};
    for (const TableModel& source : sources)
        tables.append(source.id);
    const bool mayRead = co_await state.pendingWrites().mayReadTables(tables);
    if (!mayRead || !self)
        co_return false;
    if (!co_await readTargetOrder(state, self, target.id, reads))
        co_return false;
    if (!co_await readSourceOrders(state, self, sources, target.id, reads))
        co_return false;
    QList<int> merged = reads.sourceOrderIds;
    if (reads.targetOrderId)
        merged.append(*reads.targetOrderId);
    co_return co_await state.pendingWrites().mayChange(merged, PendingWrites::Purpose::merge);
}

} // namespace

void Tables::toggleMergingTablesMode()
{
    m_isMergingTables = !m_isMergingTables;
    m_mergeSourceTables.clear();
    m_isSelectingMergeTarget = false;
    m_mergeTargetTable.reset();
    notify();
}

void Tables::toggleTableSelectionForMerge(const TableModel& table)
{
    const qsizetype removed =
        m_mergeSourceTables.removeIf([&table](const TableModel& source) { return source.id == table.id; });
    if (removed == 0)
        m_mergeSourceTables.append(table);
    notify();
}

void Tables::startSelectingMergeTarget()
{
    m_isSelectingMergeTarget = true;
    m_mergeTargetTable.reset();
    notify();
}

void Tables::setMergeTarget(const TableModel& table)
{
    m_mergeTargetTable = table;
    notify();
}

void Tables::backToSelectingMergeSources()
{
    m_isSelectingMergeTarget = false;
    m_mergeTargetTable.reset();
    notify();
}

void Tables::cancelMergingTables()
{
    m_isMergingTables = false;
    m_mergeSourceTables.clear();
    m_isSelectingMergeTarget = false;
    m_mergeTargetTable.reset();
    notify();
}

QCoro::Task<bool> Tables::mergeSelectedTablesAndCheckout()
{
    if (m_mergeSourceTables.isEmpty() || !m_mergeTargetTable || m_isMergeRunning)
        co_return false;
    QPointer<Tables> self(this);
    // Taps on the floor plan while the merge runs do not change what is merged.
    const TableModel target = *m_mergeTargetTable;
    const QList<TableModel> sources = m_mergeSourceTables;
    m_isMergeRunning = true;
    notify();

    std::exception_ptr failure;
    PendingWrites::OperationEnd end = PendingWrites::OperationEnd::done;
    try {
        MergeReads reads;
        const bool alive = co_await readMergeOrders(m_state, self, showsMergedTable(m_selectedTable, target, sources),
                                                    target, sources, reads);
        if (!alive) {
            if (self) {
                m_isMergeRunning = false;
                notify();
            }
            co_return false;
        }
        OrderOperation operation =
            TableOperationBuilders::merge(m_state, reads, target.id, ActiveOrder::dineInLabelFor(m_floors, target));
        operation.tableIds.append(target.id);
        for (const TableModel& source : sources)
            if (source.id != target.id)
                operation.tableIds.append(source.id);
        operation.tableName = operationTableName(target);
        end = co_await runTableOperation(operation);
        if (!self)
            co_return false;
    } catch (const std::exception&) {
        failure = std::current_exception();
    }

    if (failure) {
        if (!self)
            co_return false;
        m_isMergeRunning = false;
        notify();
        std::rethrow_exception(failure);
    }
    if (end != PendingWrites::OperationEnd::done) {
        // Cut short or given up: the cashier was told; it is finished on its own, not merged again.
        cancelMergingTables();
        m_isMergeRunning = false;
        notify();
        co_return false;
    }

    m_isMergeRunning = false;
    m_isMergingTables = false;
    m_isSelectingMergeTarget = false;
    m_mergeSourceTables.clear();
    m_mergeTargetTable.reset();
    selectTable(target); // loads the merged order into the cart; the refresh runs alongside
    co_await refreshTables();
    if (!self)
        co_return true;
    notify();
    co_return true;
}
