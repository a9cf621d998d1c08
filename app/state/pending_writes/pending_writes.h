#pragma once

#include "models/order_status.h"
#include "models/service_type.h"
#include "state/pending_writes/order_operation.h"
#include "state/pending_writes/sale_outbox.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>

class PosState;
class QTimer;

// The one door of every write of an order. A request that timed out here may be applied there
// later, so each write (the cart's create and updates, a void, clear or delete, the bill's save,
// a table operation's writes, an order pass, the history's void) is kept on disk with its
// reference and the moment it went before it is sent, until its answer, a read-back or the window
// in which a late one could still land settles it; read back at start-up. A held sale's steps
// and a card's top-ups and withdrawals are kept in the same file. Every operation that changes an
// order asks here first (mayChange) and never acts over a write of that order still unsettled.
class PendingWrites : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PendingWrites)
public:
    using Json = nlohmann::ordered_json;
    using OrderWrite = SaleOutbox::OrderWrite;
    using HeldSale = SaleOutbox::Entry;
    using HeldMovement = SaleOutbox::HeldMovement;

    // What a change of an order is for.
    enum class Purpose { edit, voidOrder, move, split, merge, bill, pay, close };

    explicit PendingWrites(PosState& state);
    ~PendingWrites() override;

    // ---- What waits on disk (loaded on first use) --------------------------------------------
    // Where an unreadable file found at start was set aside; the file's path when it holds records
    // that could not be read (kept as they are, never acted on). Each answered once, else empty.
    QString takeSetAside();
    QString takeUnreadable();
    // Sales whose completion the back office has not acknowledged yet, each with the steps still
    // owed; the sale completion drives them.
    const QList<HeldSale>& heldSales();
    const HeldSale* heldSale(const QString& key);
    // The held sale that owns `orderId`, or whose reference is `reference` (when not empty).
    const HeldSale* heldSaleOfOrder(std::optional<int> orderId, const QString& reference = {});
    // Adds the sale or replaces the one with its key. False when it could not be kept on disk.
    bool holdSale(const HeldSale& sale);
    bool dropHeldSale(const QString& key);
    // Card top-ups and withdrawals whose answer was lost, one a card; the membership reads them back.
    const QList<HeldMovement>& heldMovements();
    const HeldMovement* heldMovement(const QString& cardNumber);
    bool holdMovement(const HeldMovement& movement);
    bool dropHeldMovement(const QString& cardNumber);
    // Writes of orders that may still land, each until its read-back or the window settles it.
    const QList<OrderWrite>& unsettledWrites();
    const OrderWrite* unsettledWrite(const QString& reference);

    // How long after it was sent a write missing from the read-back still counts as unknown.
    int window() const { return m_windowMs; }
    void setWindow(int milliseconds) { m_windowMs = milliseconds; }
    // How often what is unsettled is read back: soon enough to pick up a late answer, never
    // faster than the window it waits out.
    int settleInterval() const;
    // Whether a write sent at `sentAt` (none: never sent) can no longer land unseen.
    bool windowPassed(const std::optional<QDateTime>& sentAt) const;
    // How long after its exchange broke off a request the back office no longer works on may
    // still be applied there (a request read in full just as its connection died): a missed
    // create is taken as not made after this, not after the window. Set like the window, so a
    // test of many broken exchanges need not wait out seconds each.
    static constexpr int kBrokenOffGraceMs = 2000;
    int brokenOffGrace() const { return m_brokenOffGraceMs; }
    void setBrokenOffGrace(int milliseconds) { m_brokenOffGraceMs = milliseconds; }
    // The moment from which the window of a step whose exchange broke off at `failedAt` counts,
    // so that it passes brokenOffGrace() after it.
    QDateTime brokenOffAt(const QDateTime& failedAt) const;
    // A reference of its own for a write, which a read-back finds it by.
    static QString newReference();
    // Resumes once `moment` has passed by the clock the windows count on (a timer alone may fire
    // a little early).
    static QCoro::Task<void> sleepUntil(QDateTime moment);

    // ---- The door ----------------------------------------------------------------------------
    // Sends one write of an order. It is on disk (with `write.reference`, made when empty, and the
    // moment it goes; a create's or update's reference also goes as the order's
    // "transactionNumber") before the request leaves. An answer settles it: it is dropped and the
    // order as the back office holds it is answered (an empty object for a void, clear or
    // delete). A refusal drops it and raises the ApiError. A lost, late or unreadable answer keeps
    // it to be read back (at once by settleOrderWrite, or on the timer) and raises.
    QCoro::Task<Json> send(OrderWrite write, Json body);
    // How many creates of a cart this run has heard made an order: a writer that read its place
    // after the n-th knows of each order made until then (OrderWrite::placeSeen).
    quint64 createsMade() const { return m_createsMade; }
    // A write of an order the cart does not stand on (a table operation's, an order pass, the
    // history's void); `tableId` where a create makes its order.
    QCoro::Task<Json> send(OrderWrite::Kind kind, std::optional<int> orderId, Json body,
                           std::optional<int> tableId = std::nullopt);
    // A step of the held sale `heldSaleKey` (its order's create, the invoice, a refused card sale
    // put back to unpaid): the sale's own entry in this file records it, so the door sends it only
    // while that entry is held, and raises otherwise.
    QCoro::Task<Json> sendHeldSaleStep(QString heldSaleKey, OrderWrite::Kind kind, std::optional<int> orderId,
                                       Json body);

    // ---- A cart's changes left behind ---------------------------------------------------------
    // What a cart had not yet written when the cashier took it elsewhere: the write it owes (its
    // place, its order or create reference, the lines it was made on), the document, and the
    // write already on its way with these very lines, if any (landed, nothing is owed).
    using KeptChange = SaleOutbox::KeptChange;
    // Kept in the order's lane and sent once what the order's earlier write did is known, at
    // once when nothing holds it; a later change of the same place goes after it. Like every cart
    // update, it is made on the order as it then stands. Kept on disk too until it is answered:
    // its lines are on no order before, and a restart sends it.
    void keepCartChange(KeptChange change);
    bool hasKeptChanges() const { return !m_kept.isEmpty(); }

    // ---- What the door knows of each order ---------------------------------------------------
    // Paid or voided, as an answer or a read here last told: no write takes it back to open or
    // billing. Once closed, an order stays closed here; no read of an older moment reopens it.
    std::optional<OrderStatus> closedStatus(int orderId) const;
    // Takes the status an order read elsewhere shows, so that a later write is judged by it, and
    // the order a cart's create in doubt is seen to have made.
    void learnOrder(const Json& order);

    // ---- Writes that may still land ----------------------------------------------------------
    // The unsettled write of order `orderId`, or, without an id, a create made at that place.
    std::optional<OrderWrite> orderWriteFor(std::optional<int> orderId, std::optional<int> tableId,
                                            ServiceType serviceType) const;
    // Every cart's create made at that place still unsettled, of this run or an earlier one (at
    // the counter orderWriteFor leaves an earlier run's out: no new cart waits on it).
    QList<OrderWrite> cartCreatesAt(std::optional<int> tableId, ServiceType serviceType);
    // The order the back office holds with this "transactionNumber"; raises when it cannot be read.
    QCoro::Task<std::optional<Json>> findOrderByReference(QString reference);
    // Reads the write back (after its answer, when it is still on its way): true when it landed
    // (orderWriteLanded has told its order), false when it did not and no longer can, none while
    // the back office cannot tell yet. A second caller while one reads it back joins that one.
    QCoro::Task<std::optional<bool>> settleOrderWrite(QString reference);
    // Reads back every write left, or joins the pass already running: true once none is left.
    QCoro::Task<bool> settled();

    // ---- Asked before an order changes -------------------------------------------------------
    // Whether `purpose` may write these orders now: what is unsettled on them is read back first,
    // and a held sale owns its order. False with the cashier told why. A change that takes the
    // cart's own order asks the cart (ActiveOrder::mayChangeWithCart), which asks here in turn.
    QCoro::Task<bool> mayChange(QList<int> orderIds, Purpose purpose);
    // The same without telling: the key of the sentence that says why not, or empty when it may.
    QCoro::Task<QString> whyNot(QList<int> orderIds, Purpose purpose);
    // Whether an operation may read the orders at these tables now: every operation cut short
    // there is finished first, for finished after the read it would change what the new one is
    // written from (a merge repeated over a merge cut short would double its lines). False with
    // the cashier told why.
    QCoro::Task<bool> mayReadTables(QList<int> tableIds);
    // An operation's create at `tableId` whose answer was lost (a split's part, a move's lines) is
    // read back before another operation acts there: done again, it doubles. True when none is
    // left unknown.
    QCoro::Task<bool> settleCreatesAt(std::optional<int> tableId);

    // ---- Operations of several writes ---------------------------------------------------------
    // How an operation ended: every write landed; cut short with its record kept, to be finished
    // by read-back as soon as the back office can tell (the cashier is told either way); given up
    // because an order it would write over was closed elsewhere meanwhile; or, finished later,
    // refused at its first write with nothing of it made.
    enum class OperationEnd { done, owed, abandoned, refused };
    // Keeps `operation` on disk whole (each write's reference made here when empty), then sends
    // its writes in turn, each after the one before it landed. A refusal of its first write ends
    // it with nothing changed and raises; a lost or late answer is read back and an update or
    // void sent again (the same document: a repeat changes nothing), a create waited for.
    // `ended` (when given) takes the operation as it ended, each write's answer with it.
    QCoro::Task<OperationEnd> runOperation(OrderOperation operation, OrderOperation* ended = nullptr);
    // Operations not finished, kept on disk across a restart.
    const QList<OrderOperation>& owedOperations();
    // The owed operation that writes `orderId` or works at `tableId`, or null.
    const OrderOperation* owedOperationOn(std::optional<int> orderId, std::optional<int> tableId = std::nullopt);
    // Finishes the owed operations at `tableId` (every one, without it), joining any that runs:
    // true once none is left there. An order pass cut short waits for the cashier's next pass
    // (`withPasses`), which gives it out: made on its own, nobody would hold its ticket.
    QCoro::Task<bool> finishOperations(std::optional<int> tableId = std::nullopt, bool withPasses = false);

