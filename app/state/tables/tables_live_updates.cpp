#include "state/tables/tables.h"

#include "l10n/app_localizations.h"
#include "models/json_read.h"
#include "models/order_status.h"
#include "models/service_type.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/lines_left_out.h"
#include "state/order_json.h"
#include "state/pos_state.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

// "OrderUpdated" from the order hub: what another terminal or the back office changed.

namespace {
using Json = nlohmann::ordered_json;

std::optional<QString> textOf(const Json& update, const char* key)
{
    const auto it = update.find(key);
    if (it == update.end() || it->is_null())
        return std::nullopt;
    return JsonRead::textForm(*it);
}

std::optional<int> idOf(const Json& update, const char* key)
{
    const auto text = textOf(update, key);
    return text ? JsonRead::parseWhole(*text) : std::nullopt;
}

QString shown(const std::optional<QString>& value) { return value.value_or(QStringLiteral("null")); }

// Whether the back office's copy of the active order reads as the cart holds it now: the same
// status, the same lines (product, quantities, discount, options, comment, unit) and the same
// total. The back office tells every terminal of each change, this one's own pushes too; an echo
// of what the cart already holds needs no reload, and no loading card over the sale.
bool holdsTheCart(const Json& remote, const ActiveOrder& order)
{
    if (!remote.is_object()
        || StoredWord<OrderStatus>::fromStored(OrderJson::textOrNone(remote, "status")) != order.activeOrderStatus())
        return false;
    const auto rows = remote.find("orderItems");
    QList<CartItem> lines;
    try {
        lines = order.readOrderLines(rows != remote.end() ? *rows : Json());
    } catch (const std::exception&) {
        return false;
    }
    if (lines.size() != order.items().size())
        return false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const CartItem& a = lines[i];
        const CartItem& b = order.items()[i];
        if (a.product.id != b.product.id || !qFuzzyCompare(1 + a.quantity, 1 + b.quantity)
            || !qFuzzyCompare(1 + a.printedQuantity, 1 + b.printedQuantity) || a.discountType != b.discountType
            || !qFuzzyCompare(1 + a.discountValue, 1 + b.discountValue) || a.selectedModifiers != b.selectedModifiers
            || a.comment.value_or(QString()) != b.comment.value_or(QString()) || a.serialNumber != b.serialNumber)
            return false;
    }
    const auto total = remote.find("totalAmount");
    return total != remote.end() && total->is_number() && std::abs(total->get<double>() - order.total()) < 0.005;
}
QString shown(const std::optional<int>& value) { return value ? QString::number(*value) : QStringLiteral("null"); }

} // namespace

// The cart's order as a reload found it, to tell whether the reload took it away. A sale of
// this terminal held in the outbox owns its order: what becomes of it is this terminal's doing.
struct Tables::OpenOrder {
    std::optional<int> id;
    bool hasLines = false;
    bool held = false;
    Json confirmedLines; // the lines the back office last confirmed to this terminal

    static OpenOrder of(const ActiveOrder& order)
    {
        const Json& shape = order.confirmedShape();
        return {order.activeOrderId(), !order.items().isEmpty(), !order.heldSaleKey().isEmpty(),
                shape.is_object() ? shape.value("lines", Json::array()) : Json::array()};
    }
    bool endedBy(const ActiveOrder& now) const
    {
        return !held && ((id && now.activeOrderId() != id) || (hasLines && now.items().isEmpty()));
    }
    // The ended order read back as another till's invoice: the lines of this terminal's that the
    // payment left out, which the back office dropped with the order's other lines.
    Json leftOutBy(const std::optional<Json>& read) const
    {
        if (!id || !read || !OrderJson::isOrder(*read, id)
            || !isText(OrderJson::textOf(*read, "status").value_or(QString()), OrderStatus::invoice))
            return Json::array();
        return LinesLeftOut::missing(confirmedLines, OrderJson::shapeOf(*read)["lines"]);
    }
};

// A busy branch sends many updates a second; each refresh reads the floors and every order, so
// the updates that arrive while one runs ask for a single refresh after it, which reads what
// they all changed. Refreshes also start at least a second apart: a refresh quicker than the
// updates come would otherwise be followed by one after another, each soon out of date. With the
// floor plan's own timer that makes two refreshes a second at the most.
static std::chrono::milliseconds g_liveRefreshSpacing{1000};

void Tables::setLiveRefreshSpacingForTesting(int ms) { g_liveRefreshSpacing = std::chrono::milliseconds(ms); }

void Tables::requestLiveRefresh()
{
    if (m_liveRefreshRunning) {
        m_liveRefreshQueued = true;
        return;
    }
    runLiveRefreshes(); // not awaited
}

