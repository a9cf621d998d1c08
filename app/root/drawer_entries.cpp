/*
 * Fills the drawer with its rows, once per process. The rows for the cash drawer, the lockout and
 * the exit are built here, because their actions only pass the call on to the store or the exit
 * dialog; the other rows are added by the screens they open. The actions are coroutines that
 * receive the widget and the store as arguments, so no row has to hold a store.
 */
#include "root/drawer_entries.h"

#include "screens/admin/category_manager_screen.h"
#include "screens/admin/manage_item_screen.h"
#include "screens/admin/store_profile_screen.h"
#include "screens/common/drawer_menu.h"
#include "screens/designers/kitchen_order_template_designer_screen.h"
#include "screens/designers/receipt_template_designer_screen.h"
#include "screens/designers/sales_history_template_designer_screen.h"
#include "screens/devices/printer_config_screen.h"
#include "screens/membership/employee_card_dialog.h"
#include "screens/membership/membership_card_dialog.h"
#include "screens/shifts/close_shift_flow.h"
#include "screens/shifts/history_drawer_entries.h"
#include "screens/signin/exit_confirm_dialog.h"
#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/session/session.h"

namespace {
// The widget parameter is unused but stays, so that this function has the same signature as the
// other row actions.
QCoro::Task<void> openCashDrawer(QWidget*, PosState& state)
{
    co_await state.devices().openCashDrawer(QStringLiteral("the menu"));
}

QCoro::Task<void> lockOut(QWidget*, PosState& state) { co_await state.session().logoutUser(); }

// Unlike the other two actions, this one needs the anchor, which it hands to the confirmation
// dialog.
QCoro::Task<void> exitApp(QWidget* anchor, PosState& state)
{
    co_await ExitConfirmDialog::confirmAndExit(anchor, state);
}
} // namespace

void registerDrawerEntries()
{
    // A local static is initialised on the first call only, so a second root view in the same
    // process does not add the rows again.
    static const bool registered = [] {
        // The values are matched by position. The two flags stand side by side with the same type,
        // so swapping them would still compile.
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
        // A screen that brings its own row needs its call here, inside the guarded block, or its
        // row is never added.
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
        registerHistoryDrawerEntries();
        // The value says nothing in itself; the static just needs something to be initialised
        // with.
        return true;
    }();
    Q_UNUSED(registered);
}
