#include "state/membership.h"

#include "models/membership_card.h"
#include "models/record_error.h"
#include "services/api_service.h"
#include "state/pos_state.h"
#include "state/session.h"

#include <QPointer>

namespace {
PosState& owner(Membership* membership) { return *static_cast<PosState*>(membership->parent()); }

bool isInactive(const nlohmann::ordered_json& customer)
{
    const auto flag = customer.find("isActive");
    if (flag == customer.end())
        return false;
    return (flag->is_boolean() && !flag->get<bool>()) || (flag->is_string() && flag->get<std::string>() == "false");
}

double newBalanceOf(const nlohmann::ordered_json& reply)
{
    const auto balance = reply.find("newBalance");
    if (balance == reply.end() || !balance->is_number())
        throw RecordError("newBalance: not a number");
    return balance->get<double>();
}
} // namespace

QCoro::Task<QList<Membership::Json>> Membership::activeCustomers()
{
    const QList<Json> all = co_await owner(this).api().fetchCustomers();
    QList<Json> active;
    for (const Json& customer : all) {
        if (!isInactive(customer))
            active << customer;
    }
    co_return active;
}

QCoro::Task<Membership::Json> Membership::createCustomer(NewCustomer customer)
{
    const Json created = co_await owner(this).api().createCustomer(customer);
    co_return created;
}

QCoro::Task<std::optional<Membership::Json>> Membership::customer(int customerId)
{
    try {
        const std::optional<Json> found = co_await owner(this).api().fetchCustomerById(customerId);
        co_return found;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<MembershipCard> Membership::registerCard(CardRegistration registration)
{
    QPointer<Membership> self(this);
    const MembershipCard card = co_await owner(this).api().registerMembershipCard(registration);
    if (self)
        emit cardSaved(card.cardNumber);
    co_return card;
}

QCoro::Task<double> Membership::topUp(CardMovement movement)
{
    QPointer<Membership> self(this);
    movement.operationBy = owner(this).session().cashierId;
    const Json reply = co_await owner(this).api().topUpMembershipCard(movement);
    const double balance = newBalanceOf(reply);
    if (self)
        emit cardSaved(movement.cardNumber);
    co_return balance;
}

QCoro::Task<double> Membership::withdraw(CardMovement movement)
{
    QPointer<Membership> self(this);
    movement.operationBy = owner(this).session().cashierId;
    const Json reply = co_await owner(this).api().withdrawMembershipCard(movement);
    const double balance = newBalanceOf(reply);
    if (self)
        emit cardSaved(movement.cardNumber);
    co_return balance;
}

QCoro::Task<MembershipCard> Membership::updateCard(int cardId, int customerId, QString name, QString phone, CardUpdate card)
{
    QPointer<Membership> self(this);
    ApiService& api = owner(this).api();
    if (customerId > 0)
        co_await api.updateCustomer(customerId, name, phone);
    const MembershipCard updated = co_await api.updateMembershipCard(cardId, card);
    if (self)
        emit cardSaved(updated.cardNumber);
    co_return updated;
}
