#include "screens/checkout/checkout_card_pane.h"

#include "l10n/app_localizations.h"
#include "screens/checkout/checkout_letter_keyboard.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CheckoutCardPane::CheckoutCardPane(PosState& state, CheckoutEntry& entry) : m_state(state), m_entry(entry)
{
    using T = AppTheme;
    using Field = CheckoutEntry::Field;
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    setObjectName(QStringLiteral("cardPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(T::Space::md);
    const auto edited = [this] { emit this->edited(); };
    const auto field = [&](Field which, const QString& caption, const QString& name) {
        CheckoutField made = CheckoutField::make(entry, which, caption, name, theme, this, edited);
        column->addWidget(made.box);
        return made;
    };
    m_name = field(Field::cardName, ::tr(QStringLiteral("cardholder_name")), QStringLiteral("cardName"));
    m_suffix = field(Field::cardSuffix, ::tr(QStringLiteral("card_suffix_last4")), QStringLiteral("cardSuffix"));
    m_approval = field(Field::approvalCode, ::tr(QStringLiteral("approval_code")), QStringLiteral("approvalCode"));
    column->addSpacing(T::Space::md);
    auto* letters = new CheckoutLetterKeyboard(entry, theme, this);
    connect(letters, &CheckoutLetterKeyboard::edited, this, &CheckoutCardPane::edited);
    m_letters = letters;
    column->addWidget(m_letters);
    m_keypad = checkoutKeypad(entry, theme, this, edited);
    column->addWidget(m_keypad);
}

void CheckoutCardPane::refresh()
{
    const auto show = [](const CheckoutField& f, const QString& text) {
        showCheckoutText(f.value, text.isEmpty() ? QStringLiteral("-") : text);
        f.clear->setVisible(!text.isEmpty());
    };
    show(m_name, m_state.checkout().cardName);
    show(m_suffix, m_entry.cardSuffixText());
    show(m_approval, m_entry.approvalCodeText());
    const bool naming = m_entry.activeField() == CheckoutEntry::Field::cardName;
    m_letters->setVisible(naming);
    m_keypad->setVisible(!naming);
}

void CheckoutCardPane::dressFields()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const CheckoutEntry::Field active = m_entry.activeField();
    m_name.dress(active == CheckoutEntry::Field::cardName, theme);
    m_suffix.dress(active == CheckoutEntry::Field::cardSuffix, theme);
    m_approval.dress(active == CheckoutEntry::Field::approvalCode, theme);
}
