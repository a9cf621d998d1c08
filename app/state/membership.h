#pragma once

#include "models/membership_card.h"

#include <QList>
#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>

struct CardMovement;
struct CardRegistration;
struct CardUpdate;
struct MembershipTransaction;
struct NewCustomer;
class PosState;

// Membership cards: top-ups, balances and their receipts, as the membership screens use them.
class Membership : public QObject {
    Q_OBJECT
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
    // Money movements under the signed-in cashier; the answer is the card's new balance. A lost
    // answer is looked up in the card's ledger; when it is not found there the error says the
    // outcome is unknown.
    QCoro::Task<double> topUp(CardMovement movement);
    QCoro::Task<double> withdraw(CardMovement movement);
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
    QCoro::Task<void> printMembershipReceipt(QString activityType, QString cardNumber, QString customerName,
                                             QString customerPhone, std::optional<QString> notes, double amount,
                                             double balanceAfter, double balanceBefore, QString paymentMethod,
                                             std::optional<QString> referenceNo = std::nullopt);

signals:
    void changed();
    // A card was registered, topped up, paid out or edited: the card screens read it again.
    void cardSaved(const QString& cardNumber);

private:
    QCoro::Task<double> moveMoney(CardMovement movement, bool topUp);

    PosState& m_state;
};
