#pragma once

#include "models/cart_item.h"
#include "models/floor_model.h"
#include "models/table_model.h"
#include "state/active_order/cart_place.h"
#include "state/pending_writes/pending_writes.h"
#include "state/tables/order_waiting_numbers.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>

class PosState;

// Tables: the floors and their tables, the open orders on each, and everything done from the
// floor plan. It owns the selected floor and table, the change-table, merge and edit states,
// the order-pass list, the day's waiting numbers, and the reaction to the order hub's updates.
// Selecting a table loads its order into the active order; merging, moving and splitting write
// orders through the pending writes' door (outside the cart's push queue) and then load the
// result back and refresh the floors. Rules: a merge runs once at a time and refuses before
// anything is voided when a line was not sent to the kitchen; a partial move waits for a running
// push before it reloads the table; an update from the hub is ignored while this terminal's own
// push is asked for or runs. It reaches the rest of the store through the PosState it belongs to,
// and is the place the cart stands on (CartPlace).
class Tables : public QObject, public CartPlace {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Tables)
public:
    using Json = nlohmann::ordered_json;

    explicit Tables(PosState& state);

    // What the floor plan shows. Only the operations below change it; tests plant it through
    // TablesSeed (tests/support/tables_seed.h).
    const QList<FloorModel>& floors() const { return m_floors; }
    const std::optional<FloorModel>& selectedFloor() const { return m_selectedFloor; }
    const std::optional<TableModel>& selectedTable() const { return m_selectedTable; }
    const QMap<int, QList<Json>>& tableOrders() const { return m_tableOrders; } // open orders by table id
    bool isLoadingTables() const { return m_isLoadingTables; }
    const std::optional<QString>& tablesError() const { return m_tablesError; }
    bool isChangingTable() const { return m_isChangingTable; }
    // Merge mode
    bool isMergingTables() const { return m_isMergingTables; }
    const QList<TableModel>& mergeSourceTables() const { return m_mergeSourceTables; }
    bool isSelectingMergeTarget() const { return m_isSelectingMergeTarget; }
    const std::optional<TableModel>& mergeTargetTable() const { return m_mergeTargetTable; }
    bool isMergeRunning() const { return m_isMergeRunning; }
    // Order passes and waiting numbers
    const QList<Json>& activeOrderPassOrders() const { return m_activeOrderPassOrders; }
    const OrderWaitingNumbers& orderWaitingNumbers() const { return m_orderWaitingNumbers; }
    const QString& waitingNumberDate() const { return m_waitingNumberDate; }
    int waitingNumberSeq() const { return m_waitingNumberSeq; }
    const QString& dineInWebOrderBaseUrl() const { return m_dineInWebOrderBaseUrl; }

    void notify() { emit changed(); }

    // ---- Floors and tables (tables.cpp) ------------------------------------------------------
    QCoro::Task<void> refreshTables(bool silent = false); // never raises
    QCoro::Task<void> selectTable(TableModel table, std::optional<int> forceOrderId = std::nullopt);
    void selectFloor(const FloorModel& floor);
    QCoro::Task<void> cancelChangeTable();
    void startChangeTable();

    // ---- Merging tables (tables_merge.cpp) ---------------------------------------------------
    // Merge mode: each entry and each way out empties the sources and the target. Notify.
    void toggleMergingTablesMode();
    void toggleTableSelectionForMerge(const TableModel& table); // sources compared by id
    void startSelectingMergeTarget();
    void setMergeTarget(const TableModel& table);
    void backToSelectingMergeSources(); // the sources stay
    void cancelMergingTables();
    // Consolidates the open orders of the sources into the target table's order, voids the
    // source orders, loads the target's order into the cart and refreshes the tables. Raises on
    // refusal (unsent kitchen lines, nothing voided then) or failure, leaving merge mode as it
    // was. Without sources or target, or while a merge runs, it does nothing. False when it did
    // not merge; while a write of this terminal on one of the orders may still land (or a sale of
    // one is held), it writes nothing and tells the cashier why.
    QCoro::Task<bool> mergeSelectedTablesAndCheckout();

    // ---- Moving and splitting orders (tables_move_split.cpp) ----------------------------------
    // A line on its way to another table: a copy of a cart line with the quantity to move, and
    // the cart line it came from (its place in the cart and its contents then, so that the same
    // line, not merely an equal one, gives up the quantity).
    struct MovedLine {
        CartItem line;
        int cartIndex = -1;
        CartItem source;
    };
    // `quantity` of a cart line: printed quantity capped at it, no promotion label.
    static MovedLine movedLine(const CartItem& cartLine, int cartIndex, double quantity);
    // The cart's own lines, each at its full quantity (what a whole-order move hands over).
    QList<MovedLine> wholeOrderLines() const;
    // Carries the whole order (moveAll, or every cart line at its full quantity) or the chosen
    // quantities to `target`, joined with its open order. Back-office failures reach the caller;
    // what was written before stays. False when nothing was moved: nothing to move, or a write of
    // this terminal on either order may still land or a sale of it is held (the cashier is told).
    QCoro::Task<bool> moveTable(QList<MovedLine> lines, bool moveAll, TableModel target);
    // Chosen quantities of the cart become a new order on the same table; the rest stays on the
    // current order. False (after a console line) when it did not go through; never raises. Like
    // a move, it waits for or refuses over the order's writes that may still land.
    QCoro::Task<bool> splitOrder(QList<CartItem> splitItems, QList<CartItem> remainingItems);
    // The split lines and the remaining lines for one chosen quantity per cart line, in order.
    static void divideForSplit(const QList<CartItem>& lines, const QList<double>& chosen, QList<CartItem>* splitItems,
                               QList<CartItem>* remainingItems);
    // Unit amount × quantity summed: price and modifiers less the unit discount (a fixed line
    // discount counts once per unit here). Not rounded.
    static double calculateSubtotal(const QList<CartItem>& lines);

    // ---- Order passes (tables_order_passes.cpp) ----------------------------------------------
    QCoro::Task<void> fetchActiveOrderPassOrders(); // never raises
    // Creates an empty order-pass order, makes it the active order, prints its ticket and
    // reads the pass list again. Failures are console lines; what was reached stays.
    // True when the pass was created and its ticket printed. Never raises.
    QCoro::Task<bool> generateAndPrintNewOrderPass();
    // Prints the ticket of `passCode` through routing; the routing outcome is only logged.
    QCoro::Task<bool> printOrderPassTicket(QString passCode); // never raises
    // The document a new pass is created from.
    Json newOrderPassDocument() const;
    // The ticket of `passCode` as routing receives it, at the business clock's now.
    Json orderPassTicketDocument(const QString& passCode) const;
    // The address the ticket's QR code leads to: the base address trimmed, "/", then standard
    // Base64 of the code's UTF-8 bytes.
    static QString orderPassLink(const QString& baseUrl, const QString& passCode);

    // ---- Waiting numbers (tables_waiting_numbers.cpp) ----------------------------------------
    // The next number of the business day for the branch ("001" first); failures of the
    // preference store reach the caller.
    QCoro::Task<QString> getNextWaitingNumber();
    // The same number for a document that goes out anyway (a ticket, a bill, a paid sale's
    // receipt): when the day's count cannot be stored, the number still stands in memory and the
    // cashier is told that numbers may repeat after a restart. Never raises a store failure.
    QCoro::Task<QString> drawWaitingNumber();
    QString getCurrentWaitingNumber() const;
    QCoro::Task<void> resetWaitingNumber();
    // Never raises: a pair that cannot be stored stays in memory, the cashier told as above.
    // True when it is stored.
    QCoro::Task<bool> associateOrderWithWaitingNumber(int orderId, QString number);
    // The business day as "yyyy-MM-dd": the day the waiting numbers count in.
    static QString todayDateText();

    // ---- What the settings load keeps here (tables_waiting_numbers.cpp) ----------------------
    // What is absent stays as it is. Nothing is written back, and changed() is not sent.
    struct Settings {
        // The day's waiting numbers as the preference file holds them; the orders' numbers are
        // absent when they could not be read.
        struct WaitingNumbers {
            QString date;
            int seq = 0;
            std::optional<OrderWaitingNumbers> orders;
        };
        std::optional<WaitingNumbers> waitingNumbers;
        std::optional<QString> dineInWebOrderBaseUrl;
    };
    // Today's count in memory never goes back to a smaller stored one; another day's is replaced.
    void takeSettings(Settings settings);

    // ---- Live order updates (tables_live_updates.cpp) -----------------------------------------
    // Another terminal changed an order of the branch: refresh quietly, reload the cart's order
    // when it is concerned. Ignored while this terminal's own push runs. Never raises. The quiet
    // refreshes of a burst coalesce: one runs, and updates arriving meanwhile queue one more; so
    // do the cart's reads of its open order. The call that starts the cart's work returns once
    // that is done. Quiet refreshes start a second apart at the least, and so do the cart's
    // passes (tests shorten or lengthen that spacing): at most one read of the open order in
    // flight, one queued, and one pass a second, so another till's change shows within about
    // a second.
    QCoro::Task<void> handleRemoteOrderUpdate(Json update);
    static void setLiveRefreshSpacingForTesting(int ms);

