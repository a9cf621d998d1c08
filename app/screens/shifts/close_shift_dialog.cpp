/*
 * Asks the cashier to count the drawer at the end of a shift, beside the cash the shift should
 * hold, and supplies two smaller dialogs: one naming orders still open, one shown while the close
 * is running. The main dialog builds itself once from the shift, the card cash and the current
 * money settings; after that, typing in either amount clears the error and recomputes both
 * conversions. Confirming does not close it: it raises closeRequested, and readCounted(), notes()
 * and showFailure() let the receiver take the figures or report a problem while the dialog stays
 * up. The rate is riel per dollar throughout, and base-currency amounts go through formatPrice,
 * the other currency through formatSecondaryPrice.
 */
#include "screens/shifts/close_shift_dialog.h"
#include "models/currency_code.h"

#include "l10n/app_localizations.h"
#include "models/json_read.h"
#include "models/money_format.h"
#include "printing/close_shift_report_figures.h"
#include "screens/shifts/amount_field.h"
#include "screens/shifts/shift_texts.h"
#include "services/shown_text.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/error_box.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {
using T = AppTheme;
using Json = nlohmann::ordered_json;
// The preferred width; placement() narrows it on a small window.
constexpr int kWidth = 600;
// Height the scrolling section keeps however low the window is, so the fields stay reachable.
constexpr int kMinScroll = 160;

// Turns riel into dollars: 8200 at a rate of 4100 gives 2. A rate that is zero, negative or not a
// number gives 0, so labels show a zero amount instead of infinity.
double divided(double amount, double rate) { return rate > 0 ? amount / rate : 0.0; }

// A one-pixel rule owned by `parent`; the caller still has to put it in a layout.
QFrame* divider(const AppTheme& theme, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    Look::fill(line, theme, &AppTheme::divider);
    return line;
}
} // namespace

