#pragma once

#include <QString>
#include <functional>
#include <qcorotask.h>

class PosState;
class QVBoxLayout;
class QWidget;
class TerminalSettings;
struct AppTheme;

// The four order-ticket switches as the printer routing and store profile screens show them:
// a working copy, its rows, and the day's waiting number with its reset while that switch is on.
namespace OrderTicketSwitches {
struct Flags {
    bool logo = false;
    bool locationStoreName = false;
    bool title = false;
    bool waitingNumber = false;
};

Flags current(const TerminalSettings& settings);

// Adds the rows (thin lines between them) bound to `flags`, and the waiting-number box while
// `flags.waitingNumber` is on. `redraw` runs after the waiting-number switch changed (the box
// comes or goes); `reset` when the box's reset is pressed.
void add(QVBoxLayout* column, QWidget* card, const AppTheme& theme, const PosState& state, Flags& flags,
         std::function<void()> redraw, std::function<void()> reset);

// Starts the day's numbering again at once and says how it went (the failure with the text of
// `failureKey`); true when it was reset. Never raises.
QCoro::Task<bool> resetWaitingNumber(PosState& state, QString failureKey);
} // namespace OrderTicketSwitches
