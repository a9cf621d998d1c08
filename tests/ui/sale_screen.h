#pragma once

#include "builders.h"
#include "models/cart_item.h"
#include "models/floor_model.h"
#include "models/shift.h"
#include "models/table_model.h"
#include "order_seed.h"
#include "root/drawer_entries.h"
#include "screens/cart/cart_lines_list.h"
#include "screens/cart/cart_panel.h"
#include "screens/sale/pos_screen.h"
#include "services/api_service.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "ui/layer_stack.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSize>
#include <QString>
#include <QtTest>

// The sale screen and its cart as the sale screen's test files stand them up.
namespace saleScreen {

// Once per program (initTestCase): notices leave at once, and what the root view would have set
// before the sale screen stands, English as the interface language and every screen's row in the
// drawer.
inline void setUpProgram()
{
    ToastService::instance()->setLeaveDurationForTesting(0);
    QLocale::setDefault(QLocale(QLocale::English));
    registerDrawerEntries();
}

// A store that sells with nothing reachable behind it, English, a shift open, Takeaway: pushes
// and printers are refused at once by a closed loopback port.
inline void openStore(PosState& state)
{
    state.isLoading = false;
    state.api().setBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    state.settings().setLanguage(QStringLiteral("en"));
    state.shifts().activeShift = Shift{};
    state.order().presetServiceType(ServiceType::takeaway);
}

// The open store with one category of a few products: a latte (2.00) and a tea out of stock.
inline void fillSellingStore(PosState& state)
{
    openStore(state);
    Category drinks;
    drinks.id = 1;
    drinks.name = QStringLiteral("Drinks");
    state.catalogue().categories = {drinks};
    Product latte = kit::product(10, QStringLiteral("Latte"), 2.0);
    latte.categoryId = 1;
    Product tea = kit::product(11, QStringLiteral("Tea"), 1.5);
    tea.categoryId = 1;
    tea.trackStock = true;
    tea.stockQuantity = 0;
    state.catalogue().products = {latte, tea};
}

// The open store for a user whose rights are known and who holds only those a test gives.
inline void fillStore(PosState& state)
{
    openStore(state);
    state.session().permissionsLoaded = true;
    state.session().permissions = {};
}

// Dine-in at table T1 of the named floor, with order #12 open on it; answers the floor.
inline FloorModel seatAtTable(PosState& state, const QString& floorName)
{
    state.order().presetServiceType(ServiceType::dineIn);
    FloorModel floor;
    floor.id = 1;
    floor.name = floorName;
    TableModel table;
    table.id = 5;
    table.name = QStringLiteral("T1");
    kit::seed(state.tables()).selectedFloor = floor;
    kit::seed(state.tables()).selectedTable = table;
    kit::seed(state.order()).activeOrderId = 12;
    return floor;
}

// Dine-in at table T1 of the ground floor, with an open order of lines that carry sizes and
// options, one of them long enough to need a second line in a narrow cart.
inline void fillTableWithOptions(PosState& state, bool khmer)
{
    seatAtTable(state, QStringLiteral("Ground"));
    CartItem latte = kit::cartLine(
        30, khmer ? QStringLiteral("កាហ្វេទឹកដោះគោទឹកកក (ធំ)") : QStringLiteral("Iced Latte (Large)"), 3.5, 2);
    latte.selectedModifiers = {
        {0, khmer ? QStringLiteral("កម្រិតស្ករ - ៥០%") : QStringLiteral("Sugar Level - 50%"), 0},
        {0, khmer ? QStringLiteral("កម្រិតទឹកកក - ទឹកកកតិច") : QStringLiteral("Ice Level - Less Ice"), 0},
        {31,
         khmer ? QStringLiteral("គ្រឿងបន្ថែម - គុជស្ករត្នោតទឹកដោះគោស្រស់")
               : QStringLiteral("Toppings - Brown Sugar Pearl with Fresh Milk Foam"),
         0.5}};
    CartItem tea = kit::cartLine(32,
                                 khmer ? QStringLiteral("តែបៃតងម៉ាត់ឆាទឹកដោះគោដូងក្រអូប (មធ្យម)")
                                       : QStringLiteral("Coconut Matcha Green Tea Latte (Medium)"),
                                 2.75, 1);
    tea.selectedModifiers = {{0, khmer ? QStringLiteral("កម្រិតស្ករ - ២៥%") : QStringLiteral("Sugar Level - 25%"), 0}};
    tea.comment = khmer ? QStringLiteral("កុំដាក់ទឹកកកច្រើន") : QStringLiteral("Not too much ice");
    CartItem croissant = kit::cartLine(33, QStringLiteral("Croissant"), 1.25, 1);
    kit::seed(state.order()).items = {latte, tea, croissant};
}

// The screen inside a layer stack of the given size, as the root view shows it.
struct Shown {
    explicit Shown(PosState& state, QSize size = {1366, 768})
    {
        stack.resize(size);
        screen = new PosScreen(state);
        stack.setPage(screen);
        stack.show();
        QCoreApplication::processEvents();
        panel = screen->cartPanel();
        list = panel->lines();
    }
    // A finger on a part of a cart line (of an open row, the tile-th tile).
    void tapPart(int row, CartLinesList::Part part, int tile = 0)
    {
        const QRect r = list->partRect(row, part, tile);
        QVERIFY2(r.isValid(), "the part is not shown");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    LayerStack stack;
    PosScreen* screen = nullptr;
    CartPanel* panel = nullptr;
    CartLinesList* list = nullptr;
};

} // namespace saleScreen
