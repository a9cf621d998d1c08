/*
 * Shows the figures of one shift for reading only, with buttons that print its close report again.
 * The static show runs first: it reads the membership cash behind a waiting dialog and then builds
 * the details dialog with that number. The constructor lays out the title, the scrolled figures
 * and the buttons once, and nothing refreshes them later. A closing count the shift does not have
 * is taken as zero in the rows, in the cash check and in the reprint alike.
 */
#include "screens/shifts/shift_details_dialog.h"
#include "models/currency_code.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "screens/shifts/history_parts.h"
#include "screens/shifts/shift_texts.h"
#include "screens/signin/waiting_dialog.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/shifts/shifts.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

using T = AppTheme;

namespace {
// The widest the dialog gets; sizeHint makes it narrower on a small host.
constexpr int kWidth = 450;

// Times, float and sales by tender, then the cash expected against the count.
void addFigureRows(QVBoxLayout* rows, const PosState& state, const Shift& shift, double membershipCash,
                   const AppTheme& theme)
{
    // The layout must already be installed on a widget, because the rows take that widget as their
    // parent.
    QWidget* body = rows->parentWidget();
    const MoneyFormat money = state.money();
    // Decides the order in amounts that have two currencies: the base currency comes first through
    // formatPrice, the other follows through formatSecondaryPrice. With a dollar base the float
    // reads dollars & riel, otherwise riel & dollars.
    const bool dollarBase = state.profile().active.baseCurrency == CurrencyCode::usd;
    const ShiftDetailsDialog::Cash cash =
        ShiftDetailsDialog::cashFor(shift, state.profile().active.exchangeRate, dollarBase, membershipCash);
    const double closingUsd = shift.closingBalance.value_or(0);
    const double closingKhr = shift.closingBalanceKhr.value_or(0);
    // The key serves twice, as the text to look up and as the end of the object name: cash_sales
    // names its row shiftDetail_cash_sales.
    const auto row = [&](const QString& key, const QString& value, bool isTotal = false) {
        QWidget* widget = ShiftTexts::shiftDetailRow(theme, ::tr(key), value, isTotal, std::nullopt, body);
        widget->setObjectName(QStringLiteral("shiftDetail_") + key);
        rows->addWidget(widget);
    };
    row(QStringLiteral("started"), ShiftTexts::formatDateTime(shift.startTime));
    if (shift.endTime)
        row(QStringLiteral("ended"), ShiftTexts::formatDateTime(*shift.endTime));
    rows->addWidget(HistoryParts::divider(theme, body));
    row(QStringLiteral("opening_float"),
        dollarBase ? money.formatPrice(shift.openingBalance) + QStringLiteral(" & ")
                + money.formatSecondaryPrice(shift.openingBalanceKhr)
                   : money.formatPrice(shift.openingBalanceKhr) + QStringLiteral(" & ")
                + money.formatSecondaryPrice(shift.openingBalance));
    row(QStringLiteral("cash_sales"), money.formatPrice(shift.cashSales));
    row(QStringLiteral("card_sales"), money.formatPrice(shift.cardSales));
    row(QStringLiteral("qr_sales"), money.formatPrice(shift.qrSales));
    row(QStringLiteral("total_sales"), money.formatPrice(shift.totalSales), true);
    rows->addWidget(HistoryParts::divider(theme, body));
    // Amounts under half a cent would round to 0.00, so 0.004 gets no row while -2.50 does.
    // Leaving the row out does not change the cash check, which was given the amount above.
    if (std::abs(membershipCash) >= 0.005)
        row(QStringLiteral("membership_card_cash"), money.formatPrice(membershipCash));
    row(QStringLiteral("expected_cash"), money.formatPrice(cash.expected));
    row(QStringLiteral("actual_cash_closing"),
        dollarBase ? money.formatPrice(closingUsd) + QStringLiteral(" & ") + money.formatSecondaryPrice(closingKhr)
                   : money.formatPrice(closingKhr) + QStringLiteral(" & ") + money.formatSecondaryPrice(closingUsd));
    row(QStringLiteral("difference"), money.formatPrice(cash.difference()), true);
}

// The closing notes in a box of their own, as typed.
void addNotes(QVBoxLayout* rows, const QString& text, const AppTheme& theme)
{
    QWidget* body = rows->parentWidget();
    rows->addWidget(HistoryParts::divider(theme, body));
    rows->addSpacing(T::Space::xs);
    rows->addWidget(textLabel(::tr(QStringLiteral("notes")) + QLatin1Char(':'), T::Type::small, theme,
                              &AppTheme::bodyMedium, T::Weight::semiBold, body));
    auto* frame = new QFrame(body);
    frame->setObjectName(QStringLiteral("shiftDetailNotesBox"));
    Look::box(frame, theme, &AppTheme::inputFill, &AppTheme::outline, 1, T::Radius::small);
    auto* framed = new QVBoxLayout(frame);
    framed->setContentsMargins(T::Space::lg, T::Space::lg, T::Space::lg, T::Space::lg);
    QLabel* notes = textLabel(text, T::Type::body, theme, &AppTheme::title, T::Weight::regular, frame);
    notes->setObjectName(QStringLiteral("shiftDetailNotes"));
    // Notes are free text, so something like <b> must appear as its characters and not as
    // formatting.
    notes->setTextFormat(Qt::PlainText);
    notes->setWordWrap(true);
    framed->addWidget(notes);
    rows->addWidget(frame);
}

// The scrolling part: the figures, then the notes when there are any.
QWidget* detailsBody(const PosState& state, const Shift& shift, double membershipCash, const AppTheme& theme,
                     QWidget* parent)
{
    auto* scroll = HistoryParts::scrollArea(QStringLiteral("shiftDetailsScroll"), theme, parent);
    // The body gets its layout before any row is added, since both helpers find their parent
    // through it. setWidget at the end gives the finished body to the scroll area, which then owns
    // it.
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, T::Space::md, 0);
    rows->setSpacing(T::Space::xs);
    addFigureRows(rows, state, shift, membershipCash, theme);
    // Missing and empty notes are treated alike: neither the divider nor the heading appears.
    if (shift.notes && !shift.notes->isEmpty())
        addNotes(rows, *shift.notes, theme);
    rows->addStretch();
    scroll->setWidget(body);
    return scroll;
}
} // namespace

