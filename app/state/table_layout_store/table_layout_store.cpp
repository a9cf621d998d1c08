/*
 * Keeps the floor-plan positions of tables in memory and in the preference store, and works out
 * positions for tables that need one. Two ways of placing share the same column helpers:
 * autoArrangeTables lays the floors out afresh, while seedTableLayouts gives a free slot to tables
 * that have no layout. Drags change memory and mark the table in m_draggedSinceSave, which makes a
 * later load skip it until a save succeeds.
 */
#include "state/table_layout_store/table_layout_store.h"

#include "models/json_read.h"
#include "models/record_error.h"
#include "shell/log_categories.h"
#include "state/preference_store/preference_store.h"
#include "state/terminal_settings/terminal_settings.h"

#include <algorithm>
#include <cmath>

namespace {
using Json = nlohmann::ordered_json;

// Looked up when used: the settings table is not there while statics are being made.
QString modeKey() { return TerminalSettings::keyOf(TerminalSettings::Pref::tableArrangementMode); }
QString perRowKey() { return TerminalSettings::keyOf(TerminalSettings::Pref::autoArrangeTablesPerRow); }
QString layoutsKey() { return TerminalSettings::keyOf(TerminalSettings::Pref::tableLayouts); }

constexpr double gridSpan = 87;   // columns spread from 6.5 to 93.5 percent
constexpr double rowPitch = 21.5; // free-slot rows
constexpr double topMargin = 3;
constexpr int slotLimit = 500;

// Columns for a count of tables: fewer tables get wider spacing.
int columnsFor(int count)
{
    if (count <= 4)
        return count;
    if (count <= 12)
        return 4;
    if (count <= 20)
        return 5;
    if (count <= 30)
        return 6;
    return 7;
}

struct Columns {
    double step = 0;
    double margin = 50;
};

// From two columns up, the outer ones land at 6.5 and 93.5: for 4 columns the step is 87 / 3 = 29
// and the margin (100 - 87) / 2 = 6.5, giving x = 6.5, 35.5, 64.5 and 93.5.
Columns columnSpacing(int columns)
{
    // One column would divide by zero below; the defaults put it in the middle, at 50.
    if (columns < 2)
        return {};
    const double step = gridSpan / (columns - 1);
    return {step, (100 - (columns - 1) * step) / 2};
}

double columnX(int column, int columns, const Columns& spacing)
{
    return columns < 2 ? 50 : column * spacing.step + spacing.margin;
}

// A layout at a new place that keeps what nobody edits (shape, seats, picture).
TableLayoutInfo movedLayout(const std::optional<TableLayoutInfo>& previous, int tableId, double x, double y)
{
    TableLayoutInfo layout;
    layout.tableId = tableId;
    layout.x = x;
    layout.y = y;
    if (previous) {
        layout.shape = previous->shape;
        layout.seats = previous->seats;
        layout.imageUrl = previous->imageUrl;
    }
    return layout;
}

std::optional<TableLayoutInfo> layoutOf(const QMap<int, TableLayoutInfo>& layouts, int tableId)
{
    const auto it = layouts.constFind(tableId);
    if (it == layouts.constEnd())
        return std::nullopt;
    return *it;
}
} // namespace

