/*
 * Builds the card tender's three fields in one column, with a letter keyboard and a number pad
 * beneath that take turns by active field. Edits go into the shared CheckoutEntry and are
 * announced by edited(); the checkout dialog answers by refreshing, and refresh() reads the texts
 * back.
 */
#include "screens/checkout/checkout_card_pane.h"

#include "l10n/app_localizations.h"
#include "screens/checkout/checkout_letter_keyboard.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "ui/kit/app_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CheckoutCardPane::CheckoutCardPane(PosState& state, CheckoutEntry& entry)
    : CheckoutFieldPane(state, entry, QStringLiteral("cardPane"), AppTheme::Space::md)
{
    using Field = CheckoutEntry::Field;
    m_name = makeField(Field::cardName, ::tr(QStringLiteral("cardholder_name")), QStringLiteral("cardName"));
    m_suffix = makeField(Field::cardSuffix, ::tr(QStringLiteral("card_suffix_last4")), QStringLiteral("cardSuffix"));
    m_approval = makeField(Field::approvalCode, ::tr(QStringLiteral("approval_code")), QStringLiteral("approvalCode"));
    for (const CheckoutField* f : {&m_name, &m_suffix, &m_approval})
        column()->addWidget(f->box);
    column()->addSpacing(AppTheme::Space::md);
    auto* letters = new CheckoutLetterKeyboard(entry, theme(), this);
    // Passed on as the pane's own signal, so the dialog needs just one connection to this pane.
    connect(letters, &CheckoutLetterKeyboard::edited, this, &CheckoutCardPane::edited);
    m_letters = letters;
    column()->addWidget(m_letters);
    m_keypad = makeKeypad();
    column()->addWidget(m_keypad);
}

void CheckoutCardPane::refresh()
{
    // An empty field shows "-" and hides its clear button, as there is nothing to clear.
    const auto show = [](const CheckoutField& f, const QString& text) {
        showCheckoutText(f.value, text.isEmpty() ? QStringLiteral("-") : text);
        f.clear->setVisible(!text.isEmpty());
    };
    // The name is read from the checkout, the other two texts from the entry.
    show(m_name, m_state.checkout().cardName());
    show(m_suffix, m_entry.cardSuffixText());
    show(m_approval, m_entry.approvalCodeText());
    const bool naming = m_entry.activeField() == CheckoutEntry::Field::cardName;
    m_letters->setVisible(naming);
    m_keypad->setVisible(!naming);
}
