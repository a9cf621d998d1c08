#include "screens/devices/secondary_display_screen.h"

#include <QLabel>
#include <QVBoxLayout>

SecondaryDisplayScreen::SecondaryDisplayScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("secondaryDisplay"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#secondaryDisplay { background: #F1F5F9; }"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("KIRRALO"), this);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 48px; font-weight: 700; color: #2E3192;"));
    layout->addWidget(label);
}
