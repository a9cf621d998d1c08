/*
 * Builds a modal card that asks for a four-character code and ends with true once the entry equals
 * the code given at construction. Typed keys and the pad's keys change the same line edit, so its
 * textChanged signal leads both into onEdited, which hands a full entry to check. Enter calls
 * check directly, whatever the length. A mismatch keeps the dialog open with the error shown and
 * the entry emptied.
 */
#include "screens/signin/config_access_prompt.h"

#include "l10n/app_localizations.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/centred_line_edit.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/keypad.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

ConfigAccessPrompt::ConfigAccessPrompt(const QString& accessCode, bool dark, QWidget* parent)
    : ModalDialog(parent), m_accessCode(accessCode)
{
    setObjectName(QStringLiteral("configAccessPrompt"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = AppTheme::forMode(dark);
    Look::dialogCard(this, theme);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 26, 28, 22);
    layout->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::lock, 24, theme.accent));
    titleRow->addWidget(icon);
    auto* title = new ElidedLabel(this);
    title->setObjectName(QStringLiteral("accessPromptTitle"));
    title->setText(::tr(QStringLiteral("security_verification")));
    Look::text(title, theme, AppTheme::Type::title, &AppTheme::title, AppTheme::Weight::bold);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* text = new QLabel(::tr(QStringLiteral("enter_pin_access_config")), this);
    text->setWordWrap(true);
    Look::text(text, theme, AppTheme::Type::body, &AppTheme::bodyMedium);
    layout->addWidget(text);

    m_entry = new CentredLineEdit(this);
    m_entry->setObjectName(QStringLiteral("accessCodeInput"));
    m_entry->setEchoMode(QLineEdit::Password);
    // The limit goes with the size test in onEdited: the fourth character is the last one accepted
    // and also the one that starts the check.
    m_entry->setMaxLength(4);
    m_entry->setAlignment(Qt::AlignCenter);
    m_entry->setPlaceholderText(QStringLiteral("••••"));
    m_entry->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    QFont codeFont(QString::fromLatin1(AppFonts::family));
    codeFont.setPixelSize(24);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    m_entry->setFont(codeFont);
    // Its own sheet: a password entry reads its mask character at a style change only.
    Look::secretEntry(m_entry, theme, 0, 56);
    // Every change counts, the pad's keys as well as typed ones.
    connect(m_entry, &QLineEdit::textChanged, this, &ConfigAccessPrompt::onEdited);
    connect(m_entry, &QLineEdit::returnPressed, this, [this] { check(m_entry->text()); });
    layout->addWidget(m_entry);

    auto* keypad = new Keypad(dark, Keypad::Keys::pin, this);
    keypad->setObjectName(QStringLiteral("accessCodeKeypad"));
    // The pad edits through the entry's own slots, so insert keeps to the maximum length and a
    // changed text raises textChanged just as typing does.
    connect(keypad, &Keypad::keyPressed, m_entry, &QLineEdit::insert);
    connect(keypad, &Keypad::backspacePressed, m_entry, &QLineEdit::backspace);
    connect(keypad, &Keypad::clearPressed, m_entry, &QLineEdit::clear);
    layout->addWidget(keypad);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("accessCodeError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    Look::text(m_error, theme, AppTheme::Type::label, &AppTheme::dangerInk, AppTheme::Weight::medium);
    // Hidden until the first mismatch. Nothing hides it again, so the message stays while the next
    // code is typed.
    m_error->hide();
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    m_cancel->setObjectName(QStringLiteral("accessCodeCancel"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    Look::button(m_cancel, theme, Look::Button::secondary, AppTheme::Size::touch, AppTheme::Type::body);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(); });
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
}

void ConfigAccessPrompt::showEvent(QShowEvent* event)
{
    ModalDialog::showEvent(event);
    // Focus is set from the event loop, once this show event has been handled. With the entry as
    // context, the call is dropped if the entry is destroyed first.
    QTimer::singleShot(0, m_entry, qOverload<>(&QWidget::setFocus));
}

void ConfigAccessPrompt::onEdited(const QString& text)
{
    // A failed check clears the entry, which raises textChanged again with an empty text. Its size
    // 0 is below 4, so that second pass ends here.
    if (text.size() >= 4)
        check(text);
}

void ConfigAccessPrompt::check(const QString& text)
{
    if (text == m_accessCode) {
        // done() ends the prompt, so a correct code must return before the error handling below.
        done(true);
        return;
    }
    m_error->setText(::tr(QStringLiteral("invalid_pin_try_again")));
    m_error->show();
    m_entry->clear();
}