// The section is built before the error box, so nothing run while building it may touch m_error.
// The handlers connected there use it without a check, which works because they first fire on an
// edit, after the constructor is done.
CloseShiftDialog::CloseShiftDialog(PosState& state, Shift shift, double membershipCash, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_shift(std::move(shift)), m_membershipCash(membershipCash)
{
    setObjectName(QStringLiteral("closeShiftDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    Look::dialogCard(this, theme);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(T::Space::page, T::Space::block, T::Space::page, T::Space::block);
    outer->setSpacing(T::Space::xl);
    outer->addLayout(DialogTitleRow::create(this, ::tr(QStringLiteral("close_current_shift")),
                                            QStringLiteral("closeShiftDismiss"), theme, T::Type::title,
                                            [this] { done(); }));

    // The stretch of 1 hands spare height to the section; the title, the error and the buttons
    // keep their own.
    outer->addWidget(buildSection(theme), 1);
    // The reason keeps its room, so the buttons never move under the finger.
    m_error = new ErrorBox(this);
    m_error->setObjectName(QStringLiteral("closeShiftError"));
    m_error->applyTheme(theme);
    m_error->reserveLines(1);
    outer->addWidget(m_error);

    outer->addLayout(buildButtons(theme));
    // The fields got their starting "0" before their change signal was connected, so the first
    // conversions have to be filled in here.
    updateConversions();
}

// The rate, the summary, the two counts and the note, in a section that scrolls on a low window.
QWidget* CloseShiftDialog::buildSection(const AppTheme& theme)
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("closeShiftScroll"));
    // The content follows the width of the scroll area. With the horizontal bar switched off,
    // content of a fixed larger width would be cut off with no way to reach it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::thinScrollArea(scroll, theme);
    KineticScroll::enable(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("closeShiftContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, T::Space::sm, 0);
    column->setSpacing(T::Space::md);

    // Both counts are always built; the base currency decides just their order, and each call
    // still fills the members of its own currency.
    const bool usdBase = m_state.money().baseCurrency == CurrencyCode::usd;
    column->addWidget(buildRateLine(theme, content));
    column->addWidget(buildSummary(content));
    column->addSpacing(T::Space::md);
    // The base currency's count comes first.
    column->addWidget(buildCounted(content, usdBase));
    column->addWidget(buildCounted(content, !usdBase));

    QLabel* notesLabel = textLabel(::tr(QStringLiteral("closing_notes_label")), T::Type::label, theme,
                                   &AppTheme::textSecondary, T::Weight::semiBold, content);
    column->addWidget(notesLabel);
    m_notes = new QLineEdit(content);
    m_notes->setObjectName(QStringLiteral("closingNotesInput"));
    m_notes->setPlaceholderText(::tr(QStringLiteral("any_discrepancies")));
    Look::lineEdit(m_notes, theme, T::Type::body, T::Size::touch);
    column->addWidget(m_notes);
    // Height left over on a tall window collects under the note instead of spreading the rows
    // apart.
    column->addStretch();
    scroll->setWidget(content);
    scroll->setMinimumHeight(kMinScroll); // the section scrolls; the buttons stay below it
    return scroll;
}

// "Dual currency • rate: 1 USD = … KHR", told from the base currency's side.
QLabel* CloseShiftDialog::buildRateLine(const AppTheme& theme, QWidget* parent)
{
    // On a dollar base a rate of 4100 reads "1 USD = 4100 KHR", rounded to whole riel. On a riel
    // base the rate is inverted, 1 / 4100 = 0.00024…, and shown with four decimals as "1 KHR =
    // 0.0002 USD"; a missing rate shows 0.0000 through divided().
    const MoneyFormat money = m_state.money();
    const double rate = money.exchangeRate;
    const bool usdBase = money.baseCurrency == CurrencyCode::usd;
    QString rateText = ::tr(QStringLiteral("dual_currency")) + QStringLiteral("  •  ") + ::tr(QStringLiteral("rate"))
        + QStringLiteral(": 1 ");
    if (usdBase)
        rateText += QStringLiteral("USD = ") + QString::number(rate, 'f', 0) + QStringLiteral(" KHR");
    else
        rateText += QStringLiteral("KHR = ") + QString::number(divided(1, rate), 'f', 4) + QStringLiteral(" USD");
    QLabel* rateLine = textLabel(rateText, T::Type::small, theme, &AppTheme::accent, T::Weight::semiBold, parent);
    rateLine->setObjectName(QStringLiteral("closeShiftRateLine"));
    rateLine->setWordWrap(true);
    return rateLine;
}

// Cancel ends the dialog, while confirm merely raises closeRequested. The dialog must survive the
// click, since the counts may be refused by readCounted() or the close may fail and need
// showFailure().
QLayout* CloseShiftDialog::buildButtons(const AppTheme& theme)
{
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(T::Space::md);
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("closeShiftCancel"));
    Look::button(cancel, theme, Look::Button::secondary, T::Size::touch, T::Type::body);
    auto* confirm = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("close_shift"))), this);
    confirm->setObjectName(QStringLiteral("closeShiftConfirm"));
    Look::solidButton(confirm, theme, &AppTheme::danger, &AppTheme::onBrand, T::Size::touch, T::Type::body);
    for (QPushButton* button : {cancel, confirm}) {
        button->setCursor(Qt::PointingHandCursor);
        Look::keyRing(button, theme);
    }
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirm, 1);
    connect(cancel, &QPushButton::clicked, this, [this] { done(); });
    connect(confirm, &QPushButton::clicked, this, &CloseShiftDialog::closeRequested);
    return buttons;
}

// Leaving by key does the same as the cancel button and the dismiss button of the title row.
bool CloseShiftDialog::rejectByKey()
{
    done();
    return true;
}

QSize CloseShiftDialog::sizeHint() const
{
    // The whole section's height, not the scroll area's own capped hint: on a tall window every
    // field shows at once and only a low one scrolls.
    int height = QFrame::sizeHint().height();
    // Adds what the scroll area's hint leaves out: with a hint of 300 and content of 520 the
    // dialog asks for 220 more, and shorter content never makes it smaller. The area is looked up
    // by the object name given in buildSection(); if the two names differ, the capped height is
    // used without any warning.
    if (const auto* scroll = findChild<QScrollArea*>(QStringLiteral("closeShiftScroll")); scroll && scroll->widget())
        height += std::max(0, scroll->widget()->sizeHint().height() - scroll->sizeHint().height());
    return {kWidth, height};
}

