#pragma once

class PosScreen;
class PosState;
class QWidget;

// Start-up measurement: with KIRRALO_EXIT_AFTER_SALE_PAINT set to the launch moment in
// nanoseconds since the epoch (`date +%s%N`), once the sale screen's product grid has painted the
// loaded menu under an open shift, the terminal logs "sale screen painted after N ms with P
// products, S sizes" (N counted from that moment) and quits. When the screen paints anything
// else once loading is over (the Open Shift page, an empty menu), or nothing is reached within
// a minute, it logs "start-up did not reach the sale screen's catalogue: " and the reason, and
// quits with 1. Without the variable this does nothing.
//
// On the way it takes marks: the wall time since the launch moment and the process's CPU time
// at named steps, logged once painted as "start-up marks: NAME WALL/CPU ms, ..." for the
// benchmark report's breakdown.
namespace FirstPaintExit {
void watch(PosScreen* saleScreen, const PosState& state);
// Notes a step of the start-up (a fixed text); nothing without the variable.
void mark(const char* step);
// Marks the first paint of the window (the loading page).
void watchFirstPaint(QWidget* window);
} // namespace FirstPaintExit
