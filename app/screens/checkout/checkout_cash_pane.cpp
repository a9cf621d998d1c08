/*
 * Lays out the cash tender from top to bottom: amount due, dollar and riel fields, quick amounts,
 * received and change, then the number pad. Typing and quick amounts edit the shared CheckoutEntry
 * and raise edited(), on which the dialog calls refresh(). That method computes no money itself:
 * it formats what the checkout and the entry hold.
 */
#include "screens/checkout/checkout_cash_pane.h"

#include "l10n/app_localizations.h"
#include "models/currency_code.h"
#include "models/money_format.h"
#include "screens/checkout/checkout_quick_cash.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

CheckoutCashPane::CheckoutCashPane(PosState& state, CheckoutEntry& entry, bool twoColumns, bool narrow)
    : CheckoutFieldPane(state, entry, QStringLiteral("cashPane"), AppTheme::Space::xl)
{
    using T = AppTheme;
    using Field = CheckoutEntry::Field;
    const AppTheme& theme = this->theme();
    QVBoxLayout* column = this->column();

    // Adds one caption and amount line to the column and hands the amount label back through
    // `value`, so refresh() can fill it later. Rows appear in the order of the calls.
    const auto amountRow = [&](const QString& key, QLabel** value, const QString& name, Look::Ink ink) {
        // A dialog narrower than its single column puts each amount under its caption: a Khmer
        // caption has no break point, and the amount must keep its whole width.
        auto* line = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        if (narrow)
            line->setSpacing(T::Space::xxs);
        QLabel* caption =
            textLabel(::tr(key), T::Type::body, theme, &AppTheme::textSecondary, T::Weight::semiBold, this);
        caption->setWordWrap(true);
        // The stretch gives spare width to the caption, which may wrap, and leaves the amount at
        // the right edge.
        line->addWidget(caption, 1);
        *value = textLabel(QString(), T::Type::bodyStrong, theme, ink, T::Weight::bold, this, name);
        (*value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Look::rielRoom(*value, theme);
        line->addWidget(*value);
        column->addLayout(line);
    };
    amountRow(QStringLiteral("total_colon"), &m_due, QStringLiteral("cashDue"), &AppTheme::title);

    auto* fields = new QBoxLayout(twoColumns ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    fields->setSpacing(T::Space::md);
    const QString cashCaption = ::tr(QStringLiteral("cash_received")).toUpper();
    m_usd = makeField(Field::cashUsd, cashCaption + QStringLiteral(" (USD)"), QStringLiteral("cashUsd"));
    // Equal stretch on both fields gives them the same share of the row when they stand side by
    // side.
    fields->addWidget(m_usd.box, 1);
    m_khr = makeField(Field::cashKhr, cashCaption + QStringLiteral(" (KHR)"), QStringLiteral("cashKhr"));
    fields->addWidget(m_khr.box, 1);
    column->addLayout(fields);

    column->addWidget(textLabel(::tr(QStringLiteral("quick_cash_suggestions")), T::Type::label, theme,
                                &AppTheme::textSecondary, T::Weight::semiBold, this));
    m_quick = new CheckoutQuickCash(state, entry, this);
    // Quick amounts change the entry just as keys do, so they leave through the same signal.
    connect(m_quick, &CheckoutQuickCash::edited, this, &CheckoutCashPane::edited);
    column->addWidget(m_quick);

    amountRow(QStringLiteral("total_cash_received_colon"), &m_received, QStringLiteral("cashReceived"),
              &AppTheme::title);
    amountRow(QStringLiteral("change_to_return_colon"), &m_change, QStringLiteral("cashChange"),
              &AppTheme::statusOccupied);

    column->addWidget(makeKeypad());
}

// `due` arrives already formatted, with both currencies in it; the dialog passes the same text to
// the generic tender's pane.
void CheckoutCashPane::refresh(const QString& due)
{
    const Checkout& checkout = m_state.checkout();
    const MoneyFormat& money = m_state.money();
    showCheckoutText(m_due, due);
    const QString usd = m_entry.usdText();
    const QString khr = m_entry.khrText();
    // The riel symbol sits in a different place depending on the base currency: in money.khr when
    // the base is the dollar, otherwise in money.base.
    const bool baseUsd = money.baseCurrency == CurrencyCode::usd;
    showCheckoutText(m_usd.value, QStringLiteral("$ ") + usd);
    showCheckoutText(m_khr.value, (baseUsd ? money.khr.symbol : money.base.symbol) + QLatin1Char(' ') + khr);
    // The dollar text can read zero as "0" or "0.00", so both hide the clear button; the riel text
    // is compared with "0" alone.
    m_usd.clear->setVisible(usd != QLatin1String("0") && usd != QLatin1String("0.00"));
    m_khr.clear->setVisible(khr != QLatin1String("0"));
    m_quick->refresh();
    // Joins the base amount and the secondary one with " / ", the form the dialog also uses for
    // the amount due.
    const auto both = [&money](const Checkout::DualAmount& amount) {
        return money.formatPrice(amount.base) + QStringLiteral(" / ") + money.formatSecondaryPrice(amount.secondary);
    };
    showCheckoutText(m_received, both(checkout.cashReceivedAmount()));
    showCheckoutText(m_change, both(checkout.change()));
}