// Centres the dialog in `area`. In 1024 by 700 it is 600 wide at x = 212 and at most 630 high; in
// a width of 500 it becomes 468, which leaves 16 on each side.
QRect CloseShiftDialog::placement(const QSize& area) const
{
    // At most 600 wide and 90 % of the window high; the section scrolls inside.
    const int width = std::min(kWidth, area.width() - 32);
    const int height = std::min(sizeHint().height(), int(area.height() * 0.9));
    return {(area.width() - width) / 2, (area.height() - height) / 2, width, height};
}

// Lays out the expected figures from the shift as it was handed in; they are not refreshed later.
// The rate and base currency are read once at the top, so all rows agree with each other.
QWidget* CloseShiftDialog::buildSummary(QWidget* parent)
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const MoneyFormat m = m_state.money();
    const double r = m.exchangeRate;
    const bool usdBase = m.baseCurrency == CurrencyCode::usd;
    const Shift& s = m_shift;
    const QString base = toText(m.baseCurrency);
    // Takes an amount in the base currency and formats it in the other one. At 4100, 10 on a
    // dollar base becomes 41000 riel, and 41000 on a riel base becomes 10 dollars.
    auto toSecondary = [&](double x) { return m.formatSecondaryPrice(usdBase ? x * r : divided(x, r)); };

    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("closeShiftSummary"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Appends one row, so the order of the calls below is the order on screen. `key` becomes the
    // row's object name and is not shown.
    auto add = [&](const QString& key, const QString& label, const QString& value, bool total = false,
                   std::optional<QString> secondary = std::nullopt) {
        QWidget* row = ShiftTexts::shiftDetailRow(theme, label, value, total, secondary, box);
        row->setObjectName(key);
        rows->addWidget(row);
    };
    // The float, the cash sales and the cash of the shift's own card movements: the amount the
    // shift details and the paper expect too.
    const double membership = m_membershipCash;
    // In the base currency, like `membership`. The figure after the "~" in the expected row is
    // summed separately below, so a change to what counts as drawer cash has to be made there too.
    const double expected = CloseShiftFigures::drawerCash(s, membership, 0, 0, m.baseCurrency, r).expected;
    // The row is left out when the amount is under half a cent either way, which would read as
    // 0.00. The absolute value keeps a negative amount, where more was paid out than taken in,
    // visible.
    const auto addMembership = [&] {
        if (std::abs(membership) >= 0.005)
            add(QStringLiteral("membershipCashRow"),
                ::tr(QStringLiteral("membership_card_cash")) + QStringLiteral(" (") + base + ')',
                m.formatPrice(membership));
    };
    // On a riel base the shift's cash sales are riel and their dollar value is divided out; on a
    // dollar base cashSales is the dollar figure and cashSalesKhr the riel one.
    if (usdBase) {
        // The float as it was put in the drawer, both currencies side by side and unconverted,
        // base currency first.
        add(QStringLiteral("openingFloatRow"), ::tr(QStringLiteral("opening_float")),
            m.formatPrice(s.openingBalance) + QStringLiteral(" & ") + m.formatSecondaryPrice(s.openingBalanceKhr));
        // The same float as one dollar sum: 50 dollars and 41000 riel at 4100 give 50 + 10 = 60.
        add(QStringLiteral("openingTotalRow"),
            ::tr(QStringLiteral("total_with_currency")) + QStringLiteral(" (") + base + ')',
            m.formatPrice(s.openingBalance + divided(s.openingBalanceKhr, r)));
        add(QStringLiteral("saleCashRow"), ::tr(QStringLiteral("total_sale_cash")) + QStringLiteral(" (") + base + ')',
            m.formatPrice(s.cashSales));
        addMembership();
        // The riel side converts the dollar float and the card cash but takes the sales from
        // cashSalesKhr as stored, so it need not equal the dollar figure times the rate. With
        // 41000 riel and 50 dollars of float, 82000 riel of sales and no card cash at 4100: 41000
        // + 205000 + 82000 = 328000.
        add(QStringLiteral("expectedCashRow"), ::tr(QStringLiteral("expected_cash")),
            m.formatPrice(expected) + QStringLiteral(" ~ ")
                + m.formatSecondaryPrice(s.openingBalanceKhr + s.openingBalance * r + s.cashSalesKhr + membership * r));
    } else {
        add(QStringLiteral("openingFloatRow"), ::tr(QStringLiteral("opening_float")),
            m.formatPrice(s.openingBalanceKhr) + QStringLiteral(" & ") + m.formatSecondaryPrice(s.openingBalance));
        // Here the dollars are converted instead: 50 dollars and 41000 riel at 4100 give 205000 +
        // 41000 = 246000 riel.
        add(QStringLiteral("openingTotalRow"),
            ::tr(QStringLiteral("total_with_currency")) + QStringLiteral(" (") + base + ')',
            m.formatPrice(s.openingBalance * r + s.openingBalanceKhr));
        add(QStringLiteral("saleCashRow"), ::tr(QStringLiteral("total_sale_cash")) + QStringLiteral(" (") + base + ')',
            m.formatPrice(s.cashSales));
        addMembership();
        // The dollar side divides every riel part by the rate: a float of 50 dollars and 41000
        // riel with 410000 riel of sales at 4100 gives 50 + 10 + 100 = 160. Without a usable rate
        // each divided part is 0 and the dollar float alone remains.
        add(QStringLiteral("expectedCashRow"), ::tr(QStringLiteral("expected_cash")),
            m.formatPrice(expected) + QStringLiteral(" ~ ")
                + m.formatSecondaryPrice(s.openingBalance + divided(s.openingBalanceKhr, r) + divided(s.cashSales, r)
                                         + divided(membership, r)));
    }
    // Card and QR takings get their own row because they are not in the drawer; adding them to the
    // expected cash would make every count look short.
    const double cardQr = s.cardSales + s.qrSales;
    add(QStringLiteral("cardQrRow"), ::tr(QStringLiteral("card_qr_sales")), m.formatPrice(cardQr), false,
        toSecondary(cardQr));
    rows->addSpacing(T::Space::sm);
    rows->addWidget(divider(theme, box));
    rows->addSpacing(T::Space::sm);
    add(QStringLiteral("totalSalesRow"), ::tr(QStringLiteral("total_sales")), m.formatPrice(s.totalSales), true,
        toSecondary(s.totalSales));
    return box;
}

