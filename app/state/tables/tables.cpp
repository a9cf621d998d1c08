#include "state/tables/tables.h"

#include "l10n/app_localizations.h"
#include "models/json_read.h"
#include "models/order_status.h"
#include "models/table_arrangement.h"
#include "models/table_status.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/signal_wait.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/table_layout_store/table_layout_store.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <algorithm>
#include <functional>

namespace {
std::optional<OrderStatus> statusOf(const nlohmann::ordered_json& order)
{
    const auto status = order.find("status");
    if (status == order.end() || !status->is_string())
        return std::nullopt;
    return fromText<OrderStatus>(QString::fromStdString(status->get<std::string>()));
}
} // namespace

Tables::Tables(PosState& state) : QObject(&state), m_state(state)
{
    m_dineInWebOrderBaseUrl = state.settings().defaultText(TerminalSettings::Pref::dineInWebOrderBaseUrl);
    // Any request but a read may have changed orders; it has landed, if at all, once it ended.
    connect(&state.api().network(), &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) {
        const QByteArray verb = reply->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
        const bool read = reply->operation() == QNetworkAccessManager::GetOperation
            || reply->operation() == QNetworkAccessManager::HeadOperation || verb == "GET" || verb == "HEAD";
        if (read)
            return;
        noteOrdersChanged();
    });
    // The hub tells this terminal of its own changes to an order too: the door says which.
    connect(&state.pendingWrites(), &PendingWrites::orderWriteAnswered, this, &Tables::ownOrderWriteEnded);
    m_echoClock.start();
    // An operation cut short and finished later (by a read-back pass or a restart): the floors
    // and the cart take its result, and the cashier reads it.
    connect(&state.pendingWrites(), &PendingWrites::operationEnded, this,
            [this](const OrderOperation& operation, PendingWrites::OperationEnd end, bool later) {
                if (later)
                    takeOperationEnd(operation, end); // not awaited: it refreshes on its own
            });
}

void Tables::pruneEchoes()
{
    const qint64 now = m_echoClock.elapsed();
    m_echoes.erase(std::remove_if(m_echoes.begin(), m_echoes.end(),
                                  [now](const Echo& echo) { return now - echo.at > kEchoWindowMs; }),
                   m_echoes.end());
}

void Tables::ownOrderWriteEnded(int orderId)
{
    pruneEchoes();
    // An update for the order that came while the write was on its way may have been its echo.
    const auto early = std::find_if(m_echoes.begin(), m_echoes.end(),
                                    [orderId](const Echo& e) { return e.orderId == orderId && e.updateFirst; });
    if (early != m_echoes.end())
        m_echoes.erase(early);
    else
        m_echoes.append({orderId, m_echoClock.elapsed(), false});
}

bool Tables::echoesOwnWrite(int orderId)
{
    pruneEchoes();
    const auto expected = std::find_if(m_echoes.begin(), m_echoes.end(),
                                       [orderId](const Echo& e) { return e.orderId == orderId && !e.updateFirst; });
    if (expected != m_echoes.end()) {
        m_echoes.erase(expected);
        return true;
    }
    m_echoes.append({orderId, m_echoClock.elapsed(), true});
    return false;
}

QCoro::Task<void> Tables::refreshTables(bool silent)
{
    QPointer<Tables> self(this);
    if (!silent) {
        m_isLoadingTables = true;
        m_tablesError.reset();
        notify();
    }
    const std::shared_ptr<FloorRead> read = currentFloorRead();
    while (!read->done) {
        co_await SignalWait(this, &Tables::floorsRead);
        if (!self)
            co_return;
    }
    try {
        if (!read->floors)
            throw std::runtime_error(read->floorError.toStdString());
        // A read sent before one whose floors were taken already knows less.
        if (read->number > m_floorReadTaken) {
            takeFloors(*read->floors, read->openByTable);
            m_floorReadTaken = read->number;
        }
        co_await m_state.tableLayouts().loadTableLayoutsFromPrefs();
        if (!self)
            co_return;
        placeTablesOnTheFloorPlan();
        m_tablesError.reset();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        qCDebug(lcState).noquote() << QStringLiteral("Error refreshing tables: ") + QString::fromUtf8(error.what());
        if (!silent)
            m_tablesError = QString::fromUtf8(error.what()).remove(QStringLiteral("Exception: "));
    }
    if (!silent)
        m_isLoadingTables = false;
    notify();
}

std::shared_ptr<Tables::FloorRead> Tables::currentFloorRead()
{
    // A read already answered, or sent before the orders may have changed, could miss what the
    // caller has just done or been told of.
    if (m_floorRead && !m_floorRead->done && m_floorRead->changes == m_orderChanges)
        return m_floorRead;
    m_floorRead = std::make_shared<FloorRead>();
    m_floorRead->number = ++m_floorReadsSent;
    m_floorRead->changes = m_orderChanges;
    runFloorRead(m_floorRead); // not awaited: every caller waits for floorsRead
    return m_floorRead;
}

QCoro::Task<void> Tables::runFloorRead(std::shared_ptr<FloorRead> read)
{
    QPointer<Tables> self(this);
    try {
        QList<FloorModel> floorList = co_await m_state.api().fetchFloors();
        if (!self)
            co_return;
        read->floors = std::move(floorList);
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        read->floorError = QString::fromUtf8(error.what());
    }
    if (read->floors) {
        read->openByTable = co_await fetchOpenOrdersByTable();
        if (!self)
            co_return;
    }
    read->done = true;
    emit floorsRead();
}

