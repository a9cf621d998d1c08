#include "screens/shifts/amount_field.h"

#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {
using T = AppTheme;
constexpr int kInset = 14; // the entry's own padding, as the kit's entries have it
} // namespace

AmountField::AmountField(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_input = new QLineEdit(this);
    m_input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_input->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), m_input));
    layout->addWidget(m_input);

    // Symbol and badge lie over the entry, so a tap anywhere on it reaches the entry.
    auto* over = new QHBoxLayout(m_input);
    over->setContentsMargins(kInset, 0, T::Space::md + 2, 0);
    over->setSpacing(0);
    m_symbol = new QLabel(m_input);
    m_symbol->setObjectName(QStringLiteral("amountSymbol"));
    m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    over->addWidget(m_symbol, 0, Qt::AlignVCenter);
    over->addStretch();
    m_badge = new QLabel(m_input);
    m_badge->setObjectName(QStringLiteral("amountBadge"));
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    over->addWidget(m_badge, 0, Qt::AlignVCenter);
}

void AmountField::setCurrency(const QString& code, const QString& symbol)
{
    if (m_badge->text() == code && m_symbol->text() == symbol)
        return;
    m_badge->setText(code);
    m_symbol->setText(symbol);
    fitMargins();
}

void AmountField::applyTheme(const AppTheme& theme)
{
    Look::lineEdit(m_input, theme, T::Type::heading, T::Size::control);
    Look::text(m_symbol, theme, T::Type::titleLarge, &AppTheme::textSecondary, T::Weight::semiBold);
    Look::chipLabel(m_badge, theme, &AppTheme::accent, &AppTheme::brandSoft, T::Type::caption, T::Weight::bold,
                    T::Radius::small - 2, T::Space::xxs, T::Space::sm);
    fitMargins();
}

void AmountField::fitMargins()
{
    // The figure starts after the symbol and stops before the badge; the entry's own padding
    // is already on both sides.
    m_symbol->adjustSize();
    m_badge->adjustSize();
    m_input->setTextMargins(m_symbol->sizeHint().width() + T::Space::sm, 0, m_badge->sizeHint().width(), 0);
}
