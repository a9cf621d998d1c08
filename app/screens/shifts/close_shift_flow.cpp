/*
 * Takes a shift from the drawer row to sign-out with two coroutines that meet at the close-shift
 * form. show() reads the uncleared orders and the card cash behind a waiting dialog, then opens
 * the refusal or the form and finishes. The form's closeRequested signal starts runClosing(),
 * which closes and prints, or puts the failure back into the form for another attempt. Widgets can
 * be destroyed during a co_await, so they are held in QPointer and tested again afterwards, while
 * PosState is a plain reference that must outlive both.
 */
#include "screens/shifts/close_shift_flow.h"

#include "l10n/app_localizations.h"
#include "screens/cart/cart_choice_dialog.h"
#include "screens/common/drawer_menu.h"
#include "screens/shifts/close_shift_dialog.h"
#include "screens/signin/waiting_dialog.h"
#include "services/shown_text.h"
#include "shell/log_categories.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/snack_bar.h"

#include <QPointer>

namespace {
constexpr int kErrorMs = 4000;

// The refusal in the cashier's language, with the back office's own reason after it; the raw
// answer and its status code stay in the log.
QString shownError(const std::exception& error) { return ShownText::message(QString::fromUtf8(error.what())); }

// The report's language as a translation table code, or empty for no choice.
QCoro::Task<QString> askLanguage(QWidget* anchor, bool dark)
{
    // Cancel carries an empty code, which runClosing() reads as no choice, so it stops before the
    // shift is closed.
    QList<CartChoiceDialog::Choice> choices{{QString(), ::tr(QStringLiteral("cancel")), QColor()}};
    for (const Language& language : AppLocalizations::reportLanguages())
        choices.append({language.code, AppLocalizations::current().nameOf(language), AppTheme::forMode(dark).primary});
    const QString title = ::tr(QStringLiteral("select_print_language"));
    const QString text = ::tr(QStringLiteral("print_close_shift_report"));
    co_return co_await CartChoiceDialog::ask(anchor, dark, title, text, choices);
}

// The pointer comes by value so that the coroutine's frame keeps its own copy across suspensions.
QCoro::Task<void> runClosing(QPointer<CloseShiftDialog> form, PosState& state)
{
    if (!form)
        co_return;
    const std::optional<CloseShiftDialog::Counted> counted = form->readCounted();
    if (!counted)
        co_return;
    // Copied before the first suspension, because the form may be gone when the values are needed.
    const QString notes = form->notes();
    const Shift shown = form->shift();
    const bool dark = state.settings().isDarkMode;
    QPointer<LayerStack> stack = LayerStack::of(form);

    const QString language = co_await askLanguage(form, dark);
    if (language.isEmpty() || !form || !stack)
        co_return;

    QPointer<ModalDialog> progress = new ClosingProgressDialog(dark, ::tr(QStringLiteral("closing_shift_printing")));
    // Not awaited, so that the close below runs while the spinner is up.
    auto progressTask = stack->openModal(progress, false); // ended below
    QString failure;
    try {
        co_await state.shifts().closeShiftAndPrintReport(shown, language, notes, counted->usd, counted->khr);
        if (progress)
            progress->done();
        if (form)
            form->done(true);
        co_await state.session().logoutUser();
    } catch (const std::exception& error) {
        qCWarning(lcUi).noquote() << QStringLiteral("Close shift stopped: ") + QString::fromUtf8(error.what());
        failure = shownError(error);
    } catch (...) {
        failure = ::tr(QStringLiteral("failed_close_shift"));
    }
    // An empty text stands for success; without a stack there is nowhere left to show a failure.
    if (failure.isEmpty() || !stack)
        co_return;
    // The form stays with what was typed; a new attempt closes (and prints) once. It says why
    // above its buttons: a bar along the window's foot would cover them.
    if (progress)
        progress->done();
    if (form)
        form->showFailure(failure);
    else
        SnackBar::show(stack, failure, AppTheme::forMode(dark).danger, kErrorMs);
}

QCoro::Task<void> openFromDrawer(QWidget* anchor, PosState& state) { co_await CloseShiftFlow::show(anchor, state); }
} // namespace

namespace CloseShiftFlow {

void registerDrawerEntry()
{
    DrawerMenu::addEntry({DrawerMenu::closeShift,
                          QStringLiteral("drawerCloseShift"),
                          AppIcons::Kind::logout,
                          QStringLiteral("close_shift"),
                          false,
                          false,
                          {},
                          {},
                          openFromDrawer});
}

QCoro::Task<void> show(QWidget* anchor, PosState& state)
{
    QPointer<QWidget> screen(anchor);
    QPointer<LayerStack> stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    const bool dark = state.settings().isDarkMode;
    QPointer<ModalDialog> waiting = new WaitingDialog(dark, WaitingDialog::Said::backOffice);
    auto waitingTask = stack->openModal(waiting, false); // ended below
    const QList<nlohmann::ordered_json> uncleared = co_await state.shifts().findUnclearedOrders();
    double membershipCash = 0;
    if (screen && stack && state.shifts().activeShift && uncleared.isEmpty()) {
        // A copy, because activeShift can change or become empty while the read is suspended.
        const Shift open = *state.shifts().activeShift;
        membershipCash = co_await state.shifts().readMembershipCash(open);
    }
    // Ended ahead of the checks below, so that an early return leaves no waiting dialog behind.
    if (waiting)
        waiting->done();
    // Tested again after the reads, since the form below dereferences activeShift.
    if (!screen || !stack || !state.shifts().activeShift)
        co_return;
    if (!uncleared.isEmpty()) {
        stack->openModal(new UnclearedOrdersDialog(dark, uncleared), true); // not awaited
        co_return;
    }
    auto* form = new CloseShiftDialog(state, *state.shifts().activeShift, membershipCash);
    QPointer<CloseShiftDialog> guarded(form);
    PosState* store = &state;
    // The form is also the connection's context, so the handler cannot run after its destruction.
    // The returned task is dropped, which is why runClosing() handles a failed close itself.
    QObject::connect(form, &CloseShiftDialog::closeRequested, form, [guarded, store] { runClosing(guarded, *store); });
    stack->openModal(form, true); // not awaited
}

} // namespace CloseShiftFlow