// Builds the label, entry and conversion line for one currency and stores the entry and line in
// that currency's members. It has to run once with each value of `dollars`, as readCounted() uses
// both entries unchecked.
QWidget* CloseShiftDialog::buildCounted(QWidget* parent, bool dollars)
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const MoneyFormat m = m_state.money();
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, T::Space::sm);
    column->setSpacing(T::Space::xs);
    column->addWidget(
        textLabel(::tr(dollars ? QStringLiteral("actual_cash_balance_usd") : QStringLiteral("actual_cash_balance_khr")),
                  T::Type::label, theme, &AppTheme::textSecondary, T::Weight::semiBold, box));
    auto* field = new AmountField(box);
    field->input()->setObjectName(dollars ? QStringLiteral("countedUsdInput") : QStringLiteral("countedKhrInput"));
    // An untouched field counts as zero cash in that currency, so a drawer holding a single
    // currency needs one entry. Setting the text before connecting the signal below matters: the
    // handler uses m_error, which does not exist yet at this point.
    field->input()->setText(QStringLiteral("0"));
    field->setCurrency(dollars ? toText(CurrencyCode::usd) : toText(CurrencyCode::khr),
                       (dollars ? m.usd.symbol : m.khr.symbol) + QLatin1Char(' '));
    field->applyTheme(theme);
    column->addWidget(field);
    QLabel* converted = textLabel(QString(), T::Type::small, theme, &AppTheme::faint, T::Weight::medium, box);
    converted->setObjectName(dollars ? QStringLiteral("countedUsdConverted") : QStringLiteral("countedKhrConverted"));
    converted->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(converted);
    (dollars ? m_usd : m_khr) = field;
    // The dollar entry takes the first focus even on a riel base, where it stands second.
    if (dollars)
        setFirstFocus(field->input());
    (dollars ? m_usdConverted : m_khrConverted) = converted;
    // Any edit withdraws the last error, whether it came from readCounted() or showFailure(),
    // since it may no longer apply to the new figures.
    connect(field->input(), &QLineEdit::textChanged, this, [this] {
        m_error->setMessage(QString());
        updateConversions();
    });
    return box;
}

