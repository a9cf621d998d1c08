/*
 * Ends a request to print the close-shift report at once, without reading its arguments.
 */
#include "state/pos_state.h"

QCoro::Task<void> PosState::printCloseShiftReport(Shift, QString, double, double)
{
    co_return;
}
