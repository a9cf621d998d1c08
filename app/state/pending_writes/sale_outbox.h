#pragma once

#include "models/membership_transaction_type.h"
#include "models/service_type.h"
#include "state/local_file.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

struct OrderOperation;
class SaleOutboxWriter;

// Sales whose completion the back office has not acknowledged yet. Each entry keeps every step
// still owed (make the order, save the invoice, charge the membership card, or put a refused
// card sale back to unpaid) with what is known of each, in one file of the terminal's data folder
// that is replaced whole on every change, so a sale survives a crash or a restart until it ends.
// A step marked "sent" went out without a definite answer: the back office may have applied it,
// so it is read back before it is sent again. A top-up or withdrawal of a membership card whose
// answer was lost waits here too, one per card, until its read-back settles it, and so does a
// write of an open order (the cart's create and updates, a void, clear or delete) whose answer
// was lost, until its read-back or the window settles it, and a cart's change that was to follow
// it. What is held here changes at once; the
// file is written by one writer thread in order, and every change but an order write's record or
// its drop waits for its write.
class SaleOutbox {
public:
    using Json = nlohmann::ordered_json;

    // The membership card payment owed after the invoice.
    struct CardCharge {
        QString cardNumber{};
        int cardId = 0;
        double amount = 0;
        double balanceBefore = 0;
        QString operatorId{};
        std::optional<QDateTime> sentAt{}; // a charge went out whose outcome is not known
        bool done = false;
        std::optional<double> newBalance{};
    };

    // A top-up or withdrawal sent without a definite answer, with what finds it in the card's
    // ledger: an entry of its kind, amount, reference and notes that was not there when it was
    // sent (newer than `ledgerMark` where the ledger numbers its entries, else one more such
    // entry than `ledgerAlike`).
    struct HeldMovement {
        QString cardNumber{};
        int cardId = 0;
        MembershipTransactionType transactionType = MembershipTransactionType::topUp; // or withdraw
        double amount = 0;
        QString paymentMethod{};
        std::optional<QString> referenceNo{};
        std::optional<QString> notes{};
        QString operationBy{};
        double balanceBefore = 0; // as the form showed it, for the receipt
        int ledgerMark = 0;       // the newest ledger entry before it was sent
        int ledgerAlike = 0;      // entries like it in the ledger before it was sent
        QDateTime sentAt{};
        QString lastError{}; // why its answer is not known
    };

    // A write of an order that may still land: a create (found again by its reference), an
    // update (whose reference it wrote into the order), a void, a clear or a delete.
    struct OrderWrite {
        enum class Kind { create, update, voidOrder, clear, remove } kind = Kind::update;
        QDateTime sentAt{};
        QString reference{};          // one per write; a create's or update's own "transactionNumber"
        std::optional<int> orderId{}; // the order written (none for a create)
        std::optional<int> tableId{}; // where the cart stood when it went out
        ServiceType serviceType = ServiceType::dineIn;
        // Not kept on disk, as sentThisRun: a create's or update's lines and amounts as sent
        // (OrderJson::shapeOf). A write read back after a restart is taken whole anyway.
        Json shape{};
        // Not kept on disk either: an update's base, the order's lines (shapeOf) as its writer
        // (the cart, an operation's step) last had them, which its changes are made on should
        // another till have written since.
        Json base{};
        // Written by the cart (its push, void, clear, delete or bill), not by an operation on
        // orders it does not stand on (a move, split or merge, an order pass, the history's void).
        bool ofCart = true;
        // Sent by this run of the terminal, so a cart that made it has built on it.
        bool sentThisRun = false;
        // Not kept on disk: a cart's create made after reading its place when the door had heard
        // this many creates made (PendingWrites::createsMade); a later one there is unseen by it.
        quint64 placeSeen = 0;
    };

    // A cart's change the back office had not answered when the cashier took the cart elsewhere:
    // it goes on through its order's lane, and is kept here so that a restart sends it too (the
    // lines are on no order until it lands).
    struct KeptChange {
        QString key{};       // the order or place it was made at, and the change's own id
        OrderWrite write{};  // a create or an update, with the base its changes are made on
        Json document{};     // the order as the cart had it
        QString carriedBy{}; // the write that went with it, while its fate is unknown
        quint64 serial = 0;  // not kept on disk: which change of its key this is, in this run
        int tries = 0;       // not kept on disk either: refusals this run, before it is given up
    };

