#include "state/membership/membership.h"

#include "l10n/app_localizations.h"
#include "models/membership_card.h"
#include "models/membership_transaction.h"
#include "models/record_error.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"

#include <QPointer>
#include <QTimer>
#include <cmath>

namespace {
bool isInactive(const nlohmann::ordered_json& customer)
{
    const auto flag = customer.find("isActive");
    if (flag == customer.end())
        return false;
    return (flag->is_boolean() && !flag->get<bool>()) || (flag->is_string() && flag->get<std::string>() == "false");
}

std::optional<double> newBalanceOf(const nlohmann::ordered_json& reply)
{
    const auto balance = reply.find("newBalance");
    if (balance == reply.end() || !balance->is_number())
        return std::nullopt;
    return balance->get<double>();
}

// Whether a ledger entry is of the movement's kind, amount, reference and notes.
bool isAlike(const MembershipTransaction& entry, const SaleOutbox::HeldMovement& held)
{
    return entry.transactionType == held.transactionType && std::abs(entry.amount - held.amount) < 0.005
        && entry.referenceNo == held.referenceNo && entry.notes == held.notes;
}

// The card's ledger as the movement goes out: its newest numbered entry, and how many entries
// like it are there already.
QCoro::Task<void> markLedger(ApiService& api, SaleOutbox::HeldMovement& held)
{
    const QList<MembershipTransaction> ledger = co_await api.fetchMembershipCardTransactions(held.cardId);
    held.ledgerMark = 0;
    held.ledgerAlike = 0;
    for (const MembershipTransaction& entry : ledger) {
        held.ledgerMark = std::max(held.ledgerMark, entry.id);
        if (isAlike(entry, held))
            ++held.ledgerAlike;
    }
}

// The movement's own entry in the ledger read back, if it is there. A ledger that numbers its
// entries shows it as newer than the mark; one that does not, as one more entry like it than
// before (never an older one that merely looks the same).
const MembershipTransaction* findMovement(const QList<MembershipTransaction>& ledger,
                                          const SaleOutbox::HeldMovement& held)
{
    const MembershipTransaction* unnumbered = nullptr;
    int alike = 0;
    for (const MembershipTransaction& entry : ledger) {
        if (!isAlike(entry, held))
            continue;
        if (entry.id > 0 && entry.id > held.ledgerMark)
            return &entry;
        ++alike;
        // The newest of them is this one's (a ledger may list either end first).
        if (entry.id == 0
            && (!unnumbered || entry.createdAt.value_or(QDateTime()) >= unnumbered->createdAt.value_or(QDateTime())))
            unnumbered = &entry;
    }
    return alike > held.ledgerAlike ? unnumbered : nullptr;
}

// A movement held for the card from before is read back first; raises while it stays unsettled.
// False when the membership part went away meanwhile.
QCoro::Task<bool> waitOutEarlierMovement(PosState& state, QPointer<Membership> self, QString cardNumber)
{
    if (!state.pendingWrites().heldMovement(cardNumber))
        co_return true;
    co_await self->settleHeldMovements();
    if (!self)
        co_return false;
    if (state.pendingWrites().heldMovement(cardNumber))
        throw Membership::MovementHeld(::tr(QStringLiteral("card_movement_unknown")).toStdString());
    co_return true;
}

SaleOutbox::HeldMovement heldMovement(const CardMovement& movement, const MembershipCard& card, bool topUp)
{
    SaleOutbox::HeldMovement held;
    held.cardNumber = movement.cardNumber;
    held.cardId = card.id;
    held.transactionType = topUp ? MembershipTransactionType::topUp : MembershipTransactionType::withdraw;
    held.amount = movement.amount;
    held.paymentMethod = movement.paymentMethod;
    held.referenceNo = movement.referenceNo;
    held.notes = movement.notes;
    held.operationBy = movement.operationBy;
    held.balanceBefore = card.balance;
    return held;
}

// The movement as held in the outbox before it is sent, with the card's balance and ledger as it
// goes out. Raises when the card is unknown or the movement cannot be held (nothing is sent
// then). None when the membership part went away meanwhile.
QCoro::Task<std::optional<SaleOutbox::HeldMovement>> holdMovement(PosState& state, QPointer<Membership> self,
                                                                  CardMovement movement, bool topUp)
{
    ApiService& api = state.api();
    const std::optional<MembershipCard> card = co_await api.lookupMembershipCard(movement.cardNumber);
    if (!self)
        co_return std::nullopt;
    if (!card)
        throw ApiError(QStringLiteral("Membership card not found"));
    SaleOutbox::HeldMovement held = heldMovement(movement, *card, topUp);
    co_await markLedger(api, held);
    if (!self)
        co_return std::nullopt;
    held.sentAt = DateHelper::nowUtc();
    PendingWrites& pending = state.pendingWrites();
    if (!pending.holdMovement(held)) {
        // Nothing was sent: the next press must not be told that this one may still land.
        pending.dropHeldMovement(movement.cardNumber);
        throw ApiError(::tr(QStringLiteral("card_movement_not_held")));
    }
    co_return held;
}

// The back office's answer to the movement, or none when it was lost (`held` then says why). A
// refusal raises: nothing moved, so the movement leaves the outbox.
QCoro::Task<std::optional<nlohmann::ordered_json>> sendMovement(PosState& state, QPointer<Membership> self,
                                                                CardMovement movement, bool topUp,
                                                                SaleOutbox::HeldMovement& held)
{
    ApiService& api = state.api();
    try {
        if (topUp)
            co_return co_await api.topUpMembershipCard(movement);
        co_return co_await api.withdrawMembershipCard(movement);
    } catch (const ApiError&) {
        if (self)
            state.pendingWrites().dropHeldMovement(held.cardNumber);
        throw;
    } catch (const std::exception& error) {
        held.lastError = QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}
} // namespace

Membership::Membership(PosState& state) : QObject(&state), m_state(state) { }

// A movement is money: it is held on disk before it goes, and when its answer is lost (or lacks
// the new balance) the card's ledger is read back before anything is said or sent, so that the
// cashier is never led to press a second time for a movement the back office made. Made: its
// balance after. Proven not made (absent once a late request could have landed): the error of
// the lost answer, and the cashier may send it again. Otherwise it stays held.
QCoro::Task<double> Membership::moveMoney(CardMovement movement, bool topUp)
{
    QPointer<Membership> self(this);
    movement.operationBy = m_state.session().cashierId;
    const QString number = movement.cardNumber;
    if (!co_await waitOutEarlierMovement(m_state, self, number))
        co_return 0.0;
    std::optional<SaleOutbox::HeldMovement> held = co_await holdMovement(m_state, self, movement, topUp);
    if (!held)
        co_return 0.0;
    const std::optional<Json> reply = co_await sendMovement(m_state, self, movement, topUp, *held);
    if (!self)
        co_return 0.0;
    PendingWrites& pending = m_state.pendingWrites();
    if (reply) {
        if (const std::optional<double> balance = newBalanceOf(*reply)) {
            pending.dropHeldMovement(number);
            m_state.shifts().noteCardMovement(held->transactionType, held->amount, held->paymentMethod);
            emit cardSaved(number);
            co_return *balance;
        }
        held->lastError = QStringLiteral("The back office answered without the card's new balance");
    }
    qCWarning(lcState).noquote() << QStringLiteral("Card movement without an answer: ") + held->lastError;
    pending.holdMovement(*held);
    const ReadBack settled = co_await readBack(number);
    if (!self)
        co_return 0.0;
    if (settled.kind == ReadBack::Kind::made) {
        m_state.shifts().noteCardMovement(held->transactionType, held->amount, held->paymentMethod);
        emit cardSaved(number);
        co_return settled.balanceAfter;
    }
    if (settled.kind == ReadBack::Kind::notMade)
        throw std::runtime_error(settled.why.toStdString());
    scheduleSettle();
    throw MovementHeld(::tr(QStringLiteral("card_movement_unknown")).toStdString());
}

QCoro::Task<Membership::ReadBack> Membership::readBack(QString cardNumber)
{
    QPointer<Membership> self(this);
    ReadBack out;
    const SaleOutbox::HeldMovement* found = m_state.pendingWrites().heldMovement(cardNumber);
    if (!found)
        co_return out;
    const SaleOutbox::HeldMovement held = *found;
    QList<MembershipTransaction> ledger;
    try {
        ledger = co_await m_state.api().fetchMembershipCardTransactions(held.cardId);
    } catch (const std::exception& error) {
        qCWarning(lcState).noquote() << QStringLiteral("Card ledger not read back: ") + QString::fromUtf8(error.what());
        co_return out;
    }
    if (!self)
        co_return out;
    PendingWrites& pending = m_state.pendingWrites();
    if (const MembershipTransaction* entry = findMovement(ledger, held)) {
        out.kind = ReadBack::Kind::made;
        out.balanceAfter = entry->balanceAfter;
        pending.dropHeldMovement(cardNumber);
        co_return out;
    }
    if (m_state.pendingWrites().windowPassed(held.sentAt)) {
        out.kind = ReadBack::Kind::notMade;
        out.why = held.lastError;
        pending.dropHeldMovement(cardNumber);
    }
    co_return out;
}

bool Membership::movementHeld(const QString& cardNumber) const
{
    return m_state.pendingWrites().heldMovement(cardNumber) != nullptr;
}

QCoro::Task<void> Membership::settleHeldMovements()
{
    QPointer<Membership> self(this);
    if (m_settling)
        co_return;
    m_settling = true;
    const QList<SaleOutbox::HeldMovement> held = m_state.pendingWrites().heldMovements();
    for (const SaleOutbox::HeldMovement& movement : held) {
        const ReadBack settled = co_await readBack(movement.cardNumber);
        if (!self)
            co_return;
        if (settled.kind == ReadBack::Kind::made) {
            qCInfo(lcState).noquote() << QStringLiteral("Held card movement on %1 was made").arg(movement.cardNumber);
            m_state.shifts().noteCardMovement(movement.transactionType, movement.amount, movement.paymentMethod);
            emit cardSaved(movement.cardNumber);
            emit movementSettled(movement.cardNumber, true, settled.balanceAfter, {});
        } else if (settled.kind == ReadBack::Kind::notMade) {
            qCWarning(lcState).noquote()
                << QStringLiteral("Held card movement on %1 was not made").arg(movement.cardNumber);
            emit movementSettled(movement.cardNumber, false, 0, settled.why);
        }
    }
    m_settling = false;
    if (!m_state.pendingWrites().heldMovements().isEmpty())
        scheduleSettle();
}

void Membership::setMovementRetryInterval(int milliseconds)
{
    m_retryIntervalMs = milliseconds;
    if (m_settleTimer)
        m_settleTimer->setInterval(milliseconds);
}

void Membership::scheduleSettle()
{
    if (!m_settleTimer) {
        m_settleTimer = new QTimer(this);
        m_settleTimer->setSingleShot(true);
        connect(m_settleTimer, &QTimer::timeout, this, [this] { settleHeldMovements(); });
    }
    m_settleTimer->start(m_retryIntervalMs);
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
    if (self) {
        // The ledger names no cashier for a registration: the close report knows it by this note.
        m_state.shifts().noteCardMovement(MembershipTransactionType::registration, registration.initialBalance,
                                          registration.paymentMethod);
        emit cardSaved(card.cardNumber);
    }
    co_return card;
}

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
    if (customerId > 0)
        co_await api.updateCustomer(customerId, name, phone);
    const MembershipCard updated = co_await api.updateMembershipCard(cardId, card);
    if (self)
        emit cardSaved(updated.cardNumber);
    co_return updated;
}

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
    if (code.isEmpty())
        co_return result;
    const QString lowered = code.toLower();
    const auto ownCode = [&lowered](const MembershipCard& card) {
        return card.cardNumber.toLower() == lowered || (card.cardChip && card.cardChip->toLower() == lowered);
    };
    const QList<MembershipCard> found = co_await m_state.api().fetchMembershipCards(code);
    if (found.isEmpty()) {
        std::optional<MembershipCard> direct = co_await m_state.api().lookupMembershipCard(code);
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
