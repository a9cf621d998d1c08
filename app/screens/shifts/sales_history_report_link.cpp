#include "screens/shifts/sales_history_report_link.h"

QCoro::Task<void> openSalesHistoryReport(QWidget* anchor, PosState& state)
{
    Q_UNUSED(anchor);
    Q_UNUSED(state);
    co_return;
}
