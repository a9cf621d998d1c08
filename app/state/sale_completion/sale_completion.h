#pragma once

#include "models/card_status.h"
#include "models/membership_card.h"
#include "models/stored_word.h"
#include "state/pending_writes/sale_outbox.h"
#include "state/sale_completion/invoice_line_watch.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>
#include <utility>

class PosState;
class QTimer;

// Sale completion: paying the cart with the checkout's tender, and the outbox of sales the back
// office has not settled yet. A sale is held in the outbox before anything is sent and leaves it
// only when every step it owes (make the order, save the invoice, charge the membership card) has
// ended, so that no answer lost on the way can double it or let it vanish; a held sale is resent
// by a retry timer and after a restart. The cart, its amounts and its order's identity stay with
// the active order: this part reads them, marks the cart held while its sale waits and empties it
// once the sale is paid. What it changes is shown through the cart, so it notifies through the
// active order.
class SaleCompletion : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaleCompletion)
public:
    using Json = nlohmann::ordered_json;

    explicit SaleCompletion(PosState& state);
    ~SaleCompletion() override;

    // ---- Paying the cart (sale_completion.cpp) ---------------------------------------------
    // What the completion ended in. The cashier reads it as message(): what it is about (a card
    // and its number), the key's sentence, then its detail after the language's colon and a
    // note after a blank; each part may be empty.
    struct Result {
        bool saved = false;     // the back office holds the invoice
        bool completed = false; // saved, printed and the cart emptied
        bool cardCharged = false;
        bool held = false;              // the sale waits in the outbox until the back office settles it
        bool cardChargeUnknown = false; // the card may have been charged: never tell "not charged"
        QString errorKey;               // empty: nothing to tell
        QString errorSubject;           // "Membership Card (MB-0001)"
        QString errorDetail;            // a status word or the back office's reason, already shown
        QString errorNote;              // "($4.99 available, $5.00 required)"
        Json receipt;                   // the ReceiptData of a completed sale, else null
        QString message() const;        // the text the cashier reads
    };
    // Pays the cart with the tender in checkout(): saves the invoice, charges a membership card,
    // refreshes the shift, tables and menu, prints the receipt (and the drawer) through routing
    // and empties the cart. A save the back office does not acknowledge leaves the cart in place,
    // prints nothing and keeps the invoice in the outbox, which sends it again until it is taken.
    // Raises only for faults outside the save, the refresh and the charge.
    QCoro::Task<Result> finalizePayment();
    // A completed sale's receipt once more, at the cashier's request: routed as a manual print,
    // so the Cashier Printer takes it even when it does not print after payment, and its label
    // and drawer rules apply again. True when the receipt printed.
    // `isManual` false: printed as after a payment (a held sale that has just been saved).
    QCoro::Task<bool> reprintSaleReceipt(Json receipt, bool isManual = true);
    // Why a card cannot pay `total` (the refusal's key, subject, detail and note), or nothing when
    // it can.
    static std::optional<Result> paymentCardRefusal(const MembershipCard& card, double total);
    // A card's status word as the back office stores it ("Active", "Blocked", "Expired") in the
    // cashier's language; a word the table does not hold as it came.
    static QString shownCardStatus(const QString& status);
    static QString shownCardStatus(const StoredWord<CardStatus>& status) { return shownCardStatus(status.text()); }
    // Why a card whose status is not "Active" cannot be used, naming the card, its status in the
    // cashier's language.
    static QString inactiveCardText(const MembershipCard& card);
    // An error's text for the cashier: the back office's reason without the client's
    // "Exception: " mark, in the cashier's language when the table holds it.
    static QString shownError(const QString& text);

    // ---- Held sales (sale_completion_held.cpp) ---------------------------------------------
    // Sends every held sale again; true when none is left. Started at start-up and by the
    // retry timer while sales are held.
    QCoro::Task<bool> resendHeldSales();
    void setHeldSaleRetryInterval(int milliseconds);
    // How long after its invoice landed an order is still watched for another till's payment.
    void setPaymentWatchSpan(int milliseconds) { m_paymentWatchMs = milliseconds; }
    // The cart stands on a sale waiting in the outbox: it cannot be edited or paid again.
    bool saleIsHeld() const;
    // Before a void, clear or delete of the cart's order: reads back what the cart's held sale
    // left unknown, without sending anything, and keeps its resends away until
    // endCancelHeldSale. False (with a notice) when the order must stay as it is: the sale turned
    // out paid (it then ends as paid) or the back office cannot tell yet.
    QCoro::Task<bool> beginCancelHeldSale();
    // The void or clear was applied (the held sale is dropped) or not (it stays held).
    void endCancelHeldSale(bool applied);

    // What a held sale's entry marks as sent, as it stood before a send: put back when the send
    // was refused or did not go.
    struct StepMarks {
        std::optional<QDateTime> create;
        bool save = false;
        std::optional<QDateTime> saveAt;
        std::optional<QDateTime> charge;
    };

    // ---- Paid sales whose receipt did not print (sale_completion_unprinted.cpp) -------------
    // A sale the back office holds as paid whose receipt this terminal never printed: the
    // terminal stopped between the invoice and the success screen, or a held sale ended paid
    // away from the cart. Its outbox entry says so until it is taken here.
    struct UnprintedSale {
        QString key;
        std::optional<int> orderId;
        QString orderNumber;
        double total = 0;
        Json order; // as the back office saved it
        std::optional<double> cardBalance;
    };
    // Those not told yet, each taken once (the outbox forgets them): the caller tells the cashier
    // (unprintedSaleText) and offers the receipt (printUnprintedReceipt).
    QList<UnprintedSale> takeUnprintedSales();
    // "ORD-0007 was paid $2.50; its receipt was not printed." in the cashier's language.
    QString unprintedSaleText(const UnprintedSale& sale) const;
    // The receipt, printed by hand; true when it printed.
    QCoro::Task<bool> printUnprintedReceipt(UnprintedSale sale);

