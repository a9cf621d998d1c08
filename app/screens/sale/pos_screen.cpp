#include "screens/sale/pos_screen.h"

#include "screens/signin/system_settings_detector.h"
#include "screens/tables/floor_plan_panel.h"
#include "state/active_order.h"
#include "state/pos_state.h"
#include "state/tables.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
int g_tableRefreshMs = 5000;
}

void PosScreen::setTableRefreshPeriodForTesting(int ms) { g_tableRefreshMs = ms; }

PosScreen::PosScreen(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);

    m_stack = new QStackedWidget;
    m_sale = new QWidget;
    auto* layout = new QVBoxLayout(m_sale);
    auto* title = new QLabel(QStringLiteral("KIRRALO Cashier Screen"), m_sale);
    title->setObjectName(QStringLiteral("posScreenTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700; color: #2E3192;"));
    m_orderLine = new QLabel(m_sale);
    m_orderLine->setObjectName(QStringLiteral("posScreenOrder"));
    m_orderLine->setAlignment(Qt::AlignCenter);
    m_orderLine->setStyleSheet(QStringLiteral("font-size: 15px; color: #64748B;"));
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(m_orderLine);
    layout->addStretch();
    m_stack->addWidget(m_sale);
    m_floorPlan = new FloorPlanPanel(state);
    m_stack->addWidget(m_floorPlan);

    m_tableRefresh = new QTimer(this);
    connect(m_tableRefresh, &QTimer::timeout, this, [this] { m_state.tables().refreshTables(true); });

    // The whole screen lies inside the hold detector that opens the configuration prompt.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SystemSettingsDetector(m_stack, state, this));

    connect(&state, &PosState::changed, this, &PosScreen::onStateChanged);
    onStateChanged();
}

bool PosScreen::isTableRefreshRunning() const { return m_tableRefresh->isActive(); }

void PosScreen::onStateChanged()
{
    const bool floorPlan = FloorPlanPanel::isShownFor(m_state);
    m_stack->setCurrentWidget(floorPlan ? static_cast<QWidget*>(m_floorPlan) : m_sale);
    // One timer while the floor plan shows, none otherwise; its first tick comes a full period
    // after the plan appeared.
    if (floorPlan && !m_tableRefresh->isActive())
        m_tableRefresh->start(g_tableRefreshMs);
    else if (!floorPlan)
        m_tableRefresh->stop();

    QString order = m_state.order().serviceTypeLabel();
    if (m_state.order().activeOrderId)
        order += QStringLiteral(" · #%1").arg(*m_state.order().activeOrderId);
    if (!m_state.order().items.isEmpty())
        order += QStringLiteral(" · %1").arg(m_state.order().items.size());
    m_orderLine->setText(order);
}
