#include "state/devices/devices.h"

#include "printing/cash_drawer.h"
#include "shell/log_categories.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/session/session.h"

Devices::Devices(PosState& state) : QObject(&state), m_state(state) { }

QCoro::Task<void> Devices::openCashDrawer(QString from)
{
    // Opening the drawer without a sale is what an audit asks about: always one log entry.
    qCInfo(lcPrint).noquote()
        << QStringLiteral("Cash drawer opened from %1 by %2").arg(from, m_state.session().cashierId);
    co_await CashDrawer::openCashDrawer(PrintContexts::cashierPrinter(m_state));
}
