#include "state/active_order/active_order.h"

#include "models/json_read.h"
#include "models/json_write.h"
#include "models/money_format.h"
#include "models/order_status.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/order_json.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/session/session.h"

#include <QPointer>

// The cart is the local copy of one open order of the back office. Every change pushes the
// whole order; the back office prices it, so no price is sent.

namespace {
using Json = nlohmann::ordered_json;

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }
} // namespace

namespace {
// " (Ground - T4)", or " (T4)" when no floor is known.
QString placeOf(const FloorModel* floor, const TableModel& table)
{
    return QStringLiteral(" (") + (floor ? floor->name + QStringLiteral(" - ") : QString()) + table.name
        + QLatin1Char(')');
}
} // namespace

std::optional<int> ActiveOrder::selectedTableId() const
{
    const std::optional<TableModel>& table = place().cartTable();
    return table ? std::optional<int>(table->id) : std::nullopt;
}

QString ActiveOrder::serviceTypeLabel() const
{
    const std::optional<TableModel>& table = place().cartTable();
    const QString type = toText(m_serviceType);
    if ((m_serviceType == ServiceType::dineIn || m_serviceType == ServiceType::orderPass) && table)
        return type + placeOf(place().cartFloor(), *table);
    return type;
}

QString ActiveOrder::dineInLabelFor(const QList<FloorModel>& floors, const TableModel& table)
{
    const FloorModel* floor = nullptr;
    for (const FloorModel& candidate : floors) {
        const bool holds = std::any_of(candidate.tables.begin(), candidate.tables.end(),
                                       [&table](const TableModel& t) { return t.id == table.id; });
        if (holds) {
            floor = &candidate;
            break;
        }
    }
    if (!floor && !floors.isEmpty())
        floor = &floors.first();
    return toText(ServiceType::dineIn) + placeOf(floor, table);
}

namespace {
// The rows of one line: its record, then one row per chosen option.
void appendLineRows(Json& list, const CartItem& line, int decimals)
{
    Json element;
    element["productId"] = line.product.id;
    element["productName"] = line.product.name.toStdString();
    element["quantity"] = double(line.quantity);
    element["printedQuantity"] = double(line.printedQuantity);
    element["discountType"] = JsonWrite::text(line.discountTypeText());
    element["discountValue"] = double(line.discountValue);
    element["discountAmount"] = double(line.discountAmount(decimals));
    element["comment"] = JsonWrite::text(line.comment);
    element["productStockItemId"] = JsonWrite::whole(line.productStockItemId);
    element["serialNumber"] = JsonWrite::text(line.serialNumber);
    element["lotBatchNumber"] = JsonWrite::text(line.lotBatchNumber);
    element["expirationDate"] = JsonWrite::isoDate(line.expirationDate);
    list.push_back(std::move(element));
    for (const CartItemModifier& modifier : line.selectedModifiers) {
        Json m;
        m["productId"] = modifier.productId;
        m["productName"] = (QStringLiteral("  \u2514 ") + modifier.name).toStdString();
        m["quantity"] = double(line.quantity);
        m["discountType"] = toText(DiscountType::percentage).toStdString();
        m["discountValue"] = 0.0;
        m["discountAmount"] = 0.0;
        list.push_back(std::move(m));
    }
}

// Whether two lines write the same rows: every field the rows carry or derive from.
bool sameRows(const CartItem& a, const CartItem& b)
{
    return a.product.id == b.product.id && a.quantity == b.quantity && a.printedQuantity == b.printedQuantity
        && a.discountValue == b.discountValue && a.product.price == b.product.price && a.product.name == b.product.name
        && a.discountType == b.discountType && a.comment == b.comment && a.productStockItemId == b.productStockItemId
        && a.serialNumber == b.serialNumber && a.lotBatchNumber == b.lotBatchNumber
        && a.expirationDate == b.expirationDate && a.selectedModifiers == b.selectedModifiers;
}
} // namespace

