/*
 * Lists the closed shifts as cards in a modal dialog and opens the details of the one that is
 * clicked. show() puts the dialog on the anchor's layer stack. The constructor builds a title row
 * and a body of fixed size, starts refresh(), then draws the body with rebuild(). When the store
 * has answered, refresh() clears m_loading and calls rebuild() again, which replaces the spinner
 * with the cards or with a line saying there are none. The cards are drawn from the store's own
 * list, so the dialog keeps no copy of it.
 */
#include "screens/shifts/shift_history_dialog.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "screens/shifts/history_parts.h"
#include "screens/shifts/shift_details_dialog.h"
#include "screens/shifts/shift_texts.h"
#include "state/pos_state.h"
#include "state/shifts/shifts.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using T = AppTheme;

namespace {
// The body has this size while loading, when empty and when filled, so the dialog does not jump as
// the answer arrives; a longer list scrolls inside it.
constexpr int kContentWidth = 500;
constexpr int kContentHeight = 400;
} // namespace

ShiftHistoryDialog::ShiftHistoryDialog(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("shiftHistoryDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = T::forMode(state.settings().isDarkMode);
    Look::dialogCard(this, theme);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(T::Space::page, T::Space::block, T::Space::page, T::Space::page);
    layout->setSpacing(T::Space::xl);
    layout->addLayout(DialogTitleRow::create(
        this, ::tr(QStringLiteral("shift_history")), QStringLiteral("shiftHistoryClose"), theme, T::Type::title,
        [this] { done(); }, T::Size::touch));
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("shiftHistoryBody"));
    m_body->setFixedSize(kContentWidth, kContentHeight);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body);

    // m_body and its layout must exist before this call. A QCoro task starts running at once, so
    // refresh() can reach its own rebuild() before it returns if the answer needs no waiting.
    refresh(this);
    // Draws the spinner while m_loading is still true. If refresh() has already finished, this
    // only draws the same result once more.
    rebuild();
}

// Static, with a guarded pointer instead of `this`, because the dialog can be closed and deleted
// during the wait. The QPointer then turns null, and the check after the wait ends the task before
// any member is touched.
QCoro::Task<void> ShiftHistoryDialog::refresh(QPointer<ShiftHistoryDialog> self)
{
    PosState& state = self->m_state;
    // The store takes the answer even when the dialog has gone meanwhile.
    co_await state.shifts().refreshShiftHistory();
    if (!self)
        co_return;
    // Must be cleared before rebuild(), which would otherwise draw the spinner again.
    self->m_loading = false;
    self->rebuild();
}

// Empties the body and fills it for the current state: loading, no shifts, or a list. It can be
// called any number of times, since nothing from the previous drawing is kept.
void ShiftHistoryDialog::rebuild()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    // takeAt() hands the layout item over, so it is deleted here, but deleting it does not delete
    // its widget. The widget goes by deleteLater(), which acts only back in the event loop; hiding
    // it first keeps the old content from showing through the new until then. Stretches have no
    // widget and only lose their item.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (m_loading) {
        auto* spinner = new BusySpinner(40, theme.accent, m_body);
        spinner->setObjectName(QStringLiteral("shiftHistorySpinner"));
        m_bodyLayout->addStretch();
        m_bodyLayout->addWidget(spinner, 0, Qt::AlignHCenter);
        spinner->show();
        // Built once per reading, so its count is the reading's.
        auto* slow = SlowWaitLine::underSpinner(theme, SlowWaitLine::sinceNow(), m_body);
        m_bodyLayout->addWidget(slow);
        m_bodyLayout->addStretch();
        return;
    }
    const QList<Shift>& shifts = m_state.shifts().closedShifts;
    if (shifts.isEmpty()) {
        QLabel* empty = textLabel(::tr(QStringLiteral("no_closed_shifts_found")), T::Type::body, theme,
                                  &AppTheme::textMuted, T::Weight::regular, m_body);
        empty->setObjectName(QStringLiteral("shiftHistoryEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        m_bodyLayout->addWidget(empty, 1);
        empty->show();
        return;
    }
    auto* scroll = HistoryParts::scrollArea(QStringLiteral("shiftHistoryList"), theme, m_body);
    // Made without a parent; the scroll area takes ownership in setWidget() below, after the rows
    // are in place.
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, T::Space::md, 0);
    rows->setSpacing(T::Space::md);
    for (const Shift& shift : shifts)
        rows->addWidget(buildCard(shift, list));
    // Takes up the spare height, so a few cards stay together at the top instead of being spread
    // over the body.
    rows->addStretch();
    scroll->setWidget(list);
    m_bodyLayout->addWidget(scroll);
    scroll->show(); // at once, not at the next pass of the event loop
}

