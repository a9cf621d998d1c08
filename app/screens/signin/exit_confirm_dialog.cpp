#include "screens/signin/exit_confirm_dialog.h"

#include "l10n/app_localizations.h"
#include "screens/signin/signin_icons.h"
#include "screens/signin/signin_widgets.h"
#include "shell/app_theme.h"
#include "ui/app_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ExitConfirmDialog::ExitConfirmDialog(bool dark, QWidget* parent) : ModalDialog(parent)
{
    setObjectName(QStringLiteral("exitConfirmDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = AppTheme::forMode(dark);
    setStyleSheet(SigninStyle::dialogCard("ExitConfirmDialog", theme));
    setFixedWidth(420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 26, 28, 22);
    layout->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(SigninIcons::pixmap(SigninIcons::Kind::power, 22, SigninColors::danger()));
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;")
                            .arg(AppStyle::rgba(SigninColors::dangerSoft(dark))));
    titleRow->addWidget(icon);
    auto* title = new ElidedLabel(this);
    title->setText(::tr(QStringLiteral("exit_app")));
    title->setStyleSheet(QStringLiteral("font-size: 19px; font-weight: 700; color: %1;")
                             .arg(AppStyle::rgba(SigninColors::titleText(dark))));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* text = new QLabel(::tr(QStringLiteral("exit_confirm")), this);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 15px; color: %1;").arg(AppStyle::rgba(theme.bodyLarge)));
    layout->addWidget(text);
    layout->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    auto* cancel = new QPushButton(SigninStyle::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("exitCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(SigninStyle::button(SigninStyle::Button::secondary, theme, 46, 14));
    connect(cancel, &QPushButton::clicked, this, [this] { done(false); });
    buttons->addWidget(cancel);
    auto* exit = new QPushButton(SigninStyle::buttonLabel(::tr(QStringLiteral("exit_app"))), this);
    exit->setObjectName(QStringLiteral("exitConfirm"));
    exit->setCursor(Qt::PointingHandCursor);
    exit->setStyleSheet(SigninStyle::button(SigninStyle::Button::danger, theme, 46, 14));
    connect(exit, &QPushButton::clicked, this, [this] { done(true); });
    buttons->addWidget(exit);
    layout->addLayout(buttons);
}
