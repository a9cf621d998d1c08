#include "screens/designers/sales_history_template_designer_screen.h"

#include "screens/designers/designer_frame.h"
#include "screens/sale/drawer_menu.h"
#include "state/pos_state.h"

#include <QLabel>
#include <QVBoxLayout>

SalesHistoryTemplateDesignerScreen::SalesHistoryTemplateDesignerScreen(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("salesHistoryTemplateDesigner"));
    DesignerFrame::Setup setup;
    setup.objectPrefix = QStringLiteral("salesHistoryDesigner");
    setup.titleKey = QStringLiteral("sales_history_template_designer");
    setup.testPrintTipKey = QStringLiteral("test_print_sales_history");
    setup.optionsTabKey = QStringLiteral("template_settings");
    setup.previewTabKey = QStringLiteral("preview_report");
    setup.tabsAlways = true;
    setup.previewHeading = false;
    setup.saveWithCheck = false;
    m_frame = new DesignerFrame(state, setup, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);
    m_frame->setPanes(new QLabel(QStringLiteral("options")), new QLabel(QStringLiteral("preview")));
    connect(m_frame, &DesignerFrame::backPressed, this, [this] { done(false); });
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