ActiveOrder::Json ActiveOrder::buildItemsList(const QList<CartItem>& lines, int decimals)
{
    Json list = Json::array();
    for (const CartItem& line : lines)
        appendLineRows(list, line, decimals);
    return list;
}

void ActiveOrder::refreshDocumentItems(Json& list, int decimals) const
{
    if (!list.is_array() || decimals != m_documentDecimals) {
        list = Json::array();
        m_documentLines.clear();
        m_documentDecimals = decimals;
    }
    auto& rows = list.get_ref<Json::array_t&>();
    std::size_t row = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const CartItem& line = m_items.at(i);
        const std::size_t at = std::size_t(i);
        if (at < m_documentLines.size() && sameRows(m_documentLines[at].line, line)) {
            row += std::size_t(m_documentLines[at].rows);
            continue;
        }
        // A line taken out of the middle: the next kept line is this one.
        if (at + 1 < m_documentLines.size() && sameRows(m_documentLines[at + 1].line, line)) {
            const auto gone = std::ptrdiff_t(m_documentLines[at].rows);
            rows.erase(rows.begin() + std::ptrdiff_t(row), rows.begin() + std::ptrdiff_t(row) + gone);
            m_documentLines.erase(m_documentLines.begin() + std::ptrdiff_t(at));
            row += std::size_t(m_documentLines[at].rows);
            continue;
        }
        Json written = Json::array();
        appendLineRows(written, line, decimals);
        auto& fresh = written.get_ref<Json::array_t&>();
        const auto old = at < m_documentLines.size() ? std::ptrdiff_t(m_documentLines[at].rows) : 0;
        const auto place = rows.begin() + std::ptrdiff_t(row);
        rows.erase(place, place + old);
        rows.insert(rows.begin() + std::ptrdiff_t(row), std::make_move_iterator(fresh.begin()),
                    std::make_move_iterator(fresh.end()));
        const DocumentLine kept{line, int(fresh.size())};
        if (at < m_documentLines.size())
            m_documentLines[at] = kept;
        else
            m_documentLines.push_back(kept);
        row += fresh.size();
    }
    rows.resize(row);
    m_documentLines.resize(std::size_t(m_items.size()));
}

const ActiveOrder::Json& ActiveOrder::buildOrderDocument() const
{
    Json& document = m_document;
    document["cashierId"] = m_state.session().cashierId.toStdString();
    document["paymentMethod"] = m_tender ? m_tender().toStdString() : std::string();
    document["serviceType"] = serviceTypeLabel().toStdString();
    const std::optional<int> tableId = selectedTableId();
    document["tableId"] = m_serviceType == ServiceType::dineIn && tableId ? Json(*tableId) : Json();
    document["customerId"] = m_selectedCustomer ? Json(m_selectedCustomer->id) : Json();
    document["customerName"] = m_selectedCustomer ? Json(m_selectedCustomer->name.toStdString()) : Json();
    document["customerPhone"] = m_selectedCustomer ? Json(m_selectedCustomer->phone.toStdString()) : Json();
    document["loyaltyPointsRedeemed"] = m_loyaltyPointsRedeemed;
    document["loyaltyPointsDiscountAmount"] = double(m_loyaltyDiscountAmount);
    document["loyaltyPointsEarned"] = estimatedPointsEarned();
    document["status"] = m_activeOrderStatus.value_or(OrderStatus::pending).text().toStdString();
    document["paidAmount"] = 0.0;
    document["discountType"] = m_discountType.text().toStdString();
    document["discountValue"] =
        double(discountKind() == DiscountType::percentage ? m_discountPercentage : m_fixedDiscountAmount);
    const Amounts sums = amounts();
    document["discountAmount"] = sums.discount;
    document["taxAmount"] = sums.tax;
    document["subTotal"] = sums.subtotal;
    refreshDocumentItems(document["items"], m_state.money().decimals());
    return document;
}

void ActiveOrder::startOrderPush()
{
    syncActiveOrder(); // not awaited: the cart stays responsive while the back office answers
}

