#pragma once

#include "models/cart_item.h"
#include "models/category.h"
#include "models/customer_model.h"
#include "models/floor_model.h"
#include "models/happy_hour_promotion.h"
#include "models/note_preset.h"
#include "models/payment_method.h"
#include "models/product.h"
#include "models/product_modifier_group.h"
#include "models/product_size.h"
#include "models/product_stock_item.h"
#include "models/shift.h"
#include "models/table_layout_info.h"
#include "models/table_model.h"
#include "state/action_result.h"
#include "state/order_waiting_numbers.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <coroutine>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>

class ApiService;
class PreferenceStore;
class QNetworkAccessManager;
class QSoundEffect;
class QTemporaryDir;
class QTimer;
class Session;
class StoreProfile;
class TerminalSettings;
struct MoneyFormat;

// The one central store of the terminal. Screens receive it by reference, read its fields and
// change them only through its operations; every change that must be shown ends in one
// changed() signal ("notify"). Operations live in one file per family (pos_state_*.cpp).
class PosState : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // How a store is made. The application's store starts the start-up load and the
    // notification poll; a store for a test or a tool starts neither unless asked.
    struct Options {
        bool startLoading = false;
        bool startNotificationPolling = false;
        // Folder of the preference file; empty: the installation's "dataDir", else the
        // platform's application data folder.
        QString dataDir;
        // Preferences in a temporary folder that goes with the store (previews and widget tests).
        bool scratchPreferences = false;

        static Options application() { return {true, true, {}, false}; }
        static Options quiet(const QString& dataDir = {}) { return {false, false, dataDir, false}; }
        static Options scratch() { return {false, false, {}, true}; }
    };

    using ActionResult = ::ActionResult;

    struct DateRange {
        QDateTime start;
        QDateTime end;
        bool operator==(const DateRange&) const = default;
    };

    explicit PosState(QObject* parent = nullptr); // Options::scratch(): defaults only, nothing kept
    explicit PosState(const Options& options, QObject* parent = nullptr);
    ~PosState() override;

    // The branch number of the category filter and the tender read: the client's branch as a
    // whole number, 1 when absent or not one.
    int branchNumber() const;
    // "_" + the client's branch, "_1" when there is none.
    QString branchSuffix() const;

    PreferenceStore& preferences() const { return *m_preferences; }
    // The store's one client of the back office; its parts call the endpoints through it.
    ApiService& api() const { return *m_api; }

    // The parts, each with its own changed() forwarded into this store's.
    TerminalSettings& settings() const { return *m_settings; }
    StoreProfile& profile() const { return *m_profile; }
    // The money texts of the active store profile: every amount shown or printed is written
    // with it.
    MoneyFormat money() const;
    Session& session() const { return *m_session; }

    // ------------------------------------------------------------------------------------
    // Fields, by domain. Defaults are the values of a store fresh from the constructor.
    // ------------------------------------------------------------------------------------

    // Start-up
    bool isLoading = true;
    QString serviceType = QStringLiteral("Dine-in");

    // Notifications and live updates
    QList<Json> notifications;
    QTimer* notificationTimer = nullptr; // the 60 s poll; null until started
    QSet<int> seenNotificationIds;
    QSoundEffect* notificationPlayer = nullptr; // null where no audio output exists
    bool isFirstNotificationLoad = true;
    bool signalRListenerStarted = false; // for this store; the hub itself starts once per process

    // Catalogue
    QList<Category> categories;
    QList<Product> products;
    QList<NotePreset> notePresets;
    QList<PaymentMethod> paymentMethods;
    int selectedCategoryId = 0;
    QList<ProductModifierGroup> modifierGroups;
    QList<ProductSize> productSizes;
    QSet<int> productIdsWithSizes;
    QList<HappyHourPromotion> promotions;

    // Cart and open order
    QList<CartItem> items;
    QList<Json> pendingCancellations;
    QString discountType = QStringLiteral("Percentage");
    double discountPercentage = 0;
    double fixedDiscountAmount = 0;
    std::optional<CustomerModel> selectedCustomer;
    int loyaltyPointsRedeemed = 0;
    double loyaltyDiscountAmount = 0;
    double pointRedemptionRate = 0.01;
    bool isLoadingOrder = false;
    std::optional<QString> orderLoadError;
    std::function<void()> orderLoadRetry; // empty: none
    bool isPrintingBill = false;
    bool isSendingToKitchen = false;
    bool isSyncingOrder = false;
    bool syncRequestedAgain = false;
    int syncRequestCount = 0;
    std::optional<int> activeOrderId;
    std::optional<QString> activeOrderStatus;

    // Payment
    QString paymentMethod = QStringLiteral("Cash");
    double cashReceived = 0;
    double cashReceivedUsd = 0;
    double cashReceivedKhr = 0;
    QString cardName;
    QString cardSuffix;
    QString transactionRef;
    QString approvalCode;
    QString qrRef;
    std::optional<QString> membershipCardNumber;
    std::optional<double> membershipOldBalance;
    std::optional<double> membershipPaidAmount;
    std::optional<double> membershipBalance;
    std::optional<QString> abaQrString;
    std::optional<QString> abaQrImage;
    std::optional<QByteArray> abaQrImageBytes;
    bool isLoadingAbaQr = false;
    QString selectedQrCurrency = QStringLiteral("USD");

    // Tables, floor plan, order passes and waiting numbers
    std::optional<FloorModel> selectedFloor;
    std::optional<TableModel> selectedTable;
    bool isChangingTable = false;
    bool isMergingTables = false;
    QList<TableModel> mergeSourceTables;
    bool isSelectingMergeTarget = false;
    std::optional<TableModel> mergeTargetTable;
    QList<FloorModel> floors;
    QMap<int, TableLayoutInfo> tableLayouts;
    bool isEditingTableLayout = false;
    QString tableArrangementMode = QStringLiteral("Auto");
    int tablesPerRow = 0;
    QMap<int, QList<Json>> tableOrders;
    bool isLoadingTables = false;
    std::optional<QString> tablesError;
    std::optional<QString> passCode;
    QList<Json> activeOrderPassOrders;
    std::optional<QString> waitingNumber;
    OrderWaitingNumbers orderWaitingNumbers;
    QString waitingNumberDate;
    int waitingNumberSeq = 0;
    QString dineInWebOrderBaseUrl; // the setting "dineInWebOrderBaseUrl"

    // Shifts and sales history
    std::optional<Shift> activeShift;
    QList<Shift> closedShifts;
    QList<Json> historyOrders;
    QList<Json> filteredHistoryOrders;
    bool isLoadingHistory = false;
    QString historyFilter = QStringLiteral("CurrentShift");
    std::optional<DateRange> historyDateRange;
    QString historySearchQuery;

    // ------------------------------------------------------------------------------------
    // Store and notifications (pos_state.cpp, pos_state_notifications.cpp)
    // ------------------------------------------------------------------------------------
    void notify() { emit changed(); }

    void startNotificationPolling();
    QCoro::Task<void> loadNotifications();            // never raises
    int unreadNotificationCount() const;
    QCoro::Task<void> markNotificationAsRead(int id); // never raises
    QCoro::Task<void> clearAllNotifications();        // never raises
    // Tests shorten the poll period (60 s).
    void setNotificationPollIntervalForTesting(int ms);
    // How many times a new notification started the sound (also where no audio output exists).
    int notificationSoundsStarted() const { return m_soundsPlayed; }


    // ------------------------------------------------------------------------------------
    // Start-up load and reload (pos_state_loading.cpp)
    // ------------------------------------------------------------------------------------
    // The full load; false when no client code is stored or a step failed. Asked for while a
    // load runs, it waits for that one, runs once more after it and answers its own result
    // (several such requests share that one further run).
    QCoro::Task<bool> loadInitialData();
    QCoro::Task<void> refreshMenuData(); // never raises
    bool isLoadRunning() const { return m_loadRunning; }
    // Whether this process has started the order hub link (once, at the end of a first load).
    static bool isHubStartedInProcess();
    // A started hub link reconnects and joins the group of the branch bound now.
    void rejoinHub();

    // ------------------------------------------------------------------------------------
    // Local and back-office settings (pos_state_settings.cpp, pos_state_store_profile.cpp)
    // ------------------------------------------------------------------------------------
    // The settings read of every load: the session's binding, the terminal settings, the store
    // profile, the signed-in employee and the order side's stored values. Never raises.
    QCoro::Task<void> loadConfigSettings();
    // The hidden configuration dialog's save: stores the values, points the back-office client
    // at the address and reloads. An empty address is refused with an error text.
    QCoro::Task<ActionResult> saveConfigSettings(QString apiBaseUrl, bool autoPrint, QString bluetoothDevice,
                                                 QString connectionType, QString ipAddress, QString printerName,
                                                 int port, QString usbDevice, int paperWidth,
                                                 QString printerServiceUrl, QString scannerConnectionType);
    // The back-office address the client uses now, and an address as the client would store it
    // (empty for an empty one), for the configuration dialog.
    QString apiBaseUrl() const;
    static QString normalizeApiAddress(const QString& address);

    // ------------------------------------------------------------------------------------
    // Operations of later subsystems that the start-up load and sign-out call. Each is a first
    // version that the owning subsystem completes in its own file.
    // ------------------------------------------------------------------------------------
    QCoro::Task<void> refreshPaymentMethods();                    // pos_state_checkout.cpp
    // Another terminal changed an order of the branch: refresh quietly, reload the cart's order
    // when it is concerned. Ignored while this terminal's own push runs. Never raises.
    QCoro::Task<void> _handleRemoteOrderUpdate(Json update); // pos_state_live_updates.cpp

    // ------------------------------------------------------------------------------------
    // The active order: push, read-back, service type, void/delete/clear
    // (pos_state_order_sync.cpp, pos_state_order_load.cpp)
    // ------------------------------------------------------------------------------------
    // Pushes the whole order; pushes never overlap and calls made during one cause exactly one
    // more pass. Never raises. The call that started the loop ends with it; others end at once.
    QCoro::Task<void> syncActiveOrder();
    // The document the push sends, built from the store as it is now.
    Json buildOrderDocument() const;
    // Its "items": each line's record followed by its modifier rows ("  └ name", the line's
    // quantity), line discounts rounded to `decimals`; merging, moving and splitting write the
    // same rows.
    static Json buildItemsList(const QList<CartItem>& lines, int decimals);
    // "Dine-in (Ground - T4)", "Order Pass (Ground - T4)", "Order Pass", or the type itself.
    QString serviceTypeLabel() const;
    // The label of a dine-in order on `table`, named with the first floor that holds it (else the
    // first floor; the table alone without floors): for orders written onto another table.
    static QString dineInLabelFor(const QList<FloorModel>& floors, const TableModel& table);
    // Empties the cart and its tender, customer and card state; keeps the order's identity.
    void clearCart();
    QCoro::Task<void> reloadCurrentOrder();
    QCoro::Task<void> loadPendingOrderForServiceType(QString serviceType);
    Product _resolveProductWithParent(int productId, const QString& productName, double unitPrice) const;
    QCoro::Task<void> setServiceType(QString serviceType);
    QCoro::Task<void> voidOrder();
    QCoro::Task<void> deleteOrder();
    QCoro::Task<void> clearOrderItems();
    // The cart lines of an order's "orderItems", modifier rows joined to the line before them.
    // Raises RecordError on a value of the wrong type; `built` holds the lines read until then.
    QList<CartItem> _readOrderLines(const Json& orderItems, QList<CartItem>* built = nullptr) const;

    // ------------------------------------------------------------------------------------
    // Kitchen send (pos_state_kitchen.cpp)
    // ------------------------------------------------------------------------------------
    // One ticket per printer location; lines are marked printed only when no ticket failed.
    QCoro::Task<bool> sendToKitchen(bool isFinalizing = false);
    bool hasKitchenChanges() const;
    double totalPrintedItems() const;

    // ------------------------------------------------------------------------------------
    // Floors, tables and order passes (pos_state_tables.cpp)
    // ------------------------------------------------------------------------------------
    QCoro::Task<void> refreshTables(bool silent = false); // never raises
    QCoro::Task<void> selectTable(TableModel table, std::optional<int> forceOrderId = std::nullopt);
    void selectFloor(const FloorModel& floor);
    QCoro::Task<void> cancelChangeTable();
    void startChangeTable();
    QCoro::Task<bool> loadOrderByPassCode(QString passCode);
    QCoro::Task<void> fetchActiveOrderPassOrders(); // never raises

    // ------------------------------------------------------------------------------------
    // Table layouts (pos_state_table_layouts.cpp)
    // ------------------------------------------------------------------------------------
    // Positions are the terminal's own: one set per terminal, kept in the preference store.
    // The three loads and saves never raise; their failures are console lines.
    QCoro::Task<void> loadTableLayoutsFromPrefs();
    QCoro::Task<void> saveTableLayoutsToPrefs();
    // Every table without a layout gets the next free slot of its floor; no save, no notice.
    void _seedTableLayouts();
    // The first free slot of the floor's grid (x, y in percent of the canvas).
    std::pair<double, double> _getNextAvailablePositionForFloor(const FloorModel& floor) const;
    // Every floor as a centred grid; a given count (0: follow the table count) is kept and
    // stored. Saves the layouts and notifies.
    void autoArrangeTables(std::optional<int> tablesPerRow = std::nullopt);
    // One drag step: x and y in percent, kept within 0..95. Switches the mode to "Dragged".
    void updateTablePosition(int tableId, double x, double y);
    void toggleEditTableLayoutMode();
    // "Auto" arranges at once (with the count when one is given); "Dragged" keeps the positions.
    QCoro::Task<void> setTableArrangementMode(QString mode, std::optional<int> tablesPerRow = std::nullopt);
    // Tables dragged since the layouts were last saved: a refresh in between must not put their
    // stored (older) positions back under the cashier's finger.
    QSet<int> _tablesDraggedSinceSave;

    // ------------------------------------------------------------------------------------
    // Merging tables (pos_state_merge.cpp)
    // ------------------------------------------------------------------------------------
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
    // was. Without sources or target, or while a merge runs, it does nothing.
    QCoro::Task<void> mergeSelectedTablesAndCheckout();
    bool isMergeRunning = false; // keeps "Confirm Merge" from starting a second run

    // ------------------------------------------------------------------------------------
    // Moving and splitting orders (pos_state_move_split.cpp)
    // ------------------------------------------------------------------------------------
    // A line on its way to another table: a copy of a cart line with the quantity to move, and
    // the cart line it came from (its place in `items` and its contents then, so that the same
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
    // what was written before stays.
    QCoro::Task<void> moveTable(QList<MovedLine> lines, bool moveAll, TableModel target);

    // Chosen quantities of the cart become a new order on the same table; the rest stays on the
    // current order. False (after a console line) when it did not go through; never raises.
    QCoro::Task<bool> splitOrder(QList<CartItem> splitItems, QList<CartItem> remainingItems);
    // The split lines and the remaining lines for one chosen quantity per cart line, in order.
    static void divideForSplit(const QList<CartItem>& lines, const QList<double>& chosen,
                               QList<CartItem>* splitItems, QList<CartItem>* remainingItems);
    // Unit amount × quantity summed: price and modifiers less the unit discount (a fixed line
    // discount counts once per unit here). Not rounded.
    static double calculateSubtotal(const QList<CartItem>& lines);

    // ------------------------------------------------------------------------------------
    // Bills, reprints and membership receipts (pos_state_bill.cpp)
    // ------------------------------------------------------------------------------------
    // The cart's order on paper before payment. A table or pass order is first saved as
    // "Billing" (a failure there is only a console line); then the waiting number, the bill
    // through routing and, when the Cashier Printer asks for it, the kitchen send. Failures
    // after the save reach the caller once isPrintingBill is cleared.
    QCoro::Task<void> printBill();
    // A past order's receipt again, through routing as a manual print. Never raises; an order
    // holding a value of the wrong type prints nothing.
    QCoro::Task<void> reprintOrderReceipt(Json order);
    // Straight to the Cashier Printer's transport: no labels, no drawer. Never raises.
    QCoro::Task<void> printMembershipReceipt(QString activityType, QString cardNumber, QString customerName,
                                             QString customerPhone, std::optional<QString> notes, double amount,
                                             double balanceAfter, double balanceBefore, QString paymentMethod,
                                             std::optional<QString> referenceNo = std::nullopt);

    // ------------------------------------------------------------------------------------
    // Order passes (pos_state_order_passes.cpp)
    // ------------------------------------------------------------------------------------
    // Creates an empty "Order Pass" order, makes it the active order, prints its ticket and
    // reads the pass list again. Failures are console lines; what was reached stays.
    QCoro::Task<void> generateAndPrintNewOrderPass(); // never raises
    // Prints the ticket of `passCode` through routing; the routing outcome is only logged.
    QCoro::Task<void> printOrderPassTicket(QString passCode); // never raises
    // The document a new pass is created from.
    Json newOrderPassDocument() const;
    // The ticket of `passCode` as routing receives it, at the business clock's now.
    Json orderPassTicketDocument(const QString& passCode) const;
    // The address the ticket's QR code leads to: the base address trimmed, "/", then standard
    // Base64 of the code's UTF-8 bytes.
    static QString orderPassLink(const QString& baseUrl, const QString& passCode);

    // ------------------------------------------------------------------------------------
    // Waiting numbers (pos_state_waiting_numbers.cpp)
    // ------------------------------------------------------------------------------------
    // The next number of the business day for the branch ("001" first); failures of the
    // preference store reach the caller.
    QCoro::Task<QString> getNextWaitingNumber();
    QString getCurrentWaitingNumber() const;
    QCoro::Task<void> resetWaitingNumber();
    QCoro::Task<void> associateOrderWithWaitingNumber(int orderId, QString number); // never raises
    // The number the active order's documents carry: the one it has, the one remembered for
    // its id, or the next of the day; stored in waitingNumber. Does not record the pair.
    QCoro::Task<QString> _takeWaitingNumber();
    QString _getTodayDateStr() const;

    // ------------------------------------------------------------------------------------
    // Pricing: totals, money texts, cart lines, promotions, loyalty
    // (pos_state_money.cpp, pos_state_cart_lines.cpp, pos_state_loyalty.cpp)
    // ------------------------------------------------------------------------------------
    // Order amounts, worked out afresh on every read. Only the discounts, the tax and the total
    // are rounded, to the base currency's decimals.
    double subtotal() const;
    double orderDiscountAmount() const;
    double discountAmount() const; // order discount + loyalty discount
    double taxAmount() const;      // 0 with tax off; inclusive tax never changes the total
    double total() const;          // never below 0 nor NaN
    double roundToBaseCurrency(double value) const;


    // What the sale screen passes for an add besides the product and the promotion.
    struct AddToCartExtras {
        QList<CartItemModifier> modifiers{};
        std::optional<ProductSize> size{};
        std::optional<ProductStockItem> stockItem{};
    };
    // Cart lines. Each change ends with the loyalty re-check, one notification and the start of
    // the order push. Lines are those of `items`; a line that is not one of them is ignored.
    void addToCart(const Product& product, const QString& promoDiscountType, const QString& promoLabel,
                   double promoDiscountValue, const AddToCartExtras& extras);
    void addToCart(const Product& product, const QString& promoDiscountType, const QString& promoLabel,
                   double promoDiscountValue);
    void addToCartWithQuantity(const Product& product, double quantity);
    void increaseQuantity(const CartItem& line);
    void decreaseQuantity(const CartItem& line);
    void removeCartItem(const CartItem& line);
    void clearActiveOrder();
    std::optional<HappyHourPromotion> getActivePromotion(const Product& product) const;
    QList<ProductModifierGroup> getModifiersForProduct(int productId, int categoryId) const;
    QList<ProductSize> getSizesForProduct(int productId) const;
    bool isSizedProduct(const Product& product) const;
    bool stockGuardApplies(const Product& product) const;
    // The product a line carries for a chosen size: "Tea (Large)", sku "TEA-LAR".
    static Product sizeVariant(const Product& product, const ProductSize& size);
    // Appends a kitchen cancellation of `quantity` for a line that was printed.
    void _recordCancellation(const CartItem& line, double quantity);

    // Loyalty points and the attached customer.
    void attachCustomer(const CustomerModel& customer);
    void detachCustomer();
    int maxRedeemablePoints() const;
    int remainingLoyaltyPoints() const;
    int estimatedPointsEarned() const;
    std::optional<QString> customerRedeemEligibilityError() const;
    void applyRedeemedLoyaltyPoints(int points);
    // Lowers or drops the redemption after a change of lines or discounts; does not notify.
    void _revalidateLoyaltyRedemption();

