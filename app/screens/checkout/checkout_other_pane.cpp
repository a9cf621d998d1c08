/*
 * Shows the chosen tender in its own colour, the account the money goes to, the total due, and a
 * reference field with a keypad. The constructor builds the widgets once, many of them without
 * text, in the column that CheckoutFieldPane provides. refresh() then fills, colours and hides
 * them from the Checkout's active payment method and the reference held in the CheckoutEntry; the
 * total comes in as text from the caller. Without an active method it falls back to the payment
 * kind's text and default colours.
 */
#include "screens/checkout/checkout_other_pane.h"

#include "l10n/app_localizations.h"
#include "models/payment_method.h"
#include "screens/checkout/checkout_tender_row.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using T = AppTheme;
} // namespace

CheckoutOtherPane::CheckoutOtherPane(PosState& state, CheckoutEntry& entry)
    : CheckoutFieldPane(state, entry, QStringLiteral("otherPane"), T::Space::xl)
{
    const AppTheme& theme = this->theme();
    QVBoxLayout* column = this->column();
    column->addWidget(buildHeader());
    column->addWidget(buildAccount());
    auto* due = new QHBoxLayout;
    due->addWidget(textLabel(::tr(QStringLiteral("total_due_colon")), T::Type::body, theme, &AppTheme::textSecondary,
                             T::Weight::semiBold, this));
    due->addStretch();
    // Left empty here; refresh() puts in the due text and gives it the tender's colour.
    m_total = textLabel(QString(), T::Type::bodyStrong, theme, &AppTheme::title, T::Weight::bold, this);
    m_total->setObjectName(QStringLiteral("otherTotal"));
    Look::rielRoom(m_total, theme);
    due->addWidget(m_total);
    column->addLayout(due);
    // The caption is empty because it depends on whether the tender requires a reference, which
    // refresh() finds out.
    m_reference = makeField(CheckoutEntry::Field::reference, QString(), QStringLiteral("reference"));
    column->addWidget(m_reference.box);
    column->addWidget(makeKeypad());
}
// The header wears the tender's own colour: its icon square, its name and code, and whether
// it kicks the drawer.
QWidget* CheckoutOtherPane::buildHeader()
{
    const AppTheme& theme = this->theme();
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("otherHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(T::Space::lg, T::Space::lg, T::Space::lg, T::Space::lg);
    header->setSpacing(T::Space::lg);
    m_icon = new QLabel(m_header);
    m_icon->setObjectName(QStringLiteral("otherIcon"));
    // A fixed square, so the names beside it do not shift when one tender's icon replaces
    // another's.
    m_icon->setFixedSize(T::Size::touch, T::Size::touch);
    m_icon->setAlignment(Qt::AlignCenter);
    header->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(T::Space::xs);
    m_name = textLabel(QString(), T::Type::heading, theme, &AppTheme::accent, T::Weight::bold, m_header);
    m_name->setObjectName(QStringLiteral("otherName"));
    m_name->setWordWrap(true);
    names->addWidget(m_name);
    m_code = textLabel(QString(), T::Type::small, theme, &AppTheme::textSecondary, T::Weight::regular, m_header);
    m_code->setObjectName(QStringLiteral("otherCode"));
    Look::face(m_code, theme, Look::Face::mono);
    names->addWidget(m_code);
    // The names take the spare width, which keeps the drawer label at the right edge and gives a
    // long name room to wrap.
    header->addLayout(names, 1);
    // The text is fixed; refresh() only shows or hides the label, by the tender's openCashDrawer.
    m_kick = new QLabel(::tr(QStringLiteral("drawer_kick")), m_header);
    m_kick->setObjectName(QStringLiteral("otherDrawerKick"));
    // A sheet of its own: the header's tinted box, in the tender's colour, clears every label under it.
    Look::chipLabel(m_kick, theme.onBrand, theme.statusFree, T::Type::caption, T::Weight::bold, T::Radius::small, 2, 8);
    header->addWidget(m_kick, 0, Qt::AlignTop);
    return m_header;
}
// Where the money goes: the account's name, its number in a fixed-width face to read digit by
// digit, and the tender's note in italics.
QWidget* CheckoutOtherPane::buildAccount()
{
    const AppTheme& theme = this->theme();
    m_accountBox = new QWidget(this);
    m_accountBox->setObjectName(QStringLiteral("otherAccountBox"));
    m_accountBox->setAttribute(Qt::WA_StyledBackground);
    Look::box(m_accountBox, theme, &AppTheme::inputFill, &AppTheme::panelBorder, 1, T::Radius::control);
    auto* account = new QVBoxLayout(m_accountBox);
    account->setContentsMargins(T::Space::lg, T::Space::lg, T::Space::lg, T::Space::lg);
    account->setSpacing(T::Space::xs);
    m_account = textLabel(QString(), T::Type::label, theme, &AppTheme::title, T::Weight::regular, m_accountBox,
                          QStringLiteral("otherAccount"));
    m_account->setWordWrap(true);
    account->addWidget(m_account);
    // A widget rather than a bare layout, so that the caption and the number can be hidden
    // together with one call.
    m_numberRow = new QWidget(m_accountBox);
    auto* number = new QHBoxLayout(m_numberRow);
    number->setContentsMargins(0, 0, 0, 0);
    number->setSpacing(T::Space::sm);
    number->addWidget(textLabel(::tr(QStringLiteral("account_number_colon")), T::Type::label, theme, &AppTheme::title,
                                T::Weight::regular, m_numberRow));
    m_number = textLabel(QString(), T::Type::label, theme, &AppTheme::title, T::Weight::semiBold, m_numberRow,
                         QStringLiteral("otherAccountNumber"));
    // Lets the number be selected with the mouse and copied instead of retyped.
    m_number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Look::face(m_number, theme, Look::Face::mono);
    number->addWidget(m_number, 1);
    account->addWidget(m_numberRow);
    m_note = textLabel(QString(), T::Type::label, theme, &AppTheme::textSecondary, T::Weight::regular, m_accountBox,
                       QStringLiteral("otherNote"));
    m_note->setWordWrap(true);
    Look::face(m_note, theme, Look::Face::italic);
    account->addWidget(m_note);
    return m_accountBox;
}
void CheckoutOtherPane::refresh(const QString& due)
{
    showCheckoutText(m_total, due);
    const AppTheme& theme = this->theme();
    const Checkout& checkout = m_state.checkout();
    // Empty when no method is active. The lines below then use empty strings and false in place of
    // its values, so widgets still showing the previous tender are cleared or hidden.
    const std::optional<PaymentMethod> tender = checkout.activePaymentMethod();
    // A tender without a colour and no tender at all both arrive as an empty string, with the
    // theme's fallback passed alongside.
    const QColor colour = CheckoutTenderRow::tenderColour(tender ? tender->colorHex.value_or(QString()) : QString(),
                                                          theme.tenderFallback);
    const AppIcons::Kind icon = CheckoutTenderRow::tenderIcon(tender ? tender->icon.value_or(QString()) : QString(),
                                                              tender ? tender->type : QString());
    // A key for everything the restyling below depends on: the colour as #AARRGGBB, the icon's
    // number and the dark flag. For example #ff336699, icon 4 and a dark theme join to
    // #ff33669941. The colour has a fixed length and the flag is one digit, so two different looks
    // cannot give the same key.
    const QString look = colour.name(QColor::HexArgb) + QString::number(int(icon)) + QString::number(int(theme.dark));
    // Styles and the pixmap are set again only when the key differs from the last one, so a
    // refresh that merely follows typing skips them. The dark flag is in the key because the
    // icon's ink comes from the theme.
    if (m_look != look) {
        m_look = look;
        Look::box(m_header, T::tinted(colour, T::Tint::wash), T::tinted(colour, T::Tint::edge), 1, T::Radius::control);
        Look::fill(m_icon, colour, T::Radius::control);
        m_icon->setPixmap(AppIcons::pixmap(icon, 28, theme.onBrand));
        Look::text(m_name, colour, T::Type::heading, T::Weight::bold);
        Look::text(m_total, colour, T::Type::bodyStrong, T::Weight::bold);
    }
    m_ink = colour;
    m_kick->setVisible(tender && tender->openCashDrawer);
    // The name is never left out: without a tender the payment kind's own text stands in for it.
    showCheckoutText(m_name, tender ? tender->name : checkout.paymentMethod().text());
    showCheckoutText(m_code, tender ? tender->code : QString());
    // Reads the label back, so it has to come after the text is set.
    m_code->setVisible(!m_code->text().isEmpty());
    const QString accountName = tender ? tender->accountName.value_or(QString()) : QString();
    const QString accountNumber = tender ? tender->accountNumber.value_or(QString()) : QString();
    const QString note = tender ? tender->note.value_or(QString()) : QString();
    // An empty account name gives an empty text instead of the caption with nothing after it.
    showCheckoutText(m_account,
                     accountName.isEmpty()
                         ? QString()
                         : ::tr(QStringLiteral("account_name_colon")) + QLatin1Char(' ') + accountName);
    m_account->setVisible(!accountName.isEmpty());
    showCheckoutText(m_number, accountNumber);
    m_numberRow->setVisible(!accountNumber.isEmpty());
    showCheckoutText(m_note, note);
    m_note->setVisible(!note.isEmpty());
    // The box goes only when the name, the number and the note are all empty, so no bare frame is
    // left; any one of them keeps it.
    m_accountBox->setVisible(!accountName.isEmpty() || !accountNumber.isEmpty() || !note.isEmpty());

    // False without a tender, so the caption then calls the reference optional.
    const bool required = tender && tender->requireReference;
    const QString reference = m_entry.referenceText();
    const CheckoutField& f = m_reference;
    showCheckoutText(
        f.caption,
        ::tr(required ? QStringLiteral("reference_required_caption") : QStringLiteral("reference_optional_caption")));
    // The caption stands out only while a required reference is still empty, and returns to the
    // ordinary colour with the first character entered.
    Look::text(f.caption, theme, T::Type::caption,
               required && reference.isEmpty() ? &AppTheme::referenceRequired : &AppTheme::textSecondary,
               T::Weight::bold);
    // The reference reads digit by digit in a fixed-width face; the hint in its place steps back.
    if (reference.isEmpty())
        Look::text(f.value, theme, T::Type::lead, &AppTheme::faint, T::Weight::regular);
    else
        Look::text(f.value, theme, T::Type::titleLarge, &AppTheme::title, T::Weight::bold);
    Look::face(f.value, theme, reference.isEmpty() ? Look::Face::plain : Look::Face::mono);
    // The hint is written to the label only. The entry stays empty, and the tests here go by the
    // entry, so the hint is not mistaken for a reference.
    showCheckoutText(f.value, reference.isEmpty() ? ::tr(QStringLiteral("tap_to_enter_reference")) : reference);
    // Offered only when there is something to clear.
    f.clear->setVisible(!reference.isEmpty());
}
