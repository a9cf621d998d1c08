#include "screens/designers/receipt_template_designer_screen.h"

#include "screens/sale/drawer_menu.h"
#include "state/pos_state.h"

ReceiptTemplateDesignerScreen::ReceiptTemplateDesignerScreen(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("receiptTemplateDesigner"));
}

QCoro::Task<bool> ReceiptTemplateDesignerScreen::open(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return false;
    const QVariant result = co_await stack->openModal(new ReceiptTemplateDesignerScreen(state), false);
    co_return result.isValid() && result.toBool();
}

void ReceiptTemplateDesignerScreen::registerDrawerEntry()
{
    // Not in the drawer until the screen is built.
}
