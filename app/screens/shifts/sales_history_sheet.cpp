/*
 * Draws the order history as a modal panel along the bottom edge and turns taps into changes of
 * the filter, range and search held in Shifts. A handler writes the store's field first and then
 * calls applyHistoryFilters. Redraws come back through Shifts::changed, which runs scheduleList
 * and then rebuildList, where the whole scrolled content is replaced. Inside one content widget
 * addCards appends cards in batches, and m_built counts the orders that already have one.
 * Receipts, voids and reports are handed to other dialogs over m_screen, a weak pointer that is
 * tested before each use.
 */
#include "screens/shifts/sales_history_sheet.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "screens/shifts/date_range_dialog.h"
#include "screens/shifts/history_parts.h"
#include "screens/shifts/past_order_receipt.h"
#include "screens/shifts/sales_history_report_link.h"
#include "screens/shifts/shift_texts.h"
#include "services/shown_text.h"
#include "shell/date_helper.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/shifts/history_order.h"
#include "state/shifts/shifts.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/kit/text_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using T = AppTheme;
namespace H = HistoryOrder;

namespace {
using Filter = Shifts::HistoryFilter;

// Writes only the calendar date the moment carries, with no change of zone: 23:30 on 5 March 2024
// gives 2024-03-05.
QString dayText(const QDateTime& moment) { return moment.date().toString(QStringLiteral("yyyy-MM-dd")); }

QLabel* chip(const QString& text, const QColor& ink, const QColor& face, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Chips carry order data such as the tender and the service type. Left to itself, a QLabel
    // guesses the format and could read such text as markup.
    label->setTextFormat(Qt::PlainText);
    Look::chipLabel(label, ink, face, T::Type::caption, T::Weight::semiBold, T::Radius::small / 2, 2, 8);
    return label;
}

QToolButton* iconButton(AppIcons::Kind kind, const QString& name, const AppTheme& theme, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(T::Size::touch, T::Size::touch);
    button->setIcon(AppIcons::pixmap(kind, T::Size::icon, theme.title));
    button->setIconSize(QSize(T::Size::icon, T::Size::icon));
    button->setCursor(Qt::PointingHandCursor);
    Look::roundIconButton(button, theme, &AppTheme::card, &AppTheme::cardBorder, &AppTheme::hover, T::Size::touch);
    Look::enterPresses(button);
    return button;
}
} // namespace

