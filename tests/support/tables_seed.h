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
        : floors(tables.m_floors), selectedFloor(tables.m_selectedFloor), selectedTable(tables.m_selectedTable),
          tableOrders(tables.m_tableOrders), isLoadingTables(tables.m_isLoadingTables),
          tablesError(tables.m_tablesError), isChangingTable(tables.m_isChangingTable),
          isMergingTables(tables.m_isMergingTables), mergeSourceTables(tables.m_mergeSourceTables),
          isSelectingMergeTarget(tables.m_isSelectingMergeTarget), mergeTargetTable(tables.m_mergeTargetTable),
          activeOrderPassOrders(tables.m_activeOrderPassOrders), orderWaitingNumbers(tables.m_orderWaitingNumbers),
          waitingNumberDate(tables.m_waitingNumberDate), waitingNumberSeq(tables.m_waitingNumberSeq),
          dineInWebOrderBaseUrl(tables.m_dineInWebOrderBaseUrl)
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
