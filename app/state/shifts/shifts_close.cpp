#include "state/shifts/shifts.h"

#include "models/json_read.h"
#include "models/order_status.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pending_writes/sale_outbox.h"
#include "state/pos_state.h"
#include "state/session/session.h"

#include <QPointer>
#include <algorithm>

namespace {
using Json = nlohmann::ordered_json;

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

QString textOf(const Json& order, const char* key) { return JsonRead::anyText(order, {key}).value_or(QString()); }

// A held sale as the uncleared list shows it: the sale it sends, with its order once known.
Json heldSaleLine(const SaleOutbox::Entry& entry)
{
    Json line = entry.document.is_object() ? entry.document : Json::object();
    line["id"] = entry.orderId ? Json(*entry.orderId) : Json();
    if (const std::optional<QString> number = JsonRead::anyText(entry.savedOrder, {"orderNumber"}))
        line["orderNumber"] = number->toStdString();
    return line;
}
} // namespace

bool Shifts::isUnclearedOrder(const Json& order, int shiftId, const QString& cashierId)
{
    if (!order.is_object())
        return false;
    if (!isOpenOrderStatus(fromText<OrderStatus>(textOf(order, "status"))))
        return false;
    const Json* shift = JsonRead::find(order, {"shiftId"});
    if (shift)
        return JsonRead::checkedNumber<double>(*shift, JsonRead::Whole::cut) == double(shiftId);
    return textOf(order, "cashierId") == cashierId;
}

QCoro::Task<QList<Json>> Shifts::findUnclearedOrders()
{
    QPointer<Shifts> self(this);
    ApiService& api = m_state.api();
    QList<Json> uncleared;
    try {
        // A sale held while the back office refused it was paid into this shift's drawer: it is
        // sent now, while its shift is open, since the back office files it under the shift
        // open when it lands; and before the shift is read, whose figures then count it.
        const QList<SaleOutbox::Entry>& held = m_state.pendingWrites().heldSales();
        // A paid sale whose receipt is still owed is no held sale: its invoice is at the back office.
        if (std::any_of(held.begin(), held.end(), [](const SaleOutbox::Entry& e) { return !e.receiptOwed; })) {
            if (m_sendHeldSales)
                co_await m_sendHeldSales();
            if (!self)
                co_return uncleared;
        }
        // An order write that may still land could reopen an order counted as cleared below:
        // the close waits for the read-back, and one still unknown keeps the shift open.
        if (!m_state.pendingWrites().unsettledWrites().isEmpty()) {
            co_await m_state.pendingWrites().settled();
            if (!self)
                co_return uncleared;
        }
        co_await refreshActiveShift();
        if (!self || !activeShift)
            co_return uncleared;
        const int shiftId = activeShift->id;
        const QString cashierId = m_state.session().cashierId;
        const QList<Json> orders = co_await api.fetchOrders();
        for (const Json& order : orders) {
            if (isUnclearedOrder(order, shiftId, cashierId))
                uncleared.append(order);
        }
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error refreshing active shift or checking pending orders: ")
                + errorText(error);
        uncleared.clear();
    }
    if (!self || !activeShift)
        co_return uncleared;
    // One still held is known here for certain, whatever the order read met: it keeps the shift
    // open, listed once even when its order is listed as pending.
    const QString cashierId = m_state.session().cashierId;
    for (const SaleOutbox::Entry& entry : m_state.pendingWrites().heldSales()) {
        if (entry.receiptOwed || textOf(entry.document, "cashierId") != cashierId)
            continue;
        const bool listed = entry.orderId && std::any_of(uncleared.cbegin(), uncleared.cend(), [&](const Json& order) {
                                return JsonRead::wholeOrText(order, {"id"}) == entry.orderId;
                            });
        if (!listed)
            uncleared.append(heldSaleLine(entry));
    }
    // So does a write still unknown after the read-back above: it could reopen an order counted
    // as cleared.
    for (const SaleOutbox::OrderWrite& write : m_state.pendingWrites().unsettledWrites()) {
        const bool listed = write.orderId && std::any_of(uncleared.cbegin(), uncleared.cend(), [&](const Json& order) {
                                return JsonRead::wholeOrText(order, {"id"}) == write.orderId;
                            });
        if (!listed)
            uncleared.append(Json{{"id", write.orderId ? Json(*write.orderId) : Json()},
                                  {"tableId", write.tableId ? Json(*write.tableId) : Json()},
                                  {"serviceType", toText(write.serviceType).toStdString()}});
    }
    co_return uncleared;
}

QCoro::Task<bool> Shifts::closeShift(QString notes, double closingBalance, double closingBalanceKhr)
{
    notify();
    if (!activeShift) {
        notify();
        co_return false;
    }
    const Shift open = *activeShift;
    QPointer<Shifts> self(this);
    ApiService& api = m_state.api();
    try {
        co_await api.closeShift(open.id, notes, closingBalance, closingBalanceKhr);
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error closing shift: ") + errorText(error);
        if (self)
            notify();
        throw;
    }
    if (!self)
        co_return true;
    closedShifts.append(open);
    activeShift.reset();
    notify();
    notify();
    co_return true;
}

QCoro::Task<bool> Shifts::closeShiftAndPrintReport(Shift shown, QString language, QString notes, double closingBalance,
                                                   double closingBalanceKhr)
{
    const bool closed = co_await closeShift(notes, closingBalance, closingBalanceKhr);
    if (closed)
        co_await printCloseShiftReport(shown, language, closingBalance, closingBalanceKhr);
    co_return closed;
}