QCoro::Task<void> Tables::runLiveRefreshes()
{
    QPointer<Tables> self(this);
    m_liveRefreshRunning = true;
    do {
        m_liveRefreshQueued = false;
        QElapsedTimer started;
        started.start();
        co_await refreshTables(true);
        if (!self)
            co_return;
        // Updates that come before the spacing has passed wait for the next refresh, also after a
        // refresh that was asked alone. A timer may wake a little early: the whole spacing passes.
        while (started.elapsed() < g_liveRefreshSpacing.count()) {
            const auto left = g_liveRefreshSpacing - std::chrono::milliseconds(started.elapsed());
            co_await QCoro::sleepFor(std::max(left, std::chrono::milliseconds(1)));
            if (!self)
                co_return;
        }
    } while (m_liveRefreshQueued);
    m_liveRefreshRunning = false;
}

// The cart's share of a burst: what the updates asked while one pass ran is done once after it.
// A reload reads what every update before it changed.
QCoro::Task<void> Tables::runLiveCartWork()
{
    ActiveOrder& order = m_state.order();
    QPointer<Tables> self(this);
    m_liveCartRunning = true;
    try {
        while (m_liveCartQueued.any()) {
            co_await spaceLiveCartPasses();
            if (!self)
                co_return;
            LiveCartWork work = std::exchange(m_liveCartQueued, LiveCartWork{});
            if (order.isWritingOrder())
                continue;
            // A read of the cart begun since the last update came knows what they changed. So does
            // the cashier's choice made since (another service type, table or order), which a
            // reload now would undo: another party's order could take the cart's place.
            if (order.cartTurn() != work.cartTurn && !work.passList)
                continue;
            m_liveCartLastPass.start();
            std::optional<Json> remote; // the cart's order as this pass read it
            co_await weighLiveCartWork(work, remote);
            if (!self)
                co_return;
            // A push begun while the copy was read is newer than both.
            if (!work.reload || order.isWritingOrder() || order.cartTurn() != work.cartTurn)
                continue;
            co_await reloadLiveCart(std::move(remote));
            if (!self)
                co_return;
        }
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        m_liveCartQueued = {};
        qCDebug(lcState).noquote() << QStringLiteral("Error in handleRemoteOrderUpdate: ")
                + QString::fromUtf8(error.what());
    }
    m_liveCartRunning = false;
}

// Passes start the spacing apart, like the floors' refreshes: the updates of a burst that names
// the open order merge into one pass after the spacing, which reads what they all changed. The
// first update after a quiet while is read at once.
QCoro::Task<void> Tables::spaceLiveCartPasses()
{
    QPointer<Tables> self(this);
    while (m_liveCartLastPass.isValid() && m_liveCartLastPass.elapsed() < g_liveRefreshSpacing.count()) {
        const auto left = g_liveRefreshSpacing - std::chrono::milliseconds(m_liveCartLastPass.elapsed());
        co_await QCoro::sleepFor(std::max(left, std::chrono::milliseconds(1)));
        if (!self)
            co_return;
    }
}

QCoro::Task<void> Tables::weighLiveCartWork(LiveCartWork& work, std::optional<Json>& remote)
{
    ActiveOrder& order = m_state.order();
    QPointer<Tables> self(this);
    if (work.passList) {
        co_await fetchActiveOrderPassOrders();
        if (!self)
            co_return;
        work.reload = work.reload || (order.passCode() && !order.passCode()->isEmpty());
    }
    if (work.reload || !work.compareOrderId || order.cartTurn() != work.cartTurn
        || order.activeOrderId() != work.compareOrderId)
        co_return;
    const int orderId = *work.compareOrderId;
    remote = co_await m_state.api().fetchOrderById(orderId);
    if (!self)
        co_return;
    if (remote && order.activeOrderId() == orderId && holdsTheCart(*remote, order)) {
        qCDebug(lcState).noquote()
            << QStringLiteral("Real-time sync: Active order (%1) already as the cart holds it").arg(orderId);
    } else {
        qCDebug(lcState).noquote()
            << QStringLiteral("Real-time sync: Auto-reloading matched active order (%1)").arg(orderId);
        work.reload = true;
    }
}

QCoro::Task<void> Tables::reloadLiveCart(std::optional<Json> remote)
{
    ActiveOrder& order = m_state.order();
    QPointer<Tables> self(this);
    const OpenOrder before = OpenOrder::of(order);
    const quint64 asked = order.cartTurn();
    // The quiet refresh of the burst reads the floors already.
    QCoro::Task<void> reload = order.serviceType() == ServiceType::dineIn && m_selectedTable
        ? selectTable(*m_selectedTable)
        : order.reloadCurrentOrder();
    const quint64 reading = order.cartTurn(); // the reload's read has begun, if it makes one
    co_await std::move(reload);
    if (!self)
        co_return;
    // A sale of this terminal begun meanwhile ends the order itself, a failed read knows nothing
    // of it, and an overtaken one left the cart to the cashier.
    const bool landed = reading != asked && order.readLanded(reading);
    if (landed && before.endedBy(order) && !order.isWritingOrder() && !order.orderLoadError()) {
        emit order.orderEndedElsewhere();
        co_await sayLinesPaidWithout(before, std::move(remote));
    }
}