QCoro::Task<void> ActiveOrder::syncActiveOrder()
{
    if (m_serviceType == ServiceType::dineIn && !place().cartTable())
        co_return;
    noteCartChange();
    ++m_syncRequestCount;
    if (m_isSyncingOrder) {
        m_syncRequestedAgain = true; // the running loop carries this change in its next pass
        co_return;
    }
    m_isSyncingOrder = true;
    co_await runOrderPushLoop();
}

QCoro::Task<void> ActiveOrder::runOrderPushLoop()
{
    QPointer<ActiveOrder> self(this);
    do {
        m_syncRequestedAgain = false;
        PassEnd end = co_await clearToPush();
        if (end == PassEnd::next)
            end = co_await pushOnce();
        if (end == PassEnd::gone)
            co_return;
        if (end == PassEnd::stop)
            break;
    } while (m_syncRequestedAgain);
    m_syncRequestCount = 0;
    m_isSyncingOrder = false;
    m_syncRequestedAgain = false;
    emit orderPushFinished();
}

QCoro::Task<ActiveOrder::PassEnd> ActiveOrder::clearToPush()
{
    if (m_serviceType == ServiceType::dineIn && !place().cartTable())
        co_return PassEnd::stop;
    // The write before this one is read back first: a late PUT landing after this one would
    // write the older cart over it, a lost POST would be made twice.
    if (cartWrite()) {
        QPointer<ActiveOrder> self(this);
        const quint64 turn = m_cartTurn;
        const std::optional<bool> landed = co_await resolveUnknownWrite();
        if (!self)
            co_return PassEnd::gone;
        // What landed was found paid or voided, and the cart has left it: nothing is left to push.
        if (m_cartTurn != turn)
            co_return PassEnd::stop;
        if (!landed) {
            // Not there yet, or another write took its place: a paid or voided order is left
            // at once rather than after the window.
            if (m_activeOrderId) {
                const PassEnd found = co_await readBeforeUpdate();
                if (found == PassEnd::gone)
                    co_return PassEnd::gone;
            }
            if (cartWrite())
                awaitCartWriteSettled(); // the cart's changes wait here until it is told
            co_return PassEnd::stop;
        }
    }
    // A voided or paid order is never written again: a push would reopen it (a paid one read by
    // its pass, say, with nothing paid). The door reads the order before the update goes.
    if (m_activeOrderStatus == OrderStatus::voided || m_activeOrderStatus == OrderStatus::invoice)
        co_return PassEnd::stop;
    // A new order at the counter goes only once the counter's open order is known: an earlier
    // create whose answer was lost, unread because the load failed, would stand beside a second.
    if (counterUnread())
        co_return co_await findCounterOrder();
    co_return PassEnd::next;
}

bool ActiveOrder::counterUnread()
{
    if (m_activeOrderId || m_serviceType == ServiceType::dineIn || m_serviceType == ServiceType::orderPass
        || selectedTableId())
        return false;
    return m_counterUnread || !m_state.pendingWrites().cartCreatesAt(std::nullopt, m_serviceType).isEmpty();
}

