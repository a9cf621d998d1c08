/*
 * Reacts to one order update pushed from elsewhere by deciding how much of this terminal's view
 * must be read again. Updates for another branch, or arriving while a local sync or sale
 * completion is running, are dropped first. The others start a table refresh, then pass through a
 * chain of cases, exact order first and service type last, of which at most one reloads the order.
 * Failures are logged and do not reach the caller.
 */
#include "state/tables.h"

#include "models/json_read.h"
#include "models/service_type.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "state/active_order.h"
#include "state/pos_state.h"

#include <QPointer>

// "OrderUpdated" from the order hub: what another terminal or the back office changed.

namespace {
using Json = nlohmann::ordered_json;

// An absent key and a null give the same answer, so callers need one test for both.
std::optional<QString> textOf(const Json& update, const char* key)
{
    const auto it = update.find(key);
    if (it == update.end() || it->is_null())
        return std::nullopt;
    return JsonRead::textForm(*it);
}

// Goes through the text form instead of a typed read, so an id that does not parse as a whole
// number is none, like an absent one.
std::optional<int> idOf(const Json& update, const char* key)
{
    const auto text = textOf(update, key);
    return text ? JsonRead::parseWhole(*text) : std::nullopt;
}

QString shown(const std::optional<QString>& value) { return value.value_or(QStringLiteral("null")); }
QString shown(const std::optional<int>& value) { return value ? QString::number(*value) : QStringLiteral("null"); }

} // namespace

QCoro::Task<void> Tables::handleRemoteOrderUpdate(Json update)
{
    ActiveOrder& order = m_state.order();
    // The object may be destroyed while the coroutine is suspended; this pointer then turns null,
    // so it is tested before members are used after a wait.
    QPointer<Tables> self(this);
    try {
        const std::optional<int> orderId = idOf(update, "orderId");
        const std::optional<int> tableId = idOf(update, "tableId");
        const std::optional<QString> type = textOf(update, "serviceType");
        const std::optional<QString> branch = textOf(update, "branchId");

        const QString current = m_state.api().branchId().value_or(QStringLiteral("1"));
        // An update that names no branch, or an empty one, is let through. With no branch set on
        // the API, "1" is taken as ours, so an update for "2" stops here.
        if (branch && !branch->isEmpty() && *branch != current) {
            qCDebug(lcState).noquote() << QStringLiteral("Real-time sync: Ignored update for branch ") + *branch
                    + QStringLiteral(" (Current branch: ") + current + QLatin1Char(')');
            co_return;
        }
        // Our own push would come back as an update: reloading then would undo the cashier's typing.
        // The invoice of a sale being completed comes back too, while its receipt is still read
        // from the cart.
        if (order.syncRequestCount > 0 || order.isSyncingOrder || order.isCompletingSale) {
            qCDebug(lcState).noquote() << QStringLiteral(
                "Real-time sync: Ignored remote reload while local order sync is in-flight");
            co_return;
        }
        const std::optional<int> currentTable = selectedTable ? std::optional<int>(selectedTable->id) : std::nullopt;
        qCDebug(lcState).noquote() << QStringLiteral("Real-time sync: Received update for order: %1, table: %2, "
                                                     "serviceType: %3. Current activeOrderId: %4, "
                                                     "current table: %5, current service: %6")
                                          .arg(shown(orderId), shown(tableId), shown(type), shown(order.activeOrderId),
                                               shown(currentTable), order.serviceType);

        refreshTables(true); // not awaited

        // The order of the cases matters: the order on screen wins whatever the service type. A
        // dine-in terminal whose order and table both differ matches no case and gets the table
        // refresh alone.
        if (order.activeOrderId && orderId && *order.activeOrderId == *orderId) {
            qCDebug(lcState).noquote()
                << QStringLiteral("Real-time sync: Auto-reloading matched active order (%1)").arg(*orderId);
            co_await order.reloadCurrentOrder();
        } else if (isText(order.serviceType, ServiceType::dineIn) && selectedTable && tableId
                   && *tableId == selectedTable->id) {
            qCDebug(lcState).noquote() << QStringLiteral("Real-time sync: Auto-reloading current table order (")
                    + selectedTable->name + QLatin1Char(')');
            co_await order.reloadCurrentOrder();
        } else if (isText(order.serviceType, ServiceType::orderPass)) {
            qCDebug(lcState).noquote() << QStringLiteral("Real-time sync: Auto-reloading Order Pass orders");
            co_await fetchActiveOrderPassOrders();
            // The pass list is fetched first; the cart is reloaded only when a pass is chosen, and
            // only if this object outlived the fetch.
            if (self && order.passCode && !order.passCode->isEmpty())
                co_await order.reloadCurrentOrder();
        } else if (!isText(order.serviceType, ServiceType::dineIn) && type) {
            const QString theirs = type->trimmed().toLower();
            const QString ours = order.serviceType.trimmed().toLower();
            // The longer remote name matches, not the reverse: " Delivery-App " becomes
            // "delivery-app" and matches a local "Delivery", while a remote "delivery" does not
            // match a local "Delivery-App".
            if (theirs == ours || theirs.startsWith(ours)) {
                qCDebug(lcState).noquote() << QStringLiteral("Real-time sync: Auto-reloading service type (")
                        + order.serviceType + QLatin1Char(')');
                co_await order.reloadCurrentOrder();
            }
        }
    } catch (const std::exception& error) {
        if (self)
            qCDebug(lcState).noquote() << QStringLiteral("Error in handleRemoteOrderUpdate: ")
                    + QString::fromUtf8(error.what());
    }
}
