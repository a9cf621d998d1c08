/*
 * Runs the card and customer operations as coroutines over the back office's API, keeping no card
 * data between calls. Reads mostly pass the API's answer on, while findCard ranks the search
 * results and activeCustomers filters them. Top-ups and withdrawals share moveMoney, which notes
 * the newest ledger entry before sending, so that a lost answer can be matched to a later one.
 * Operations that change a card emit cardSaved after the back office has answered, and only if
 * this object still exists by then.
 */
#include "state/membership.h"

#include "l10n/app_localizations.h"
#include "models/membership_card.h"
#include "models/membership_transaction.h"
#include "models/record_error.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "state/pos_state.h"
#include "state/session.h"

#include <QPointer>

namespace {
// Only an explicit false, as a boolean or as the exact text "false", makes a customer inactive. A
// missing flag, a null or a number leaves the customer active.
bool isInactive(const nlohmann::ordered_json& customer)
{
    const auto flag = customer.find("isActive");
    if (flag == customer.end())
        return false;
    return (flag->is_boolean() && !flag->get<bool>()) || (flag->is_string() && flag->get<std::string>() == "false");
}

std::optional<double> newBalanceOf(const nlohmann::ordered_json& reply)
{
    // A reply without a numeric balance gives none instead of raising, which lets moveMoney go on
    // to the ledger.
    const auto balance = reply.find("newBalance");
    if (balance == reply.end() || !balance->is_number())
        return std::nullopt;
    return balance->get<double>();
}

// The newest ledger entry of a card, so that a movement whose answer is lost can be told
// apart from those before it; none when the card or its ledger cannot be read.
QCoro::Task<std::optional<int>> newestMovementOf(ApiService& api, int cardId)
{
    try {
        const QList<MembershipTransaction> ledger = co_await api.fetchMembershipCardTransactions(cardId);
        // The highest id is taken, so the ledger's order does not matter: ids 7, 12, 9 give 12. An
        // empty ledger gives 0, which still allows a later comparison, whereas none rules it out.
        int newest = 0;
        for (const MembershipTransaction& entry : ledger)
            newest = std::max(newest, entry.id);
        co_return newest;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}
} // namespace

Membership::Membership(PosState& state) : QObject(&state), m_state(state) { }

// A movement is money: when its answer is lost (or lacks the new balance) the card's ledger is
// read before anything is said, so that the cashier is never led to press a second time for a
// movement the back office made. Found: its balance after. Not found or unreadable: an error
// that says the outcome is not known, never that nothing moved.
QCoro::Task<double> Membership::moveMoney(CardMovement movement, bool topUp)
{
    // The object may be destroyed during any of the waits below. After the first one the code uses
    // only its locals, and checks this pointer before it emits.
    QPointer<Membership> self(this);
    ApiService& api = m_state.api();
    // Replaces whatever cashier the caller filled in with the one signed in.
    movement.operationBy = m_state.session().cashierId;
    std::optional<int> cardId;
    std::optional<int> before;
    // A failure here does not stop the movement. It only leaves the card id or the mark empty, and
    // then a lost answer cannot be looked up in the ledger.
    try {
        const std::optional<MembershipCard> card = co_await api.lookupMembershipCard(movement.cardNumber);
        if (card) {
            cardId = card->id;
            before = co_await newestMovementOf(api, card->id);
        }
    } catch (const std::exception&) {
        // The movement itself says whether the back office can be reached.
    }
    std::optional<double> balance;
    bool unknown = false;
    try {
        Json reply;
        if (topUp)
            reply = co_await api.topUpMembershipCard(movement);
        else
            reply = co_await api.withdrawMembershipCard(movement);
        balance = newBalanceOf(reply);
        unknown = !balance; // it was made; only its balance is missing
    } catch (const ApiError&) {
        throw; // refused: nothing moved
    } catch (const std::exception& error) {
        qCWarning(lcState).noquote() << QStringLiteral("Card movement without an answer: ")
                + QString::fromUtf8(error.what());
        unknown = true;
    }
    // Both the card id and the mark are needed, since without the mark an older movement of the
    // same amount could pass for this one. With a mark of 41 and a top-up of 50.00, entry 41 is
    // passed over even if it is alike, and a TopUp entry 42 of 50.00 supplies the balance. Amounts
    // are compared within half a hundredth because they are floating-point numbers.
    if (unknown && cardId && before) {
        const QString type = topUp ? QStringLiteral("TopUp") : QStringLiteral("Withdraw");
        try {
            const QList<MembershipTransaction> ledger = co_await api.fetchMembershipCardTransactions(*cardId);
            for (const MembershipTransaction& entry : ledger) {
                if (entry.id > *before && entry.transactionType == type
                    && std::abs(entry.amount - movement.amount) < 0.005) {
                    balance = entry.balanceAfter;
                    break;
                }
            }
        } catch (const std::exception&) { }
    }
    if (!balance)
        throw ApiError(::tr(QStringLiteral("card_movement_unknown")));
    if (self)
        emit cardSaved(movement.cardNumber);
    co_return *balance;
}

QCoro::Task<QList<Membership::Json>> Membership::activeCustomers()
{
    const QList<Json> all = co_await m_state.api().fetchCustomers();
    QList<Json> active;
    for (const Json& customer : all) {
        if (!isInactive(customer))
            active << customer;
    }
    co_return active;
}

QCoro::Task<Membership::Json> Membership::createCustomer(NewCustomer customer)
{
    const Json created = co_await m_state.api().createCustomer(customer);
    co_return created;
}

// Every standard exception becomes none, so a caller cannot tell a failed request from a customer
// who does not exist.
QCoro::Task<std::optional<Membership::Json>> Membership::customer(int customerId)
{
    try {
        const std::optional<Json> found = co_await m_state.api().fetchCustomerById(customerId);
        co_return found;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<MembershipCard> Membership::registerCard(CardRegistration registration)
{
    QPointer<Membership> self(this);
    const MembershipCard card = co_await m_state.api().registerMembershipCard(registration);
    if (self)
        emit cardSaved(card.cardNumber);
    co_return card;
}

// The flag passed on picks both the request that is sent and the transaction type searched for in
// the ledger.
QCoro::Task<double> Membership::topUp(CardMovement movement)
{
    const double balance = co_await moveMoney(std::move(movement), true);
    co_return balance;
}

QCoro::Task<double> Membership::withdraw(CardMovement movement)
{
    const double balance = co_await moveMoney(std::move(movement), false);
    co_return balance;
}

QCoro::Task<MembershipCard> Membership::updateCard(int cardId, int customerId, QString name, QString phone,
                                                   CardUpdate card)
{
    QPointer<Membership> self(this);
    ApiService& api = m_state.api();
    // An id of zero or less means the card has no holder to save. If saving the holder raises, the
    // card update is never sent.
    if (customerId > 0)
        co_await api.updateCustomer(customerId, name, phone);
    const MembershipCard updated = co_await api.updateMembershipCard(cardId, card);
    if (self)
        emit cardSaved(updated.cardNumber);
    co_return updated;
}

// The query goes out as given; unlike findCard, nothing is trimmed or ranked.
QCoro::Task<QList<MembershipCard>> Membership::searchCards(QString query)
{
    QList<MembershipCard> cards = co_await m_state.api().fetchMembershipCards(query);
    co_return cards;
}

QCoro::Task<std::optional<MembershipCard>> Membership::lookupCard(QString code)
{
    std::optional<MembershipCard> card = co_await m_state.api().lookupMembershipCard(code);
    co_return card;
}

QCoro::Task<Membership::CardLookup> Membership::findCard(QString code)
{
    code = code.trimmed();
    CardLookup result;
    // A blank code finds no card and asks the back office nothing.
    if (code.isEmpty())
        co_return result;
    const QString lowered = code.toLower();
    // Letter case is ignored on both sides, so "ab12" matches a card numbered "AB12". The whole
    // code must match, not a part of it.
    const auto ownCode = [&lowered](const MembershipCard& card) {
        return card.cardNumber.toLower() == lowered || (card.cardChip && card.cardChip->toLower() == lowered);
    };
    const QList<MembershipCard> found = co_await m_state.api().fetchMembershipCards(code);
    if (found.isEmpty()) {
        std::optional<MembershipCard> direct = co_await m_state.api().lookupMembershipCard(code);
        // Must come before the move on the next line, which empties the local card's contents. No
        // card gives false.
        result.exact = direct && ownCode(*direct);
        result.card = std::move(direct);
        co_return result;
    }
    // The card's own number or chip anywhere in the list wins over a phone or a name.
    for (const MembershipCard& card : found) {
        if (ownCode(card)) {
            result.card = card;
            result.exact = true;
            co_return result;
        }
    }
    // The list is not empty here, so the first card is a valid fallback. The loop replaces it with
    // the first card whose phone or name contains the code: "0912" picks a second card with phone
    // 55091234 over an unrelated first one. The exact flag stays false either way.
    result.card = found.first();
    for (const MembershipCard& card : found) {
        if ((card.phoneNumber && card.phoneNumber->toLower().contains(lowered))
            || (card.customerName && card.customerName->toLower().contains(lowered))) {
            result.card = card;
            break;
        }
    }
    co_return result;
}

QCoro::Task<QList<MembershipTransaction>> Membership::cardTransactions(int cardId)
{
    QList<MembershipTransaction> rows = co_await m_state.api().fetchMembershipCardTransactions(cardId);
    co_return rows;
}
