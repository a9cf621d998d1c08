/*
 * Asks before ending the program and sends a confirmed exit through one replaceable handler. The
 * overload with PosState first waits for an order push in progress and gives up the exit if it is
 * still running afterwards. Both overloads return without asking when the anchor has no
 * LayerStack.
 */
#include "screens/signin/exit_confirm_dialog.h"

#include "l10n/app_localizations.h"
#include "shell/signal_wait.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QCoreApplication>
#include <QPointer>
#include <chrono>

namespace {
int g_pushWaitMs = 8000;

ConfirmDialog::Texts exitTexts()
{
    return {AppIcons::Kind::power, ::tr(QStringLiteral("exit_app")), ::tr(QStringLiteral("exit_confirm")),
            ::tr(QStringLiteral("exit_app")), QStringLiteral("exit")};
}

// The function-local static is built on first use, so callers do not depend on the order in which
// statics are initialised.
std::function<void()>& exitHandler()
{
    static std::function<void()> handler = [] { QCoreApplication::exit(0); };
    return handler;
}
} // namespace

ExitConfirmDialog::ExitConfirmDialog(bool dark, QWidget* parent) : ConfirmDialog(dark, exitTexts(), parent) { }

void ExitConfirmDialog::setExitHandler(std::function<void()> handler) { exitHandler() = std::move(handler); }

void ExitConfirmDialog::exitApplication() { exitHandler()(); }

void ExitConfirmDialog::setPushWaitForTesting(int ms) { g_pushWaitMs = ms; }

QCoro::Task<void> ExitConfirmDialog::confirmAndExit(QWidget* anchor, bool dark)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    const QVariant answer = co_await stack->openModal(new ExitConfirmDialog(dark), true);
    if (answer.toBool())
        exitApplication();
}

QCoro::Task<void> ExitConfirmDialog::confirmAndExit(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    // The state may be destroyed during either wait, so alive is tested after each co_await before
    // state or order is used again.
    QPointer<QObject> alive = &state;
    const QVariant answer = co_await stack->openModal(new ExitConfirmDialog(state.settings().isDarkMode), true);
    if (!answer.toBool() || !alive)
        co_return;
    ActiveOrder& order = state.order();
    if (order.isSyncingOrder()) {
        ToastService::info(::tr(QStringLiteral("exit_waiting_for_order")));
        co_await SignalWait(&order, &ActiveOrder::orderPushFinished, std::chrono::milliseconds(g_pushWaitMs));
        if (!alive)
            co_return;
        // The wait can end by the signal or by the time limit; reading the flag again tells which.
        if (order.isSyncingOrder()) {
            ToastService::error(::tr(QStringLiteral("exit_order_not_saved")));
            co_return;
        }
    }
    exitApplication();
}
