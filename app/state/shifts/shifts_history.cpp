/*
 * Holds the order history and the list of closed shifts, and voids orders. A fetch replaces
 * historyOrders whole, and applyHistoryFilters then derives filteredHistoryOrders from it, so a
 * change of filter, date range or search text needs only that second step. A void goes out through
 * the pending writes, after which the active shift and the orders are read again. The coroutines
 * hold a QPointer to this object and check it after a wait before touching members.
 */
#include "state/shifts/shifts.h"

#include "l10n/app_localizations.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "state/cashier_read.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pending_writes/sale_outbox.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/history_order.h"

#include <QPointer>
#include <algorithm>
#include <stdexcept>

namespace {
using Json = nlohmann::ordered_json;

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// The needle must come trimmed and in lower case, as applyHistoryFilters prepares it; only the
// order's own texts are lowered here.
bool passesSearch(const Json& order, const QString& needle)
{
    if (needle.isEmpty())
        return true;
    return HistoryOrder::text(order, "orderNumber").toLower().contains(needle)
        || HistoryOrder::text(order, "cashierId").toLower().contains(needle);
}
} // namespace

// When the fetch fails, the orders and the filtered list from before stay in place.
QCoro::Task<void> Shifts::fetchHistoryOrders()
{
    isLoadingHistory = true;
    notify();
    QPointer<Shifts> self(this);
    ApiService& api = m_state.api();
    try {
        const QList<Json> orders = co_await api.fetchOrders();
        if (!self)
            co_return;
        historyOrders = orders;
        applyHistoryFilters();
    } catch (const std::exception& error) {
        qCWarning(lcState).noquote() << QStringLiteral("Error fetching history orders: ") + errorText(error);
    } catch (...) {
        qCWarning(lcState).noquote() << QStringLiteral("Error fetching history orders: unknown error");
    }
    // Success and failure both arrive here, so the loading flag comes down either way.
    if (!self)
        co_return;
    isLoadingHistory = false;
    notify();
}

// The date range looks across shifts, while the other filter keeps only orders of the open shift
// and so shows nothing when none is open. The search text narrows both.
void Shifts::applyHistoryFilters()
{
    const bool byRange = historyFilter == HistoryFilter::dateRange;
    const bool shiftOpen = activeShift.has_value();
    // The 0 is never compared with an order, since shiftOpen is tested before the ids are.
    const int shiftId = shiftOpen ? activeShift->id : 0;
    // Only the calendar dates of the range count; without one it is today's business date.
    const QDate today = DateHelper::getNowInTz7().date();
    const QDate first = historyDateRange ? historyDateRange->first.date() : today;
    const QDate last = historyDateRange ? historyDateRange->second.date() : today;
    const QString needle = historySearchQuery.trimmed().toLower();

    // Points into historyOrders, which must not change until the result has been copied out. The
    // time is parsed once here instead of at each comparison of the sort.
    struct Passing {
        const Json* order;
        std::optional<QDateTime> time;
    };
    std::vector<Passing> passing;
    passing.reserve(historyOrders.size());
    for (const Json& order : historyOrders) {
        if (byRange) {
            // A missing or null date fails the range outright, unlike an empty one.
            if (!order.is_object() || !order.contains("orderDate") || order["orderDate"].is_null())
                continue;
            // An empty or unreadable date reads as now: such an order counts as today's.
            const QDate day = HistoryOrder::businessTime(order).date();
            // Both ends count: a range from the 3rd to the 5th keeps three days.
            if (day < first || day > last)
                continue;
        } else {
            const auto it = order.is_object() ? order.find("shiftId") : order.end();
            if (!shiftOpen || it == order.end() || !it->is_number() || HistoryOrder::whole(order, "shiftId") != shiftId)
                continue;
        }
        if (!passesSearch(order, needle))
            continue;
        passing.push_back({&order, DateHelper::tryParseUtcToTz7(HistoryOrder::text(order, "orderDate"))});
    }
    // Newest first; orders whose date is missing or unreadable go last, in the order received.
    std::stable_sort(passing.begin(), passing.end(), [](const Passing& a, const Passing& b) {
        // Two undated orders compare as equal, which a sort needs for a consistent order and which
        // lets the stable sort keep their sequence. A at 10:00, B undated, C at 12:00 and D
        // undated come out as C, A, B, D.
        if (!a.time || !b.time)
            return a.time.has_value() && !b.time.has_value();
        return *a.time > *b.time;
    });

    QList<Json> result;
    result.reserve(int(passing.size()));
    for (const Passing& entry : passing)
        result.append(*entry.order);
    filteredHistoryOrders = result;
    notify();
}

// Without a result from the read, the closed shifts listed before are kept.
QCoro::Task<void> Shifts::refreshShiftHistory()
{
    QPointer<Shifts> self(this);
    const std::optional<QList<Shift>> shifts = co_await readForCashier<QList<Shift>>(
        this, m_state, [](ApiService& api, const QString& cashierId) { return api.fetchClosedShifts(cashierId); },
        QStringLiteral("Error refreshing shift history: "));
    if (!self || !shifts)
        co_return;
    closedShifts = *shifts;
    notify();
}

// Throws when permission is lacking, when a pending write stands in the way or when the void is
// refused. A call made while m_voidingOrder is set returns quietly instead.
QCoro::Task<void> Shifts::voidHistoryOrder(int orderId, bool supervisorApproved)
{
    if (m_voidingOrder)
        co_return;
    const Session& session = m_state.session();
    if (!session.isAdmin() && !session.hasPermission(QStringLiteral("void_invoice")) && !supervisorApproved)
        throw std::runtime_error("Unauthorized: void_invoice permission or admin authorization required.");
    // A sale of this order still held owns it, and a write of it may still land: either could
    // undo the void. The invoice is voided once they have landed.
    const QList<int> voided{orderId};
    QPointer<Shifts> asking(this);
    // The answer is a translation key, and an empty one means that the void may go ahead.
    const QString why = co_await m_state.pendingWrites().whyNot(voided, PendingWrites::Purpose::voidOrder);
    if (!asking)
        co_return;
    if (!why.isEmpty())
        throw std::runtime_error(::tr(why).toStdString());

    m_voidingOrder = true;
    notify();
    QPointer<Shifts> self(this);
    // The exception is kept so that the flag is lowered in one place for both catches. It is
    // rethrown even if this object has gone, as the caller still has to learn that the void
    // failed.
    std::exception_ptr refused;
    try {
        co_await m_state.pendingWrites().send(PendingWrites::OrderWrite::Kind::voidOrder, orderId, Json());
    } catch (const std::exception& error) {
        qCWarning(lcState).noquote() << QStringLiteral("Error voiding order: ") + errorText(error);
        refused = std::current_exception();
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused) {
        if (self) {
            m_voidingOrder = false;
            notify();
        }
        std::rethrow_exception(refused);
    }
    if (!self)
        co_return;
    // The void went through: what the re-reads meet is only logged, never reported as a failure.
    co_await refreshActiveShift();
    if (!self)
        co_return;
    co_await fetchHistoryOrders();
    if (!self)
        co_return;
    // The flag stays up through the re-reads, so another void cannot start from a list that does
    // not show this one yet.
    m_voidingOrder = false;
    notify();
}
