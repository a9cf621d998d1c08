#pragma once

#include <qcorotask.h>

class PosState;
class QWidget;

// The sales-history sheet's way to the report print dialog, kept apart so the sheet does not
// include the dialog's header: opens the dialog over `anchor`'s window and prints what the
// cashier chooses there.
QCoro::Task<void> openSalesHistoryReport(QWidget* anchor, PosState& state);