TableLayoutStore::TableLayoutStore(PreferenceStore& preferences, const QList<FloorModel>& floors, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_floors(floors)
{ }

QCoro::Task<void> TableLayoutStore::loadTableLayoutsFromPrefs()
{
    try {
        PreferenceStore& prefs = m_preferences;
        prefs.open();
        tableArrangementMode = StoredWord<TableArrangement>::fromStored(
            prefs.getText(modeKey()).value_or(toText(TableArrangement::automatic)));
        tablesPerRow = int(prefs.getInt(perRowKey()).value_or(0));
        const std::optional<QString> stored = prefs.getText(layoutsKey());
        if (stored && !stored->isEmpty()) {
            const Json decoded = Json::parse(stored->toStdString());
            if (!decoded.is_object())
                throw RecordError("table layouts: not a JSON object");
            // Entries are merged one by one, so a table missing from the stored text keeps the
            // layout it has in memory.
            for (const auto& [name, value] : decoded.items()) {
                const std::optional<int> id = JsonRead::parseWhole(QString::fromStdString(name));
                // An entry whose name is not a positive whole number, or whose value is not an
                // object, is skipped without giving up the others.
                if (!id || *id <= 0 || !value.is_object())
                    continue;
                // A tile dragged but not saved yet keeps the place the cashier gave it.
                if (m_draggedSinceSave.contains(*id))
                    continue;
                tableLayouts.insert(*id, TableLayoutInfo::fromJson(value));
            }
        }
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Failed to load table layouts: ")
                + QString::fromUtf8(error.what());
    }
    co_return;
}

QCoro::Task<void> TableLayoutStore::saveTableLayoutsToPrefs()
{
    try {
        // Ids become text because JSON object keys are strings; loading parses them back.
        Json all = Json::object();
        for (auto it = tableLayouts.constBegin(); it != tableLayouts.constEnd(); ++it)
            all[std::to_string(it.key())] = it->toJson();
        PreferenceStore& prefs = m_preferences;
        prefs.open();
        prefs.setText(layoutsKey(), QString::fromStdString(all.dump()));
        // Reached only when nothing above raised; otherwise the marks stay and the next load still
        // spares the dragged tables.
        m_draggedSinceSave.clear();
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Failed to save table layouts: ")
                + QString::fromUtf8(error.what());
    }
    co_return;
}

std::pair<double, double> TableLayoutStore::nextAvailablePositionForFloor(const FloorModel& floor) const
{
    // One slot more than the floor has tables, so the grid leaves room for the newcomer.
    const int columns = columnsFor(int(floor.tables.size()) + 1);
    const Columns spacing = columnSpacing(columns);

    QList<TableLayoutInfo> placed;
    for (const TableModel& table : floor.tables)
        if (const auto layout = layoutOf(tableLayouts, table.id))
            placed.append(*layout);

    for (int slot = 0; slot < slotLimit; ++slot) {
        // Slots run left to right, then down. With 4 columns, slot 5 is column 1 of row 1: x =
        // 35.5, y = 21.5 + 3 = 24.5.
        const double x = columnX(slot % columns, columns, spacing);
        const double y = (slot / columns) * rowPitch + topMargin;
        // A tile counts as on the slot when it lies less than 5 percent away on both axes, so one
        // nudged slightly still blocks it, while one in the same column a row below does not.
        const bool taken = std::any_of(placed.cbegin(), placed.cend(), [x, y](const TableLayoutInfo& l) {
            return std::abs(l.x - x) < 5 && std::abs(l.y - y) < 5;
        });
        if (!taken)
            return {x, y};
    }
    // With every slot tried and taken, the newcomer goes on the first one, over another tile.
    return {spacing.margin, topMargin};
}

void TableLayoutStore::seedTableLayouts()
{
    for (const FloorModel& floor : m_floors) {
        for (const TableModel& table : floor.tables) {
            if (tableLayouts.contains(table.id))
                continue;
            // Entered at once, so the floor's next newcomer sees this slot taken.
            const auto [x, y] = nextAvailablePositionForFloor(floor);
            tableLayouts.insert(table.id, movedLayout(std::nullopt, table.id, x, y));
        }
    }
}

void TableLayoutStore::autoArrangeTables(std::optional<int> perRow)
{
    // Without a count the tablesPerRow in memory stays in force; 0 or less leaves the columns to
    // columnsFor.
    if (perRow) {
        tablesPerRow = *perRow;
        try {
            m_preferences.open();
            m_preferences.setInt(perRowKey(), tablesPerRow);
        } catch (const std::exception&) {
            // The count stays in memory for this session; the next arrangement stores it again.
        }
    }

    for (const FloorModel& floor : m_floors) {
        const int count = int(floor.tables.size());
        if (count == 0)
            continue;
        const int columns = tablesPerRow >= 1 ? tablesPerRow : columnsFor(count);
        // Rounded up so that a partly filled last row counts: 10 tables in 4 columns give 13 / 4 =
        // 3.
        const int rows = (count + columns - 1) / columns;
        const Columns spacing = columnSpacing(columns);
        // The clamp leaves a narrow range: 2 to 4 rows get 22.5 (3 rows: 86 / 2 = 43, cut down), 5
        // or more get 21.5 (6 rows: 86 / 5 = 17.2, raised). A single row would divide by zero,
        // hence the 0.
        const double rowStep = rows >= 2 ? std::clamp(86.0 / (rows - 1), 21.5, 22.5) : 0.0;
        for (int j = 0; j < count; ++j) {
            const int id = floor.tables.at(j).id;
            const double x = columnX(j % columns, columns, spacing);
            const double y = (j / columns) * rowStep + topMargin;
            tableLayouts.insert(id, movedLayout(layoutOf(tableLayouts, id), id, x, y));
        }
    }

    saveTableLayoutsToPrefs(); // completes before it returns: the store writes synchronously
    notify();
}

void TableLayoutStore::updateTablePosition(int tableId, double x, double y)
{
    x = std::clamp(x, 0.0, 95.0);
    y = std::clamp(y, 0.0, 95.0);
    tableLayouts.insert(tableId, movedLayout(layoutOf(tableLayouts, tableId), tableId, x, y));
    // Marked so that a refresh loading the stored layouts during the drag leaves this table alone.
    // The position itself is not written to the store here.
    m_draggedSinceSave.insert(tableId);
    if (tableArrangementMode != TableArrangement::dragged) {
        tableArrangementMode = TableArrangement::dragged;
        try {
            m_preferences.open();
            m_preferences.setText(modeKey(), toText(TableArrangement::dragged));
        } catch (const std::exception&) {
            // Kept in memory; the edit-layout switch or the next drag stores it again.
        }
    }
    notify();
}

void TableLayoutStore::toggleEditTableLayoutMode()
{
    isEditingTableLayout = !isEditingTableLayout;
    notify();
}

QCoro::Task<void> TableLayoutStore::setTableArrangementMode(TableArrangement mode, std::optional<int> perRow)
{
    tableArrangementMode = mode;
    // Memory already has the new mode, so a failed write is logged and the arranging below goes
    // ahead regardless.
    try {
        m_preferences.open();
        m_preferences.setText(modeKey(), toText(mode));
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Failed to save table arrangement mode: ")
                + QString::fromUtf8(error.what());
    }
    // A count passed with the dragged mode has no effect.
    if (mode == TableArrangement::automatic)
        autoArrangeTables(perRow); // notifies
    else
        notify();
    co_return;
}