SalesHistorySheet::SalesHistorySheet(PosState& state, QWidget* screen, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_screen(screen)
{
    setObjectName(QStringLiteral("salesHistorySheet"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = T::forMode(state.settings().isDarkMode);
    Look::box(this, theme, &AppTheme::pageBackground, &AppTheme::cardBorder, 1, T::Radius::dialog);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(T::Space::block, T::Space::section, T::Space::block, 0);
    layout->setSpacing(T::Space::xl);
    layout->addLayout(buildHeader(theme));
    layout->addLayout(buildFilterChips(theme));
    layout->addWidget(buildRangeRow(theme));
    layout->addWidget(buildSearch(theme));
    layout->addWidget(buildList(theme), 1);

    // Lives across the list's rebuilds, so a reading's count is not restarted by them.
    m_slow = SlowWaitLine::underSpinner(theme, this);

    // The redraw is scheduled, not done inside the signal. The sheet is the receiver, so the
    // connection ends with it.
    connect(&state.shifts(), &Shifts::changed, this, &SalesHistorySheet::scheduleList);
    // From here on every part must exist: refreshFilters uses the chips and the range row, and
    // rebuildList uses m_scroll and m_slow, all without a null check.
    refreshFilters();
    // Reads the chip that refreshFilters has just checked, so focus starts on the filter in force.
    setFirstFocus(m_shiftChip->isChecked() ? m_shiftChip : m_rangeChip);
    rebuildList();
}

// The title, then the print and close buttons.
QLayout* SalesHistorySheet::buildHeader(const AppTheme& theme)
{
    auto* header = new QHBoxLayout;
    header->setSpacing(T::Space::md);
    auto* title = new ElidedLabel(this);
    title->setText(::tr(QStringLiteral("sales_history")));
    Look::text(title, theme, T::Type::title, &AppTheme::title, T::Weight::bold);
    header->addWidget(title, 1);
    QToolButton* print = iconButton(AppIcons::Kind::print, QStringLiteral("salesHistoryPrint"), theme, this);
    print->setToolTip(::tr(QStringLiteral("print_sales_history")));
    // The returned task is not awaited. A QCoro task starts at once and runs on after its Task
    // object is dropped, so the click handler can return while the dialog is open.
    connect(print, &QToolButton::clicked, this, [this] {
        if (m_screen)
            openSalesHistoryReport(m_screen, m_state);
    });
    header->addWidget(print);
    QToolButton* close = iconButton(AppIcons::Kind::close, QStringLiteral("salesHistoryClose"), theme, this);
    connect(close, &QToolButton::clicked, this, [this] { done(); });
    header->addWidget(close);
    return header;
}

// The two filters, the open shift or a range of days, side by side.
QLayout* SalesHistorySheet::buildFilterChips(const AppTheme& theme)
{
    auto* chips = new QHBoxLayout;
    chips->setSpacing(T::Space::md);
    // The builder captures by reference because it is used only inside this method. The click
    // handler it connects lives as long as the button, so it takes the filter by value.
    const auto addChip = [&](const QString& key, const QString& name, Filter filter) {
        auto* button = new QPushButton(Look::buttonLabel(::tr(key)), this);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setMinimumHeight(T::Size::touch);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::TabFocus);
        Look::choiceChip(button, theme);
        Look::enterPresses(button);
        connect(button, &QPushButton::clicked, this, [this, filter] {
            Shifts& shifts = m_state.shifts();
            // The chips are not in an exclusive group, and a checkable button has already flipped
            // itself when clicked arrives. A tap on the chosen chip has therefore just unchecked
            // it, and refreshFilters sets it back from the store without filtering again.
            if (shifts.historyFilter == filter) {
                refreshFilters(); // keeps the chip chosen
                return;
            }
            // The filter and, where needed, the range are both stored before the two calls below,
            // because refreshFilters reads them for the chips and the row's text.
            shifts.historyFilter = filter;
            // A first range is today's business date, whatever the machine's own zone.
            if (filter == Filter::dateRange && !shifts.historyDateRange) {
                const QDateTime today = DateHelper::getNowInTz7();
                // Both ends are the same moment, which makes a range of one day. A range that is
                // already stored is kept when the cashier switches to the shift and back.
                shifts.historyDateRange = std::pair(today, today);
            }
            refreshFilters();
            shifts.applyHistoryFilters();
        });
        chips->addWidget(button, 1);
        return button;
    };
    m_shiftChip = addChip(QStringLiteral("current_shift"), QStringLiteral("historyCurrentShift"), Filter::currentShift);
    m_rangeChip = addChip(QStringLiteral("date_range"), QStringLiteral("historyDateRange"), Filter::dateRange);
    return chips;
}

// The chosen days, a tap away from the range picker.
QWidget* SalesHistorySheet::buildRangeRow(const AppTheme& theme)
{
    m_rangeRow = new QPushButton(this);
    m_rangeRow->setObjectName(QStringLiteral("historyRangeRow"));
    m_rangeRow->setCursor(Qt::PointingHandCursor);
    m_rangeRow->setIcon(AppIcons::pixmap(AppIcons::Kind::calendar, T::Size::icon, theme.accent));
    m_rangeRow->setIconSize(QSize(T::Size::icon, T::Size::icon));
    m_rangeRow->setLayoutDirection(Qt::RightToLeft); // the calendar at the right end
    Look::toolButton(m_rangeRow, theme, &AppTheme::inputFill, &AppTheme::onSurface, &AppTheme::outline,
                     T::Radius::control, T::Size::touch, T::Type::body);
    // The sheet is passed as a QPointer, so the coroutine can tell after its wait whether the
    // sheet still exists.
    connect(m_rangeRow, &QPushButton::clicked, this, [this] { pickRange(this); });
    return m_rangeRow;
}

// The search by order number or cashier.
QWidget* SalesHistorySheet::buildSearch(const AppTheme& theme)
{
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("historySearch"));
    m_search->setPlaceholderText(::tr(QStringLiteral("search_invoice_hint")));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(QIcon(AppIcons::pixmap(AppIcons::Kind::search, T::Size::icon, theme.faint)),
                        QLineEdit::LeadingPosition);
    Look::lineEdit(m_search, theme, T::Type::body, T::Size::touch);
    // The field starts empty at each opening; the stored search goes on filtering until it is edited.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Filters on each edit, with no delay. The query must be stored first, since
        // applyHistoryFilters is given no text of its own.
        m_state.shifts().historySearchQuery = text;
        m_state.shifts().applyHistoryFilters();
    });
    return m_search;
}