QCoro::Task<QMap<int, QList<Tables::Json>>> Tables::fetchOpenOrdersByTable()
{
    QMap<int, QList<Json>> grouped;
    try {
        const std::function<void(const Json&)> keepOpen = [&grouped](const Json& order) {
            const auto table = order.find("tableId");
            if (table == order.end() || !isOpenOrderStatus(statusOf(order)))
                return;
            if (const std::optional<int> tableId = JsonRead::checkedNumber<int>(*table))
                grouped[*tableId].append(order);
        };
        // A day's list is mostly closed orders: those are passed over by their status unread.
        const JsonObjectStream::Pass openOnly{"status", [](std::string_view status) {
                                                  return isOpenOrderStatus(fromText<OrderStatus>(
                                                      QString::fromUtf8(status.data(), qsizetype(status.size()))));
                                              }};
        co_await m_state.api().readOrders(keepOpen, openOnly);
    } catch (const std::exception& error) {
        // A list that cannot be read at all keeps nothing of what its first part gave; of a list
        // read whole, the orders grouped before its element that is no order stay.
        if (!dynamic_cast<const ApiService::ListElementError*>(&error))
            grouped.clear();
        qCDebug(lcState).noquote() << QStringLiteral("Error fetching all orders for tables: ")
                + QString::fromUtf8(error.what());
    }
    co_return grouped;
}

void Tables::setTableStatus(int tableId, TableStatus status)
{
    if (m_selectedTable && m_selectedTable->id == tableId)
        m_selectedTable->status = status;
    for (FloorModel& floor : m_floors) {
        for (TableModel& table : floor.tables) {
            if (table.id == tableId)
                table.status = status;
        }
    }
}

void Tables::takeFloors(const QList<FloorModel>& read, const QMap<int, QList<Json>>& openByTable)
{
    m_floors = read;
    if (!m_floors.isEmpty()) {
        const auto same = m_selectedFloor
            ? std::find_if(m_floors.begin(), m_floors.end(),
                           [this](const FloorModel& f) { return f.id == m_selectedFloor->id; })
            : m_floors.end();
        m_selectedFloor = same != m_floors.end() ? *same : m_floors.first();
    }
    for (FloorModel& floor : m_floors) {
        for (TableModel& table : floor.tables) {
            const QList<Json> open = openByTable.value(table.id);
            const bool billing = std::any_of(open.begin(), open.end(),
                                             [](const Json& o) { return statusOf(o) == OrderStatus::billing; });
            table.status = open.isEmpty() ? TableStatus::available
                : billing                 ? TableStatus::billing
                                          : TableStatus::occupied;
        }
    }
    if (m_selectedTable) {
        std::optional<TableModel> found;
        for (const FloorModel& floor : m_floors) {
            for (const TableModel& table : floor.tables)
                if (table.id == m_selectedTable->id) {
                    found = table;
                    break;
                }
            if (found)
                break;
        }
        m_selectedTable = found;
    }
    m_tableOrders = openByTable;
}

void Tables::placeTablesOnTheFloorPlan()
{
    // "Auto" follows the current table count at every refresh; dragged positions stay and only
    // newcomers are placed.
    TableLayoutStore& layouts = m_state.tableLayouts();
    if (layouts.tableArrangementMode == TableArrangement::automatic || layouts.tableLayouts.isEmpty())
        layouts.autoArrangeTables();
    else
        layouts.seedTableLayouts();
}

QCoro::Task<void> Tables::selectTable(TableModel table, std::optional<int> forceOrderId)
{
    QPointer<Tables> self(this);
    m_selectedTable = table;
    m_isChangingTable = false;
    // A move, split or merge cut short at this table is finished before the cart stands on it:
    // the cart's own writes would otherwise go over what the operation still owes.
    if (m_state.pendingWrites().owedOperationOn(std::nullopt, table.id)) {
        const bool finished = co_await m_state.pendingWrites().finishOperations(table.id);
        if (!self)
            co_return;
        if (!finished) {
            ToastService::warning(::tr(QStringLiteral("order_operation_unfinished")));
            if (m_selectedTable && m_selectedTable->id == table.id)
                m_selectedTable.reset();
            m_state.order().leaveOrderMovedAway();
            m_state.order().notify();
            notify();
            co_return;
        }
        if (!m_selectedTable || m_selectedTable->id != table.id)
            co_return; // the cashier chose another table meanwhile
    }
    co_await m_state.order().loadTableOrder(std::move(table), forceOrderId);
}

void Tables::selectFloor(const FloorModel& floor)
{
    m_selectedFloor = floor;
    m_selectedTable.reset();
    notify();
}

QCoro::Task<void> Tables::cancelChangeTable()
{
    QPointer<Tables> self(this);
    if (!m_selectedTable) {
        // Closing the floor plan without a table leaves dine-in for the counter.
        co_await m_state.order().leaveDineInForCounter();
        if (!self)
            co_return;
    } else {
        m_isChangingTable = false;
    }
    notify();
}

void Tables::pickCartTable()
{
    m_isChangingTable = true;
    m_selectedTable.reset();
    refreshTables(); // not awaited: the floor plan shows its own progress
}

void Tables::startChangeTable()
{
    m_isChangingTable = true;
    m_selectedTable.reset();
    m_state.order().leaveForAnotherTable(); // notifies
    refreshTables();                        // not awaited: the floor plan shows its own progress
}
