// The sale screen's drawer, which opens the rows the root view registered, and the notifications bell.
#include "screens/sale/pos_screen.h"

#include "l10n/app_localizations.h"
#include "screens/common/drawer_menu.h"
#include "screens/common/supervisor_approval.h"
#include "screens/sale/notifications_dialog.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/confirm_dialog.h"
#include "ui/layer_stack.h"

// Runs as a static coroutine on a QPointer because the screen may be destroyed at any co_await;
// self is therefore tested again after each wait before it is used.
QCoro::Task<void> PosScreen::openDrawer(QPointer<PosScreen> self)
{
    LayerStack* stack = LayerStack::of(self);
    if (!stack)
        co_return;
    PosState& state = self->m_state;
    const QString chosen = (co_await stack->openModal(new DrawerMenu(state), true)).toString();
    // A menu result that holds no string converts to an empty one and ends here, as does a screen
    // destroyed while the menu was open.
    if (!self || chosen.isEmpty())
        co_return;
    // Theme and logout are matched before the registry look-up, so an entry registered under
    // either name would not be reached from here.
    if (chosen == QLatin1String("drawerTheme")) {
        state.settings().toggleTheme();
        co_return;
    }
    if (chosen == QLatin1String("drawerLogout")) {
        co_await confirmLogout(self);
        co_return;
    }
    const std::optional<DrawerEntry> entry = DrawerMenu::entry(chosen);
    if (!entry || !entry->open)
        co_return;
    // An entry with an empty permission opens at once; any other must first pass the supervisor's
    // approval.
    if (!entry->permission.isEmpty()) {
        const bool approved = co_await SupervisorApproval::request(self, state, entry->permission);
        if (!approved || !self)
            co_return;
    }
    co_await entry->open(self, state);
}

// Two gates in order, the confirmation and then the manage_settings approval; declining either
// leaves the client code as it was.
QCoro::Task<void> PosScreen::confirmLogout(QPointer<PosScreen> self)
{
    PosState& state = self->m_state;
    // Built first: this compiler keeps no braced temporary alive across the suspension.
    const ConfirmDialog::Texts texts{AppIcons::Kind::logout, ::tr(QStringLiteral("confirm_logout")),
                                     ::tr(QStringLiteral("confirm_logout_msg")), ::tr(QStringLiteral("logout")),
                                     QStringLiteral("logout")};
    const bool confirmed = co_await ConfirmDialog::ask(self, state.settings().isDarkMode, texts);
    if (!confirmed || !self)
        co_return;
    // Releasing the terminal from its tenant is a settings change: not every cashier may.
    const bool approved = co_await SupervisorApproval::request(self, state, QStringLiteral("manage_settings"));
    if (!approved || !self)
        co_return;
    // Unlike the header bar's lockout, which calls logoutUser(), this resets the client code.
    co_await state.session().resetClientCode();
}

QCoro::Task<void> PosScreen::openNotifications(QPointer<PosScreen> self)
{
    co_await NotificationsDialog::show(self, self->m_state);
}
