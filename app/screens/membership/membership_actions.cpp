#include "screens/membership/membership_actions.h"

namespace MembershipActions {
QCoro::Task<bool> createCustomer(QWidget*, PosState&) { co_return false; }
QCoro::Task<bool> registerCard(QWidget*, PosState&) { co_return false; }
QCoro::Task<bool> topUp(QWidget*, PosState&, MembershipCard) { co_return false; }
QCoro::Task<bool> withdraw(QWidget*, PosState&, MembershipCard) { co_return false; }
QCoro::Task<bool> editCard(QWidget*, PosState&, MembershipCard) { co_return false; }
} // namespace MembershipActions
