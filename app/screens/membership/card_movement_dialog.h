#pragma once

#include "models/membership_card.h"
#include "screens/membership/membership_form.h"

#include <QPointer>
#include <functional>

struct CardMovement;

// Money in or out of a card: top-up against a tender, withdrawal in cash. Nothing is sent until
// the card itself has been presented at the reader; the receipt is printed after the movement.
class CardMovementDialog : public MembershipForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardMovementDialog)
public:
    enum class Kind { topUp, withdraw };
    // Asks for the card before money moves, naming the movement (its translated action and its
    // amount in dollars); true only when the card presented at the reader is this one.
    using Verifier = std::function<QCoro::Task<bool>(QWidget* anchor, PosState& state, MembershipCard card,
                                                     QString actionLabel, double amount)>;

    CardMovementDialog(PosState& state, QWidget* host, Kind kind, MembershipCard card, Verifier verify,
                       QWidget* parent = nullptr);

    // Shows the form over `host`; true once money moved.
    static QCoro::Task<bool> open(QWidget* host, PosState& state, Kind kind, MembershipCard card, Verifier verify);

protected:
    void confirm() override;

private:
    static QCoro::Task<void> move(QPointer<CardMovementDialog> self);
    // The movement was made: the form closes, says so and prints the receipt.
    static QCoro::Task<void> finish(QPointer<CardMovementDialog> self, PosState& state, bool topUp, MembershipCard card,
                                    CardMovement movement, double balanceAfter);
    // The movement's outcome is not known: Confirm stays disabled until its read-back settles it.
    void holdUntilSettled(CardMovement movement);
    // The notice that stops a movement before anything is asked; empty when the card may move money.
    QString refusal(double amount) const;

    QPointer<QWidget> m_host;
    Kind m_kind;
    MembershipCard m_card;
    Verifier m_verify;
    QLineEdit* m_amount;
    ChoiceBox* m_tender = nullptr;
    QLineEdit* m_reference;
    QLineEdit* m_notes;
};
