/*
 * Lets the user choose a range of days by tapping one calendar. choose() turns each tap into a new
 * m_range, and showRange() redraws the summary and the marked days from it, so both follow that
 * one field. The buttons end the dialog with a list of two dates or with no value, and pick()
 * turns that answer into an optional range.
 */
#include "screens/shifts/date_range_dialog.h"

#include "l10n/app_localizations.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

using T = AppTheme;

namespace {
QString dayText(QDate day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }
} // namespace

DateRangeDialog::DateRangeDialog(bool dark, Range initial, QDate first, QDate last, QWidget* parent)
    : ModalDialog(parent), m_range(initial), m_dark(dark)
{
    setObjectName(QStringLiteral("dateRangeDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = T::forMode(dark);
    Look::dialogCard(this, theme);
    setFixedWidth(420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(T::Space::page, T::Space::block, T::Space::page, T::Space::block);
    layout->setSpacing(T::Space::xl);
    layout->addLayout(DialogTitleRow::create(
        this, ::tr(QStringLiteral("date_range")), QStringLiteral("dateRangeClose"), theme, T::Type::title,
        [this] { done(); }, T::Size::touch));

    m_summary = textLabel({}, T::Type::bodyStrong, theme, &AppTheme::accent, T::Weight::semiBold, this);
    m_summary->setObjectName(QStringLiteral("dateRangeSummary"));
    m_summary->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_summary);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("dateRangeCalendar"));
    m_calendar->setDateRange(first, last);
    // Selecting a day in code does not emit clicked, so choose() is not run and the initial range
    // stands.
    m_calendar->setSelectedDate(initial.second);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    m_calendar->setMinimumHeight(300);
    Look::calendar(m_calendar, theme, T::Type::body);
    QTextCharFormat header; // the weekday row on the card, not the toolkit's white
    header.setBackground(theme.card);
    header.setForeground(theme.textSecondary);
    m_calendar->setHeaderTextFormat(header);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateRangeDialog::choose);
    layout->addWidget(m_calendar);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(T::Space::xl);
    buttons->addStretch();
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("dateRangeCancel"));
    Look::button(cancel, theme, Look::Button::secondary, T::Size::touch, T::Type::body);
    connect(cancel, &QPushButton::clicked, this, [this] { done(); });
    buttons->addWidget(cancel);
    auto* apply = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("apply"))), this);
    apply->setObjectName(QStringLiteral("dateRangeApply"));
    Look::button(apply, theme, Look::Button::primary, T::Size::touch, T::Type::body);
    connect(apply, &QPushButton::clicked, this, [this] {
        // Apply works after a single tap too: choose() has set both ends by then, so the answer is
        // that one day twice.
        done(QVariant::fromValue(QList<QDate>{m_range.first, m_range.second}));
    });
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    showRange();
}

// Taps alternate between start and end. A first tap on the 10th gives 10 to 10; a second on the
// 14th gives 10 to 14, or on the 7th gives 7 to 10. A third tap starts a new range.
void DateRangeDialog::choose(QDate day)
{
    // The flag is false at the start, so the first tap replaces the initial range instead of
    // extending it.
    if (!m_awaitingEnd) {
        m_range = {day, day};
    } else if (day < m_range.first) {
        m_range = {day, m_range.first};
    } else {
        m_range.second = day;
    }
    m_awaitingEnd = !m_awaitingEnd;
    showRange();
}

// Passing a null date to setDateTextFormat() clears the format of every day, so the former range's
// marks are gone before the new ones are set.
void DateRangeDialog::showRange()
{
    m_summary->setText(dayText(m_range.first) + QStringLiteral(" \u2192 ") + dayText(m_range.second));
    // The chosen days washed in the brand colour, the rest plain.
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat marked;
    const AppTheme& theme = T::forMode(m_dark);
    marked.setBackground(theme.brandSoft);
    marked.setForeground(theme.accent);
    // Both ends are marked. A null start compares as earlier than a valid end and addDays() leaves
    // it null, so without the isValid() test the loop would not end.
    for (QDate day = m_range.first; day <= m_range.second && day.isValid(); day = day.addDays(1))
        m_calendar->setDateTextFormat(day, marked);
}

QCoro::Task<std::optional<DateRangeDialog::Range>> DateRangeDialog::pick(QWidget* anchor, bool dark, Range initial,
                                                                         QDate first, QDate last)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return std::nullopt;
    const QVariant answer = co_await stack->openModal(new DateRangeDialog(dark, initial, first, last), true);
    // A dismissed dialog carries no such list, so the conversion yields an empty one and the size
    // check turns it into no answer.
    const QList<QDate> days = answer.value<QList<QDate>>();
    if (days.size() != 2)
        co_return std::nullopt;
    co_return Range{days[0], days[1]};
}