signals:
    void changed();
    // A read of the floors ended; the refreshes that share it go on.
    void floorsRead();
    // The hub told of a change to order `orderId` of this branch, whoever made it; sent before
    // the update is weighed for the cart, also while this terminal writes the order.
    void orderUpdateHeard(int orderId);

private:
    // The cart's view of the floor plan: its selected table and floor, and its numbers.
    const std::optional<TableModel>& cartTable() const override { return m_selectedTable; }
    const FloorModel* cartFloor() const override { return m_selectedFloor ? &*m_selectedFloor : nullptr; }
    void leaveCartTable() override { m_selectedTable.reset(); }
    void pickCartTable();
    std::optional<QString> waitingNumberOf(int orderId) const override { return m_orderWaitingNumbers.value(orderId); }
    // Plain forwarders: the compiler makes no thunk for a coroutine reached through a second base.
    QCoro::Task<void> refreshCartFloors(bool silent) override { return refreshTables(silent); }
    QCoro::Task<void> selectCartTable(TableModel table, std::optional<int> forceOrderId) override
    {
        return selectTable(std::move(table), forceOrderId);
    }
    QCoro::Task<void> readOrderPasses() override { return fetchActiveOrderPassOrders(); }
    QCoro::Task<QString> nextWaitingNumber() override { return drawWaitingNumber(); }
    QCoro::Task<bool> keepWaitingNumber(int orderId, QString number) override
    {
        return associateOrderWithWaitingNumber(orderId, std::move(number));
    }

    // Issues the next number in memory and stores the day's count; `notStored` takes why the
    // count could not be stored.
    QString issueWaitingNumber(QString* notStored);
    // What live updates still ask of the cart, merged across a burst.
    struct LiveCartWork {
        bool passList = false;             // read the branch's order passes again
        bool reload = false;               // reload the cart's order
        std::optional<int> compareOrderId; // read the active order, reload only when it differs
        quint64 cartTurn = 0;              // the cart's turn when the last of them came
        bool any() const { return passList || reload || compareOrderId; }
    };
    // One read of the floors and of the open orders on their tables. Refreshes that ask while one
    // runs share it, unless the back office's orders may have changed since it was sent: then
    // they start a newer one, which later askers share in turn.
    struct FloorRead {
        quint64 number = 0;  // reads count up in the order they are sent
        quint64 changes = 0; // m_orderChanges when it was sent
        bool done = false;
        std::optional<QList<FloorModel>> floors; // none when the floor read failed
        QString floorError;
        QMap<int, QList<Json>> openByTable;
    };
    std::shared_ptr<FloorRead> currentFloorRead();
    QCoro::Task<void> runFloorRead(std::shared_ptr<FloorRead> read);
    // The open orders of the branch by their table, read one order at a time so that the day's
    // closed orders are never held; none when the list cannot be read, so the floors still load
    // and show every table free.
    QCoro::Task<QMap<int, QList<Json>>> fetchOpenOrdersByTable();
    // Something may have changed the back office's orders: a write of this terminal ended, or
    // the hub told of a change. A read sent before that may not show it.
    void noteOrdersChanged() { ++m_orderChanges; }
    // The hub's update for a change of this terminal's own tells nothing that a read sent after
    // the write ended does not show. The hub tells changes in the order they were made, so an
    // update for an order that this terminal wrote moments ago and whose echo has not come is
    // that echo, or tells of a change made before the write. An update that comes before the
    // write's answer is matched with it when it ends. Only what is seen within a short window
    // is matched, so an echo that never comes cannot hide a later change for long.
    struct Echo {
        int orderId = 0;
        qint64 at = 0;           // m_echoClock
        bool updateFirst = true; // the update came, the write's end not yet; else the reverse
    };
    static constexpr qint64 kEchoWindowMs = 2000;
    void pruneEchoes();
    void ownOrderWriteEnded(int orderId);
    bool echoesOwnWrite(int orderId); // consumes the match
    // Takes a fresh read of the floors: keeps the chosen floor and table where they still stand
    // and gives each table the status of its open orders.
    void takeFloors(const QList<FloorModel>& read, const QMap<int, QList<Json>>& openByTable);
    void placeTablesOnTheFloorPlan();
    // Gives the table of that id its status, on the selected table and in the floor list, so the
    // floor plan shows it before the next refresh.
    void setTableStatus(int tableId, TableStatus status);
    void requestLiveRefresh();
    QCoro::Task<void> runLiveRefreshes();
    QCoro::Task<void> runLiveCartWork();
    // The steps of a pass of the cart's work, in turn: the spacing since the last pass; the
    // order passes read and the cart's order compared with the back office's copy (`remote`),
    // which may ask for a reload; the reload, and what it tells of an order ended elsewhere.
    QCoro::Task<void> spaceLiveCartPasses();
    QCoro::Task<void> weighLiveCartWork(LiveCartWork& work, std::optional<Json>& remote);
    QCoro::Task<void> reloadLiveCart(std::optional<Json> remote);
    struct OpenOrder; // the cart's order as a reload found it
    // The lines this terminal had confirmed that another till's payment of the order left out.
    QCoro::Task<void> sayLinesPaidWithout(const OpenOrder& before, std::optional<Json> remote);

    // ---- Operations of several writes (tables_operations.cpp) -----------------------------------
    // The table the cashier knows an operation by: the target of a move or merge, a split's own.
    QString operationTableName(const TableModel& table) const;
    // Runs a move, split, merge or order pass through the door. When it is cut short the cart
    // leaves its tables (nothing may write them before it is finished) and the cashier is told;
    // when an order it writes was closed elsewhere, the cashier is told it was given up.
    // `ended` (when given) takes the operation as it ended, each write's answer with it.
    QCoro::Task<PendingWrites::OperationEnd> runTableOperation(OrderOperation operation,
                                                               OrderOperation* ended = nullptr);
    // An operation finished after it was cut short: the floors and the cart take the result.
    QCoro::Task<void> takeOperationEnd(OrderOperation operation, PendingWrites::OperationEnd end);
    void sayOperationEnd(const OrderOperation& operation, PendingWrites::OperationEnd end);

    // Tests plant a floor plan through it (tests/support/tables_seed.h).
    friend class TablesSeed;

    PosState& m_state;
    QList<FloorModel> m_floors;
    std::optional<FloorModel> m_selectedFloor;
    std::optional<TableModel> m_selectedTable;
    QMap<int, QList<Json>> m_tableOrders;
    bool m_isLoadingTables = false;
    std::optional<QString> m_tablesError;
    bool m_isChangingTable = false;
    bool m_isMergingTables = false;
    QList<TableModel> m_mergeSourceTables;
    bool m_isSelectingMergeTarget = false;
    std::optional<TableModel> m_mergeTargetTable;
    bool m_isMergeRunning = false; // keeps "Confirm Merge" from starting a second run
    QList<Json> m_activeOrderPassOrders;
    OrderWaitingNumbers m_orderWaitingNumbers;
    QString m_waitingNumberDate;
    int m_waitingNumberSeq = 0;
    QString m_dineInWebOrderBaseUrl;        // installation "dineInWebOrderBaseUrl"
    std::shared_ptr<FloorRead> m_floorRead; // the newest read sent
    quint64 m_floorReadsSent = 0;
    quint64 m_floorReadTaken = 0; // the newest read whose floors were taken
    quint64 m_orderChanges = 0;
    QList<Echo> m_echoes;
    QElapsedTimer m_echoClock;
    bool m_liveRefreshRunning = false;
    bool m_liveRefreshQueued = false;
    bool m_liveCartRunning = false;
    LiveCartWork m_liveCartQueued;
    QElapsedTimer m_liveCartLastPass; // when the cart's last pass that read the back office began
};