// The scrolling list of cards.
QWidget* SalesHistorySheet::buildList(const AppTheme& theme)
{
    m_scroll = HistoryParts::scrollArea(QStringLiteral("historyList"), theme, this);
    // The margin is one viewport height: with a maximum of 3000 and a viewport of 600, the next
    // batch is built from position 2400 on, so cards are ready before the cashier reaches the end.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The next cards join as the end of those built comes into view.
        if (value >= m_scroll->verticalScrollBar()->maximum() - m_scroll->viewport()->height())
            addCards(cardBatch);
    });
    return m_scroll;
}

// Keeps the sheet centred and on the bottom edge, at 85 percent of the height. An area of 1024 by
// 768 gives a width of 500, a height of 653, x 262 and y 115; an area narrower than 600 is filled
// from side to side.
QRect SalesHistorySheet::placement(const QSize& area) const
{
    const int width = area.width() >= 600 ? 500 : area.width();
    const int height = qRound(area.height() * 0.85);
    return {(area.width() - width) / 2, area.height() - height, width, height};
}

bool SalesHistorySheet::rejectByKey()
{
    done();
    return true;
}

bool SalesHistorySheet::event(QEvent* event)
{
    // Picks up a redraw that was put off while the sheet was hidden. A widget already counts as
    // visible when its Show event arrives, so scheduleList gets past its own check and sets the
    // timer.
    if (event->type() == QEvent::Show && m_listPending)
        scheduleList();
    return ModalDialog::event(event);
}

// Sets the chips and the range row from the store, which decides what is chosen. setChecked does
// not emit clicked, so calling this from a chip's click handler does not loop.
void SalesHistorySheet::refreshFilters()
{
    const Shifts& shifts = m_state.shifts();
    const bool byRange = shifts.historyFilter == Filter::dateRange;
    m_shiftChip->setChecked(!byRange);
    m_rangeChip->setChecked(byRange);
    m_rangeRow->setVisible(byRange);
    if (byRange && shifts.historyDateRange)
        m_rangeRow->setText(dayText(shifts.historyDateRange->first) + QStringLiteral(" to ")
                            + dayText(shifts.historyDateRange->second));
}

void SalesHistorySheet::scheduleList()
{
    // Several changes in a row draw the list once; a hidden sheet waits until it is shown.
    m_listPending = true;
    if (!isVisible())
        return;
    // Each call sets its own timer, but the first one to run clears the flag in rebuildList and
    // the others find nothing to do. Waiting for the event loop also lets a click handler on a
    // card return before the rebuild deletes that card.
    QTimer::singleShot(0, this, [this] {
        if (m_listPending)
            rebuildList();
    });
}