signals:
    // An operation has ended (not when it raised); `later` when it was finished after it was
    // left owed (by a read-back pass, a restart or another operation's question).
    void operationEnded(OrderOperation operation, PendingWrites::OperationEnd end, bool later);
    // One write of an operation is known to have landed.
    void operationStepLanded(QString operationId, int step);
    // A write read back as landed; `order` as it left it (an empty object for a delete).
    void orderWriteLanded(SaleOutbox::OrderWrite write, nlohmann::ordered_json order);
    // A write sent through the door has had its answer, or lost it.
    void writeEnded(QString reference);
    // A write that would have taken order `orderId` back from paid or voided was never sent.
    void writeWithheld(int orderId, OrderStatus closedAs);
    // The back office answered a write of order `orderId` (a create: the order it made) as done.
    void orderWriteAnswered(int orderId);
    // A pass over every write left has ended.
    void settlePassEnded();
    // A read-back of write `reference` has ended: `landed` 1 or 0, or -1 when still unknown.
    void writeSettled(QString reference, int landed);
    // The write that held lane `lane` has had its answer, or lost it.
    void laneFreed(QString lane);

private:
    // send's exchange, once its lane is clear and its order read: on disk, then the request,
    // then what its answer (or its silence) settles.
    QCoro::Task<Json> exchange(OrderWrite write, Json body);
    // A write without an answer: dropped when refused (nothing applied), else kept to be read
    // back, with the moment it can no longer land when its exchange broke off.
    void noteUnanswered(const QString& reference, const std::exception& error);
    // The request itself; every caller has recorded the write first.
    QCoro::Task<Json> sendSaleStep(OrderWrite::Kind kind, std::optional<int> orderId, Json body);
    enum class StepEnd { landed, refused, unknown, closed };
    // What a read-back asks of one write: the write as it went (an update's `base`, the lines it
    // was made on, and its document's `shape`; a create's shape lets a cart's create be found at
    // its table by its lines) and, for a write that ends an order, the rows it carried off.
    struct WriteLook {
        OrderWrite write;
        Json carriedOff;
        QSet<int> notMadeBy; // orders an operation's create cannot have made: those it writes itself
    };
    // What the back office shows of a write. Landed: found by its reference or by what it did;
    // absent: not there and it can no longer land; unknown: not read, or not there yet while it
    // may still land (the fate rule, judged here only).
    struct WriteFound {
        enum class Fate { landed, absent, unknown };
        Fate fate = Fate::unknown;
        bool unread = false; // the back office could not be read
        bool gone = false;   // the order is no longer there
        bool closed = false; // not landed, and its order is paid, voided or gone meanwhile
        Json order;          // as the write left it, when it landed (an empty object: gone with it)
        Json current;        // the order as read, whatever the write did
        std::optional<int> madeOrderId;
    };
    // The one read-back of every writer: the cart's writes, the door's others and an operation's
    // steps. A write whose exchange broke off is read once the back office can no longer be
    // applying it, so a miss then is final.
    QCoro::Task<WriteFound> readBack(WriteLook look);
    // Its parts: the order a create made; what the order an update, void, clear or delete wrote
    // shows of it. Each raises when the back office cannot be read.
    QCoro::Task<WriteFound> findMadeOrder(WriteLook look);
    QCoro::Task<WriteFound> findWrittenOrder(WriteLook look);
    // Whether `current` shows the write: by its reference, or by what it did.
    static bool landedOn(const WriteLook& look, const Json& current);
    // Paid or voided: nothing goes over it again.
    static bool isClosedOrder(const Json& order);
    // A void or delete whose read-back does not show it, sent again: landing twice changes nothing.
    QCoro::Task<std::optional<bool>> repeatWrite(OrderWrite write, std::optional<Json> current);
    QCoro::Task<std::optional<bool>> readBackWrite(QString reference);
    // The order a create made: found by its reference, or by its lines (a cart's at its table).
    QCoro::Task<std::optional<Json>> findCreatedOrder(WriteLook look);
    static bool madeBy(const WriteLook& look, const Json& order);
    // Whether the write may still land unseen: within its window, or for a request whose
    // exchange broke off (the back office no longer works on it), a moment after it.
    bool mayStillLand(const OrderWrite& write) const;
    // Whom a write would go under: the key of the sentence that says so (an operation cut short
    // owns the orders and tables it writes, but for its own writes), or empty when nothing does.
    QString ownerOf(const OrderWrite& write);
    QCoro::Task<WriteFound> readBackStep(const OrderOperation& operation, int index);
    // Before an undo goes: its document made from its order as `found` read it just now. False,
    // with nothing to send, when that order was closed meanwhile (told as a withheld write) or
    // is no sale a till may write.
    bool readyUndo(OrderOperation& operation, int index, const WriteFound& found);
    // `later`: the operation is finished after it was cut short (its orders were read long ago).
    QCoro::Task<StepEnd> runStep(OrderOperation* operation, int index, bool later, std::exception_ptr* refusal);
    // runStep's parts; each answers how the step ended, or none when it goes (again). Before its
    // first send: its order read, an undo's document made from it, lines added elsewhere kept.
    QCoro::Task<std::optional<StepEnd>> readBeforeSending(OrderOperation* operation, int index);
    // Sent before: landed, closed, or held while it may still land; a void or undo goes again.
    QCoro::Task<std::optional<StepEnd>> judgeSentStep(OrderOperation* operation, int index);
    // On disk as "may be there", then through the door; none when its answer was lost or late.
    QCoro::Task<std::optional<StepEnd>> sendStep(OrderOperation* operation, int index, std::exception_ptr* refusal);
    QCoro::Task<OperationEnd> driveOperation(OrderOperation operation, bool later, OrderOperation* ended = nullptr);
    // driveOperation's ends: its first write refused (raises when run at once), and every other,
    // kept to be finished when owed, else off the disk.
    OperationEnd endRefused(const OrderOperation& operation, bool later, std::exception_ptr refusal,
                            OrderOperation* ended);
    OperationEnd closeOperation(const OrderOperation& operation, OperationEnd end, bool later, OrderOperation* ended);
    // A write at `closedAt` found its order closed elsewhere after the first write landed: the
    // first write's undo is put in place of the rest. False when there is nothing to take back.
    bool takeBackFirstWrite(OrderOperation& operation, int closedAt);
    void keepOperation(const OrderOperation& operation);

    // One write in flight per order (per place for a cart's create): held from before the read
    // that judges the write until its answer, so no other write of that order slips between.
    class LaneClaim {
    public:
        LaneClaim(PendingWrites* door, QString lane) : m_door(door), m_lane(std::move(lane)) { }
        LaneClaim(const LaneClaim&) = delete;
        LaneClaim& operator=(const LaneClaim&) = delete;
        ~LaneClaim();

    private:
        QPointer<PendingWrites> m_door;
        QString m_lane;
    };
    static QString laneOf(const OrderWrite& write);
    // Waits until `lane` is free and claims it (empty: a write of no lane, claimed at once).
    QCoro::Task<std::unique_ptr<LaneClaim>> claimLane(QString lane);
    // The order's lane: every earlier write of the same order (or, for a create, of the same
    // place) is settled before this one goes. Empty when it may go; else the key of the sentence
    // that says why not.
    QCoro::Task<QString> clearLane(OrderWrite write);
    // Whether `orderId` is closed, read at the back office first unless it is known closed.
    // Raises, with nothing sent, when it cannot be read.
    // `read` (when given) takes the order as read.
    QCoro::Task<std::optional<OrderStatus>> closedBeforeWrite(int orderId, std::optional<Json>* read = nullptr);
    // Never backwards, and made on the order as it stands: an update or clear reads its order
    // first; raises when it is closed (or held by a sale), and rebases an update that carries
    // the lines it was made on when another till wrote the order since.
    QCoro::Task<void> standOnTheOrder(OrderWrite& write, Json& body);
    void learnAnswer(const OrderWrite& write, const Json& answer);
    // A cart's write known landed (its answer, or a read-back): a change kept behind it with the
    // same lines is owed no more, and a create's order is known for the change that follows.
    void hearCartWriteLanded(const OrderWrite& write, const Json& order);
    // An earlier run's write, read back: its lines and base as the change kept behind it has them.
    void knowWhatKeptCarried(OrderWrite& write) const;
    // A kept change answered: the cart that stands on the order it went onto takes it.
    void tellKeptChangeLanded(OrderWrite write, const Json& order);
    // The order a cart's create at a table would make a second time: one another create of this
    // till made there since the writer read the place, still open as far as known.
    std::optional<int> orderMadeUnseen(const OrderWrite& write) const;
    QCoro::Task<void> sendKeptChange(QString key);
    // sendKeptChange's parts: the write whose fate the change waits for (empty: none); the write
    // it goes as (a fresh reference; to the order its place's create made, once known); what a
    // failed one leaves kept.
    QString keptChangeWaitsFor(const KeptChange& change);
    OrderWrite keptWriteToSend(OrderWrite write) const;
    void keptChangeFailed(const QString& key, const OrderWrite& write, bool same, std::exception_ptr failed);
    QCoro::Task<void> sendKeptChanges();
    // A kept change's key is its place (an order's, or a create's place) and its own id.
    static QString placeOfKept(const QString& key);
    // The key of the earliest change kept at `place`, if any.
    std::optional<QString> firstKeptAt(const QString& place) const;
    // The outbox holds the key's change as m_kept does now (none: it holds none).
    void keepKeptOnDisk(const QString& key);

    SaleOutbox& outbox();
    // Waits until the file holds a write's record (true), or could not (false, logged).
    static QCoro::Task<bool> holdOrderWrite(QFuture<bool> written, QString reference);
    void dropOrderWrite(const QString& reference);
    void dropAnsweredWrite(const QString& reference);
    void scheduleSettle();

    PosState& m_state;
    std::unique_ptr<SaleOutbox> m_outbox;
    int m_windowMs = 60000;
    int m_brokenOffGraceMs = kBrokenOffGraceMs;
    QTimer* m_settleTimer = nullptr;
    bool m_settling = false;
    QSet<QString> m_inFlight;    // references sent whose answer has not come yet
    QSet<QString> m_readingBack; // references whose read-back runs now
    // Of the writes unsettled in this run: the moment one whose exchange broke off can no longer
    // land; how often a void or delete was sent again.
    QHash<QString, QDateTime> m_landsBy;
    QHash<QString, int> m_repeats;
    QSet<QString> m_driving;           // operations whose writes are being sent or read back now
    QHash<int, OrderStatus> m_closed;  // orders known paid or voided
    QSet<QString> m_lanes;             // lanes a write holds now
    QHash<QString, KeptChange> m_kept; // by the place or order the change was made at, and its own id
    QSet<QString> m_sendingKept;
    quint64 m_keptSerial = 0;
    QHash<QString, int> m_made; // a cart create's reference: the order it made, and the lines it sent
    QHash<QString, Json> m_madeLines;
    QHash<QString, int> m_seenMade; // a cart create in doubt: the order seen at its table that it made
    quint64 m_createsMade = 0;
    QHash<QString, std::pair<quint64, int>> m_madeAt; // by a create's lane: the latest, and the order it made
};
