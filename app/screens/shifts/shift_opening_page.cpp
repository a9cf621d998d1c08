/*
 * Collects the opening float in dollars and riel and asks the shift store to open a shift with it.
 * The constructor builds the card from top to bottom, mostly without texts or styling; refresh()
 * then writes both from the current state and is the one place that redraws the page. Changes in
 * the state arrive through onPartChanged(), which redraws a visible page and only marks a hidden
 * one as stale, for showEvent() to catch up. _openShift() checks the amounts with readAmount() and
 * sends them without waiting; progress and outcome come back as changes of the state.
 */
#include "screens/shifts/shift_opening_page.h"
#include "models/currency_code.h"

#include "l10n/app_localizations.h"
#include "screens/shifts/amount_field.h"
#include "services/shown_text.h"
#include "state/load_problems/load_problems.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/centered_card_page.h"
#include "ui/kit/emblem_badge.h"
#include "ui/kit/error_box.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

namespace {
using T = AppTheme;
constexpr int kCardWidth = 680;
constexpr int kLock = 64;
constexpr int kOpenHeight = 56;

// The label is made empty: refresh() gives it its text and applyTheme() its font and colour.
QLabel* sectionLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

void space(QVBoxLayout* column, int height) { column->addSpacing(height); }
} // namespace

ShiftOpeningPage::Reading ShiftOpeningPage::readAmount(const QString& text)
{
    // Trimmed once for both readings below, since the anchored pattern would not match a figure
    // with spaces around it.
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok) {
        // A figure too large for a double is no typo to read as 0: it is refused like infinity.
        static const QRegularExpression figure(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
        if (figure.match(trimmed).hasMatch())
            return {0, QStringLiteral("opening_float_invalid")};
        // Empty text or "abc" ends here: value 0 and no error key, so the opening goes on with 0
        // for that currency.
        return {};
    }
    if (!std::isfinite(value))
        return {0, QStringLiteral("opening_float_invalid")};
    if (value < 0)
        return {0, QStringLiteral("opening_float_negative")};
    // -0.0 is not below 0, so a typed "-0" gets this far. Adding +0.0 turns it into plain 0 and
    // leaves every other value as it is.
    return {value + 0.0, {}}; // "-0" is sent as 0
}

ShiftOpeningPage::ShiftOpeningPage(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_cardPage = new CenteredCardPage(kCardWidth, this);
    m_cardPage->setObjectName(QStringLiteral("shiftOpeningCard"));
    outer->addWidget(m_cardPage);

    QFrame* card = m_cardPage->card();
    auto* column = new QVBoxLayout(card);
    column->setSpacing(0);
    m_cardPage->setCardMargins(T::Space::card, T::Space::card - 4);

    buildHeading(column, card);
    space(column, T::Space::wide);
    buildCashier(column, card);
    space(column, T::Space::block);
    buildAmounts(column, card);
    space(column, T::Space::xl);
    buildExchangeLine(column, card);
    space(column, T::Space::md);
    // The error keeps its room, so that the buttons below never move under the finger.
    m_error = new ErrorBox(card);
    m_error->setObjectName(QStringLiteral("openingFloatError"));
    m_error->reserveLines(1);
    column->addWidget(m_error);
    space(column, T::Space::md);
    buildButtons(column, card);

    // The connections come after the build methods because those create the buttons and fields
    // used here.
    connect(m_open, &QPushButton::clicked, this, &ShiftOpeningPage::_openShift);
    connect(m_logout, &QPushButton::clicked, this, &ShiftOpeningPage::_logout);
    for (AmountField* field : {m_usd, m_khr}) {
        // textEdited comes only from the user's typing, not from setText(). The first edit after a
        // refusal takes the message away; the key is cleared with it, or the next refresh() would
        // bring the message back.
        connect(field->input(), &QLineEdit::textEdited, this, [this] {
            if (m_errorKey.isEmpty())
                return;
            m_errorKey.clear();
            m_error->setMessage(QString());
        });
        connect(field->input(), &QLineEdit::returnPressed, this, &ShiftOpeningPage::_openShift);
    }
    connect(&m_state.shifts(), &Shifts::changed, this, &ShiftOpeningPage::onPartChanged);
    connect(&m_state.settings(), &TerminalSettings::changed, this, &ShiftOpeningPage::onPartChanged);
    connect(&m_state.profile(), &StoreProfile::changed, this, &ShiftOpeningPage::onPartChanged);
    connect(&m_state.session(), &Session::changed, this, &ShiftOpeningPage::onPartChanged);
    connect(&m_state.loadProblems(), &LoadProblems::changed, this, &ShiftOpeningPage::onPartChanged);
    // The first drawing. m_themeDark and m_dollarFirst are still empty, so this call styles every
    // part and puts the two amount fields into their row, which has none until then.
    refresh();
}

