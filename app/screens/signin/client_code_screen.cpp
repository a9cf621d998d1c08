#include "screens/signin/client_code_screen.h"

#include "state/pos_state.h"

#include <QLabel>
#include <QVBoxLayout>

ClientCodeScreen::ClientCodeScreen(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("KIRRALO Client Setup"), this);
    title->setObjectName(QStringLiteral("clientCodeScreenTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700; color: #2E3192;"));
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
}
