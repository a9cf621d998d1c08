#include "screens/checkout/payment_progress_dialog.h"

#include "l10n/app_localizations.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>

PaymentProgressDialog::PaymentProgressDialog(const PosState& state, QWidget* parent) : ModalDialog(parent)
{
    using T = AppTheme;
    setObjectName(QStringLiteral("paymentProgress"));
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    setAttribute(Qt::WA_StyledBackground);
    Look::dialogCard(this, theme);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(T::Space::page, T::Space::block, T::Space::page, T::Space::block);
    row->setSpacing(T::Space::section);
    row->addWidget(new BusySpinner(T::Size::icon, theme.accent, this));
    row->addWidget(textLabel(::tr(QStringLiteral("processing_payment")), T::Type::bodyStrong, theme, &AppTheme::title,
                             T::Weight::semiBold, this));
}
