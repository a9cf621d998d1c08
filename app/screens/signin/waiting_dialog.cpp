/*
 * Builds a small card with a spinner and, when asked, a line of text that shows itself only on a
 * long wait. Without that line m_slow stays null, and sizeHint() relies on this to choose between
 * the small square and the wider card.
 */
#include "screens/signin/waiting_dialog.h"

#include "l10n/app_localizations.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"

#include <QVBoxLayout>

namespace {
constexpr int kSide = 120;
constexpr int kSaidWidth = 300; // room for the line in every language on two lines at most
} // namespace

WaitingDialog::WaitingDialog(bool dark, Said said, QWidget* parent) : ModalDialog(parent)
{
    setObjectName(QStringLiteral("waitingDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = AppTheme::forMode(dark);
    Look::box(this, theme, &AppTheme::card, &AppTheme::card, 0, AppTheme::Radius::dialog);
    auto* layout = new QVBoxLayout(this);
    m_spinner = new BusySpinner(AppTheme::Size::touch, theme.accent, this);
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
    if (said == Said::nothing)
        return;
    m_slow = new SlowWaitLine(::tr(QStringLiteral("startup_waiting_title")), SlowWaitLine::sinceNow(), this);
    m_slow->setAlignment(Qt::AlignCenter);
    Look::text(m_slow, theme, AppTheme::Type::body, &AppTheme::textSecondary, AppTheme::Weight::regular);
    layout->addWidget(m_slow);
    // Once the line shows, sizeHint() gives another answer, so the card is placed again.
    connect(m_slow, &SlowWaitLine::appeared, this, [this] {
        if (parentWidget())
            setGeometry(placement(parentWidget()->size()));
    });
}

QSize WaitingDialog::sizeHint() const
{
    if (!m_slow || m_slow->isHidden())
        return {kSide, kSide};
    // A line that wraps low keeps the height at kSide; a taller one makes the card grow.
    return {kSaidWidth, std::max(kSide, layout()->heightForWidth(kSaidWidth))};
}