// Shows each count in the other currency: 20 dollars at 4100 reads as 82000 riel, 8200 riel as 2
// dollars. Text that is no amount is treated as 0 here so that half-typed input raises no
// complaint; readCounted() is the one that refuses it.
void CloseShiftDialog::updateConversions()
{
    // The sums need both entries, and they are built one after the other.
    if (!m_usd || !m_khr)
        return;
    const MoneyFormat m = m_state.money();
    const double r = m.exchangeRate;
    const double usd = readAmount(m_usd->input()->text()).value_or(0);
    const double khr = readAmount(m_khr->input()->text()).value_or(0);
    // formatPrice writes the base currency, so which formatter suits riel depends on the base; the
    // dollar text below mirrors this.
    const QString inRiel =
        m.baseCurrency == CurrencyCode::khr ? m.formatPrice(usd * r) : m.formatSecondaryPrice(usd * r);
    const QString inDollars =
        m.baseCurrency == CurrencyCode::usd ? m.formatPrice(divided(khr, r)) : m.formatSecondaryPrice(divided(khr, r));
    m_usdConverted->setText(QStringLiteral("≈ ") + inRiel);
    m_khrConverted->setText(QStringLiteral("≈ ") + inDollars);
}

// Accepts a finite amount of zero or more, with a point as the decimal sign and spaces around it
// ignored. An empty field or a lone "." passes the entry's validator, as every part of its pattern
// is optional, and is turned away here.
std::optional<double> CloseShiftDialog::readAmount(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    // Adding 0.0 turns a negative zero, which passes the test above, into a plain zero, so no "-0"
    // reaches the later figures.
    return value + 0.0;
}

// Returns both counts, each in its own currency and unconverted, or nothing when either is
// unreadable. In that case the message is set and the focus moves to the faulty entry, the dollar
// one if both are faulty.
std::optional<CloseShiftDialog::Counted> CloseShiftDialog::readCounted()
{
    const std::optional<double> usd = readAmount(m_usd->input()->text());
    const std::optional<double> khr = readAmount(m_khr->input()->text());
    if (!usd || !khr) {
        m_error->setMessage(::tr(QStringLiteral("counted_cash_invalid")));
        (usd ? m_khr : m_usd)->input()->setFocus();
        return std::nullopt;
    }
    m_error->setMessage(QString());
    return Counted{*usd, *khr};
}

// The text as typed, neither trimmed nor checked; it may be empty.
QString CloseShiftDialog::notes() const { return m_notes->text(); }

// The message stays until an amount is edited or readCounted() succeeds; editing the note does not
// clear it.
void CloseShiftDialog::showFailure(const QString& text) { m_error->setMessage(text); }

// ---------------------------------------------------------------------------------------------

QString UnclearedOrdersDialog::orderLine(const Json& order)
{
    // An order number "A12" with the service "Delivery" gives "A12 (Delivery)". Without a number
    // the id stands in behind a "#", and without a service "Walk-in" does, so id "7" alone gives
    // "#7 (Walk-in)".
    const QString number = JsonRead::anyText(order, {"orderNumber"}).value_or(QString());
    const QString head =
        number.isEmpty() ? QStringLiteral("#") + JsonRead::anyText(order, {"id"}).value_or(QString()) : number;
    const QString service = JsonRead::anyText(order, {"serviceType"}).value_or(QString());
    return head + QStringLiteral(" (") + (service.isEmpty() ? QStringLiteral("Walk-in") : service) + ')';
}

