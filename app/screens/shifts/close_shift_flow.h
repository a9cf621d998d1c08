#pragma once

#include <qcorotask.h>

class PosState;
class QWidget;

// Ending a shift from the sale screen's drawer: the open shift is read again, a shift whose
// orders still wait for payment is refused, and otherwise the close-shift form opens. Closing
// asks for the report's language, closes the shift on the back office, prints the report and
// signs the cashier out.
namespace CloseShiftFlow {
// The drawer's "close shift" row.
void registerDrawerEntry();
// Completes once the refusal or the form is shown (or nothing, with no shift open), without
// waiting for it to close.
QCoro::Task<void> show(QWidget* anchor, PosState& state);
} // namespace CloseShiftFlow