private:
    int indexOfLine(const CartItem& line) const;
    void _afterCartChange();     // loyalty re-check, notify, order push
    void _startOrderPush();      // the active-order push queue starts here
    bool _customerMayRedeem() const;
    QCoro::Task<void> _runOrderPushLoop();
    // The end of a voided or deleted order on this terminal: empty cart, no order, no table.
    QCoro::Task<void> _forgetActiveOrder();
    // Id, status and cart lines of an order read back; raises on a value of the wrong kind,
    // leaving the lines read until then.
    void _adoptOrder(const Json& order);
    // Order discount, customer and loyalty of an order read back; the lines are set by the caller.
    QCoro::Task<void> _applyOrderHeader(Json order);
    double _effectiveRedemptionRate() const;

public:
    // ---- end of pricing ------------------------------------------------------------------

signals:
    void changed();
    // The order push loop has ended (after its last pass, a failure, or a lost table).
    void orderPushFinished();

private:
    QCoro::Task<bool> _runInitialLoad();
    QCoro::Task<void> _applySystemSettings(std::optional<Json> reply);
    void _initSignalRListener();
    void _pointHubAtClient();
    void _playNotificationSound();
    QCoro::Task<bool> _loadWithPendingRerun();

    std::unique_ptr<QTemporaryDir> m_scratchDir;
    std::unique_ptr<PreferenceStore> m_preferences;
    std::unique_ptr<ApiService> m_api;
    std::unique_ptr<TerminalSettings> m_settings;
    std::unique_ptr<StoreProfile> m_profile;
    std::unique_ptr<Session> m_session;
    int m_notificationPollMs = 60000;
    int m_soundsPlayed = 0;
    // Start-up loads run one at a time; callers wait for the run (generation) that serves them.
    bool m_loadRunning = false;
    bool m_loadRerunRequested = false;
    int m_loadGeneration = 0;
    int m_loadFinishedGeneration = 0;
    QHash<int, bool> m_loadResults;
    struct LoadWait;
    QList<std::coroutine_handle<>> m_loadWaiting;
};
