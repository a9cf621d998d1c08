/*
 * Lays out the checkout's first column and passes values and presses between it and its owner,
 * deciding nothing about the payment itself. The constructor builds every widget once, in the
 * colours of the mode set at that time. Afterwards the owner pushes the total, the button's label
 * and state and the error text through the setters. It reaches the tender row through tenders()
 * and learns of a press from proceedPressed.
 */
#include "screens/checkout/checkout_summary.h"

#include "l10n/app_localizations.h"
#include "screens/checkout/checkout_field.h"
#include "screens/checkout/checkout_tender_row.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int proceedHeight = 52;
} // namespace

CheckoutSummary::CheckoutSummary(PosState& state, bool twoColumns)
{
    using T = AppTheme;
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(T::Space::section);
    column->addWidget(textLabel(::tr(QStringLiteral("finalize_payment")), T::Type::headline, theme, &AppTheme::title,
                                T::Weight::bold, this));
    column->addWidget(textLabel(::tr(QStringLiteral("total_amount")), T::Type::label, theme, &AppTheme::textSecondary,
                                T::Weight::semiBold, this));
    m_total = textLabel(QString(), T::Type::display, theme, &AppTheme::statusOccupied, T::Weight::bold, this);
    m_total->setObjectName(QStringLiteral("checkoutTotal"));
    column->addWidget(m_total);

    m_tenders = new CheckoutTenderRow(state, twoColumns, this);
    column->addWidget(m_tenders);

    m_proceed = new QPushButton(this);
    m_proceed->setObjectName(QStringLiteral("checkoutProceed"));
    // A tap on the button leaves the keyboard focus where it was.
    m_proceed->setFocusPolicy(Qt::NoFocus);
    m_proceed->setCursor(Qt::PointingHandCursor);
    m_proceed->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::lock, 20, theme.onBrand)));
    Look::gradientButton(m_proceed, theme, &AppTheme::tabInkStart, &AppTheme::tabInkEnd, &AppTheme::disabledFace,
                         &AppTheme::disabledInk, &AppTheme::onBrand, proceedHeight, T::Type::bodyStrong);
    // A disabled button emits no click, so setProceed() with false also stops this signal.
    connect(m_proceed, &QPushButton::clicked, this, &CheckoutSummary::proceedPressed);
    column->addWidget(m_proceed);

    m_error = textLabel(QString(), T::Type::label, theme, &AppTheme::dangerText, T::Weight::semiBold, this);
    m_error->setObjectName(QStringLiteral("checkoutError"));
    m_error->setWordWrap(true);
    // A hidden widget takes no room in the layout, so the line below moves up until there is an
    // error to show.
    m_error->hide();
    column->addWidget(m_error);

    auto* secure = new QHBoxLayout;
    secure->setSpacing(T::Space::sm);
    auto* shield = new QLabel(this);
    shield->setPixmap(AppIcons::pixmap(AppIcons::Kind::shield, 18, theme.textSecondary));
    secure->addStretch();
    secure->addWidget(shield);
    secure->addWidget(textLabel(::tr(QStringLiteral("secure_payment")), T::Type::small, theme, &AppTheme::textSecondary,
                                T::Weight::regular, this));
    secure->addStretch();
    column->addLayout(secure);
    // Takes the spare height, keeping the widgets together at the top of a tall column.
    column->addStretch();
}

void CheckoutSummary::setTotal(const QString& total) { showCheckoutText(m_total, total); }

// The label is written when it differs from the shown one, while the enabled state is set on each
// call, so repeating the same values is harmless.
void CheckoutSummary::setProceed(const QString& label, bool enabled)
{
    if (m_proceed->text() != label)
        m_proceed->setText(label);
    m_proceed->setEnabled(enabled);
}

// An empty text clears the line and hides it; any other text shows it, wrapped over several lines
// if it is long.
void CheckoutSummary::setError(const QString& text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}
