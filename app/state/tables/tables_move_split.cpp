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
#include "state/tables/order_line_consolidation.h"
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

std::string utf8(const QString& text) { return text.toStdString(); }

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

// A text or number key of an order, or `fallback` when absent or null.
QString orderText(const Json& order, const char* key, const QString& fallback)
{
    const auto it = order.find(key);
    if (it == order.end() || it->is_null())
        return fallback;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number())
        return JsonRead::textForm(*it);
    JsonRead::fail(key, "a text", *it);
}

double orderNumber(const Json& order, const char* key, double fallback)
{
    const auto it = order.find(key);
    if (it == order.end() || it->is_null())
        return fallback;
    if (!it->is_number())
        JsonRead::fail(key, "a number", *it);
    return it->get<double>();
}

int orderId(const Json& order)
{
    const auto it = order.find("id");
    if (it == order.end() || !it->is_number_integer())
        JsonRead::fail("id", "a whole number", it == order.end() ? Json() : *it);
    return JsonRead::number<int>(*it, "id");
}

// Gives the table of that id its status, on the selected table and in the floor list, so the
// floor plan shows it before the next refresh.
void setTableStatus(PosState& state, int tableId, TableStatus status)
{
    if (state.tables().selectedTable && state.tables().selectedTable->id == tableId)
        state.tables().selectedTable->status = status;
    for (FloorModel& floor : state.tables().floors) {
        for (TableModel& table : floor.tables) {
            if (table.id == tableId)
                table.status = status;
        }
    }
}

// The order of `target` with the lines joined into it.
Json joinedTargetDocument(const PosState& state, const Json& targetOrder, const TableModel& target,
                          const QString& serviceType, const QList<CartItem>& lines)
{
    Json document;
    document["cashierId"] = utf8(state.session().cashierId);
    document["paymentMethod"] = utf8(orderText(targetOrder, "paymentMethod", toText(PaymentKind::cash)));
    document["serviceType"] = utf8(serviceType);
    document["tableId"] = target.id;
    document["status"] = utf8(orderText(targetOrder, "status", toText(OrderStatus::pending)));
    document["discountType"] = utf8(orderText(targetOrder, "discountType", toText(DiscountType::percentage)));
    document["discountValue"] = orderNumber(targetOrder, "discountValue", 0);
    document["items"] = ActiveOrder::buildItemsList(lines, state.money().decimals());
    return document;
}

// The target's lines as read, then the moved lines, joined.
QList<CartItem> joinWithTarget(const PosState& state, const std::optional<Json>& targetOrder,
                               const QList<CartItem>& moved)
{
    QList<CartItem> lines;
    if (targetOrder) {
        const auto rows = targetOrder->find("orderItems");
        lines = state.order().readOrderLines(rows != targetOrder->end() ? *rows : Json());
    }
    lines += moved;
    return OrderLineConsolidation::consolidate(lines);
}

using WriteKind = OrderOperation::WriteKind;

// A fallback that voids the order the operation's first write made.
constexpr const char* kUndoByVoid = OrderOperation::undoByVoid;

// Should the source turn out paid: the moved lines come off the target again, from its order as
// it stands then (another till may have added to it meanwhile).
Json movedLinesBack(const PosState& state, const QList<CartItem>& moved)
{
    return OrderOperation::takeBackOf(ActiveOrder::buildItemsList(moved, state.money().decimals()));
}

OrderOperation::Step operationStep(WriteKind kind, std::optional<int> orderId, Json body,
                                   std::optional<int> tableId = std::nullopt)
{
    OrderOperation::Step step;
    step.kind = kind;
    step.orderId = orderId;
    step.tableId = tableId;
    step.body = std::move(body);
    return step;
}

// The whole order to `target`: a free table takes the order itself (same id, status and order
// discount); an occupied one takes its lines, and then the source order leaves its table, empty
// and voided, so that a cut between the two leaves the lines on both rather than on none.
OrderOperation wholeMoveOperation(const PosState& state, const QList<CartItem>& lines, const TableModel& target,
                                  const std::optional<Json>& targetOrder, const QString& serviceType)
{
    const ActiveOrder& order = state.order();
    const int sourceOrderId = *order.activeOrderId();
    OrderOperation operation;
    operation.kind = OrderOperation::Kind::move;
    if (!targetOrder) {
        Json document;
        document["cashierId"] = utf8(state.session().cashierId);
        document["paymentMethod"] = utf8(state.checkout().paymentMethod().text());
        document["serviceType"] = utf8(serviceType);
        document["tableId"] = target.id;
        document["status"] = utf8(order.activeOrderStatus().value_or(OrderStatus::pending).text());
        document["discountType"] = utf8(order.discountType().text());
        document["discountValue"] =
            order.discountKind() == DiscountType::percentage ? order.discountPercentage() : order.fixedDiscountAmount();
        document["items"] = ActiveOrder::buildItemsList(lines, state.money().decimals());
        operation.steps.append(operationStep(WriteKind::update, sourceOrderId, std::move(document)));
        return operation;
    }
    const QList<CartItem> joined = joinWithTarget(state, targetOrder, lines);
    operation.steps.append(operationStep(WriteKind::update, orderId(*targetOrder),
                                         joinedTargetDocument(state, *targetOrder, target, serviceType, joined)));
    Json emptied;
    emptied["cashierId"] = utf8(state.session().cashierId);
    emptied["paymentMethod"] = utf8(toText(PaymentKind::cash));
    emptied["serviceType"] = utf8(toText(ServiceType::dineIn));
    emptied["tableId"] = nullptr;
    emptied["status"] = utf8(toText(OrderStatus::voided));
    emptied["discountType"] = utf8(toText(DiscountType::percentage));
    emptied["discountValue"] = 0.0;
    emptied["items"] = Json::array();
    operation.steps.append(operationStep(WriteKind::update, sourceOrderId, std::move(emptied)));
    operation.steps.last().fallback = movedLinesBack(state, lines);
    return operation;
}