    struct Entry {
        QString key{};                // one per sale; the same sale keeps its key across attempts
        std::optional<int> orderId{}; // the order the invoice updates, once known
        Json document{};              // the invoice as sent
        QString lastError{};
        // Written into the new order's "transactionNumber", so that an order made by a POST
        // whose answer was lost can be found again. Replaced by the invoice's own value.
        QString reference{};
        std::optional<QDateTime> createSentAt{}; // a POST went out whose outcome is not known
        bool saveSent = false;                   // the invoice went out; the back office may hold it
        std::optional<QDateTime> saveSentAt{};   // when it last went out
        bool saved = false;                      // the back office holds the invoice
        Json savedOrder{};                       // its answer once saved
        Json baseline{};                         // the order's lines as this terminal last knew them at the back office
        std::optional<CardCharge> charge{};
        QString priorStatus{};   // the order's status before the sale, to go back to when the card refuses
        bool revertOwed = false; // the card refused: the saved invoice goes back to unpaid
        // Paid (the back office holds the invoice and every step has ended), its receipt not yet
        // printed: kept so that a kill before the success screen is said at the next start. Such
        // an entry owns no order and is found by neither find() nor findOrder().
        bool receiptOwed = false;
    };

    explicit SaleOutbox(QString folder);
    // Waits until the file holds every change.
    ~SaleOutbox();

    static QString fileName() { return QStringLiteral("sale_outbox.json"); }
    // Where an unreadable outbox found at start was set aside, answered once; else empty.
    QString takeSetAside();
    // The outbox's path when it holds items that could not be read (of the wrong kinds, or
    // without what finds their sale), answered once; else empty. Such items are kept as they
    // are and written back on every write, never acted on and never dropped.
    QString takeUnreadable();

    const QList<Entry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const Entry* find(const QString& key) const;
    // The entry that owns `orderId`, or whose reference is `reference` (when not empty).
    const Entry* findOrder(std::optional<int> orderId, const QString& reference = {}) const;
    // Adds the entry or replaces the one with its key. False when the file could not be written.
    bool put(const Entry& entry);
    bool remove(const QString& key);

    // Held card movements, beside the sales in the same file; isEmpty() does not count them.
    const QList<HeldMovement>& movements() const { return m_movements; }
    const HeldMovement* findMovement(const QString& cardNumber) const;
    // Adds the card's movement or replaces the one held for it. False when the file could not be
    // written.
    bool putMovement(const HeldMovement& movement);
    bool removeMovement(const QString& cardNumber);

    // Order writes that may still land, beside the sales; isEmpty() does not count them.
    const QList<OrderWrite>& orderWrites() const { return m_orderWrites; }
    const OrderWrite* findOrderWrite(const QString& reference) const;
    // Adds the write or replaces the one of its reference, at once; the answer comes once the file
    // holds it (true), or could not be written (false), off the caller's thread: a push's record
    // must not hold the tap while another program keeps the disk busy.
    QFuture<bool> putOrderWrite(const OrderWrite& write);
    // `now` waits until the file no longer holds the record; `later` leaves it on disk until the
    // next change or flush(), so that several drops and the next push's record go in one write. A
    // record a kill leaves behind is read back at the next start, which finds its write landed or
    // overwritten, as for any write whose answer was lost.
    enum class Drop { now, later };
    bool removeOrderWrite(const QString& reference, Drop when = Drop::now);
    // The moment the write went, once its record was on the disk: its window counts from there.
    // The file keeps the moment the record was made, a disk's write earlier.
    void setOrderWriteSent(const QString& reference, const QDateTime& at);
    // Writes what was dropped `later` and not written since, or what a failed write left out.
    // True when the file is current.
    bool flush();
    // The same without waiting for the disk: answered once the file is current.
    QFuture<bool> flushLater();

    // Cart changes kept to go on through their order's lane, beside the sales. Written off the
    // caller's thread, as an order write's record is: the cashier is changing tables.
    const QList<KeptChange>& keptChanges() const { return m_keptChanges; }
    void putKeptChange(const KeptChange& change);
    void removeKeptChange(const QString& key);

    // Moves, splits, merges and order passes not yet finished, beside the sales.
    const QList<OrderOperation>& operations() const;
    const OrderOperation* findOperation(const QString& id) const;
    // Adds the operation or replaces the one of its id. False when the file could not be written.
    bool putOperation(const OrderOperation& operation);
    bool removeOperation(const QString& id);

private:
    void load();
    // An order write's record need only outlast a kill of the terminal: it is rewritten on every
    // push, and a sync would cost each tap on the cart.
    bool write(LocalFile::Outlasts outlasts = LocalFile::Outlasts::powerCut);
    // The whole file as held now, queued to the writer.
    QFuture<bool> queueWrite(LocalFile::Outlasts outlasts);

    QString m_path;
    std::shared_ptr<SaleOutboxWriter> m_writer;
    QString m_setAside;
    QString m_unreadableSaid; // the path, until takeUnreadable() says it
    QList<Json> m_unreadable; // items that could not be read, as they were
    QList<Entry> m_entries;
    QList<HeldMovement> m_movements;
    QList<OrderWrite> m_orderWrites;
    QList<KeptChange> m_keptChanges;
    std::unique_ptr<QList<OrderOperation>> m_operations; // behind a pointer: the record names this file's types
    bool m_behind = false;                               // a record dropped `later` is still in the file
};