QWidget* ShiftHistoryDialog::buildCard(const Shift& shift, QWidget* parent)
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    // The whole card is the button that opens the details.
    auto* card = new QPushButton(parent);
    card->setObjectName(QStringLiteral("shiftCard%1").arg(shift.id));
    card->setCursor(Qt::PointingHandCursor);
    Look::box(card, theme, &AppTheme::card, &AppTheme::cardBorder, 1, T::Radius::control);
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(T::Space::section, T::Space::lg, T::Space::section, T::Space::lg);
    line->setSpacing(T::Space::xl);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(T::Space::xxs);
    auto* title = new ElidedLabel(card);
    title->setText(::tr(QStringLiteral("shift")) + QStringLiteral(" #") + QString::number(shift.id));
    Look::text(title, theme, T::Type::bodyStrong, &AppTheme::title, T::Weight::bold);
    texts->addWidget(title);
    QLabel* start =
        textLabel(::tr(QStringLiteral("start_time")) + QLatin1Char(' ') + ShiftTexts::formatDateTime(shift.startTime),
                  T::Type::small, theme, &AppTheme::textSecondary, T::Weight::regular, card);
    start->setObjectName(QStringLiteral("shiftCardStart"));
    texts->addWidget(start);
    // endTime is optional and is read only when set; without it the card shows the shift_active
    // text in place of a date.
    const QString endText =
        shift.endTime ? ShiftTexts::formatDateTime(*shift.endTime) : ::tr(QStringLiteral("shift_active"));
    QLabel* end = textLabel(::tr(QStringLiteral("end_time")) + QLatin1Char(' ') + endText, T::Type::small, theme,
                            &AppTheme::textSecondary, T::Weight::regular, card);
    end->setObjectName(QStringLiteral("shiftCardEnd"));
    texts->addWidget(end);
    line->addLayout(texts, 1);

    auto* figures = new QVBoxLayout;
    figures->setSpacing(T::Space::xxs);
    QLabel* total = textLabel(m_state.money().formatPrice(shift.totalSales), T::Type::bodyStrong, theme,
                              &AppTheme::accent, T::Weight::bold, card);
    total->setObjectName(QStringLiteral("shiftCardTotal"));
    total->setAlignment(Qt::AlignRight);
    figures->addWidget(total);
    QLabel* status = textLabel(::tr(QStringLiteral("closed_status")), T::Type::small, theme, &AppTheme::dangerInk,
                               T::Weight::medium, card);
    status->setAlignment(Qt::AlignRight);
    figures->addWidget(status);
    line->addLayout(figures);
    // Lets clicks and hovering on the text reach the button underneath. It must come after the
    // last label is made, since findChildren() finds only those that exist by now.
    for (QLabel* label : card->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A push button takes its size hint from its own text and icon, which are empty here, and not
    // from a layout placed inside it. Without this minimum the card would be too low for its
    // lines.
    card->setMinimumHeight(line->sizeHint().height());

    // `shift` refers to an entry of the store's list, which a later reading may replace while the
    // card is still there. The click handler therefore keeps its own copy.
    const Shift chosen = shift;
    connect(card, &QPushButton::clicked, this, [this, chosen] { ShiftDetailsDialog::show(this, m_state, chosen); });
    return card;
}

// The dialog is created only once a layer stack is found, so an anchor without one leaves nothing
// behind. The task ends when openModal() does, so a caller can await the closing.
QCoro::Task<void> ShiftHistoryDialog::show(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    co_await stack->openModal(new ShiftHistoryDialog(state), false);
}

bool ShiftHistoryDialog::rejectByKey()
{
    done();
    return true;
}
