#pragma once

#include "models/floor_model.h"
#include "models/stored_word.h"
#include "models/table_arrangement.h"
#include "models/table_layout_info.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <optional>
#include <qcorotask.h>
#include <utility>

class PreferenceStore;

// Table layouts: where each table's tile sits on the floor plan, in percent of the canvas.
// Positions are this terminal's own, one set per terminal in the preference store, together
// with the arrangement mode ("Auto" lays every floor out as a centred grid at each refresh,
// "Dragged" keeps what the cashier placed) and the count of tables per row. It reads the floors
// it lays out from the tables part; the table refresh loads the layouts and arranges or seeds
// them, and the floor plan drags, switches modes and edits. Loads and saves never raise: their
// failures are console lines and memory keeps what it has.
class TableLayoutStore : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableLayoutStore)
public:
    TableLayoutStore(PreferenceStore& preferences, const QList<FloorModel>& floors, QObject* parent = nullptr);

    QMap<int, TableLayoutInfo> tableLayouts;
    bool isEditingTableLayout = false;
    // As stored: a text no arrangement has is kept, and then the tables are neither arranged at each
    // refresh nor shown as dragged.
    StoredWord<TableArrangement> tableArrangementMode = TableArrangement::automatic;
    int tablesPerRow = 0;

    void notify() { emit changed(); }

    QCoro::Task<void> loadTableLayoutsFromPrefs();
    QCoro::Task<void> saveTableLayoutsToPrefs();
    // Every table without a layout gets the next free slot of its floor; no save, no notice.
    void seedTableLayouts();
    // The first free slot of the floor's grid (x, y in percent of the canvas).
    std::pair<double, double> nextAvailablePositionForFloor(const FloorModel& floor) const;
    // Every floor as a centred grid; a given count (0: follow the table count) is kept and
    // stored. Saves the layouts and notifies.
    void autoArrangeTables(std::optional<int> tablesPerRow = std::nullopt);
    // One drag step: x and y in percent, kept within 0..95. Switches the mode to "Dragged".
    void updateTablePosition(int tableId, double x, double y);
    void toggleEditTableLayoutMode();
    // Automatic arranges at once (with the count when one is given); dragged keeps the positions.
    QCoro::Task<void> setTableArrangementMode(TableArrangement mode, std::optional<int> tablesPerRow = std::nullopt);

signals:
    void changed();

private:
    PreferenceStore& m_preferences;
    const QList<FloorModel>& m_floors;
    // Tables dragged since the layouts were last saved: a refresh in between must not put their
    // stored (older) positions back under the cashier's finger.
    QSet<int> m_draggedSinceSave;
};
