// The card dialog's reads of membership cards and their ledgers.
#include "state/pos_state.h"

#include "services/api_service.h"

// The query is taken by value, so the coroutine's own copy lives through the await whatever the
// caller does with its string.
QCoro::Task<QList<MembershipCard>> PosState::searchMembershipCards(QString query)
{
    QList<MembershipCard> cards = co_await api().fetchMembershipCards(query);
    co_return cards;
}

// An empty optional from the client is passed on as it came.
QCoro::Task<std::optional<MembershipCard>> PosState::lookupMembershipCard(QString code)
{
    std::optional<MembershipCard> card = co_await api().lookupMembershipCard(code);
    co_return card;
}

QCoro::Task<QList<MembershipTransaction>> PosState::membershipCardTransactions(int cardId)
{
    QList<MembershipTransaction> rows = co_await api().fetchMembershipCardTransactions(cardId);
    co_return rows;
}