// Tells the cashier which orders stand in the way of the close. It offers no choice: its one
// button just ends the dialog. Everything shown is copied into labels here, so `orders` is not
// needed afterwards.
UnclearedOrdersDialog::UnclearedOrdersDialog(bool dark, const QList<Json>& orders, QWidget* parent)
    : ModalDialog(parent)
{
    setObjectName(QStringLiteral("unclearedOrdersDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = AppTheme::forMode(dark);
    Look::dialogCard(this, theme);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(T::Space::wide, T::Space::page, T::Space::wide, T::Space::block);
    layout->setSpacing(T::Space::xl);

    auto* head = new QHBoxLayout;
    head->setSpacing(T::Space::md);
    auto* sign = new QLabel(this);
    sign->setPixmap(AppIcons::pixmap(AppIcons::Kind::warning, T::Size::icon + 4, theme.statusBilling));
    head->addWidget(sign, 0, Qt::AlignTop);
    QLabel* title = textLabel(::tr(QStringLiteral("uncleared_orders_close_shift_title")), T::Type::title, theme,
                              &AppTheme::title, T::Weight::bold, this);
    title->setObjectName(QStringLiteral("unclearedTitle"));
    title->setWordWrap(true);
    head->addWidget(title, 1);
    layout->addLayout(head);

    // The count covers the whole list, so with eight orders the text says 8 although five rows
    // follow.
    QLabel* text = textLabel(AppLocalizations::fill(::tr(QStringLiteral("uncleared_orders_close_shift_desc")),
                                                    {{QStringLiteral("count"), QString::number(orders.size())}}),
                             T::Type::body, theme, &AppTheme::bodyLarge, T::Weight::regular, this);
    text->setObjectName(QStringLiteral("unclearedText"));
    text->setWordWrap(true);
    layout->addWidget(text);

    auto* list = new QFrame(this);
    list->setObjectName(QStringLiteral("unclearedList"));
    list->setAttribute(Qt::WA_StyledBackground);
    Look::box(list, theme, &AppTheme::warningSoft, &AppTheme::hintBorder, 1, T::Radius::control);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(T::Space::xl, T::Space::md, T::Space::xl, T::Space::md);
    rows->setSpacing(T::Space::sm);
    // Five rows at most keep the dialog low enough for its button to stay in view, as this list
    // does not scroll. The type is spelled out for std::min because the literal and size() differ
    // in type and it could not be deduced.
    for (int i = 0; i < std::min<qsizetype>(5, orders.size()); ++i) {
        auto* row = new QHBoxLayout;
        QLabel* name =
            textLabel(orderLine(orders.at(i)), T::Type::body, theme, &AppTheme::title, T::Weight::medium, list);
        name->setObjectName(QStringLiteral("unclearedOrder"));
        row->addWidget(name, 1);
        // An order without a status passes an empty text on, so the row is still listed.
        QLabel* status = textLabel(ShownText::status(JsonRead::anyText(orders.at(i), {"status"}).value_or(QString())),
                                   T::Type::small, theme, &AppTheme::warningText, T::Weight::bold, list);
        status->setObjectName(QStringLiteral("unclearedStatus"));
        row->addWidget(status);
        rows->addLayout(row);
    }
    layout->addWidget(list);

    auto* confirm = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("confirm"))), this);
    confirm->setObjectName(QStringLiteral("unclearedConfirm"));
    confirm->setCursor(Qt::PointingHandCursor);
    Look::solidButton(confirm, theme, &AppTheme::primary, &AppTheme::onBrand, T::Size::touch, T::Type::body);
    layout->addWidget(confirm);
    connect(confirm, &QPushButton::clicked, this, [this] { done(); });
}

// ---------------------------------------------------------------------------------------------

ClosingProgressDialog::ClosingProgressDialog(bool dark, const QString& text, QWidget* parent) : ModalDialog(parent)
{
    setObjectName(QStringLiteral("closingProgressDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = AppTheme::forMode(dark);
    Look::dialogCard(this, theme);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(T::Space::page, T::Space::page, T::Space::page, T::Space::page);
    layout->setSpacing(T::Space::xl);
    layout->addWidget(new BusySpinner(T::Size::touch - 12, theme.accent, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(T::Space::sm);
    QLabel* label = textLabel(text, T::Type::bodyStrong, theme, &AppTheme::title, T::Weight::medium, this);
    label->setObjectName(QStringLiteral("closingProgressText"));
    label->setWordWrap(true);
    texts->addWidget(label);
    // The close, the day's orders and the movements are each asked of the back office; the
    // report's printing after them is quick beside a slow answer, so the line stays until the end.
    auto* slow = new SlowWaitLine(::tr(QStringLiteral("startup_waiting_title")), SlowWaitLine::sinceNow(), this);
    Look::text(slow, theme, T::Type::body, &AppTheme::textSecondary, T::Weight::regular);
    texts->addWidget(slow);
    layout->addLayout(texts, 1);
    // The line takes up room once it appears, but the dialog's geometry was worked out without it.
    // Placing the dialog again over its parent makes it taller and keeps it centred; otherwise the
    // texts would be squeezed into the old height.
    connect(slow, &SlowWaitLine::appeared, this, [this] {
        if (parentWidget())
            setGeometry(placement(parentWidget()->size()));
    });
}
