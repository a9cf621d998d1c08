#include "state/tables/table_operation_builders.h"

#include "models/discount_type.h"
#include "models/json_read.h"
#include "models/money_format.h"
#include "models/order_status.h"
#include "models/payment_kind.h"
#include "models/service_type.h"
#include "models/tax_type.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/order_json.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/tables/order_line_consolidation.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"

#include <stdexcept>
#include <utility>

namespace {
using Json = nlohmann::ordered_json;
using WriteKind = OrderOperation::WriteKind;

// The header a table's order is written with, whose lines ever it carries.
struct OrderHeader {
    QString paymentMethod;
    QString status;
    std::optional<double> paidAmount; // written only where given
    QString discountType;
    double discountValue = 0;
};

// The one document of a table's order that a move or merge writes (none: the order leaves its
// table).
Json tableOrderDocument(const PosState& state, std::optional<int> tableId, const QString& serviceType,
                        const OrderHeader& header, const QList<CartItem>& lines)
{
    Json document;
    document["cashierId"] = state.session().cashierId.toStdString();
    document["paymentMethod"] = header.paymentMethod.toStdString();
    document["serviceType"] = serviceType.toStdString();
    document["tableId"] = tableId ? Json(*tableId) : Json();
    document["status"] = header.status.toStdString();
    if (header.paidAmount)
        document["paidAmount"] = *header.paidAmount;
    document["discountType"] = header.discountType.toStdString();
    document["discountValue"] = header.discountValue;
    document["items"] = ActiveOrder::buildItemsList(lines, state.money().decimals());
    return document;
}

// A text or number key of an order as read, or `fallback` when absent or null.
QString readText(const Json& order, const char* key, const QString& fallback)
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

double readNumber(const Json& order, const char* key, double fallback)
{
    const auto it = order.find(key);
    if (it == order.end() || it->is_null())
        return fallback;
    if (!it->is_number())
        JsonRead::fail(key, "a number", *it);
    return it->get<double>();
}

// The header of a new order of the cart's lines: the cart's tender, open and unpaid, no discount.
OrderHeader newOrderHeader(const PosState& state)
{
    return OrderHeader{state.checkout().paymentMethod().text(), toText(OrderStatus::pending), 0.0,
                       toText(DiscountType::percentage), 0};
}

// The occupied target's order (as read) with `lines` joined into it: its own header kept.
Json joinedTargetDocument(const PosState& state, const Json& targetOrder, const TableModel& target,
                          const QString& serviceType, const QList<CartItem>& lines)
{
    const OrderHeader header{readText(targetOrder, "paymentMethod", toText(PaymentKind::cash)),
                             readText(targetOrder, "status", toText(OrderStatus::pending)), std::nullopt,
                             readText(targetOrder, "discountType", toText(DiscountType::percentage)),
                             readNumber(targetOrder, "discountValue", 0)};
    return tableOrderDocument(state, target.id, serviceType, header, lines);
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

// Should a later write find its order closed: `moved` comes off the first write's order again,
// from that order as it stands then (another till may have added to it meanwhile).
Json takeBackRows(const PosState& state, const QList<CartItem>& moved)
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

// The lines of an order as read, which an update's change is made on should another till add to
// it before the update goes.
Json linesAsRead(const Json& order) { return OrderJson::shapeOf(order)["lines"]; }

// The cart's order as the back office last answered it (none when not known).
Json cartLinesAsRead(const PosState& state)
{
    const Json& shape = state.order().confirmedShape();
    return shape.is_object() ? shape.value("lines", Json()) : Json();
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

Json partDocument(const PosState& state, int tableId, const QString& place, const QList<CartItem>& lines,
                  const PartAmounts& amounts, bool withPaidAmount)
{
    Json document;
    document["cashierId"] = state.session().cashierId.toStdString();
    document["paymentMethod"] = state.checkout().paymentMethod().text().toStdString();
    document["serviceType"] =
        (toText(ServiceType::dineIn) + QStringLiteral(" (") + place + QLatin1Char(')')).toStdString();
    document["tableId"] = tableId;
    document["status"] = toText(OrderStatus::pending).toStdString();
    if (withPaidAmount)
        document["paidAmount"] = 0.0;
    document["discountType"] = state.order().discountType().text().toStdString();
    document["discountValue"] = amounts.discountValue;
    document["discountAmount"] = amounts.discountAmount;
    document["taxAmount"] = amounts.taxAmount;
    document["subTotal"] = Tables::calculateSubtotal(lines);
    document["items"] = ActiveOrder::buildItemsList(lines, state.money().decimals());
    return document;
}

// The merged order on the target: `lines` joined, the target order's header kept.
Json mergedDocument(const PosState& state, const TableOperationBuilders::MergeReads& reads, int targetTableId,
                    const QString& serviceType, const QList<CartItem>& lines)
{
    const OrderHeader header{reads.paymentMethodText, reads.statusText, 0.0, reads.discountTypeText,
                             reads.discountValue};
    return tableOrderDocument(state, targetTableId, serviceType, header, OrderLineConsolidation::consolidate(lines));
}
} // namespace

int TableOperationBuilders::orderIdOf(const Json& order)
{
    const auto it = order.find("id");
    if (it == order.end() || !it->is_number_integer())
        JsonRead::fail("id", "a whole number", it == order.end() ? Json() : *it);
    return JsonRead::number<int>(*it, "id");
}

OrderOperation TableOperationBuilders::wholeMove(const PosState& state, const QList<CartItem>& lines,
                                                 const TableModel& target, const std::optional<Json>& targetOrder,
                                                 const QString& serviceType)
{
    const ActiveOrder& order = state.order();
    const int sourceOrderId = *order.activeOrderId();
    OrderOperation operation;
    operation.kind = OrderOperation::Kind::move;
    if (!targetOrder) {
        const OrderHeader header{state.checkout().paymentMethod().text(),
                                 order.activeOrderStatus().value_or(OrderStatus::pending).text(), std::nullopt,
                                 order.discountType().text(),
                                 order.discountKind() == DiscountType::percentage ? order.discountPercentage()
                                                                                  : order.fixedDiscountAmount()};
        operation.steps.append(operationStep(WriteKind::update, sourceOrderId,
                                             tableOrderDocument(state, target.id, serviceType, header, lines)));
        operation.steps.last().base = cartLinesAsRead(state);
        return operation;
    }
    const QList<CartItem> joined = joinWithTarget(state, targetOrder, lines);
    operation.steps.append(operationStep(WriteKind::update, orderIdOf(*targetOrder),
                                         joinedTargetDocument(state, *targetOrder, target, serviceType, joined)));
    operation.steps.last().base = linesAsRead(*targetOrder);
    const OrderHeader emptied{toText(PaymentKind::cash), toText(OrderStatus::voided), std::nullopt,
                              toText(DiscountType::percentage), 0.0};
    operation.steps.append(
        operationStep(WriteKind::update, sourceOrderId,
                      tableOrderDocument(state, std::nullopt, toText(ServiceType::dineIn), emptied, {})));
    operation.steps.last().fallback = takeBackRows(state, lines);
    operation.steps.last().carriedOff = ActiveOrder::buildItemsList(lines, state.money().decimals());
    return operation;
}

OrderOperation TableOperationBuilders::linesMove(const PosState& state, const QList<CartItem>& movedLines,
                                                 const TableModel& target, const std::optional<Json>& targetOrder,
                                                 const QString& serviceType, Json sourceDocument)
{
    // Alike moved lines become one line even on a free table.
    const QList<CartItem> joined = joinWithTarget(state, targetOrder, movedLines);
    OrderOperation operation;
    operation.kind = OrderOperation::Kind::move;
    if (!targetOrder) {
        operation.steps.append(
            operationStep(WriteKind::create, std::nullopt,
                          tableOrderDocument(state, target.id, serviceType, newOrderHeader(state), joined), target.id));
    } else {
        operation.steps.append(operationStep(WriteKind::update, orderIdOf(*targetOrder),
                                             joinedTargetDocument(state, *targetOrder, target, serviceType, joined)));
        operation.steps.last().base = linesAsRead(*targetOrder);
    }
    operation.steps.append(operationStep(WriteKind::update, *state.order().activeOrderId(), std::move(sourceDocument)));
    operation.steps.last().base = cartLinesAsRead(state);
    operation.steps.last().fallback = targetOrder ? takeBackRows(state, movedLines) : Json(OrderOperation::undoByVoid);
    return operation;
}

OrderOperation TableOperationBuilders::split(const PosState& state, int tableId, const QString& place,
                                             const QList<CartItem>& splitItems, const QList<CartItem>& remainingItems)
{
    const ActiveOrder& order = state.order();
    const double splitSubtotal = Tables::calculateSubtotal(splitItems);
    const double remainingSubtotal = Tables::calculateSubtotal(remainingItems);
    double splitFixedShare = 0;
    if (order.discountKind() != DiscountType::percentage) {
        const double both = splitSubtotal + remainingSubtotal;
        splitFixedShare = remainingItems.isEmpty() ? order.fixedDiscountAmount()
            : both > 0 ? state.roundToBaseCurrency(order.fixedDiscountAmount() * splitSubtotal / both)
                       : 0;
    }
    const double remainingFixedShare = state.roundToBaseCurrency(order.fixedDiscountAmount() - splitFixedShare);
    // An order never pushed yet has no order to keep what stays: it is created beside the split
    // one, since the cart is emptied afterwards and would otherwise take those lines along.
    Json remainingDocument =
        partDocument(state, tableId, place, remainingItems, partAmounts(state, remainingSubtotal, remainingFixedShare),
                     !order.activeOrderId());
    Json splitDocument =
        partDocument(state, tableId, place, splitItems, partAmounts(state, splitSubtotal, splitFixedShare), true);

    // The split-off order is made first and the current order loses those lines after it, so
    // that a cut between the two leaves them on both orders rather than on none.
    OrderOperation operation;
    operation.kind = OrderOperation::Kind::split;
    if (order.activeOrderId()) {
        operation.steps.append(operationStep(WriteKind::create, std::nullopt, std::move(splitDocument), tableId));
        const int orderId = *order.activeOrderId();
        if (!remainingItems.isEmpty()) {
            operation.steps.append(operationStep(WriteKind::update, orderId, std::move(remainingDocument)));
            operation.steps.last().base = cartLinesAsRead(state);
        } else {
            operation.steps.append(operationStep(WriteKind::voidOrder, orderId, Json()));
            operation.steps.last().carriedOff = ActiveOrder::buildItemsList(splitItems, state.money().decimals());
        }
        operation.steps.last().fallback = OrderOperation::undoByVoid;
    } else {
        if (!remainingItems.isEmpty())
            operation.steps.append(
                operationStep(WriteKind::create, std::nullopt, std::move(remainingDocument), tableId));
        operation.steps.append(operationStep(WriteKind::create, std::nullopt, std::move(splitDocument), tableId));
    }
    return operation;
}

OrderOperation TableOperationBuilders::merge(const PosState& state, const MergeReads& reads, int targetTableId,
                                             const QString& serviceType)
{
    for (const CartItem& line : reads.lines) {
        if (line.quantity != line.printedQuantity)
            throw std::runtime_error("One or more tables have unprinted items. Please send to kitchen first.");
    }
    OrderOperation operation;
    operation.kind = OrderOperation::Kind::merge;
    OrderOperation::Step target;
    target.kind = reads.targetOrderId ? WriteKind::update : WriteKind::create;
    target.orderId = reads.targetOrderId;
    target.tableId = targetTableId;
    target.body = mergedDocument(state, reads, targetTableId, serviceType, reads.lines);
    target.base = reads.targetLinesAsRead;
    operation.steps.append(target);
    // Should a source turn out paid or voided elsewhere before its void, the lines of that source
    // and those after it come off the target again ("void" when that leaves a target the merge
    // made empty), from the target as it stands then.
    for (qsizetype i = 0; i < reads.sourceOrderIds.size(); ++i) {
        const qsizetype kept = i == 0 ? reads.targetLines : reads.sourceLineEnds.at(i - 1);
        OrderOperation::Step source;
        source.kind = WriteKind::voidOrder;
        source.orderId = reads.sourceOrderIds.at(i);
        source.fallback = kept == 0 && !reads.targetOrderId ? Json(OrderOperation::undoByVoid)
                                                            : takeBackRows(state, reads.lines.mid(kept));
        if (i < reads.sourceRows.size())
            source.carriedOff = reads.sourceRows.at(i);
        operation.steps.append(source);
    }
    return operation;
}