// The lock, the title and the line under it.
void ShiftOpeningPage::buildHeading(QVBoxLayout* column, QWidget* card)
{
    m_lock = new EmblemBadge(AppIcons::Kind::lock, kLock, false, card);
    column->addWidget(m_lock, 0, Qt::AlignHCenter);
    space(column, T::Space::section);
    m_title = new QLabel(card);
    m_title->setObjectName(QStringLiteral("openShiftTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    space(column, T::Space::sm);
    m_subtitle = new QLabel(card);
    m_subtitle->setObjectName(QStringLiteral("openShiftSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);
}

// Who opens the shift, shown and not typed.
void ShiftOpeningPage::buildCashier(QVBoxLayout* column, QWidget* card)
{
    m_cashierLabel = sectionLabel(card, "cashierLabel");
    column->addWidget(m_cashierLabel);
    space(column, T::Space::md);
    m_cashier = new QLineEdit(card);
    m_cashier->setObjectName(QStringLiteral("cashierField"));
    // The text comes from the session at each refresh(). Without focus the field is also skipped
    // by Tab, so the keyboard goes to the amounts.
    m_cashier->setReadOnly(true);
    m_cashier->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_cashier);
}

// The two opening amounts; placeFields() puts them in the row, the base currency first.
void ShiftOpeningPage::buildAmounts(QVBoxLayout* column, QWidget* card)
{
    m_cashLabel = sectionLabel(card, "startingCashLabel");
    column->addWidget(m_cashLabel);
    space(column, T::Space::md);
    m_fieldRow = new QHBoxLayout;
    m_fieldRow->setSpacing(T::Space::xl);
    m_usd = new AmountField(card);
    m_usd->input()->setObjectName(QStringLiteral("openingUsdInput"));
    // With "0" in both fields, pressing Enter at once opens the shift with an empty drawer.
    m_usd->input()->setText(QStringLiteral("0"));
    m_khr = new AmountField(card);
    m_khr->input()->setObjectName(QStringLiteral("openingKhrInput"));
    m_khr->input()->setText(QStringLiteral("0"));
    column->addLayout(m_fieldRow);
}

// The exchange rate line under the amounts.
void ShiftOpeningPage::buildExchangeLine(QVBoxLayout* column, QWidget* card)
{
    m_exchange = new QWidget(card);
    m_exchange->setObjectName(QStringLiteral("exchangeRateLine"));
    m_exchange->setAttribute(Qt::WA_StyledBackground);
    auto* exchangeRow = new QHBoxLayout(m_exchange);
    exchangeRow->setContentsMargins(T::Space::xl, T::Space::md, T::Space::xl, T::Space::md);
    exchangeRow->setSpacing(T::Space::md);
    m_exchangeIcon = new QLabel(m_exchange);
    m_exchangeIcon->setFixedSize(T::Size::icon - 4, T::Size::icon - 4);
    exchangeRow->addWidget(m_exchangeIcon);
    m_exchangeText = new QLabel(m_exchange);
    m_exchangeText->setObjectName(QStringLiteral("exchangeRateText"));
    m_exchangeText->setWordWrap(true);
    exchangeRow->addWidget(m_exchangeText, 1);
    column->addWidget(m_exchange);
}

// Open Shift, with its spinner inside, and the way out to another cashier.
void ShiftOpeningPage::buildButtons(QVBoxLayout* column, QWidget* card)
{
    m_open = new QPushButton(card);
    m_open->setObjectName(QStringLiteral("openShiftButton"));
    m_open->setCursor(Qt::PointingHandCursor);
    m_open->setIconSize(QSize(T::Size::icon, T::Size::icon));
    // A layout inside the button keeps the spinner at its centre. refresh() removes the button's
    // text and icon while the spinner turns, so they do not overlap.
    auto* openInside = new QHBoxLayout(m_open);
    openInside->setContentsMargins(0, 0, 0, 0);
    // This colour lasts only until the refresh() at the end of the constructor, where applyTheme()
    // sets the one for the current mode.
    m_spinner = new BusySpinner(T::Size::icon + 2, T::light().textSecondary, m_open);
    m_spinner->setObjectName(QStringLiteral("openShiftSpinner"));
    m_spinner->hide();
    openInside->addWidget(m_spinner, 0, Qt::AlignCenter);
    column->addWidget(m_open);
    // Under the button once the opening has waited long; the error box says it if it fails.
    m_slow = new SlowWaitLine(QString(), card);
    m_slow->setAlignment(Qt::AlignCenter);
    m_slow->setContentsMargins(0, T::Space::md, 0, 0); // a hidden line takes no room, its gap neither
    column->addWidget(m_slow);
    space(column, T::Space::xl);

    m_logout = new QPushButton(QStringLiteral("Logout / Switch User"), card);
    m_logout->setObjectName(QStringLiteral("logoutSwitchUserButton"));
    m_logout->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_logout);
}

QLineEdit* ShiftOpeningPage::usdInput() const { return m_usd->input(); }
QLineEdit* ShiftOpeningPage::khrInput() const { return m_khr->input(); }

// A stale page is redrawn before the focus is set, because refresh() decides which amount comes
// first and whether the fields are enabled; a disabled field would not take the focus. The Tab
// reason makes a line edit select its whole text.
void ShiftOpeningPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_stale)
        refresh();
    // The keyboard starts in the first amount with its zero chosen, so typing replaces it and
    // Enter opens the shift.
    (m_dollarFirst.value_or(true) ? m_usd : m_khr)->input()->setFocus(Qt::TabFocusReason);
}