// Fills a new content widget in one of three forms: the spinner while loading, a note when the
// list is empty, or the summary with cards. Loading is tested first, so orders still held from an
// earlier reading are not shown during a new one.
void SalesHistorySheet::rebuildList()
{
    m_listPending = false;
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    const Shifts& shifts = m_state.shifts();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("historyListContent"));
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, T::Space::block);
    rows->setSpacing(T::Space::md);
    // The old card layout is deleted with the old content below, so the pointer must not outlive
    // it. It stays null in the loading and empty forms, which is what makes addCards do nothing
    // there.
    m_cards = nullptr;
    m_built = 0;
    // The old list goes below; the line is taken out of it first.
    const bool said = !m_slow->isHidden();
    // setParent also hides a widget, which is why the line's shown state is read before this and
    // put back once the line joins the new content.
    m_slow->setParent(this);
    m_slow->follow(shifts.isLoadingHistory);

    if (shifts.isLoadingHistory) {
        rows->addStretch();
        auto* spinner = new BusySpinner(40, theme.accent, content);
        spinner->setObjectName(QStringLiteral("historySpinner"));
        rows->addWidget(spinner, 0, Qt::AlignHCenter);
        // Only the loading form takes the line into the content. In the other two it stays a child
        // of the sheet and so survives the next swap.
        m_slow->setParent(content);
        m_slow->setVisible(said);
        rows->addWidget(m_slow);
        rows->addStretch();
    } else if (shifts.filteredHistoryOrders.isEmpty()) {
        rows->addStretch();
        auto* icon = new QLabel(content);
        icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::inventory, 56, theme.faint));
        icon->setAlignment(Qt::AlignCenter);
        rows->addWidget(icon);
        QLabel* empty = textLabel(::tr(QStringLiteral("no_sales_records")), T::Type::body, theme, &AppTheme::textMuted,
                                  T::Weight::regular, content);
        empty->setObjectName(QStringLiteral("historyEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        rows->addWidget(empty);
        rows->addStretch();
    } else {
        rows->addWidget(buildSummary(content));
        m_cards = new QVBoxLayout;
        m_cards->setSpacing(T::Space::md);
        rows->addLayout(m_cards);
        // Takes the spare height, so a short list stays at the top instead of spreading out.
        rows->addStretch();
    }
    // The position is read before the swap, because setWidget moves the scroll bar back to the
    // top. takeWidget gives up ownership of the old content, so it is deleted here; setWidget
    // takes ownership of the new one.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    // Must follow setWidget, since addCards takes the scroll area's current widget as the parent
    // of the cards. For a view that stood at 4000 with a viewport of 600, the loop below then adds
    // batches until the content asks for 4600 or the orders run out.
    addCards(cardBatch);
    // A list drawn again (after a void) keeps its place as far as the cards reach.
    while (m_cards && m_built < shifts.filteredHistoryOrders.size()
           && content->sizeHint().height() < scrolled + m_scroll->viewport()->height())
        addCards(cardBatch);
    // A scroll bar bounds the value to its range, so a position past the end of a list that has
    // become shorter is cut off there.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Goes on from m_built, so no order gets a second card in the same content. With 70 orders and
// batches of 30 the count goes 30, 60, 70, and further calls return at once.
void SalesHistorySheet::addCards(int count)
{
    const QList<Json>& orders = m_state.shifts().filteredHistoryOrders;
    if (!m_cards || m_built >= orders.size())
        return;
    QWidget* content = m_scroll->widget();
    const int end = qMin(int(orders.size()), m_built + count);
    for (; m_built < end; ++m_built) {
        QWidget* card = buildCard(orders.at(m_built), content);
        m_cards->addWidget(card);
        card->show(); // at once, not at the next pass of the event loop
    }
}

// Describes the whole filtered list, not just the cards built so far. It is made anew with each
// rebuild, so its figures and the cards come from the same list.
QWidget* SalesHistorySheet::buildSummary(QWidget* parent)
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    const QList<Json>& orders = m_state.shifts().filteredHistoryOrders;
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("historySummary"));
    Look::box(bar, theme, &AppTheme::brandSoft, &AppTheme::cardBorder, 1, T::Radius::control);
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(T::Space::section, T::Space::lg, T::Space::lg, T::Space::lg);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(T::Space::xxs);
    // The count is the size of the list, so a voided order that is listed is counted too.
    QLabel* count =
        textLabel(ShownText::withDetail(::tr(QStringLiteral("total_invoices")), QString::number(orders.size())),
                  T::Type::small, theme, &AppTheme::textSecondary, T::Weight::medium, bar);
    count->setObjectName(QStringLiteral("historyCount"));
    texts->addWidget(count);
    QLabel* total = textLabel(m_state.money().formatPrice(H::listedTotal(orders)), T::Type::heading, theme,
                              &AppTheme::accent, T::Weight::bold, bar);
    total->setObjectName(QStringLiteral("historyTotal"));
    texts->addWidget(total);
    line->addLayout(texts, 1);
    auto* print = new QPushButton(AppIcons::pixmap(AppIcons::Kind::print, 18, theme.onBrand),
                                  Look::buttonLabel(::tr(QStringLiteral("print"))), bar);
    print->setObjectName(QStringLiteral("historySummaryPrint"));
    print->setCursor(Qt::PointingHandCursor);
    Look::button(print, theme, Look::Button::primary, T::Size::touch, T::Type::body);
    connect(print, &QPushButton::clicked, this, [this] {
        if (m_screen)
            openSalesHistoryReport(m_screen, m_state);
    });
    line->addWidget(print);
    return bar;
}

