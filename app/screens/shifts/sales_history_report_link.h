#pragma once

#include <qcorotask.h>

class PosState;
class QWidget;

// The sales-history sheet's way to the report print dialog, kept apart so the sheet does not
// depend on the dialog's files. Opens nothing until the dialog is joined here.
QCoro::Task<void> openSalesHistoryReport(QWidget* anchor, PosState& state);
