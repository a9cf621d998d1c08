/*
 * Adds two rows to the drawer menu, each with a small coroutine that forwards to its history
 * view's own show() and completes when that does.
 */
#include "screens/shifts/history_drawer_entries.h"

#include "screens/common/drawer_menu.h"
#include "screens/shifts/sales_history_sheet.h"
#include "screens/shifts/shift_history_dialog.h"

namespace {
QCoro::Task<void> openSalesHistory(QWidget* anchor, PosState& state)
{
    co_await SalesHistorySheet::show(anchor, state);
}

QCoro::Task<void> openShiftHistory(QWidget* anchor, PosState& state)
{
    co_await ShiftHistoryDialog::show(anchor, state);
}
} // namespace

void registerHistoryDrawerEntries()
{
    // The initialiser of a function-local static runs once, even with calls from several threads,
    // so calling this function again adds no duplicate rows.
    static const bool registered = [] {
        DrawerMenu::addEntry({DrawerMenu::salesHistory,
                              QStringLiteral("drawerSalesHistory"),
                              AppIcons::Kind::receipt,
                              QStringLiteral("sales_history"),
                              false,
                              false,
                              QStringLiteral("view_sales_history"),
                              {},
                              openSalesHistory});
        DrawerMenu::addEntry({DrawerMenu::shiftHistory,
                              QStringLiteral("drawerShiftHistory"),
                              AppIcons::Kind::history,
                              QStringLiteral("shift_history"),
                              false,
                              false,
                              QStringLiteral("view_shifts"),
                              {},
                              openShiftHistory});
        return true;
    }();
    // The flag exists for the sake of its initialiser; nothing reads its value.
    Q_UNUSED(registered);
}
