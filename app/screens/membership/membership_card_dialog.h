#pragma once

#include "models/membership_card.h"
#include "models/membership_transaction.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/layer_stack.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcorotask.h>

class PosState;
class QHBoxLayout;
class QVBoxLayout;

// The cashier's window onto membership cards: find a card by text or by a tap at the reader,
// see it and its ledger, reprint a ledger entry's receipt, and start the card operations.
// Nothing is read until the first search.
class MembershipCardDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MembershipCardDialog)
public:
    static constexpr int compactBelow = 650; // a narrower window shows list or card, not both

    explicit MembershipCardDialog(PosState& state, QWidget* parent = nullptr);
    ~MembershipCardDialog() override;
    QSize sizeHint() const override;
    QRect placement(const QSize& area) const override;

    // Adds the drawer's membership card row, shown while the store enables the cards.
    static void registerDrawerEntry();
    // Opens the dialog over `anchor`'s window; a tap outside closes it.
    static QCoro::Task<void> open(QWidget* anchor, PosState& state);

    // Finds cards by `query`, then selects the best match; completes when the search and any
    // look-up are done (the ledger read it starts is not awaited).
    QCoro::Task<void> performSearch(QString query);
    QCoro::Task<void> selectCard(MembershipCard card);
    QCoro::Task<void> loadCards();

    QString searchText() const { return m_searchText; }
    const QList<MembershipCard>& cards() const { return m_cards; }
    const std::optional<MembershipCard>& selectedCard() const { return m_selected; }
    const QList<MembershipTransaction>& transactions() const { return m_transactions; }
    bool isSearching() const { return m_isSearching; }
    bool isLoadingTransactions() const { return m_isLoadingTransactions; }

    // "$" and two decimals: card amounts read the same whatever the store's money format.
    static QString dollars(double amount);
    // A ledger entry's notes as shown and printed: every " ()" taken out; none when there are none.
    static std::optional<QString> cleanNotes(const MembershipTransaction& row);

protected:
    void resizeEvent(QResizeEvent* event) override;

protected:
    bool rejectByKey() override; // Esc closes the dialog, as its close button does

private:
    bool compact() const;
    void rebuild();
    QWidget* buildHeader();
    QWidget* buildTools();
    QWidget* buildList();
    QHBoxLayout* buildListBar(QWidget* section);
    QWidget* buildCardTile(const MembershipCard& card, QWidget* parent);
    QWidget* buildDetail();
    QWidget* buildCardPanel(const MembershipCard& card);
    QWidget* buildCardActions(const MembershipCard& card, QWidget* section);
    void buildHistory(QVBoxLayout* layout, QWidget* section);
    QWidget* buildHistoryRow(const MembershipTransaction& row, QWidget* parent);
    // A spinner of `size`, centred, with the line that says a slow answer under it.
    QWidget* waitBox(int size, const QString& name, SlowWaitLine::Since since, QWidget* parent);
    void showSearchDialog();
    QCoro::Task<void> scanCard();
    QCoro::Task<void> runAction(int action);
    void refuseBlocked(const MembershipCard& card);
    QCoro::Task<void> reprint(MembershipTransaction row);

    PosState& m_state;
    QString m_searchText;
    bool m_isSearching = false;
    QList<MembershipCard> m_cards;
    std::optional<MembershipCard> m_selected;
    QList<MembershipTransaction> m_transactions;
    bool m_isLoadingTransactions = false;
    // When the search and the ledger's read left: the dialog is drawn anew while they wait.
    SlowWaitLine::Since m_searchSince;
    SlowWaitLine::Since m_transactionsSince;
    QVBoxLayout* m_root = nullptr;
    QWidget* m_content = nullptr;
    bool m_wasCompact = false;
};