signals:
    // A paid sale whose receipt did not print is waiting to be told (takeUnprintedSales).
    void unprintedSaleFound();
    // A held sale was taken by the back office on a later attempt.
    void heldSaleSaved(int orderId);
    // A held sale ended without being paid: voided or changed elsewhere, or the card refused.
    void heldSaleStopped(int orderId, QString why);
    // A sale was paid in full and its receipt is under way; sent just before the cart empties.
    void salePaid(double total, QString paymentMethod);
    // A pass over the held sales has ended.
    void heldSalesResent();
    // Another till paid this till's order too: `said` is what the cashier was told (the amount
    // this till hands back, or that the other till does).
    void paidTwiceTold(int orderId, QString said);

private:
    // The steps a held sale still owes, in turn: the order (a new one is made as the push makes
    // it, so that a retry only ever updates that order), the invoice, the card charge.
    // The steps of finalizePayment, in their order.
    // Waits until nothing else writes the order; a result when the sale cannot be paid now.
    QCoro::Task<std::optional<Result>> waitUntilPayable();
    // The membership card that pays, read again now by its own code; a refusal when it cannot.
    struct PayingCard {
        std::optional<MembershipCard> card;
        std::optional<Result> refusal;
    };
    QCoro::Task<PayingCard> readPayingCard(double total);
    // Writes the sale to the outbox before anything is sent; a result when it could not be kept.
    std::optional<Result> holdSale(SaleOutbox::Entry& entry, const std::optional<MembershipCard>& card, double total,
                                   bool opensDrawer);
    // What the shift, the tables and the stock became by the sale; failures are only logged.
    QCoro::Task<void> refreshAfterSale();
    // The receipt of the saved sale, with its waiting number and the kitchen's lines sent when
    // asked; none when this part went away meanwhile.
    QCoro::Task<std::optional<Json>> paidSaleReceipt(const Json& saved, const Json& receiptItems);

    struct HeldSaleOutcome {
        enum class Kind { done, held, chargeRefused, stopped } kind = Kind::held;
        bool unknown = false;   // held because an answer was lost, not because it was refused
        bool afterSend = false; // that answer was of a step just sent
        bool brokeOff = false;  // the exchange itself failed (a reset, a time-out), not a refusal
        bool invoiceSaved = false;
        bool chargeUnknown = false;
        std::optional<int> orderId; // once the back office has made the order
        Json saved;
        std::optional<double> newBalance;
        QString errorKey;
        QString errorDetail;
        QString key; // the sale's, once done: its receipt is owed
    };
    // The requests of a held sale that may move money or make a record.
    enum class MoneyStep { createOrder, saveInvoice, chargeCard };
    QCoro::Task<HeldSaleOutcome> settleHeldSale(QString key, bool readFirst);
    // A sale whose step the outbox refused to mark: dropped from the outbox when that reaches the
    // disk and nothing of it may have landed (true), else kept held to be sent (false).
    bool dropUnkeptSale(const QString& key, bool invoiceSaved);
    // A save that did not end as done: the cart stays on what the back office holds.
    Result unsettledSale(const HeldSaleOutcome& outcome, const SaleOutbox::Entry& entry, bool byMembershipCard);
    // The saved sale becomes the cart's and, paid by card, leaves the card's new balance.
    void takeSavedSale(const HeldSaleOutcome& outcome, bool byCard, Result& result);
    // The paid cart empties; the success screen keeps only the card's new balance.
    void closePaidCart(double total, const QString& tender, bool cardCharged);
    // The drawer when the tender asks for it here, then the receipt; a failure of either is a
    // notice, never an unpaid sale. The receipt keeps the templates it was printed with.
    QCoro::Task<void> printPaidSale(Json& receipt, bool opensDrawer, QString tender);
    // `resolveOnly`: reads back what is unknown and stops, held but not unknown, before it would
    // send anything.
    QCoro::Task<HeldSaleOutcome> settleHeldSaleOnce(QString key, bool readFirst, bool resolveOnly = false);
    // One settle of a held sale: its entry as the attempt changes it and what it ends in.
    struct HeldSettle;
    // The steps of a settle, in turn. Each answers whether the settle goes on: false when it has
    // ended (the outcome stands as it is) or this part went away meanwhile. A step that would
    // send while only reading back, or whose outcome is unknown, raises.
    QCoro::Task<void> revertOwedCardSale(HeldSettle& at);
    QCoro::Task<bool> findLostOrder(HeldSettle& at);
    QCoro::Task<bool> createHeldOrder(HeldSettle& at);
    // `sent`: the marks as they stood before this attempt marked the invoice.
    QCoro::Task<bool> checkOrderBeforeInvoice(HeldSettle& at, StepMarks sent);
    QCoro::Task<bool> saveHeldInvoice(HeldSettle& at);
    QCoro::Task<bool> findLostCharge(HeldSettle& at);
    QCoro::Task<bool> checkOrderBeforeCharge(HeldSettle& at);
    QCoro::Task<bool> chargeHeldCard(HeldSettle& at);
    // The sale ends unpaid, dropped from the outbox: voided, changed or paid elsewhere, or gone.
    void stopHeldSale(HeldSettle& at, const char* why);
    // The card refused the charge and the invoice was put back as unpaid.
    void endChargeRefused(HeldSettle& at);
    // One money-moving request of the held sale `entry` (the caller's own copy, which it
    // awaits): marked as sent in the outbox before it goes, so that a lost answer is read back
    // and never sent blind again. A refusal clears the mark (nothing moved); any other failure
    // keeps it and counts as an unknown outcome. Answers the reply; raises what `send` raised.
    // Marks `step` as sent in the outbox and answers the marks before it; raises when the file
    // could not be written (the marks put back: nothing may then be sent).
    StepMarks markStepSent(MoneyStep step, SaleOutbox::Entry& entry);
    // `marked`: the step was marked already (markStepSent's answer).
    QCoro::Task<Json> sendMoneyStep(MoneyStep step, SaleOutbox::Entry& entry, HeldSaleOutcome& out,
                                    std::function<QCoro::Task<Json>()> send,
                                    std::optional<StepMarks> marked = std::nullopt);
    // The sale is paid: its entry stays as a note that its receipt is owed, until printReceiptOwed
    // or takeUnprintedSales ends it. `underWay`: this run prints it now.
    void oweReceipt(const SaleOutbox::Entry& entry, bool underWay);
    void receiptPrinted(const QString& key);
    // The paid sale `key` is to be told: taken from its note in the outbox into m_unprinted.
    void noteUnprinted(const QString& key);
    // The receipt of an order paid earlier, printed as a held sale's is; null when it cannot be
    // made.
    Json paidOrderReceipt(const Json& saved, std::optional<double> cardBalance) const;
    // Writes the entry back, unless its sale was cancelled while one of its steps ran.
    // False when the file could not be written (the entry stays in memory).
    bool keepHeld(const SaleOutbox::Entry& entry);
    QCoro::Task<void> finishHeldSaleInCart(HeldSaleOutcome outcome);
    // The order's sale ended paid here: Proceed on it again charges nothing.
    void rememberPaidHere(std::optional<int> orderId);
    void scheduleHeldSaleRetry();
    // A held sale whose order could not be read back is said once as paid here and not yet
    // recorded, until its outcome changes; `errorKey` is what its latest settle ended in.
    void sayPaidNotRecorded(const QString& key, const QString& errorKey);

    // ---- Lines another till added under a late invoice (sale_completion_left_out.cpp) -------
    // The invoice of `entry` goes now: each hub update naming its order reads the order, until
    // the invoice is seen landed or the sale ends.
    void watchInvoice(const SaleOutbox::Entry& entry);
    void orderUpdateHeard(int orderId);
    QCoro::Task<void> readWatchedOrder(int orderId);
    // After the sale: tells the cashier the lines its saved invoice left out that a read showed.
    void sayLinesLeftOut(std::optional<int> orderId);

    // ---- Two tills paying one order (sale_completion_paid_twice.cpp) ------------------------
    // Both read the order open before either invoice landed, so both took the money and the
    // back office keeps the invoice that landed last. The invoice's order is watched from when it
    // goes until a span after it landed: a read sent after it landed that shows another invoice
    // means that till's payment replaced this one; a read showing another invoice, answered before
    // one sent after this one landed shows this one, means this one replaced that till's.
    struct PaymentWatch {
        QString sale;
        Json document;          // the invoice this till sent
        bool landed = false;    // it was answered, or found landed
        Json otherSeen;         // another invoice a read showed, null when none
        bool reading = false;   // one read at a time, so their answers come in the order sent
        bool readAgain = false; // an update was heard while a read was out
        bool ending = false;    // the span has passed: the watch ends with the read under way
        quint64 generation = 0; // which landing the end of the span belongs to
    };
    void watchPayment(const SaleOutbox::Entry& entry);
    void paymentLanded(int orderId);
    void unwatchPayment(std::optional<int> orderId);
    // A read of the order while its invoice was on the way (the line watch's): `order` as read.
    void paymentSeenBeforeLanding(int orderId, const Json& order);
    // Reads the landed order, once more when asked meanwhile; the watch ends after it once the
    // span has passed.
    QCoro::Task<void> readLandedPayment(int orderId);
    void sayPaidTwice(int orderId, const char* key, const Json& order, double amount);

    PosState& m_state;
    QTimer* m_retryTimer = nullptr;
    int m_retryIntervalMs = 30000;
    bool m_resending = false;
    QString m_savingKey;              // the sale whose save, void or clear runs now; a resend leaves it alone
    QList<int> m_paidHere;            // the orders of the latest sales paid here, oldest first
    QSet<QString> m_receiptsUnderWay; // paid sales of this run whose receipt is being printed
    QList<UnprintedSale> m_unprinted; // paid sales found unprinted, until takeUnprintedSales
    QSet<QString> m_saidNotRecorded;  // held sales told as paid here and not yet recorded
    InvoiceLineWatch m_lineWatch;
    QMap<int, PaymentWatch> m_paymentWatches;
    int m_paymentWatchMs = 60000; // as long as a held-up invoice of another till may still land
};
