/*
 * Builds a two-button question and hands its answer back to a coroutine. ask() finds the layer
 * stack of the anchor's window, opens a new dialog on it and waits. Both buttons and both key
 * handlers end in done(), whose true or false becomes the result of ask(). The colours are picked
 * once, in the constructor, so an open dialog keeps the mode it was made with.
 */
#include "ui/confirm_dialog.h"

#include "l10n/app_localizations.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(bool dark, const Texts& texts, QWidget* parent) : ModalDialog(parent)
{
    // With the name "logout" the parts are called logoutDialog, logoutCancel and logoutConfirm;
    // code that looks them up by name depends on these endings.
    setObjectName(texts.name + QStringLiteral("Dialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = AppTheme::forMode(dark);
    Look::dialogCard(this, theme);
    // The same 420 stands in sizeHint(), so the two must change together. The height is left to
    // the layout, since the sentence may wrap.
    setFixedWidth(420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 26, 28, 22);
    layout->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    // The light theme's red is right in dark mode too, because both themes share one danger
    // colour; the soft face behind the icon does follow the mode.
    icon->setPixmap(AppIcons::pixmap(texts.icon, 22, AppTheme::light().danger));
    Look::fill(icon, theme, &AppTheme::dangerSoft, AppTheme::Radius::dialog);
    titleRow->addWidget(icon);
    auto* title = new ElidedLabel(this);
    title->setText(texts.title);
    Look::text(title, theme, AppTheme::Type::title, &AppTheme::title, AppTheme::Weight::bold);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* text = new QLabel(texts.text, this);
    text->setWordWrap(true);
    Look::text(text, theme, AppTheme::Type::bodyStrong, &AppTheme::bodyLarge);
    layout->addWidget(text);
    layout->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    // The leading :: picks the global tr(), since a plain tr() in here would find QObject's own.
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(texts.name + QStringLiteral("Cancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    Look::button(cancel, theme, Look::Button::secondary, AppTheme::Size::touch, AppTheme::Type::body);
    connect(cancel, &QPushButton::clicked, this, [this] { done(false); });
    buttons->addWidget(cancel);
    auto* confirm = new QPushButton(Look::buttonLabel(texts.confirm), this);
    confirm->setObjectName(texts.name + QStringLiteral("Confirm"));
    confirm->setCursor(Qt::PointingHandCursor);
    Look::button(confirm, theme, Look::Button::danger, AppTheme::Size::touch, AppTheme::Type::body);
    connect(confirm, &QPushButton::clicked, this, [this] { done(true); });
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    setFirstFocus(confirm);
}

bool ConfirmDialog::acceptByKey()
{
    // Enter acts on the focused button first, so it can still mean Cancel; done(true) is the
    // fallback when no button was pressed.
    if (!pressFocusedButton())
        done(true);
    return true;
}

bool ConfirmDialog::rejectByKey()
{
    done(false);
    return true;
}

// The texts are taken by value, so the coroutine holds its own copy across the wait.
QCoro::Task<bool> ConfirmDialog::ask(QWidget* anchor, bool dark, Texts texts)
{
    LayerStack* stack = LayerStack::of(anchor);
    // With no stack there is nowhere to ask, and the caller gets the same false as from Cancel.
    if (!stack)
        co_return false;
    // An empty QVariant also converts to false, so a dialog closed without an answer counts as not
    // confirmed.
    const QVariant answer = co_await stack->openModal(new ConfirmDialog(dark, texts), true);
    co_return answer.toBool();
}
