// The sale screen's drawer, the screens and actions it opens, and the notifications bell.
#include "screens/sale/pos_screen.h"

#include "l10n/app_localizations.h"
#include "screens/admin/category_manager_screen.h"
#include "screens/admin/manage_item_screen.h"
#include "screens/admin/store_profile_screen.h"
#include "screens/cart/supervisor_approval.h"
#include "screens/designers/kitchen_order_template_designer_screen.h"
#include "screens/designers/receipt_template_designer_screen.h"
#include "screens/designers/sales_history_template_designer_screen.h"
#include "screens/devices/printer_config_screen.h"
#include "screens/membership/employee_card_dialog.h"
#include "screens/membership/membership_card_dialog.h"
#include "screens/sale/drawer_menu.h"
#include "screens/sale/notifications_dialog.h"
#include "screens/shifts/close_shift_flow.h"
#include "screens/shifts/history_drawer_entries.h"
#include "screens/signin/exit_confirm_dialog.h"
#include "state/devices.h"
#include "state/pos_state.h"
#include "state/session.h"
#include "state/terminal_settings.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/layer_stack.h"

namespace {
QCoro::Task<void> openCashDrawer(QWidget*, PosState& state)
{
    co_await state.devices().openCashDrawer(QStringLiteral("the menu"));
}

QCoro::Task<void> lockOut(QWidget*, PosState& state) { co_await state.session().logoutUser(); }

QCoro::Task<void> exitApp(QWidget* anchor, PosState& state)
{
    co_await ExitConfirmDialog::confirmAndExit(anchor, state);
}
} // namespace

void PosScreen::registerDrawerEntries()
{
    // The rows of actions this screen owns; each later screen joins with its own addEntry.
    static const bool registered = [] {
        DrawerMenu::addEntry({DrawerMenu::cashDrawer,
                              QStringLiteral("drawerCashDrawer"),
                              AppIcons::Kind::cashDrawer,
                              QStringLiteral("open_cash_drawer"),
                              false,
                              false,
                              QStringLiteral("open_cash_drawer"),
                              {},
                              openCashDrawer});
        DrawerMenu::addEntry({DrawerMenu::lockout,
                              QStringLiteral("drawerLockout"),
                              AppIcons::Kind::lock,
                              QStringLiteral("lockout"),
                              false,
                              false,
                              {},
                              {},
                              lockOut});
        DrawerMenu::addEntry({DrawerMenu::exit,
                              QStringLiteral("drawerExit"),
                              AppIcons::Kind::power,
                              QStringLiteral("exit_app"),
                              false,
                              true,
                              {},
                              {},
                              exitApp});
        CloseShiftFlow::registerDrawerEntry();
        PrinterConfigScreen::registerDrawerEntry();
        KitchenOrderTemplateDesignerScreen::registerDrawerEntry();
        ReceiptTemplateDesignerScreen::registerDrawerEntry();
        SalesHistoryTemplateDesignerScreen::registerDrawerEntry();
        MembershipCardDialog::registerDrawerEntry();
        EmployeeCardDialog::registerDrawerEntry();
        ManageCategoryScreen::registerDrawerEntry();
        StoreProfileScreen::registerDrawerEntry();
        ManageItemScreen::registerDrawerEntry();
        return true;
    }();
    Q_UNUSED(registered);
    registerHistoryDrawerEntries();
}

QCoro::Task<void> PosScreen::openDrawer(QPointer<PosScreen> self)
{
    registerDrawerEntries();
    LayerStack* stack = LayerStack::of(self);
    if (!stack)
        co_return;
    PosState& state = self->m_state;
    const QString chosen = (co_await stack->openModal(new DrawerMenu(state), true)).toString();
    if (!self || chosen.isEmpty())
        co_return;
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
    if (!entry->permission.isEmpty()) {
        const bool approved = co_await SupervisorApproval::request(self, state, entry->permission);
        if (!approved || !self)
            co_return;
    }
    co_await entry->open(self, state);
}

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
    co_await state.session().resetClientCode();
}

QCoro::Task<void> PosScreen::openNotifications(QPointer<PosScreen> self)
{
    co_await NotificationsDialog::show(self, self->m_state);
}