// However many changes come while the page is hidden, they cost one flag here and a single
// refresh() at the next showing.
void ShiftOpeningPage::onPartChanged()
{
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    refresh();
}

// Writes everything shown from the current state, so it may run at any time and as often as
// needed. The typed amounts are left alone. applyTheme() comes first because it makes the icon and
// clears m_openIconShown, both used at the end.
void ShiftOpeningPage::refresh()
{
    m_stale = false;
    applyTheme(m_state.settings().isDarkMode);

    const StoreProfile& profile = m_state.profile();
    // Any base currency other than dollars puts the riel field first.
    placeFields(profile.active.baseCurrency == CurrencyCode::usd);
    m_usd->setCurrency(toText(CurrencyCode::usd), profile.usdFormat.symbol);
    m_khr->setCurrency(toText(CurrencyCode::khr), profile.khrFormat.symbol);

    // The open shift could not be read: the back office may hold one, so nothing here offers to
    // open another; the button reads it again.
    const auto& failed = m_state.loadProblems().failedParts();
    const auto unread = failed.constFind(LoadProblems::Part::activeShift);
    // The iterator points to a message only when this is true, so it is dereferenced below only in
    // that case.
    const bool unknown = unread != failed.constEnd();
    m_title->setText(::tr(unknown ? QStringLiteral("load_failed_active_shift") : QStringLiteral("open_shift")));
    // remove() changes the string in place, so it works on a copy and leaves the stored message as
    // it is. "Exception: no connection" becomes "no connection" before it is prepared for display.
    m_subtitle->setText(unknown ? ShownText::message(QString(*unread).remove(QStringLiteral("Exception: ")))
                                : ::tr(QStringLiteral("open_shift_subtitle")));
    // While the button means retry, the amounts would not be sent, so they cannot be edited; what
    // was typed before stays in them.
    m_usd->setEnabled(!unknown);
    m_khr->setEnabled(!unknown);
    m_cashierLabel->setText(::tr(QStringLiteral("cashier")).toUpper());
    m_cashier->setText(m_state.session().cashierId);
    m_cashLabel->setText(::tr(QStringLiteral("starting_cash")).toUpper());

    const double rate = profile.active.exchangeRate;
    // The line is hidden for a rate of 0 or below. Otherwise the rate is shown without decimals:
    // 4100 gives "1 USD = 4100 KHR", and 4099.6 reads the same, since only the text is rounded.
    m_exchange->setVisible(rate > 0);
    if (rate > 0)
        m_exchangeText->setText(::tr(QStringLiteral("exchange_rate_colon")) + QStringLiteral(" 1 USD = ")
                                + QString::number(rate, 'f', 0) + QStringLiteral(" KHR"));
    // The key is kept rather than the finished text, so each redraw translates the message anew.
    m_error->setMessage(m_errorKey.isEmpty() ? QString() : ::tr(m_errorKey));

    // This one flag drives both buttons, the spinner, the waiting line, the label and the icon, so
    // they change together.
    const bool opening = m_state.shifts().isOpeningShift();
    m_open->setEnabled(!opening);
    // Signing out waits for the shift's answer, which belongs to this cashier.
    m_logout->setEnabled(!opening);
    m_spinner->setVisible(opening);
    m_slow->setText(::tr(QStringLiteral("startup_waiting_title")));
    m_slow->follow(opening);
    const QString label = ::tr(unknown ? QStringLiteral("retry") : QStringLiteral("open_shift"));
    m_open->setText(opening ? QString() : Look::buttonLabel(label));
    // The play icon belongs to opening a shift: it is absent while the spinner has its place and
    // when the button offers a retry.
    const bool icon = !opening && !unknown;
    // Sets the icon only when it has to change. An empty m_openIconShown differs from both true
    // and false, so the first refresh after a change of theme always sets it.
    if (m_openIconShown != icon) {
        m_openIconShown = icon;
        m_open->setIcon(icon ? m_openIcon : QIcon());
    }
}

