#include "screens/sale/pos_screen.h"

#include "screens/signin/system_settings_detector.h"
#include "state/pos_state.h"

#include <QLabel>
#include <QVBoxLayout>

PosScreen::PosScreen(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    // The whole screen lies inside the hold detector that opens the configuration prompt.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* title = new QLabel(QStringLiteral("KIRRALO Cashier Screen"), content);
    title->setObjectName(QStringLiteral("posScreenTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700; color: #2E3192;"));
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SystemSettingsDetector(content, state, this));
}
