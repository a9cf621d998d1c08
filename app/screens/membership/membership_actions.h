#pragma once

#include "models/membership_card.h"

#include <qcorotask.h>

class PosState;
class QWidget;

// The card operations the membership card dialog starts, each a dialog of its own over `anchor`.
// Each answers true when it changed something the card dialog shows, so that it reads again.
namespace MembershipActions {
QCoro::Task<bool> createCustomer(QWidget* anchor, PosState& state);
QCoro::Task<bool> registerCard(QWidget* anchor, PosState& state);
QCoro::Task<bool> topUp(QWidget* anchor, PosState& state, MembershipCard card);
QCoro::Task<bool> withdraw(QWidget* anchor, PosState& state, MembershipCard card);
QCoro::Task<bool> editCard(QWidget* anchor, PosState& state, MembershipCard card);
} // namespace MembershipActions
