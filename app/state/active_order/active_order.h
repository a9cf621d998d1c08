#pragma once

#include "models/cart_item.h"
#include "models/customer_model.h"
#include "models/discount_type.h"
#include "models/floor_model.h"
#include "models/order_status.h"
#include "models/product.h"
#include "models/product_size.h"
#include "models/product_stock_item.h"
#include "models/service_type.h"
#include "models/stored_word.h"
#include "models/table_model.h"
#include "state/active_order/cart_place.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pending_writes/sale_outbox.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>
#include <utility>
#include <vector>

class PosState;

// The active order: the cart and the one open order of the back office it is the local copy
// of. It owns the cart lines and their kitchen cancellations, the order discount, the attached
// customer and the points redeemed, the order's identity (id, status, pass code, waiting number),
// the service type, the push loop and the read-back of an order into the cart, void, delete and
// clear, the kitchen send and the bill. Screens change the cart only through its operations;
// the tables part (merge, move, split, order passes, live updates) is its client, and so is the
// sale completion, which pays the cart, marks it held while its sale waits and closes it once paid.
// Rules: every cart change ends with the loyalty re-check, one notice and the start of a push.
// Pushes never overlap; calls made while one runs set "ask again" and the running loop makes
// exactly one more pass; an answer is adopted only while the cart still stands at the table and
// service type it was sent for. A remote update is ignored while a push is asked for or runs.
// The bill and a partial move wait for a running push before they write. Amounts are worked out
// afresh on every read; only the discounts, the tax and the total are rounded, to the base
// currency's decimals. It reaches the rest of the store through the PosState it belongs to.
class QTimer;