// Chosen lines to `target`: the target's order is written first, then the source order without
// them (the cart's own document once the moved quantities are off it).
OrderOperation linesMoveOperation(const PosState& state, const QList<CartItem>& movedLines, const TableModel& target,
                                  const std::optional<Json>& targetOrder, const QString& serviceType,
                                  Json sourceDocument)
{
    // Alike moved lines become one line even on a free table.
    const QList<CartItem> joined = joinWithTarget(state, targetOrder, movedLines);
    OrderOperation operation;
    operation.kind = OrderOperation::Kind::move;
    if (!targetOrder) {
        Json document;
        document["cashierId"] = utf8(state.session().cashierId);
        document["paymentMethod"] = utf8(state.checkout().paymentMethod().text());
        document["serviceType"] = utf8(serviceType);
        document["tableId"] = target.id;
        document["status"] = utf8(toText(OrderStatus::pending));
        document["paidAmount"] = 0.0;
        document["discountType"] = utf8(toText(DiscountType::percentage));
        document["discountValue"] = 0.0;
        document["items"] = ActiveOrder::buildItemsList(joined, state.money().decimals());
        operation.steps.append(operationStep(WriteKind::create, std::nullopt, std::move(document), target.id));
    } else {
        operation.steps.append(operationStep(WriteKind::update, orderId(*targetOrder),
                                             joinedTargetDocument(state, *targetOrder, target, serviceType, joined)));
    }
    operation.steps.append(operationStep(WriteKind::update, *state.order().activeOrderId(), std::move(sourceDocument)));
    operation.steps.last().fallback = targetOrder ? movedLinesBack(state, movedLines) : Json(kUndoByVoid);
    return operation;
}

// Order discount and tax of one part of a split order, as the cart would work them out for
// that part alone. A fixed order discount is shared by the parts in proportion to their
// subtotals, so that the two orders together claim it once.
struct PartAmounts {
    double discountValue = 0;
    double discountAmount = 0;
    double taxAmount = 0;
};

PartAmounts partAmounts(const PosState& state, double partSubtotal, double fixedShare)
{
    PartAmounts out;
    if (state.order().discountKind() == DiscountType::percentage) {
        out.discountValue = state.order().discountPercentage();
        out.discountAmount = state.roundToBaseCurrency(partSubtotal * (state.order().discountPercentage() / 100));
    } else {
        out.discountValue = fixedShare;
        out.discountAmount = fixedShare;
    }
    if (state.settings().enableTax) {
        const double base = partSubtotal - out.discountAmount;
        const double tax = state.settings().taxType == TaxType::inclusive
            ? base - base / (state.settings().taxPercentage / 100 + 1)
            : base * (state.settings().taxPercentage / 100);
        out.taxAmount = state.roundToBaseCurrency(tax);
    }
    return out;
}