// Paid elsewhere: the back office took that invoice's lines in place of the order's, so lines
// this terminal had confirmed may be on no order now.
QCoro::Task<void> Tables::sayLinesPaidWithout(const OpenOrder& before, std::optional<Json> remote)
{
    QPointer<Tables> self(this);
    if (!before.confirmedLines.empty() && before.id && !(remote && OrderJson::isOrder(*remote, before.id))) {
        try {
            remote = co_await m_state.api().fetchOrderById(*before.id);
        } catch (const std::exception& error) {
            remote.reset();
            qCDebug(lcState).noquote() << QStringLiteral("Real-time sync: Ended order not read: ")
                    + QString::fromUtf8(error.what());
        }
    }
    if (!self)
        co_return;
    const Json leftOut = before.leftOutBy(remote);
    if (leftOut.empty())
        co_return;
    const QString shown = LinesLeftOut::shown(leftOut);
    qCWarning(lcState).noquote()
        << QStringLiteral("Real-time sync: Order %1 paid elsewhere without %2").arg(*before.id).arg(shown);
    ToastService::warning(
        ::tr(QStringLiteral("paid_elsewhere_without_lines")).replace(QStringLiteral("{lines}"), shown));
}

QCoro::Task<void> Tables::handleRemoteOrderUpdate(Json update)
{
    ActiveOrder& order = m_state.order();
    QPointer<Tables> self(this);
    try {
        const std::optional<int> orderId = idOf(update, "orderId");
        const std::optional<int> tableId = idOf(update, "tableId");
        const std::optional<QString> type = textOf(update, "serviceType");
        const std::optional<QString> branch = textOf(update, "branchId");

        const QString current = m_state.api().branchId().value_or(QStringLiteral("1"));
        if (branch && !branch->isEmpty() && *branch != current) {
            qCDebug(lcState).noquote() << QStringLiteral("Real-time sync: Ignored update for branch ") + *branch
                    + QStringLiteral(" (Current branch: ") + current + QLatin1Char(')');
            co_return;
        }
        if (orderId)
            emit orderUpdateHeard(*orderId);
        if (!orderId || !echoesOwnWrite(*orderId))
            noteOrdersChanged(); // a floors' read already on its way may not show it
        // Our own push would come back as an update: reloading then would undo the cashier's typing.
        // The invoice of a sale being completed comes back too, while its receipt is still read
        // from the cart.
        if (order.isWritingOrder()) {
            qCDebug(lcState).noquote() << QStringLiteral(
                "Real-time sync: Ignored remote reload while local order sync is in-flight");
            co_return;
        }
        const std::optional<int> currentTable =
            m_selectedTable ? std::optional<int>(m_selectedTable->id) : std::nullopt;
        qCDebug(lcState).noquote() << QStringLiteral("Real-time sync: Received update for order: %1, table: %2, "
                                                     "serviceType: %3. Current activeOrderId: %4, "
                                                     "current table: %5, current service: %6")
                                          .arg(shown(orderId), shown(tableId), shown(type),
                                               shown(order.activeOrderId()), shown(currentTable),
                                               toText(order.serviceType()));

        requestLiveRefresh();

        LiveCartWork work;
        if (order.activeOrderId() && orderId && *order.activeOrderId() == *orderId) {
            work.compareOrderId = *orderId;
        } else if (order.serviceType() == ServiceType::dineIn && m_selectedTable && tableId
                   && *tableId == m_selectedTable->id) {
            qCDebug(lcState).noquote() << QStringLiteral("Real-time sync: Auto-reloading current table order (")
                    + m_selectedTable->name + QLatin1Char(')');
            work.reload = true;
        } else if (order.serviceType() == ServiceType::orderPass) {
            qCDebug(lcState).noquote() << QStringLiteral("Real-time sync: Auto-reloading Order Pass orders");
            work.passList = true;
        } else if (order.serviceType() != ServiceType::dineIn && type) {
            // Their text may go on after the type's own.
            if (type->trimmed().startsWith(toText(order.serviceType()), Qt::CaseInsensitive)) {
                qCDebug(lcState).noquote() << QStringLiteral("Real-time sync: Auto-reloading service type (")
                        + toText(order.serviceType()) + QLatin1Char(')');
                work.reload = true;
            }
        }
        if (!work.any())
            co_return;
        // What updates asked before the cart was last read, or before the cashier's last choice,
        // is done with: only the order passes' list still waits for its read.
        if (m_liveCartQueued.cartTurn != order.cartTurn()) {
            m_liveCartQueued.reload = false;
            m_liveCartQueued.compareOrderId.reset();
        }
        m_liveCartQueued.passList = m_liveCartQueued.passList || work.passList;
        m_liveCartQueued.reload = m_liveCartQueued.reload || work.reload;
        if (work.compareOrderId)
            m_liveCartQueued.compareOrderId = work.compareOrderId;
        m_liveCartQueued.cartTurn = order.cartTurn();
        if (m_liveCartRunning)
            co_return; // the running pass takes it up when it ends
        co_await runLiveCartWork();
    } catch (const std::exception& error) {
        if (self)
            qCDebug(lcState).noquote() << QStringLiteral("Error in handleRemoteOrderUpdate: ")
                    + QString::fromUtf8(error.what());
    }
}
