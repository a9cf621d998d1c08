#pragma once

#include "models/membership_card.h"

#include <optional>
#include <qcorotask.h>

class PosState;
class QWidget;

// The card operations the membership card dialog starts, each a dialog of its own over `anchor`.
// Each answers true when it changed something the card dialog shows, so that it reads again;
// registering and editing answer the number of the card they saved.
namespace MembershipActions {
QCoro::Task<bool> createCustomer(QWidget* anchor, PosState& state);
QCoro::Task<std::optional<QString>> registerCard(QWidget* anchor, PosState& state);
QCoro::Task<bool> topUp(QWidget* anchor, PosState& state, MembershipCard card);
QCoro::Task<bool> withdraw(QWidget* anchor, PosState& state, MembershipCard card);
QCoro::Task<std::optional<QString>> editCard(QWidget* anchor, PosState& state, MembershipCard card);
} // namespace MembershipActions