class ActiveOrder : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActiveOrder)
public:
    using Json = nlohmann::ordered_json;

    explicit ActiveOrder(PosState& state);

    // ---- What the order holds -------------------------------------------------------------
    // Each is changed only by the operations below; others read it.
    // Cart lines and the kitchen cancellations still to print.
    const QList<CartItem>& items() const { return m_items; }
    const QList<Json>& pendingCancellations() const { return m_pendingCancellations; }
    // The order discount's type; an order read back with a type this terminal does not know
    // keeps its text, gives no percentage and is written back as it came.
    const StoredWord<DiscountType>& discountType() const { return m_discountType; }
    double discountPercentage() const { return m_discountPercentage; }
    double fixedDiscountAmount() const { return m_fixedDiscountAmount; }
    // Customer and loyalty
    const std::optional<CustomerModel>& selectedCustomer() const { return m_selectedCustomer; }
    int loyaltyPointsRedeemed() const { return m_loyaltyPointsRedeemed; }
    double loyaltyDiscountAmount() const { return m_loyaltyDiscountAmount; }
    // Identity of the order and its service type
    const std::optional<int>& activeOrderId() const { return m_activeOrderId; }
    // The status as the back office last answered it; a status this terminal does not know keeps
    // its text, which the next push writes back.
    const std::optional<StoredWord<OrderStatus>>& activeOrderStatus() const { return m_activeOrderStatus; }
    const std::optional<QString>& passCode() const { return m_passCode; }
    const std::optional<QString>& waitingNumber() const { return m_waitingNumber; }
    ServiceType serviceType() const { return m_serviceType; }
    // The service type the cart starts at, as the settings give it, before any order is read;
    // nothing is read or pushed and nobody is notified.
    void presetServiceType(ServiceType type) { m_serviceType = type; }
    // The sale of the cart waiting in the pending writes, if any: while it waits the cart is
    // neither edited nor paid again. Set by the completion; an order read back takes the held
    // sale that owns it.
    const QString& heldSaleKey() const { return m_heldSaleKey; }
    // The cart stands on a sale still waiting in the pending writes: it cannot be edited or paid
    // again.
    bool isSaleHeld() const;

    // A cart a saved cart document gives (a support tool's): its lines, or its order discount, as
    // they are. No loyalty re-check, no notice and nothing pushed.
    void placeLines(QList<CartItem> lines) { m_items = std::move(lines); }
    void placeOrderDiscount(const StoredWord<DiscountType>& type, double percentage, double fixedAmount)
    {
        m_discountType = type;
        m_discountPercentage = percentage;
        m_fixedDiscountAmount = fixedAmount;
    }

    // ---- What the order is busy with ------------------------------------------------------
    // Each flag is set and cleared by the operation it names; others only read it.
    bool isLoadingOrder() const { return m_isLoadingOrder; }
    // Why the last read-back failed; it stands beside the retry that repeats that read.
    const std::optional<QString>& orderLoadError() const { return m_orderLoadError; }
    bool canRetryOrderLoad() const { return bool(m_orderLoadRetry); }
    // The last load got no answer within the request limit: the back office (or the way to it)
    // took the request and stayed silent. Unlike a lost connection, a probe that connects again
    // says nothing new of it, so only the cashier starts that read again. It stays after a
    // dismissal, until a load starts.
    bool orderLoadTimedOut() const { return m_orderLoadTimedOut; }
    // Repeats the failed read (which clears the failure as it starts).
    void retryOrderLoad();
    // The cashier closes the failure without a retry. After a table's order could not be read,
    // the table is left too (no table, an empty cart). Notifies.
    void dismissOrderLoadError();
    // Each read of the cart's order, and each emptying of the cart, begins a new turn. A read
    // that answers once its turn has passed was overtaken (by the cashier's choice of another
    // service type, table or order, or by a newer read) and leaves the cart as it is.
    quint64 cartTurn() const { return m_cartTurn; }
    // Whether the read begun at `turn` filled the cart, or emptied it for want of an order.
    bool readLanded(quint64 turn) const { return m_landedTurn == turn; }
    // The cart panel's table reload reads the tables before it picks the order to load: the
    // order shows as loading from here until the load it starts ends, or until
    // endTableOrdersRead when it starts none. Both notify.
    void beginTableOrdersRead();
    void endTableOrdersRead();
    // The tables could not be read (`error`, as the tables part keeps it): the order is not read
    // either, since it would wait on the same back office, and the card shows why, with `retry`.
    void tableOrdersReadFailed(const QString& error, std::function<void()> retry);
    bool isPrintingBill() const { return m_isPrintingBill; }
    bool isSendingToKitchen() const { return m_isSendingToKitchen; }
    // The push loop: a pass is running; pushes asked for since the loop last ended; one was
    // asked for while a pass ran.
    bool isSyncingOrder() const { return m_isSyncingOrder; }
    int syncRequestCount() const { return m_syncRequestCount; }
    bool syncRequestedAgain() const { return m_syncRequestedAgain; }
    // A push asked for or running, or the cart's sale being completed: the hub's echo of either
    // must not reload the cart.
    bool isWritingOrder() const { return m_syncRequestCount > 0 || m_isSyncingOrder || m_isCompletingSale; }
    // Changes of the cart at its place that the back office has not answered yet.
    bool hasUnansweredChanges() const { return m_changeSeq > m_pushedSeq; }
    // The sale completion holds one while it pays the cart, from its first write to its end.
    class SaleInProgress {
    public:
        explicit SaleInProgress(ActiveOrder& order);
        ~SaleInProgress();
        SaleInProgress(const SaleInProgress&) = delete;
        SaleInProgress& operator=(const SaleInProgress&) = delete;

    private:
        QPointer<ActiveOrder> m_order;
    };

    void notify() { emit changed(); }

    // Given by the store: the tender chosen at the checkout, which the push names as the order's
    // "paymentMethod".
    void nameTenderWith(std::function<QString()> tender) { m_tender = std::move(tender); }
    // Given by the store: the floor plan the cart stands on (the tables part).
    void standOn(CartPlace& place) { m_place = &place; }
    // Given by the store: the sale completion's leave for a void, clear or delete of the cart's
    // order to end its held sale (true when the change may go on; it tells the cashier why not).
    // orderActionEnded tells it how the change ended.
    void letHeldSaleGoWith(std::function<QCoro::Task<bool>()> letGo) { m_letHeldSaleGo = std::move(letGo); }

    // ---- Amounts (active_order_totals.cpp) -----------------------------------------------
    // The order discount's type; std::nullopt (no percentage) for a text this terminal does not know.
    std::optional<DiscountType> discountKind() const { return m_discountType.value(); }
    double subtotal() const;
    double orderDiscountAmount() const;
    double discountAmount() const; // order discount + loyalty discount
    double taxAmount() const;      // 0 with tax off; inclusive tax never changes the total
    double total() const;          // never below 0 nor NaN
    // The four amounts above from one pass over the lines, for callers that need several.
    struct Amounts {
        double subtotal = 0, discount = 0, tax = 0, total = 0;
    };
    Amounts amounts() const;

    // ---- Cart lines (active_order_cart.cpp) ----------------------------------------------
    // What the sale screen passes for an add besides the product and the promotion.
    struct AddToCartExtras {
        QList<CartItemModifier> modifiers{};
        std::optional<ProductSize> size{};
        std::optional<ProductStockItem> stockItem{};
    };
    // Lines are those of `items`; a line that is not one of them is ignored.
    void addToCart(const Product& product, const StoredWord<DiscountType>& promoDiscountType, const QString& promoLabel,
                   double promoDiscountValue, const AddToCartExtras& extras);
    void addToCart(const Product& product, const StoredWord<DiscountType>& promoDiscountType, const QString& promoLabel,
                   double promoDiscountValue);
    void addToCartWithQuantity(const Product& product, double quantity);
    void increaseQuantity(const CartItem& line);
    void decreaseQuantity(const CartItem& line);
    void removeCartItem(const CartItem& line);
    // Forgets the order's identity and empties the cart; nothing is sent to the back office.
    void clearActiveOrder();
    // Empties the cart and its tender and customer; keeps the order's identity.
    void clearCart();
    // The cart's order has been paid: the cart empties and the order, its table and its numbers
    // are forgotten. Notifies.
    void closePaidSale();
    bool stockGuardApplies(const Product& product) const;

    // ---- What the sale completion and the tables change (active_order_cart.cpp) -----------
    // Each sets only what it names; none notifies unless it says so, and none pushes.
    // The cart's sale waits in the outbox under `key`: it is neither edited nor paid again.
    void markSaleHeld(const QString& key);
    // The cart's sale no longer waits (saved, stopped or cancelled); the outbox keeps its own.
    void releaseHeldSale();
    // The cart stands on the order its sale's create made, so that a later write updates that
    // order and never makes a second one.
    void standOnOrder(int orderId);
    // A refused charge leaves the order as it was before the sale: its earlier status, or
    // pending when it had none.
    void revertStatusAfterRefusedCharge(const QString& priorStatus);
    // The sale's invoice is saved: no longer held, the cart stands on the invoice's order.
    void adoptSavedSale(std::optional<int> orderId);
    // The cart's whole order went to another table: no line, identity nor order discount is
    // left here to be pushed back over it.
    void leaveOrderMovedAway();
    // A quantity carried from a cart line to another table: the line as it was seen, where,
    // and what left it.
    struct TakenQuantity {
        CartItem seen;
        int seenAt = -1;
        double quantity = 0;
        double printedQuantity = 0;
    };
    // The line seen at `seenAt` while it still holds what it held there, else the first line that
    // does (the cart may have changed meanwhile); -1 when none does.
    int indexOfSeenLine(const CartItem& seen, int seenAt) const;
    // Each quantity comes off the very line it was taken from; a line that gave all of it goes.
    void takeOffMovedQuantities(const QList<TakenQuantity>& taken);
    // The cart's order was voided as all its lines were split off: the cart stands on none,
    // its lines stay until the split ends.
    void leaveVoidedOrder();
    // The cart's lines now live on the split orders: no order and no line are left to push.
    void forgetSplitOrder();
    // The cashier goes to pick another table: no order, empty cart; the order's reference and
    // its last answer stay. Notifies.
    void leaveForAnotherTable();
    // A new order pass the back office made: the cart stands on it, empty, and its waiting
    // number stays with the new id. Notifies.
    void startOrderPass(std::optional<int> orderId, std::optional<QString> code);
    // ---- Serial-numbered units (active_order_serials.cpp) ----------------------------------
    // The serial numbers on lines of this product, so that a unit is never sold twice.
    QStringList serialsInCart(int productId) const;
    // One line per unit, in the order given; a unit whose serial reached the cart meanwhile is
    // skipped. Each add notifies and pushes like any other.
    void addSerializedStockItemsToCart(const Product& product, const QList<ProductStockItem>& units,
                                       const StoredWord<DiscountType>& promoDiscountType,
                                       const QList<CartItemModifier>& modifiers, const QString& promoLabel,
                                       double promoDiscountValue, const std::optional<ProductSize>& size);
    // Appends a kitchen cancellation of `quantity` for a line that was printed.
    void recordCancellation(const CartItem& line, double quantity);

    // ---- Editing a line or the order discount (active_order_edit.cpp) ---------------------
    // Values are stored as given; the amounts derived from them are rounded where they are read.
    // A line that has left the cart is not changed, yet the follow-up runs all the same.
    void applyDiscountPercent(double percent);
    void applyDiscountDollar(double amount);
    void updateItemDiscount(const CartItem& line, const StoredWord<DiscountType>& discountType, double value);
    void updateItemQuantity(const CartItem& line, double quantity);
    // Sets the comment (an empty text stays empty), notifies and pushes; no loyalty re-check.
    void updateItemComment(const CartItem& line, const QString& comment);
    // The cart's line at `address` when it still holds the product of `seen`, else none. A
    // dialog keeps the address of the line it opened for and a copy; the address alone is only
    // compared, never read.
    const CartItem* lineStillInCart(const CartItem* address, const CartItem& seen) const;

    // ---- Customer and loyalty points (active_order_loyalty.cpp) ----------------------------
    void attachCustomer(const CustomerModel& customer);
    // The customer whose code, phone, card number or chip is exactly the scanned code; nothing
    // when none is or the back office cannot be asked.
    QCoro::Task<std::optional<CustomerModel>> findCustomerByScan(QString code);
    // The customers matching a name, phone, code or card (every customer for none or blanks);
    // raises the back office's error.
    QCoro::Task<QList<CustomerModel>> searchCustomers(std::optional<QString> query);
    void detachCustomer();
    int maxRedeemablePoints() const;
    int remainingLoyaltyPoints() const;
    int estimatedPointsEarned() const;
    std::optional<QString> customerRedeemEligibilityError() const;
    void applyRedeemedLoyaltyPoints(int points);
    // Lowers or drops the redemption after the lines or discounts changed; does not notify.
    void revalidateLoyaltyRedemption();

    // ---- The push, service type, void/delete/clear (active_order_sync.cpp) ------------------
    // Pushes the whole order; the call that started the loop ends with it, others at once.
    // Never raises.
    QCoro::Task<void> syncActiveOrder();
    // The document the push sends, built from the store as it is now. The order keeps it between
    // calls and writes again only the rows of lines that changed, so a tap on a long cart costs
    // little; the reference stays valid until the next call.
    const Json& buildOrderDocument() const;
    // Its "items": each line's record followed by its modifier rows ("  └ name", the line's
    // quantity), line discounts rounded to `decimals`; merging, moving and splitting write the
    // same rows.
    static Json buildItemsList(const QList<CartItem>& lines, int decimals);
    // A dine-in or order-pass type with its place, e.g. "<type> (Ground - T4)"; an order pass
    // without a table, or any other type, as it stands.
    QString serviceTypeLabel() const;
    // The label of a dine-in order on `table`, named with the first floor that holds it (else the
    // first floor; the table alone without floors): for orders written onto another table.
    static QString dineInLabelFor(const QList<FloorModel>& floors, const TableModel& table);
    QCoro::Task<void> setServiceType(ServiceType serviceType);
    // The floor plan closed with no table: dine-in gives way to the counter's open order.
    QCoro::Task<void> leaveDineInForCounter();
    QCoro::Task<void> voidOrder();
    QCoro::Task<void> deleteOrder();
    QCoro::Task<void> clearOrderItems();

    // ---- The rule for the order's writes (active_order_writes.cpp) --------------------------
    // One write of the order at a time; a write whose answer was lost (a time-out, a reset, a
    // reply that is not the order) is read back before anything else is sent for the order.
    // The reference the cart's next new order is made with ("transactionNumber"); the sale's
    // own create carries the same, so an order whose answer was lost is found, never made twice.
    const QString& orderReference() const { return m_orderReference; }
    QString takeOrderReference(); // the reference, made when the cart has none yet
    // A write of the order whose answer was lost; kept by the pending writes, on disk.
    using OrderWrite = SaleOutbox::OrderWrite;
    // The cart's write whose outcome the back office has not told yet: one of its order, or a
    // create made where the cart stands.
    std::optional<OrderWrite> cartWrite() const;
    // Waits for the push in flight, then reads back the cart's write. True when nothing of the
    // order is left unknown; the cart then stands on what landed.
    QCoro::Task<bool> settleOrderWrites();
    // The order as the back office last answered this terminal's write (OrderJson::shapeOf).
    const Json& confirmedShape() const { return m_confirmedShape; }
    // The pending writes' question (PendingWrites::mayChange) for a change that takes the cart's
    // own order too: the cart's push in flight and its write whose answer was lost come first,
    // then the creates at its table and its held sale, then the orders' own writes. False with
    // the cashier told why.
    QCoro::Task<bool> mayChangeWithCart(QList<int> orderIds, PendingWrites::Purpose purpose);
    // The same without telling: the key of the sentence that says why not, or empty when it may.
    QCoro::Task<QString> whyNotWithCart(QList<int> orderIds, PendingWrites::Purpose purpose);

    // ---- Reading an order back into the cart (active_order_load.cpp) -----------------------
    QCoro::Task<void> reloadCurrentOrder();
    QCoro::Task<void> loadPendingOrderForServiceType(ServiceType serviceType);
    // What the counter holds is not known here until its open order is read: the start-up
    // says so before its read, which may not run at all.
    void markCounterUnread() { m_counterUnread = true; }
    // The open order of `table` (or the order `forceOrderId`) into the cart; the tables part
    // has made `table` the selected one.
    QCoro::Task<void> loadTableOrder(TableModel table, std::optional<int> forceOrderId);
    QCoro::Task<bool> loadOrderByPassCode(QString passCode);
    // The cart lines of an order's "orderItems", modifier rows joined to the line before them.
    // Raises RecordError on a value of the wrong type; `built` holds the lines read until then.
    QList<CartItem> readOrderLines(const Json& orderItems, QList<CartItem>* built = nullptr) const;

    // ---- Kitchen send and bill (active_order_kitchen.cpp, active_order_bill.cpp) -----------
    // One ticket per printer location; lines are marked printed only when no ticket failed, and
    // never those of a station without a printer. True when every line reached its station.
    QCoro::Task<bool> sendToKitchen(bool isFinalizing = false);
    // Why the last send that had something to print answered false (a send that raised counts
    // as a failed print).
    struct KitchenSendOutcome {
        bool printFailed = false;
        QStringList stationsWithoutPrinter;
    };
    const KitchenSendOutcome& lastKitchenSend() const { return m_lastKitchenSend; }
    bool hasKitchenChanges() const;
    double totalPrintedItems() const;
    // The number the order's documents carry: the one it has, the one remembered for its id, or
    // the next of the day; kept in waitingNumber. Does not record the pair.
    QCoro::Task<QString> takeWaitingNumber();
    // The cart's order on paper before payment. A table or pass order is first saved as
    // billing (a failure there is only a console line); then the waiting number, the bill
    // through routing and, when the Cashier Printer asks for it, the kitchen send. Failures
    // after the save reach the caller once isPrintingBill() is cleared. Withheld when the order
    // may not be billed now (a write of it unsettled, a held sale): the cashier has been told
    // why, and nothing was printed.
    enum class BillPrint { printed, notPrinted, withheld };
    QCoro::Task<BillPrint> printBill();

    std::optional<int> selectedTableId() const; // the table the cart stands at, if any

