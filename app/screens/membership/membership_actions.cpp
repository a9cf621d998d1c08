/*
 * Starts one dialog per card operation and passes its outcome back to the caller. Each function is
 * a coroutine that awaits its dialog's open() task and then returns either a changed flag or the
 * saved card's number. Nothing is stored here, so reading the data again after a change is left to
 * the caller.
 */
#include "screens/membership/membership_actions.h"

#include "screens/membership/card_edit_dialog.h"
#include "screens/membership/card_movement_dialog.h"
#include "screens/membership/card_registration_dialog.h"
#include "screens/membership/card_scan_prompts.h"
#include "screens/membership/new_customer_dialog.h"

namespace MembershipActions {
QCoro::Task<bool> createCustomer(QWidget* anchor, PosState& state)
{
    // Whether a customer was created is all that is passed on; the record itself is dropped here.
    const std::optional<NewCustomerDialog::Json> created = co_await NewCustomerDialog::open(anchor, state);
    co_return created.has_value();
}

QCoro::Task<std::optional<QString>> registerCard(QWidget* anchor, PosState& state)
{
    const std::optional<QString> registered = co_await CardRegistrationDialog::open(anchor, state);
    co_return registered;
}

QCoro::Task<bool> topUp(QWidget* anchor, PosState& state, MembershipCard card)
{
    // withdraw() passes the same verifier; the two calls differ only in their Kind.
    const CardMovementDialog::Verifier verify = CardScanPrompts::verifyCard;
    const bool moved =
        co_await CardMovementDialog::open(anchor, state, CardMovementDialog::Kind::topUp, std::move(card), verify);
    co_return moved;
}

QCoro::Task<bool> withdraw(QWidget* anchor, PosState& state, MembershipCard card)
{
    const CardMovementDialog::Verifier verify = CardScanPrompts::verifyCard;
    const bool moved =
        co_await CardMovementDialog::open(anchor, state, CardMovementDialog::Kind::withdraw, std::move(card), verify);
    co_return moved;
}

QCoro::Task<std::optional<QString>> editCard(QWidget* anchor, PosState& state, MembershipCard card)
{
    const std::optional<QString> saved = co_await CardEditDialog::open(anchor, state, std::move(card));
    co_return saved;
}
} // namespace MembershipActions
