#include "state/shifts/shifts.h"

#include "services/api_service.h"
#include "shell/log_categories.h"
#include "state/cashier_read.h"
#include "state/pos_state.h"
#include "state/session/session.h"

#include <QPointer>

namespace {
QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }
} // namespace

Shifts::Shifts(PosState& state) : QObject(&state), m_state(state)
{
    // Nothing of a cashier's shifts stays for the next one, nor is read again for them: a read
    // still on its way is dropped when it lands (the sign-in it was asked in has ended).
    connect(&state.session(), &Session::signedOut, this, [this] {
        activeShift.reset();
        closedShifts.clear();
    });
}

QCoro::Task<void> Shifts::openShift(double openingBalance, double openingBalanceKhr)
{
    // While the open shift could not be read, the back office may hold one: opening another
    // would be refused, or worse, a second shift.
    if (m_openingShift || m_state.loadProblems().hasFailed(LoadProblems::Part::activeShift))
        co_return;
    m_openingShift = true;
    notify();

    QPointer<Shifts> self(this);
    ApiService& api = m_state.api();
    const QString cashierId = m_state.session().cashierId;
    std::optional<Shift> opened;
    QString failure;
    try {
        opened = co_await api.openShift(cashierId, openingBalance, openingBalanceKhr);
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!self)
        co_return;
    // An answer that comes after its cashier signed out belongs to that cashier, not to whoever
    // is signed in now; it shows again when that cashier signs in.
    if (opened && m_state.session().cashierId != cashierId)
        qCInfo(lcState).noquote() << QStringLiteral("Shift opened for a cashier who has signed out; not adopted");
    else if (opened)
        activeShift = opened;
    else
        qCDebug(lcState).noquote() << QStringLiteral("Error opening shift: ") + failure;
    m_openingShift = false;
    notify();
}

QCoro::Task<void> Shifts::refreshActiveShift()
{
    QPointer<Shifts> self(this);
    const std::optional<std::optional<Shift>> shift = co_await readForCashier<std::optional<Shift>>(
        this, m_state, [](ApiService& api, const QString& cashierId) { return api.fetchActiveShift(cashierId); },
        QStringLiteral("Error refreshing active shift: "),
        [this](const QString& reason) {
            // Still unknown: the reason shown beside the retry follows the last attempt.
            if (m_state.loadProblems().hasFailed(LoadProblems::Part::activeShift))
                m_state.loadProblems().partFailed(LoadProblems::Part::activeShift, reason);
        });
    if (!self || !shift)
        co_return;
    activeShift = *shift;
    m_state.loadProblems().partLoaded(LoadProblems::Part::activeShift);
    notify();
}
