#pragma once

#include "models/card_status.h"
#include "models/membership_card.h"
#include "models/stored_word.h"
#include "screens/membership/membership_form.h"

#include <QPointer>

// Rewrites a card (code, chip, status, expiry) together with its holder's name and phone. A new
// status or expiry is a manager's decision: anyone else needs a supervisor's approval first.
class CardEditDialog : public MembershipForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardEditDialog)
public:
    CardEditDialog(PosState& state, QWidget* host, MembershipCard card, QWidget* parent = nullptr);

    // Shows the form over `host`; true once the card was saved.
    static QCoro::Task<std::optional<QString>> open(QWidget* host, PosState& state, MembershipCard card);

protected:
    void confirm() override;

private:
    static QCoro::Task<void> save(QPointer<CardEditDialog> self);
    static QCoro::Task<void> scanChip(QPointer<CardEditDialog> self);
    // Fills a blank name or phone from the holder's record once it arrives.
    static QCoro::Task<void> fillHolder(QPointer<CardEditDialog> self);
    void addStatus(const StoredWord<CardStatus>& status);
    StoredWord<CardStatus> chosenStatus() const;
    // The expiry to send: the instant the back office gave unless a different day was picked.
    std::optional<QDateTime> expiryToSend() const;
    bool changesStatusOrExpiry() const;

    QPointer<QWidget> m_host;
    MembershipCard m_card;
    QLineEdit* m_name;
    QLineEdit* m_phone;
    QLineEdit* m_code;
    ChipField* m_chip;
    ChoiceBox* m_status;
    ExpiryField* m_expiry;
};
