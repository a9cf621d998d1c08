/*
 * Builds a card with a spinner and a message, and under them a line for a slow wait that reports
 * its own appearance. Two connections drive it after construction: the sale being paid settles the
 * slow line, and the line appearing makes the card place itself again. The dialog neither starts
 * the sale nor closes itself here.
 */
#include "screens/checkout/payment_progress_dialog.h"

#include "l10n/app_localizations.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PaymentProgressDialog::PaymentProgressDialog(PosState& state, QWidget* parent) : ModalDialog(parent)
{
    using T = AppTheme;
    setObjectName(QStringLiteral("paymentProgress"));
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    // Without this attribute a plain QWidget subclass does not paint a background set by a style
    // sheet.
    setAttribute(Qt::WA_StyledBackground);
    Look::dialogCard(this, theme);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(T::Space::page, T::Space::block, T::Space::page, T::Space::block);
    column->setSpacing(T::Space::md);
    auto* row = new QHBoxLayout;
    row->setSpacing(T::Space::section);
    row->addWidget(new BusySpinner(T::Size::icon, theme.accent, this));
    row->addWidget(textLabel(::tr(QStringLiteral("processing_payment")), T::Type::bodyStrong, theme, &AppTheme::title,
                             T::Weight::semiBold, this));
    column->addLayout(row);
    // Only the back office's part of the wait is said to be its own: once the sale is paid, what
    // is left is the drawer and the printer.
    auto* slow = new SlowWaitLine(::tr(QStringLiteral("startup_waiting_title")), SlowWaitLine::sinceNow(), this);
    Look::text(slow, theme, T::Type::body, &AppTheme::textSecondary, T::Weight::regular);
    column->addWidget(slow);
    connect(&state.saleCompletion(), &SaleCompletion::salePaid, slow, &SlowWaitLine::settle);
    // The extra line changes the size the card needs, so its geometry is worked out afresh from
    // the parent's current size. Without a parent there is nothing to place it in, and it stays as
    // it is.
    connect(slow, &SlowWaitLine::appeared, this, [this] {
        if (parentWidget())
            setGeometry(placement(parentWidget()->size()));
    });
}