QCoro::Task<ActiveOrder::PassEnd> ActiveOrder::findCounterOrder()
{
    QPointer<ActiveOrder> self(this);
    const quint64 turn = m_cartTurn;
    const ServiceType type = m_serviceType;
    PendingWrites& door = m_state.pendingWrites();
    // One that landed is the open order read below. One the back office cannot tell of yet holds
    // no new sale (the counter is no one order's place): landing late, it is an open order of
    // its own, which the counter's next read finds.
    for (const OrderWrite& write : door.cartCreatesAt(std::nullopt, type)) {
        co_await door.settleOrderWrite(write.reference);
        if (!self)
            co_return PassEnd::gone;
    }
    std::optional<Json> found;
    if (m_cartTurn == turn && m_serviceType == type && !m_activeOrderId) {
        try {
            found = co_await m_state.api().fetchPendingOrderByServiceType(toText(type));
        } catch (const std::exception& error) {
            if (!self)
                co_return PassEnd::gone;
            // Nothing is made blind: the cart keeps its lines, and its next change or sale reads again.
            qCWarning(lcState).noquote() << QStringLiteral("The counter's open order was not read before a new one: ")
                    + errorText(error);
            co_return PassEnd::stop;
        }
        if (!self)
            co_return PassEnd::gone;
    }
    // Another read has set the cart meanwhile: it is what the cart stands on now.
    if (m_cartTurn != turn || m_serviceType != type)
        co_return PassEnd::stop;
    if (m_activeOrderId)
        co_return PassEnd::next;
    m_counterUnread = false;
    if (!found)
        co_return PassEnd::next;
    const PassEnd taken = takeCounterOrder(*found);
    if (taken != PassEnd::next || !m_activeOrderId)
        co_return taken;
    co_await applyOrderHeader(*found); // its customer stays on it
    co_return self ? PassEnd::next : PassEnd::gone;
}

ActiveOrder::PassEnd ActiveOrder::takeCounterOrder(const Json& order)
{
    PendingWrites& door = m_state.pendingWrites();
    const std::optional<int> id = OrderJson::wholeOf(order, "id");
    if (!OrderJson::isOrder(order) || !id) {
        qCWarning(lcState).noquote() << QStringLiteral("The counter's open order read back is not an order");
        return PassEnd::stop;
    }
    door.learnOrder(order);
    // Closed, or paid here with its sale still held: the new lines make an order of their own.
    const QString reference = OrderJson::textOf(order, "transactionNumber").value_or(QString());
    if (door.closedStatus(*id) || door.heldSaleOfOrder(id, reference))
        return PassEnd::next;
    const QList<CartItem> rung = m_items;
    try {
        adoptOrder(order);
    } catch (const std::exception& error) {
        // An order the till cannot take: the cashier's lines stay on no order, none beside it.
        qCWarning(lcState).noquote() << QStringLiteral("The counter's open order cannot be taken: ") + errorText(error);
        m_activeOrderId.reset();
        m_activeOrderStatus.reset();
        m_confirmedShape = Json();
        m_items = rung;
        noteCartChange();
        notify();
        return PassEnd::stop;
    }
    qCInfo(lcState).noquote() << QStringLiteral("The cart's lines go onto the counter's open order %1").arg(*id);
    m_items.append(rung); // beside its own, each shown: the cashier sees both
    m_orderReference.clear();
    noteCartChange(); // written on it by the push that follows
    notify();
    return PassEnd::next;
}

ActiveOrder::OrderWrite ActiveOrder::nextCartWrite()
{
    // Each write carries a reference of its own ("transactionNumber"; a create, the one the
    // sale's own create would carry), so that a read-back tells this very write landed; the
    // invoice writes its own value over it.
    OrderWrite write;
    write.kind = m_activeOrderId ? OrderWrite::Kind::update : OrderWrite::Kind::create;
    write.orderId = m_activeOrderId;
    write.reference = m_activeOrderId ? PendingWrites::newReference() : takeOrderReference();
    write.tableId = selectedTableId();
    write.serviceType = m_serviceType;
    write.placeSeen = m_placeSeen;
    if (m_activeOrderId && m_confirmedShape.is_object())
        write.base = m_confirmedShape["lines"];
    m_turnWrites.insert(write.reference, OrderJson::shapeOf(buildOrderDocument())["lines"]);
    return write;
}

