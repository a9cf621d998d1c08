#pragma once

#include "models/membership_card.h"
#include "models/membership_transaction_type.h"

#include <QList>
#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>
#include <stdexcept>

struct CardMovement;
struct CardRegistration;
struct CardUpdate;
struct MembershipTransaction;
struct NewCustomer;
class PosState;
class QTimer;

// Membership cards: top-ups, balances and their receipts, as the membership screens use them.
class Membership : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Membership)
public:
    explicit Membership(PosState& state);

    void notify() { emit changed(); }

    // Card and customer operations (membership_cards.cpp). Each raises the back office's error
    // unchanged; a success says which card changed through cardSaved.
    using Json = nlohmann::ordered_json;
    // The customers a card may be issued to: every record not marked inactive, in the order sent.
    QCoro::Task<QList<Json>> activeCustomers();
    QCoro::Task<Json> createCustomer(NewCustomer customer);
    // None when the back office has no such customer or could not be asked.
    QCoro::Task<std::optional<Json>> customer(int customerId);
    QCoro::Task<MembershipCard> registerCard(CardRegistration registration);
    // Money movements under the signed-in cashier; the answer is the card's new balance. One
    // movement per card is in flight: it is held in the outbox before it is sent, and an answer
    // that is lost, cut or late is resolved by reading the card's ledger back before anything
    // else is sent for the card or shown as done. A refusal raises the back office's error;
    // nothing moved.
    QCoro::Task<double> topUp(CardMovement movement);
    QCoro::Task<double> withdraw(CardMovement movement);
    // Raised when the movement (or one held for the card from before) is not settled yet; its
    // text tells the cashier not to press again. movementSettled tells how it ends.
    class MovementHeld : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    bool movementHeld(const QString& cardNumber) const;
    // Reads back every held movement; each one that ends is told through movementSettled. Runs
    // at start-up and on its own timer while movements are held.
    QCoro::Task<void> settleHeldMovements();
    // How often a held movement is read back (the pending writes' window says how long a ledger
    // without it is still no proof that it did not land).
    void setMovementRetryInterval(int milliseconds);
    // The holder first (when there is one), then the card; a holder saved stays saved when the
    // card is refused.
    QCoro::Task<MembershipCard> updateCard(int cardId, int customerId, QString name, QString phone, CardUpdate card);
    // The card dialog's look-ups; they raise the back office's errors. A look-up answers none
    // when no card has the code.
    QCoro::Task<QList<MembershipCard>> searchCards(QString query);
    QCoro::Task<std::optional<MembershipCard>> lookupCard(QString code);
    QCoro::Task<QList<MembershipTransaction>> cardTransactions(int cardId);

    // What a code read at a card reader, or typed there, found.
    struct CardLookup {
        std::optional<MembershipCard> card;
        // The code is the card's own number or chip, in any letter case: only such a card may
        // pay. A card found by its holder's phone or name, or as the first of a search, is found
        // by search only: shown, never taken.
        bool exact = false;
    };
    // The one look-up of a card by a code, for the checkout's reader and for paying: the back
    // office's search for the trimmed code, where a card whose own code it is wins anywhere in
    // the list, then one whose holder's phone or name holds it, then the list's first; the
    // direct look-up only when the search finds nothing. Raises when the back office cannot be
    // asked.
    QCoro::Task<CardLookup> findCard(QString code);

    // --- Receipts (membership_receipt.cpp) ---
    // Straight to the Cashier Printer's transport: no labels, no drawer. Never raises.
    QCoro::Task<void> printMembershipReceipt(StoredWord<MembershipTransactionType> activityType, QString cardNumber,
                                             QString customerName, QString customerPhone, std::optional<QString> notes,
                                             double amount, double balanceAfter, double balanceBefore,
                                             QString paymentMethod, std::optional<QString> referenceNo = std::nullopt);

signals:
    void changed();
    // A card was registered, topped up, paid out or edited: the card screens read it again.
    void cardSaved(const QString& cardNumber);
    // A held movement ended: made, with the card's balance after it, or proven not made, with
    // why its answer was lost.
    void movementSettled(const QString& cardNumber, bool made, double balanceAfter, const QString& why);

private:
    QCoro::Task<double> moveMoney(CardMovement movement, bool topUp);
    // One read-back of the card's held movement; a movement that ends leaves the outbox.
    struct ReadBack {
        enum class Kind { made, notMade, unknown } kind = Kind::unknown;
        double balanceAfter = 0;
        QString why;
    };
    QCoro::Task<ReadBack> readBack(QString cardNumber);
    void scheduleSettle();

    PosState& m_state;
    QTimer* m_settleTimer = nullptr;
    int m_retryIntervalMs = 10000;
    bool m_settling = false;
};
