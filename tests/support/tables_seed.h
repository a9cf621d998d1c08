#pragma once

#include "state/tables/tables.h"

// A floor plan planted as a test needs it: floors, the chosen floor and table, the open orders on
// the tables, a load or its failure, the change-table and merge modes, the order passes and the
// day's waiting numbers, as a read of the back office or the cashier's taps would leave them,
// without going through them. The terminal itself changes the tables only through their
// operations.
class TablesSeed {
public:
    explicit TablesSeed(Tables& tables)
        : floors(tables.floors), selectedFloor(tables.selectedFloor), selectedTable(tables.selectedTable),
          tableOrders(tables.tableOrders), isLoadingTables(tables.isLoadingTables), tablesError(tables.tablesError),
          isChangingTable(tables.isChangingTable), isMergingTables(tables.isMergingTables),
          mergeSourceTables(tables.mergeSourceTables), isSelectingMergeTarget(tables.isSelectingMergeTarget),
          mergeTargetTable(tables.mergeTargetTable), activeOrderPassOrders(tables.activeOrderPassOrders),
          orderWaitingNumbers(tables.orderWaitingNumbers), waitingNumberDate(tables.waitingNumberDate),
          waitingNumberSeq(tables.waitingNumberSeq), dineInWebOrderBaseUrl(tables.dineInWebOrderBaseUrl)
    { }

    QList<FloorModel>& floors;
    std::optional<FloorModel>& selectedFloor;
    std::optional<TableModel>& selectedTable;
    QMap<int, QList<Tables::Json>>& tableOrders; // open orders by table id
    bool& isLoadingTables;
    std::optional<QString>& tablesError;
    bool& isChangingTable;
    bool& isMergingTables;
    QList<TableModel>& mergeSourceTables;
    bool& isSelectingMergeTarget;
    std::optional<TableModel>& mergeTargetTable;
    QList<Tables::Json>& activeOrderPassOrders;
    OrderWaitingNumbers& orderWaitingNumbers;
    QString& waitingNumberDate;
    int& waitingNumberSeq;
    QString& dineInWebOrderBaseUrl;
};

namespace kit {
inline TablesSeed seed(Tables& tables) { return TablesSeed(tables); }
} // namespace kit
