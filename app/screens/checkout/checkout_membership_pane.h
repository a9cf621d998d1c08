#pragma once

#include "models/membership_card.h"

#include <QFrame>
#include <QPointer>
#include <optional>
#include <qcorotask.h>

class PosState;
class QLabel;
class QPushButton;
class BusySpinner;
class QTimer;

// The checkout dialog's pane for paying from a membership card. While it shows, it waits for a
// card: a tap on the reader, a wedge scan or a number typed on the keyboard and ended by Enter,
// all arriving through the card input service. It looks the code up, shows the holder, the
// balance against the total and why a card cannot pay. Only a card read by its own number or
// chip becomes the sale's card; when that card covers the total the pane asks the dialog to
// complete the sale, through the same path as the proceed button.
class CheckoutMembershipPane : public QFrame {
    Q_OBJECT
public:
    explicit CheckoutMembershipPane(PosState& state, QWidget* parent = nullptr);
    ~CheckoutMembershipPane() override;

    void refresh();
    bool isListening() const { return m_listening; }
    // What a completion by this card ended in: a sale saved whose card was not charged is told
    // here until the next read or completion.
    void showChargeOutcome(bool saved, bool charged);

signals:
    // A card read by its own code can pay the whole total.
    void readyToPay();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startListening();
    void stopListening();
    void rearm();
    void readWhenQuiet();
    static QCoro::Task<void> read(QPointer<CheckoutMembershipPane> self, QString code);
    void refreshCard(const MembershipCard& card, bool searchOnly);
    QString refusalOf(const MembershipCard& card) const;

    PosState& m_state;
    bool m_listening = false;
    QTimer* m_quiet = nullptr; // a reader that sends no Enter is read once it falls quiet
    bool m_busy = false;
    QString m_errorText;
    bool m_notCharged = false;
    // Found by a phone, a name or as the first of a search: shown, never paid with.
    std::optional<MembershipCard> m_candidate;

    QPushButton* m_scan = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_busyRow = nullptr;
    BusySpinner* m_spinner = nullptr;
    QFrame* m_errorBox = nullptr;
    QLabel* m_error = nullptr;
    QFrame* m_cardBox = nullptr;
    QLabel* m_number = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_holder = nullptr;
    QLabel* m_expires = nullptr;
    QLabel* m_balance = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_searchOnly = nullptr;
    QLabel* m_notChargedNote = nullptr;
    QString m_cardLook;
};