// Styles every part, but only when the mode differs from the last one applied; the empty optional
// of a new page equals neither mode. A widget added to the card needs its styling here too, or it
// will not follow a change of mode.
void ShiftOpeningPage::applyTheme(bool dark)
{
    if (m_themeDark == dark)
        return;
    m_themeDark = dark;
    const AppTheme& theme = AppTheme::forMode(dark);
    m_cardPage->applyTheme(theme);
    m_lock->setDark(dark);
    Look::text(m_title, theme, T::Type::headline, &AppTheme::title, T::Weight::bold);
    Look::text(m_subtitle, theme, T::Type::body, &AppTheme::textSecondary);
    for (QLabel* label : {m_cashierLabel, m_cashLabel})
        Look::text(label, theme, T::Type::label, &AppTheme::textSecondary, T::Weight::semiBold);
    Look::lineEdit(m_cashier, theme, T::Type::lead, T::Size::control);
    m_usd->applyTheme(theme);
    m_khr->applyTheme(theme);
    Look::box(m_exchange, theme, &AppTheme::brandSoft, &AppTheme::brandSoft, 0, T::Radius::medium);
    m_exchangeIcon->setPixmap(AppIcons::pixmap(AppIcons::Kind::info, T::Size::icon - 4, theme.accent));
    Look::text(m_exchangeText, theme, T::Type::label, &AppTheme::textSecondary, T::Weight::medium);
    m_error->applyTheme(theme);
    Look::button(m_open, theme, Look::Button::primary, kOpenHeight, T::Type::lead);
    Look::keyRing(m_open, theme);
    m_openIcon = QIcon(AppIcons::pixmap(AppIcons::Kind::play, T::Size::icon, theme.onBrand));
    // The button may still carry the icon in the old theme's colour. Forgetting what was shown
    // makes the rest of refresh(), the only caller, set the new one.
    m_openIconShown.reset();
    m_spinner->setColor(theme.textSecondary); // it turns only on the disabled button
    Look::text(m_slow, theme, T::Type::body, &AppTheme::textSecondary);
    Look::button(m_logout, theme, Look::Button::secondary);
}

// Orders the two fields by base currency and does nothing when the order already fits. Only their
// places change: each field stays tied to its currency and keeps its text.
void ShiftOpeningPage::placeFields(bool dollarBase)
{
    if (m_dollarFirst == dollarBase)
        return;
    m_dollarFirst = dollarBase;
    // Removing a widget from a layout does not delete it, and on the first call, when neither is
    // in the row yet, it does nothing.
    m_fieldRow->removeWidget(m_usd);
    m_fieldRow->removeWidget(m_khr);
    AmountField* first = dollarBase ? m_usd : m_khr;
    AmountField* second = dollarBase ? m_khr : m_usd;
    m_fieldRow->addWidget(first, 1);
    m_fieldRow->addWidget(second, 1);
    // Tab follows the order on screen, which has just changed.
    setTabOrder(first->input(), second->input());
}

// Called by the button and by Enter in either amount, so it checks the state itself instead of
// relying on the disabled button. A second Enter during an opening is dropped here and sends no
// second request.
void ShiftOpeningPage::_openShift()
{
    if (m_state.shifts().isOpeningShift())
        return;
    // In this state the button is labelled as a retry, so the press reads the active shift again
    // and the amounts are not looked at.
    if (m_state.loadProblems().hasFailed(LoadProblems::Part::activeShift)) {
        m_state.shifts().refreshActiveShift(); // not awaited: its outcome redraws this page
        return;
    }
    const Reading usd = readAmount(m_usd->input()->text());
    const Reading khr = readAmount(m_khr->input()->text());
    // One message at a time, the dollar amount first. With "-5" in dollars and "-100" in riel the
    // dollar error is shown, and the riel one only at the next try after the dollars are
    // corrected. If both amounts are fine, this also clears the key of an earlier refusal.
    m_errorKey = !usd.errorKey.isEmpty() ? usd.errorKey : khr.errorKey;
    if (!m_errorKey.isEmpty()) {
        m_error->setMessage(::tr(m_errorKey));
        return;
    }
    m_error->setMessage(QString());
    // Both amounts go out separately, each in its own currency and not converted: "50" in dollars
    // and an empty riel field are sent as 50 and 0.
    m_state.shifts().openShift(usd.value, khr.value); // its notices redraw this page
}

// Reached from the logout button, which refresh() disables while a shift is being opened.
void ShiftOpeningPage::_logout() { m_state.session().logoutUser(); }
