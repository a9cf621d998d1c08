/*
 * Passes the request to the print dialog and finishes when the dialog's task finishes.
 */
#include "screens/shifts/sales_history_report_link.h"

#include "screens/shifts/sales_history_print_dialog.h"

QCoro::Task<void> openSalesHistoryReport(QWidget* anchor, PosState& state)
{
    co_await SalesHistoryPrintDialog::open(anchor, state);
}
