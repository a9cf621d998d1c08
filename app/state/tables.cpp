/*
 * Brings the floors, their tables and the open orders on them together for the floor plan, and
 * holds which floor and table are selected. A refresh fetches floors, then orders, takes both over
 * in takeFloors, loads the stored layouts and has the layout store place the tiles; that order
 * matters because placement depends on the fresh floors and the stored mode. Picking, leaving or
 * changing a table hands over to the order part.
 */
#include "state/tables.h"

#include "models/json_read.h"
#include "models/order_status.h"
#include "models/table_arrangement.h"
#include "models/table_status.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "state/active_order.h"
#include "state/pos_state.h"
#include "state/table_layout_store.h"
#include "state/terminal_settings.h"

#include <QPointer>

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
    dineInWebOrderBaseUrl = state.settings().defaultText(TerminalSettings::Pref::dineInWebOrderBaseUrl);
}

QCoro::Task<void> Tables::refreshTables(bool silent)
{
    // The object may be destroyed while a fetch is pending, so self is checked after each co_await
    // before a member is touched.
    QPointer<Tables> self(this);
    if (!silent) {
        isLoadingTables = true;
        tablesError.reset();
        notify();
    }
    try {
        const QList<FloorModel> read = co_await m_state.api().fetchFloors();
        if (!self)
            co_return;
        const QMap<int, QList<Json>> openByTable = co_await fetchOpenOrdersByTable();
        if (!self)
            co_return;
        // Reached once both fetches are done, so a failed floor fetch leaves the previous floors
        // and statuses standing.
        takeFloors(read, openByTable);
        co_await m_state.tableLayouts().loadTableLayoutsFromPrefs();
        if (!self)
            co_return;
        placeTablesOnTheFloorPlan();
        tablesError.reset();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        qCDebug(lcState).noquote() << QStringLiteral("Error refreshing tables: ") + QString::fromUtf8(error.what());
        // A silent refresh that fails leaves tablesError as it was; one that succeeds clears it,
        // silent or not.
        if (!silent)
            tablesError = QString::fromUtf8(error.what()).remove(QStringLiteral("Exception: "));
    }
    if (!silent)
        isLoadingTables = false;
    notify();
}

QCoro::Task<QMap<int, QList<Tables::Json>>> Tables::fetchOpenOrdersByTable()
{
    QMap<int, QList<Json>> grouped;
    // A failed order fetch stays in here: it is logged and the refresh goes on, with tables that
    // have no grouped order taken as available.
    try {
        const QList<Json> orders = co_await m_state.api().fetchOrders();
        for (const Json& order : orders) {
            const auto table = order.find("tableId");
            if (table == order.end() || !isOpenOrderStatus(statusOf(order)))
                continue;
            if (const std::optional<int> tableId = JsonRead::checkedNumber<int>(*table))
                grouped[*tableId].append(order);
        }
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error fetching all orders for tables: ")
                + QString::fromUtf8(error.what());
    }
    co_return grouped;
}

void Tables::takeFloors(const QList<FloorModel>& read, const QMap<int, QList<Json>>& openByTable)
{
    floors = read;
    // The chosen floor is found again by id, as the list is new; if it is gone, the first floor
    // takes its place. An empty list leaves selectedFloor untouched.
    if (!floors.isEmpty()) {
        const auto same = selectedFloor
            ? std::find_if(floors.begin(), floors.end(),
                           [this](const FloorModel& f) { return f.id == selectedFloor->id; })
            : floors.end();
        selectedFloor = same != floors.end() ? *same : floors.first();
    }
    for (FloorModel& floor : floors) {
        for (TableModel& table : floor.tables) {
            const QList<Json> open = openByTable.value(table.id);
            // One billing order decides the table: with three open orders of which one is billing,
            // the status is billing, not occupied.
            const bool billing = std::any_of(open.begin(), open.end(),
                                             [](const Json& o) { return statusOf(o) == OrderStatus::billing; });
            table.status = open.isEmpty() ? TableStatus::available
                : billing                 ? TableStatus::billing
                                          : TableStatus::occupied;
        }
    }
    // Run after the statuses are set, so the copy in selectedTable carries the new one; a table no
    // longer on any floor clears the selection.
    if (selectedTable) {
        std::optional<TableModel> found;
        for (const FloorModel& floor : floors) {
            for (const TableModel& table : floor.tables)
                if (table.id == selectedTable->id) {
                    found = table;
                    break;
                }
            if (found)
                break;
        }
        selectedTable = found;
    }
    tableOrders = openByTable;
}

void Tables::placeTablesOnTheFloorPlan()
{
    // "Auto" follows the current table count at every refresh; dragged positions stay and only
    // newcomers are placed.
    TableLayoutStore& layouts = m_state.tableLayouts();
    // Arranging also saves and notifies; seeding does neither, and refreshTables notifies at its
    // end.
    if (layouts.tableArrangementMode == TableArrangement::automatic || layouts.tableLayouts.isEmpty())
        layouts.autoArrangeTables();
    else
        layouts.seedTableLayouts();
}

QCoro::Task<void> Tables::selectTable(TableModel table, std::optional<int> forceOrderId)
{
    // Copied first, because table is moved into the call below.
    selectedTable = table;
    isChangingTable = false;
    co_await m_state.order().loadTableOrder(std::move(table), forceOrderId);
}

void Tables::selectFloor(const FloorModel& floor)
{
    selectedFloor = floor;
    selectedTable.reset();
    notify();
}

QCoro::Task<void> Tables::cancelChangeTable()
{
    QPointer<Tables> self(this);
    if (!selectedTable) {
        // Closing the floor plan without a table leaves dine-in for the counter.
        co_await m_state.order().leaveDineInForCounter();
        if (!self)
            co_return;
    } else {
        isChangingTable = false;
    }
    notify();
}

void Tables::startChangeTable()
{
    isChangingTable = true;
    // With no table selected, cancelChangeTable takes the way to the counter unless one is picked
    // by then.
    selectedTable.reset();
    m_state.order().leaveForAnotherTable(); // notifies
    refreshTables();                        // not awaited: the floor plan shows its own progress
}