QCoro::Task<ActiveOrder::PassEnd> ActiveOrder::pushOnce()
{
    QPointer<ActiveOrder> self(this);
    // A line no sale can have never leaves the till: the back office would keep it as an order.
    try {
        OrderJson::requireSale(m_items);
    } catch (const OrderJson::NotASale& refused) {
        qCWarning(lcState).noquote() << QStringLiteral("The cart was not pushed: ") + errorText(refused);
        ToastService::error(errorText(refused));
        co_return PassEnd::stop;
    }
    const OrderWrite write = nextCartWrite();
    Json document = buildOrderDocument();
    m_cartWriteAwaited = false; // this push carries whatever waited
    const quint64 carries = m_changeSeq;
    const quint64 placeTurn = m_placeTurn;
    const QList<CartItem> sent = m_items;
    const Json sentLines = OrderJson::shapeOf(document)["lines"];
    m_lastPushSeq = carries;
    m_lastPushReference = write.reference;
    try {
        const Json answer = co_await m_state.pendingWrites().send(write, std::move(document));
        if (!self)
            co_return PassEnd::gone;
        if (m_placeTurn == placeTurn)
            m_pushedSeq = std::max(m_pushedSeq, carries);
        // An answer for a table or service type the cashier has left belongs to that order, not this cart.
        if (selectedTableId() == write.tableId && m_serviceType == write.serviceType)
            adoptPushAnswer(answer, !write.orderId, sent, sentLines);
        co_return PassEnd::next;
    } catch (const std::exception& error) {
        if (!self)
            co_return PassEnd::gone;
        if (nothingApplied(error)) {
            // Refused or never sent: the cart keeps its state; the next change pushes the whole order again.
            qCDebug(lcState).noquote() << QStringLiteral("Error syncing order: ") + errorText(error);
            // Refused by the door because another write of this order is still in doubt: the
            // change waits for it in the order's lane rather than for a tap that may never come.
            if (cartWrite())
                awaitCartWriteSettled();
        } else {
            // The back office may have applied it: nothing more goes until it is read back, and
            // what it then holds is read before the next update. An exchange that broke off is
            // told by the read-back a moment later; one that timed out, only by its window.
            awaitCartWriteSettled();
        }
    }
    co_return PassEnd::stop;
}

void ActiveOrder::adoptPushAnswer(const Json& answer, bool created, const QList<CartItem>& sent, const Json& sentLines)
{
    // A create can come back as another order's update: the lines of a create of this till that
    // made the order at the table meanwhile are on it too.
    if (OrderJson::shapeOf(answer)["lines"] != sentLines)
        rebaseOnAnswer(answer, sent);
    const std::optional<int> idBefore = m_activeOrderId;
    const std::optional<StoredWord<OrderStatus>> statusBefore = m_activeOrderStatus;
    const std::optional<QString> passBefore = m_passCode;
    if (created) {
        m_activeOrderId = OrderJson::wholeOf(answer, "id");
        m_orderReference.clear();
        m_placeSeen = m_state.pendingWrites().createsMade();
    }
    m_activeOrderStatus = StoredWord<OrderStatus>::fromStored(OrderJson::textOf(answer, "status"));
    m_passCode = OrderJson::textOf(answer, "passCode");
    confirmOrder(answer);
    // An answer that only confirms what the cart shows changes nothing on screen: the cart is not
    // drawn again for it, which on a busy counter would be once a tap.
    if (m_activeOrderId != idBefore || m_activeOrderStatus != statusBefore || m_passCode != passBefore)
        notify();
}

QCoro::Task<void> ActiveOrder::setServiceType(ServiceType type)
{
    QPointer<ActiveOrder> self(this);
    keepUnpushedChanges();
    m_serviceType = type;
    m_activeOrderId.reset();
    m_activeOrderStatus.reset();
    m_passCode.reset();
    m_orderReference.clear();
    m_confirmedShape = Json();
    clearCart();
    if (type == ServiceType::dineIn) {
        place().pickCartTable();
    } else if (type == ServiceType::orderPass) {
        place().leaveCartTable();
        co_await place().readOrderPasses();
    } else {
        place().leaveCartTable();
        co_await loadPendingOrderForServiceType(type);
    }
    if (self)
        notify();
}

QCoro::Task<void> ActiveOrder::leaveDineInForCounter()
{
    m_serviceType = ServiceType::walkIn;
    co_await loadPendingOrderForServiceType(m_serviceType);
}