signals:
    void changed();
    // The push loop has ended (after its last pass, a failure, or a lost table).
    void orderPushFinished();
    // A kitchen send has ended; the next one waiting may collect.
    void kitchenSendFinished();
    // Another terminal's change, read back, took the open order from the cart (paid, voided,
    // moved or replaced); never for this terminal's own sale. Emitted by the live updates, and by
    // a write of the cart that found its order paid or voided there first.
    void orderEndedElsewhere();
    // A void, clear or delete of the cart's order ended, applied or not: the cart's held sale,
    // which let the order be acted on, is dropped or stays held.
    void orderActionEnded(bool applied);
    // The cart was emptied (paid, cleared or left): the tender's entered amounts go with it.
    void cartEmptied();

private:
    int indexOfLine(const CartItem& line) const;
    void afterCartChange(); // loyalty re-check, notify, push
    void startOrderPush();
    // Another terminal may have printed some of this order already: the back office's printed
    // quantities are taken over, so its tickets are not printed twice. A failed read only costs that.
    QCoro::Task<void> takeOverPrintedQuantities();
    // Saves a table or pass order as billing so that every terminal shows its table as billing.
    // A failure of the save costs only that: the bill prints with what the cart already knows.
    // False (the cashier told why) when no bill may print: a line no sale can have, or the order
    // found paid or voided elsewhere. An order that may have changed there but cannot be read
    // is not saved; its bill prints.
    QCoro::Task<bool> saveForBill();
    // The body of sendToKitchen once no other send runs; true when every ticket printed.
    QCoro::Task<bool> collectAndPrintTickets(bool isFinalizing);
    // One ticket a station for these lines; fills lastKitchenSend, true when each printed.
    QCoro::Task<bool> printStationTickets(const Json& common, const QList<Json>& ticketLines);
    void endKitchenSend(bool isFinalizing);
    // A void that did not land after its cancellations were made (and maybe printed).
    void keepOrderAfterVoidFailed(const QList<Json>& voidRecords, bool kitchenCancelled);
    bool customerMayRedeem() const;
    double effectiveRedemptionRate() const;
    QCoro::Task<void> runOrderPushLoop();
    // How a pass of the push loop ended: the loop goes on (when asked again), stops, or ends with
    // the order gone.
    enum class PassEnd { next, stop, gone };
    // The checks before a pass: a table to push for, the cart's earlier write read back, not voided.
    QCoro::Task<PassEnd> clearToPush();
    // One write of the whole order, and the answer taken while the cart still stands where it went.
    QCoro::Task<PassEnd> pushOnce();
    // The cart's next write: an update of its order under a new reference, or a create under the
    // cart's own.
    OrderWrite nextCartWrite();
    // The back office's answer to a push the cart still stands at: its id (after a create),
    // status, pass code and shape. Notifies.
    void adoptPushAnswer(const Json& answer, bool created, const QList<CartItem>& sent, const Json& sentLines);
    // Reads back the cart's write: true when it landed, false when it did not, none while the
    // back office cannot tell yet.
    QCoro::Task<std::optional<bool>> resolveUnknownWrite();
    // A write read back as landed: when it is the cart's, the cart takes what it made.
    void adoptLandedWrite(const OrderWrite& write, const Json& order);
    // The back office answered with the cart's order as it stands there (a push's answer, a load,
    // a landed write): the shape a landed write is weighed against.
    void confirmOrder(const Json& order);
    // Reads the cart's order after a write of it did not land, so a paid or voided one is left.
    QCoro::Task<PassEnd> readBeforeUpdate();
    // At the counter, with no order yet, while what the counter holds is not known here: the
    // last read of its open order failed (or none ran), or a create made there is unsettled.
    bool counterUnread();
    // Before the cart makes a new order at the counter: its creates there are read back, then
    // the counter's open order, which the cart takes with its own lines added (as the failed
    // load would have, and never a second order beside it). Stop when it could not be read.
    QCoro::Task<PassEnd> findCounterOrder();
    PassEnd takeCounterOrder(const Json& order);
    // A paid or voided order found where the cart writes is never written over: unless the cart's
    // own sale did it, the cart leaves it, empty, and the cashier is told. True when it ended.
    bool leaveEndedOrder(const Json& order);
    bool takesLandedLines(const OrderWrite& write, const Json& order) const;
    // Before a void, clear or delete: the cart's writes are settled and its held sale lets the
    // order be acted on (then endCancelHeldSale follows). False, with the cashier told why.
    QCoro::Task<bool> beginOrderAction();
    // A void, clear or delete of the order: true when the back office applied it; a refusal or
    // an outcome still unknown is told to the cashier, and the cart stays.
    QCoro::Task<bool> sendOrderAction(OrderWrite::Kind kind, int orderId);
    // A later push reads an unknown write back: after `afterMs`, or the door's settle interval.
    // The cart's write whose answer was lost is read back by the door, which tells when it is
    // settled (writeSettled); the cart pushes what waited behind it then, never on a timer of its own.
    void awaitCartWriteSettled();
    void hearWriteSettled(int landed);
    bool m_cartWriteAwaited = false;
    // The cart's changes are counted, and where each was made: what the back office has not
    // answered when the cashier takes the cart elsewhere goes on through the door's lane for that
    // place (keepUnpushedChanges), and comes back to a cart that returns there first.
    struct ChangePlace {
        std::optional<int> tableId;
        ServiceType serviceType = ServiceType::dineIn;
        QString label;
    };
    void noteCartChange();
    void forgetCartChanges(); // the cart is what the back office holds, or nothing owed
    void keepUnpushedChanges();
    // The door made the cart's changes on the order as another till had left it: the cart takes
    // that order's lines, with the changes made since `sent` went made again on them.
    void rebaseOnAnswer(const Json& answer, const QList<CartItem>& sent);
    Json lineKey(const CartItem& line) const;
    quint64 m_changeSeq = 0;   // changes asked to be pushed at this place
    quint64 m_pushedSeq = 0;   // those the back office has answered
    quint64 m_lastPushSeq = 0; // those the newest push carries, and its reference
    QString m_lastPushReference;
    quint64 m_placeTurn = 0; // a new one each time the cart's changes are left behind or let go
    quint64 m_placeSeen = 0; // the door's count of creates made when the cart last read or made its order
    ChangePlace m_changePlace;
    // The end of a voided or deleted order on this terminal: empty cart, no order, no table.
    QCoro::Task<void> forgetActiveOrder();
    // Id, status and cart lines of an order read back; raises on a value of the wrong kind,
    // leaving the lines read until then.
    void adoptOrder(const Json& order);
    // A load of the open order shows as loading from its start to its end; a failed one leaves
    // its reason beside `retry` for the retry button.
    void _beginOrderLoad(std::function<void()> retry);
    void resetOrderLoad(std::function<void()> retry); // the same without notifying
    void _orderLoadFailed(const char* what, const std::exception& error);
    void _endOrderLoad();
    void emptyCart();                 // clearCart without a new turn
    quint64 beginCartRead();          // a new turn, whose read owns the loading flag
    bool readOvertaken(quint64 turn); // an overtaken read still ends the loading it owns
    // Order discount, customer and loyalty of an order read back; the lines are set by the caller.
    QCoro::Task<void> applyOrderHeader(Json order);

    void adoptHeldSaleOf(const Json& order); // a sale of the order still held keeps the cart
    bool refuseWhileHeld();                  // shows why when the cart's sale is held

    // One line as the kept order document last wrote it, and how many rows it took there.
    struct DocumentLine {
        CartItem line;
        int rows = 0;
    };
    void refreshDocumentItems(Json& list, int decimals) const;

    // Tests plant a cart through it (tests/support/order_seed.h), as a read-back would leave it.
    friend class ActiveOrderSeed;

    PosState& m_state;
    QList<CartItem> m_items;
    QList<Json> m_pendingCancellations;
    StoredWord<DiscountType> m_discountType = DiscountType::percentage;
    double m_discountPercentage = 0;
    double m_fixedDiscountAmount = 0;
    std::optional<CustomerModel> m_selectedCustomer;
    int m_loyaltyPointsRedeemed = 0;
    double m_loyaltyDiscountAmount = 0;
    std::optional<int> m_activeOrderId;
    std::optional<StoredWord<OrderStatus>> m_activeOrderStatus;
    std::optional<QString> m_passCode;
    std::optional<QString> m_waitingNumber;
    ServiceType m_serviceType = ServiceType::dineIn;
    QString m_heldSaleKey;
    QString m_orderReference;
    KitchenSendOutcome m_lastKitchenSend;
    std::function<QString()> m_tender;
    std::function<QCoro::Task<bool>()> m_letHeldSaleGo;
    CartPlace* m_place = nullptr;
    CartPlace& place() const
    {
        Q_ASSERT(m_place);
        return *m_place;
    }
    mutable Json m_document;
    mutable std::vector<DocumentLine> m_documentLines;
    mutable int m_documentDecimals = -1;
    Json m_confirmedShape; // the order as the back office last answered it (OrderJson::shapeOf)
    // The writes made from the cart's lines since it last took an order or left one, by
    // reference, each with the lines it was made of (OrderJson::shapeOf's): only what one of
    // these did is what the cart's lines were made on.
    QHash<QString, Json> m_turnWrites;
    // The counter's open order was not read here: its last load failed, or the start-up's did
    // not run (offline). Cleared by the next read that answers.
    bool m_counterUnread = false;

    bool m_isLoadingOrder = false;
    quint64 m_cartTurn = 0;
    quint64 m_loadingTurn = 0; // the read that set m_isLoadingOrder; 0: none
    quint64 m_landedTurn = 0;
    std::optional<QString> m_orderLoadError;
    std::function<void()> m_orderLoadRetry; // empty: none
    bool m_orderLoadTimedOut = false;
    bool m_tableLoadFailed = false; // the failed load was a table's, whose cart it had emptied
    bool m_isPrintingBill = false;
    bool m_isSendingToKitchen = false;
    bool m_isKitchenSendRunning = false; // whatever its caller; isSendingToKitchen is the cashier's
    bool m_isSyncingOrder = false;
    bool m_isCompletingSale = false;
    bool m_syncRequestedAgain = false;
    int m_syncRequestCount = 0;
};
