#include "screens/designers/kitchen_order_template_designer_screen.h"

#include "screens/sale/drawer_menu.h"
#include "state/pos_state.h"

KitchenOrderTemplateDesignerScreen::KitchenOrderTemplateDesignerScreen(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("kitchenTemplateDesigner"));
}

QCoro::Task<bool> KitchenOrderTemplateDesignerScreen::open(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return false;
    const QVariant result = co_await stack->openModal(new KitchenOrderTemplateDesignerScreen(state), false);
    co_return result.isValid() && result.toBool();
}

void KitchenOrderTemplateDesignerScreen::registerDrawerEntry()
{
    // Not in the drawer until the screen is built.
}