// Builds one card from the state at this moment. Nothing updates a card later: a change of the
// order, the shift or a running void shows only when the list is rebuilt.
QWidget* SalesHistorySheet::buildCard(const Json& order, QWidget* parent)
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    const MoneyFormat money = m_state.money();
    const bool voided = H::isVoided(order);
    const bool canVoid = H::canVoid(order, m_state.shifts().activeShift);
    const int id = H::whole(order, "id");

    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("historyOrder%1").arg(id));
    Look::box(card, theme, &AppTheme::card, &AppTheme::cardBorder, 1, T::Radius::control);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(T::Space::xxl, T::Space::lg, T::Space::lg, T::Space::lg);
    layout->setSpacing(T::Space::xs);

    auto* top = new QHBoxLayout;
    auto* number = new ElidedLabel(card);
    number->setText(H::text(order, "orderNumber"));
    Look::text(number, theme, T::Type::bodyStrong, &AppTheme::title, T::Weight::bold);
    top->addWidget(number, 1);
    // A voided order keeps its full amount on the card; only the colour and the chip further down
    // tell it apart.
    QLabel* amount = textLabel(money.formatPrice(H::number(order, "totalAmount")), T::Type::bodyStrong, theme,
                               voided ? &AppTheme::textMuted : &AppTheme::accent, T::Weight::bold, card);
    amount->setObjectName(QStringLiteral("historyOrderTotal"));
    top->addWidget(amount);
    layout->addLayout(top);

    layout->addWidget(textLabel(ShiftTexts::formatDateTime(H::businessTime(order)), T::Type::small, theme,
                                &AppTheme::textSecondary, T::Weight::regular, card));

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(T::Space::md);
    // The chips sit in a host of their own that takes the spare width and wraps them, so many
    // chips make the card taller instead of squeezing the buttons.
    auto* chipsHost = new QWidget(card);
    auto* chips = new FlowLayout(chipsHost, T::Space::sm, T::Space::xs);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->addWidget(
        chip(Checkout::shownTenderName(H::paymentLabel(order)), theme.textSecondary, theme.hover, chipsHost));
    const AppTheme::Chip service = theme.serviceTypeChip(H::serviceType(order));
    chips->addWidget(chip(H::serviceType(order), service.ink, service.face, chipsHost));
    // An empty text means there is no discount to show, and no chip is made.
    if (const QString discount = H::discountChip(order, money); !discount.isEmpty())
        chips->addWidget(chip(discount, theme.warningText, theme.warningSoft, chipsHost));
    if (voided) {
        QLabel* mark = chip(::tr(QStringLiteral("voided")), theme.onBrand, theme.danger, chipsHost);
        mark->setObjectName(QStringLiteral("historyVoidedChip"));
        chips->addWidget(mark);
    }
    bottom->addWidget(chipsHost, 1, Qt::AlignVCenter);

    if (canVoid) {
        auto* voidButton = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("void"))), card);
        voidButton->setObjectName(QStringLiteral("historyVoid"));
        voidButton->setCursor(Qt::PointingHandCursor);
        // Keeps a second void from being started here while one is running. The value is read
        // once, so the button becomes usable again through a rebuild.
        voidButton->setEnabled(!m_state.shifts().isVoidingOrder());
        Look::textButton(voidButton, theme, &AppTheme::dangerInk, T::Size::touch, T::Type::body);
        Look::keyRing(voidButton, theme);
        // Captures the id by value, because the order reference is gone by the time of the click.
        connect(voidButton, &QPushButton::clicked, this, [this, id] { startVoid(this, id); });
        bottom->addWidget(voidButton, 0, Qt::AlignBottom);
    }
    auto* receipt = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("receipt"))), card);
    receipt->setObjectName(QStringLiteral("historyReceipt"));
    receipt->setCursor(Qt::PointingHandCursor);
    Look::button(receipt, theme, Look::Button::secondary, T::Size::touch, T::Type::body);
    Look::enterPresses(receipt);
    // Copies the order into the handler. The reference points into the store's list, which can be
    // replaced before the click.
    connect(receipt, &QPushButton::clicked, this, [this, order, canVoid] { openReceipt(this, order, canVoid); });
    bottom->addWidget(receipt, 0, Qt::AlignBottom);
    layout->addLayout(bottom);
    return card;
}