Json partDocument(const PosState& state, const QList<CartItem>& lines, const PartAmounts& amounts, bool withPaidAmount)
{
    QString place = state.tables().selectedTable->name;
    if (state.tables().selectedFloor)
        place = state.tables().selectedFloor->name + QStringLiteral(" - ") + place;
    Json document;
    document["cashierId"] = utf8(state.session().cashierId);
    document["paymentMethod"] = utf8(state.checkout().paymentMethod().text());
    document["serviceType"] = utf8(toText(ServiceType::dineIn) + QStringLiteral(" (") + place + QLatin1Char(')'));
    document["tableId"] = state.tables().selectedTable->id;
    document["status"] = utf8(toText(OrderStatus::pending));
    if (withPaidAmount)
        document["paidAmount"] = 0.0;
    document["discountType"] = utf8(state.order().discountType().text());
    document["discountValue"] = amounts.discountValue;
    document["discountAmount"] = amounts.discountAmount;
    document["taxAmount"] = amounts.taxAmount;
    document["subTotal"] = Tables::calculateSubtotal(lines);
    document["items"] = ActiveOrder::buildItemsList(lines, state.money().decimals());
    return document;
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
    if (!selectedTable || !order.activeOrderId() || target.id == selectedTable->id)
        co_return false;
    const TableModel current = *selectedTable;
    // The cart's order and the target's are written below: never over a write of this terminal
    // that may still land on either, nor under a sale of either that is held.
    const QList<int> noOtherOrders;
    const bool mayMove = co_await m_state.order().mayChangeWithCart(noOtherOrders, PendingWrites::Purpose::move);
    if (!self || !mayMove)
        co_return false;
    const QList<int> targetTable{target.id};
    const bool mayRead = co_await m_state.pendingWrites().mayReadTables(targetTable);
    if (!self || !mayRead)
        co_return false;

    const std::optional<Json> targetOrder = co_await m_state.api().fetchPendingOrderByTable(target.id);
    if (!self)
        co_return false;
    if (!selectedTable || selectedTable->id != current.id || !order.activeOrderId())
        co_return false; // the cashier left the table or its order while the target was read
    if (targetOrder) {
        const QList<int> targetIds{orderId(*targetOrder)};
        const bool mayWrite = co_await m_state.pendingWrites().mayChange(targetIds, PendingWrites::Purpose::move);
        if (!self || !mayWrite)
            co_return false;
    }
    const QString serviceType = ActiveOrder::dineInLabelFor(floors, target);

    bool whole = moveAll;
    if (!whole && lines.size() == order.items().size()) {
        whole = std::all_of(lines.begin(), lines.end(), [&order](const MovedLine& m) {
            const int index = order.indexOfSeenLine(m.source, m.cartIndex);
            return index >= 0 && m.line.quantity == order.items()[index].quantity;
        });
    }

    QList<CartItem> moving;
    for (const MovedLine& m : lines)
        moving.append(m.line);
    OrderOperation operation;
    const QList<CartItem> cartBefore = order.items();
    if (whole) {
        operation = wholeMoveOperation(m_state, moving, target, targetOrder, serviceType);
        // The cart pushes nothing more to the order that leaves this table.
        order.leaveOrderMovedAway();
        setTableStatus(m_state, current.id, TableStatus::available);
    } else {
        // What stays on the source is the cart's own document once the moved quantities are off it.
        QList<ActiveOrder::TakenQuantity> taken;
        for (const MovedLine& m : lines)
            taken.append(ActiveOrder::TakenQuantity{m.source, m.cartIndex, m.line.quantity, m.line.printedQuantity});
        order.takeOffMovedQuantities(taken);
        Json sourceDocument = order.buildOrderDocument();
        operation = linesMoveOperation(m_state, moving, target, targetOrder, serviceType, std::move(sourceDocument));
    }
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
        setTableStatus(m_state, current.id, billing ? TableStatus::billing : TableStatus::occupied);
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
        if (!selectedTable)
            co_return false;
        // The parts are written from the cart's lines: never over a write of the order that may
        // still land, nor under its held sale.
        const int table = selectedTable->id;
        const QList<int> noOtherOrders;
        const bool maySplit = co_await m_state.order().mayChangeWithCart(noOtherOrders, PendingWrites::Purpose::split);
        if (!self || !maySplit)
            co_return false;
        if (!selectedTable || selectedTable->id != table)
            co_return false;

        const double splitSubtotal = calculateSubtotal(splitItems);
        const double remainingSubtotal = calculateSubtotal(remainingItems);
        double splitFixedShare = 0;
        if (order.discountKind() != DiscountType::percentage) {
            const double both = splitSubtotal + remainingSubtotal;
            splitFixedShare = remainingItems.isEmpty() ? order.fixedDiscountAmount()
                : both > 0 ? m_state.roundToBaseCurrency(order.fixedDiscountAmount() * splitSubtotal / both)
                           : 0;
        }
        const double remainingFixedShare = m_state.roundToBaseCurrency(order.fixedDiscountAmount() - splitFixedShare);
        // An order never pushed yet has no order to keep what stays: it is created beside the
        // split one, since the cart is emptied below and would otherwise take those lines along.
        Json remainingDocument =
            partDocument(m_state, remainingItems, partAmounts(m_state, remainingSubtotal, remainingFixedShare),
                         !order.activeOrderId());
        Json splitDocument =
            partDocument(m_state, splitItems, partAmounts(m_state, splitSubtotal, splitFixedShare), true);

        // The split-off order is made first and the current order loses those lines after it, so
        // that a cut between the two leaves them on both orders rather than on none.
        OrderOperation operation;
        operation.kind = OrderOperation::Kind::split;
        operation.tableIds = {table};
        operation.tableName = operationTableName(*selectedTable);
        if (order.activeOrderId()) {
            operation.steps.append(operationStep(WriteKind::create, std::nullopt, std::move(splitDocument), table));
            const int orderId = *order.activeOrderId();
            if (!remainingItems.isEmpty())
                operation.steps.append(operationStep(WriteKind::update, orderId, std::move(remainingDocument)));
            else
                operation.steps.append(operationStep(WriteKind::voidOrder, orderId, Json()));
            operation.steps.last().fallback = kUndoByVoid;
        } else {
            if (!remainingItems.isEmpty())
                operation.steps.append(
                    operationStep(WriteKind::create, std::nullopt, std::move(remainingDocument), table));
            operation.steps.append(operationStep(WriteKind::create, std::nullopt, std::move(splitDocument), table));
        }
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
