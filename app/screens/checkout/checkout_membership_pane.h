#pragma once

#include "models/membership_card.h"

#include <QFrame>
#include <QPointer>
#include <optional>
#include <qcorotask.h>

class CardReaderPrompt;
class PosState;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct AppTheme;

// The checkout dialog's pane for paying from a membership card. Its scan button (and a tap on
// the membership tender) opens the card reader, which takes a tap on the reader, a wedge scan or
// a card number typed on the keyboard and ended by Enter, all through the card input service. The
// code is looked up and checked there; the pane shows the holder, the balance against the total
// and why a card cannot pay. Only a card read by its own number or chip becomes the sale's card;
// when that card covers the total the reader closes and the pane asks the dialog to complete the
// sale, through the same path as the proceed button.
class CheckoutMembershipPane : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckoutMembershipPane)
public:
    explicit CheckoutMembershipPane(PosState& state, QWidget* parent = nullptr);
    ~CheckoutMembershipPane() override;

    void refresh();
    // Opens the card reader over the checkout; nothing when it is already open.
    void openCardReader();
    // What a completion by this card ended in: a sale saved whose card was not charged is told
    // here until the next read or completion.
    void showChargeOutcome(bool saved, bool charged);

signals:
    // A card read by its own code can pay the whole total.
    void readyToPay();

protected:
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<void> runCardReader(QPointer<CheckoutMembershipPane> self);
    static QCoro::Task<void> read(QPointer<CheckoutMembershipPane> self, QPointer<CardReaderPrompt> reader,
                                  QString code);
    QHBoxLayout* buildHeader(const AppTheme& theme);
    QWidget* buildEmptyNote(const AppTheme& theme);
    QFrame* buildCardBox(const AppTheme& theme);
    void buildHolderLines(QVBoxLayout* card, const AppTheme& theme);
    void buildAmountLines(QVBoxLayout* card, const AppTheme& theme);
    void buildStatusLines(QVBoxLayout* card, const AppTheme& theme);
    QLabel* buildNotChargedNote(const AppTheme& theme);
    void refreshCard(const MembershipCard& card, bool searchOnly);
    QString refusalOf(const MembershipCard& card) const;

    PosState& m_state;
    QPointer<CardReaderPrompt> m_reader;
    bool m_busy = false;
    bool m_notCharged = false;
    // Found by a phone, a name or as the first of a search: shown, never paid with.
    std::optional<MembershipCard> m_candidate;

    QPushButton* m_scan = nullptr;
    QWidget* m_empty = nullptr;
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
};