// A static coroutine with a weak pointer: the sheet can be closed and deleted while the picker is
// open, and a plain this would then dangle.
QCoro::Task<void> SalesHistorySheet::pickRange(QPointer<SalesHistorySheet> self)
{
    Shifts& shifts = self->m_state.shifts();
    const QDateTime today = DateHelper::getNowInTz7();
    // With no stored range the picker starts on today's business date at both ends.
    const auto stored = shifts.historyDateRange.value_or(std::pair(today, today));
    const DateRangeDialog::Range initial{stored.first.date(), stored.second.date()};
    const bool dark = self->m_state.settings().isDarkMode;
    const std::optional<DateRangeDialog::Range> chosen =
        co_await DateRangeDialog::pick(self, dark, initial, QDate(2020, 1, 1), QDate(2100, 1, 1));
    // Either the sheet has gone or no range was chosen. In both cases the stored range and the
    // list stay as they were.
    if (!self || !chosen)
        co_return;
    // Kept as business-clock days: only their dates count.
    shifts.historyDateRange =
        std::pair(QDateTime(chosen->first, QTime(0, 0), Qt::UTC), QDateTime(chosen->second, QTime(0, 0), Qt::UTC));
    // The row shows the new days at once, before the filters are applied.
    self->refreshFilters();
    shifts.applyHistoryFilters();
}

// The order comes by value so that the coroutine owns it across the wait; a rebuild meanwhile may
// delete the card along with the copy in its handler. The sheet itself is not touched after the
// wait.
QCoro::Task<void> SalesHistorySheet::openReceipt(QPointer<SalesHistorySheet> self, Json order, bool canVoid)
{
    if (!self->m_screen)
        co_return;
    co_await PastOrderReceipt::show(self->m_screen, self->m_state, order, canVoid);
}

// Needs only the id. Nothing is redrawn here after the void, since the list follows
// Shifts::changed.
QCoro::Task<void> SalesHistorySheet::startVoid(QPointer<SalesHistorySheet> self, int orderId)
{
    if (!self->m_screen)
        co_return;
    co_await PastOrderReceipt::voidOrder(self->m_screen, self->m_state, orderId);
}

QCoro::Task<void> SalesHistorySheet::show(QWidget* screen, PosState& state)
{
    LayerStack* stack = LayerStack::of(screen);
    // Without a layer stack there is nowhere to open the sheet, and the reading is not started
    // either.
    if (!stack)
        co_return;
    // Started before the sheet is built and not awaited, so the sheet can open while the reading
    // runs. The constructor draws whatever state the store is in, and later changes arrive by
    // signal.
    state.shifts().fetchHistoryOrders();
    co_await stack->openModal(new SalesHistorySheet(state, screen), true);
}