QCoro::Task<void> ActiveOrder::forgetActiveOrder()
{
    QPointer<ActiveOrder> self(this);
    clearCart();
    place().leaveCartTable();
    m_activeOrderId.reset();
    m_activeOrderStatus.reset();
    m_orderReference.clear();
    m_confirmedShape = Json();
    if (m_serviceType == ServiceType::dineIn) {
        co_await place().refreshCartFloors(false);
        if (!self)
            co_return;
    }
    notify();
}

QCoro::Task<void> ActiveOrder::voidOrder()
{
    QPointer<ActiveOrder> self(this);
    if (!co_await beginOrderAction() || !self)
        co_return;
    bool applied = true;
    if (m_activeOrderId && m_activeOrderStatus != OrderStatus::voided) {
        // Lines taken off earlier wait in the list too: the kitchen hears of them before the
        // order goes, beside the lines still on it.
        const qsizetype waitingBefore = m_pendingCancellations.size();
        for (const CartItem& line : m_items) {
            if (line.printedQuantity > 0)
                recordCancellation(line, line.printedQuantity);
        }
        const QList<Json> voidRecords = m_pendingCancellations.mid(waitingBefore);
        bool kitchenCancelled = false;
        if (!m_pendingCancellations.isEmpty()) {
            try {
                kitchenCancelled = co_await sendToKitchen();
            } catch (const std::exception& error) {
                if (!self)
                    co_return;
                qCDebug(lcState).noquote()
                    << QStringLiteral("Error sending cancellations to kitchen: ") + errorText(error);
            }
            if (!self)
                co_return;
        }
        if (m_activeOrderId)
            applied = co_await sendOrderAction(OrderWrite::Kind::voidOrder, *m_activeOrderId);
        if (!self)
            co_return;
        if (!applied)
            keepOrderAfterVoidFailed(voidRecords, kitchenCancelled);
    }
    emit orderActionEnded(applied);
    if (!applied) {
        notify();
        co_return;
    }
    co_await forgetActiveOrder();
}

void ActiveOrder::keepOrderAfterVoidFailed(const QList<Json>& voidRecords, bool kitchenCancelled)
{
    if (kitchenCancelled) {
        // The kitchen has let go of every line of an order that stays open: nothing of it is
        // there now, so a second void cancels nothing twice and a send puts the lines back.
        for (CartItem& line : m_items)
            line.printedQuantity = 0;
        startOrderPush();
        return;
    }
    // Never printed: the records go with the void they were made for, or a second void would
    // add them again.
    for (const Json& record : voidRecords) {
        const qsizetype at = m_pendingCancellations.indexOf(record);
        if (at >= 0)
            m_pendingCancellations.removeAt(at);
    }
}

QCoro::Task<void> ActiveOrder::deleteOrder()
{
    QPointer<ActiveOrder> self(this);
    if (!co_await beginOrderAction() || !self)
        co_return;
    bool applied = true;
    if (m_activeOrderId) {
        applied = co_await sendOrderAction(OrderWrite::Kind::remove, *m_activeOrderId);
        if (!self)
            co_return;
    }
    emit orderActionEnded(applied);
    if (!applied) {
        notify();
        co_return;
    }
    co_await forgetActiveOrder();
}

QCoro::Task<void> ActiveOrder::clearOrderItems()
{
    QPointer<ActiveOrder> self(this);
    if (!co_await beginOrderAction() || !self)
        co_return;
    if (!m_activeOrderId) {
        emit orderActionEnded(true);
        clearCart();
        co_return;
    }
    const bool applied = co_await sendOrderAction(OrderWrite::Kind::clear, *m_activeOrderId);
    if (!self)
        co_return;
    emit orderActionEnded(applied);
    if (applied) {
        clearCart();
        m_activeOrderStatus = OrderStatus::pending;
        if (m_serviceType == ServiceType::dineIn) {
            co_await place().refreshCartFloors(false);
            if (!self)
                co_return;
        }
    }
    notify();
}
