#include "screens/signin/exit_confirm_dialog.h"

#include <QCoreApplication>

#include "l10n/app_localizations.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_style.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ExitConfirmDialog::ExitConfirmDialog(bool dark, QWidget* parent) : ModalDialog(parent)
{
    setObjectName(QStringLiteral("exitConfirmDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = AppTheme::forMode(dark);
    setStyleSheet(AppStyle::dialogCard("ExitConfirmDialog", theme));
    setFixedWidth(420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 26, 28, 22);
    layout->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::power, 22, AppTheme::light().danger));
    icon->setStyleSheet(AppStyle::fill(theme.dangerSoft, AppTheme::Radius::dialog));
    titleRow->addWidget(icon);
    auto* title = new ElidedLabel(this);
    title->setText(::tr(QStringLiteral("exit_app")));
    title->setStyleSheet(AppStyle::text(AppTheme::Type::title, theme.title, AppTheme::Weight::bold));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* text = new QLabel(::tr(QStringLiteral("exit_confirm")), this);
    text->setWordWrap(true);
    text->setStyleSheet(AppStyle::text(AppTheme::Type::bodyStrong, theme.bodyLarge));
    layout->addWidget(text);
    layout->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    auto* cancel = new QPushButton(AppStyle::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("exitCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(AppStyle::button(AppStyle::Button::secondary, theme, AppTheme::Size::touch, AppTheme::Type::body));
    connect(cancel, &QPushButton::clicked, this, [this] { done(false); });
    buttons->addWidget(cancel);
    auto* exit = new QPushButton(AppStyle::buttonLabel(::tr(QStringLiteral("exit_app"))), this);
    exit->setObjectName(QStringLiteral("exitConfirm"));
    exit->setCursor(Qt::PointingHandCursor);
    exit->setStyleSheet(AppStyle::button(AppStyle::Button::danger, theme, AppTheme::Size::touch, AppTheme::Type::body));
    connect(exit, &QPushButton::clicked, this, [this] { done(true); });
    buttons->addWidget(exit);
    layout->addLayout(buttons);
}

namespace {
std::function<void()>& exitHandler()
{
    static std::function<void()> handler = [] { QCoreApplication::exit(0); };
    return handler;
}
} // namespace

void ExitConfirmDialog::setExitHandler(std::function<void()> handler) { exitHandler() = std::move(handler); }

void ExitConfirmDialog::exitApplication() { exitHandler()(); }

QCoro::Task<void> ExitConfirmDialog::confirmAndExit(QWidget* anchor, bool dark)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    const QVariant answer = co_await stack->openModal(new ExitConfirmDialog(dark), true);
    if (answer.toBool())
        exitApplication();
}
