#include "screens/designers/sales_history_template_designer_screen.h"

#include "screens/sale/drawer_menu.h"
#include "state/pos_state.h"

SalesHistoryTemplateDesignerScreen::SalesHistoryTemplateDesignerScreen(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("salesHistoryTemplateDesigner"));
}

QCoro::Task<bool> SalesHistoryTemplateDesignerScreen::open(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return false;
    const QVariant result = co_await stack->openModal(new SalesHistoryTemplateDesignerScreen(state), false);
    co_return result.isValid() && result.toBool();
}

void SalesHistoryTemplateDesignerScreen::registerDrawerEntry()
{
    // Not in the drawer until the screen is built.
}
