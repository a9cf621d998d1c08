#pragma once

#include "models/membership_card.h"

#include <QString>
#include <optional>
#include <qcorotask.h>

class PosState;
class QWidget;

// The two modal prompts that wait for a card at a reader: one hands back whatever card code
// arrives, the other answers whether the card presented is the expected one.
namespace CardScanPrompts {
// None when the cashier cancelled or the prompt's host went away.
QCoro::Task<std::optional<QString>> waitForCard(QWidget* anchor, PosState& state);
// True only for the expected card (its number or chip serial, exactly) tapped on the reader or
// scanned by a wedge reader: digits typed by hand never authorise. The prompt tells the cashier
// what the tap authorises: `actionLabel` (translated, e.g. the top-up action) of `amount` dollars.
QCoro::Task<bool> verifyCard(QWidget* anchor, PosState& state, MembershipCard card, QString actionLabel, double amount);
// Whether a presented code is the card: its number or chip, equal after trimming and ignoring case.
bool isSameCard(const QString& code, const MembershipCard& card);
} // namespace CardScanPrompts