// Gathers the inputs for drawerCash, which does the calculation: both closing counts, the base
// currency's code and the exchange rate. It is static and reads no dialog state, so the figures
// can be worked out without opening one.
ShiftDetailsDialog::Cash ShiftDetailsDialog::cashFor(const Shift& s, double rate, bool dollarBase,
                                                     double membershipCash)
{
    return CloseShiftFigures::drawerCash(s, membershipCash, s.closingBalance.value_or(0),
                                         s.closingBalanceKhr.value_or(0),
                                         dollarBase ? CurrencyCode::usd : CurrencyCode::khr, rate);
}

ShiftDetailsDialog::ShiftDetailsDialog(PosState& state, const Shift& shift, double membershipCash, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_shift(shift)
{
    setObjectName(QStringLiteral("shiftDetailsDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = T::forMode(state.settings().isDarkMode);
    Look::dialogCard(this, theme);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(T::Space::page, T::Space::block, T::Space::page, T::Space::block);
    layout->setSpacing(T::Space::xl);
    const QString title = ::tr(QStringLiteral("shift")) + QStringLiteral(" #") + QString::number(shift.id)
        + QLatin1Char(' ') + ::tr(QStringLiteral("table_details"));
    layout->addLayout(DialogTitleRow::create(
        this, title, QStringLiteral("shiftDetailsClose"), theme, T::Type::heading, [this] { done(); }, T::Size::touch));
    // The only part with a stretch, so the figures take up the change in height and scroll while
    // the title and the buttons stay in view.
    layout->addWidget(detailsBody(state, shift, membershipCash, theme, this), 1);
    layout->addLayout(buildButtons(theme));
}

// The close-shift report again, in each language reports are offered in.
QLayout* ShiftDetailsDialog::buildButtons(const AppTheme& theme)
{
    const double closingUsd = m_shift.closingBalance.value_or(0);
    const double closingKhr = m_shift.closingBalanceKhr.value_or(0);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(T::Space::md);
    // Makes one button per language, so the row grows with the list of report languages. The
    // language's code ends the object name and is also what the print call receives.
    for (const Language& language : AppLocalizations::reportLanguages()) {
        const QHash<QString, QString> named{{QStringLiteral("language"), AppLocalizations::current().nameOf(language)}};
        auto* button = new QPushButton(
            Look::buttonLabel(AppLocalizations::fill(::tr(QStringLiteral("reprint_in_language")), named)), this);
        button->setObjectName(QStringLiteral("shiftReprint_") + language.code);
        button->setCursor(Qt::PointingHandCursor);
        Look::button(button, theme, Look::Button::secondary, T::Size::touch, T::Type::body);
        // Filled in while the button is built, so the notice uses the screen's language and not
        // that of the report.
        const QString notice = AppLocalizations::fill(::tr(QStringLiteral("reprinting_report_in_language")), named);
        // The handler outlives this loop, so the notice, the code and both counts are captured by
        // value. The toast says that printing begins; it appears before the print call and
        // confirms nothing about its result.
        connect(button, &QPushButton::clicked, this, [this, notice, code = language.code, closingUsd, closingKhr] {
            ToastService::info(notice);
            m_state.shifts().printCloseShiftReport(m_shift, code, closingUsd, closingKhr);
        });
        buttons->addWidget(button, 1);
    }
    return buttons;
}

// Asks for enough height to show all figures without scrolling, as far as the host allows.
QSize ShiftDetailsDialog::sizeHint() const
{
    const QSize host = hostSize();
    const int wanted = QFrame::sizeHint().height();
    const QScrollArea* scroll = findChild<QScrollArea*>(QStringLiteral("shiftDetailsScroll"));
    const int bodyHeight = scroll && scroll->widget() ? scroll->widget()->sizeHint().height() : 0;
    // Swaps the scroll area's own modest hint for the height of its content. If the layout asks
    // for 500 with 200 of it for the scroll area, and the body needs 460, the result is 760.
    const int full = wanted - (scroll ? scroll->sizeHint().height() : 0) + bodyHeight;
    // The height never goes below the layout's own wish unless the host is too small. The cut
    // leaves a page margin above and below, and the figures then scroll.
    return {qMin(kWidth, host.width() - 2 * T::Space::md),
            qMin(qMax(wanted, full), host.height() - 2 * T::Space::page)};
}

// The shift comes by value, so the coroutine keeps its own copy through the waits even if the
// caller's list changes.
QCoro::Task<void> ShiftDetailsDialog::show(QWidget* anchor, PosState& state, Shift shift)
{
    // Weak, because the window and its stack can be destroyed while the membership cash is being
    // read.
    QPointer<LayerStack> stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    QPointer<ModalDialog> waiting = new WaitingDialog(state.settings().isDarkMode, WaitingDialog::Said::backOffice);
    // Not awaited: that would hold the reading back until the waiting dialog closed, and it is
    // closed only after the reading.
    auto waitingTask = stack->openModal(waiting, false); // ended below
    const double membershipCash = co_await state.shifts().readMembershipCash(shift);
    // The waiting dialog may already be gone, for example with its window.
    if (waiting)
        waiting->done();
    // Tested again after the wait, since the check at the start says nothing about now.
    if (!stack)
        co_return;
    co_await stack->openModal(new ShiftDetailsDialog(state, shift, membershipCash), true);
}
