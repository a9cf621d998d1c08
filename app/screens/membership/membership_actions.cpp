#include "screens/membership/membership_actions.h"

#include "screens/membership/card_registration_dialog.h"
#include "screens/membership/new_customer_dialog.h"

namespace MembershipActions {
QCoro::Task<bool> createCustomer(QWidget* anchor, PosState& state)
{
    const std::optional<NewCustomerDialog::Json> created = co_await NewCustomerDialog::open(anchor, state);
    co_return created.has_value();
}

QCoro::Task<bool> registerCard(QWidget* anchor, PosState& state)
{
    const bool registered = co_await CardRegistrationDialog::open(anchor, state);
    co_return registered;
}

QCoro::Task<bool> topUp(QWidget*, PosState&, MembershipCard) { co_return false; }
QCoro::Task<bool> withdraw(QWidget*, PosState&, MembershipCard) { co_return false; }
QCoro::Task<bool> editCard(QWidget*, PosState&, MembershipCard) { co_return false; }
} // namespace MembershipActions
