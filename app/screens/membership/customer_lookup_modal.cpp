/*
 * Shows a modal search for customers and attaches the chosen one to the active order. Opening the
 * dialog or changing the search text calls loadCustomers, which shows the spinner and starts a
 * fetch with a new generation number. The fetch keeps its answer only if the dialog still exists
 * and no later search has begun. showResults then picks one page of a stack from the loading flag,
 * the error text and the customer list, in that order, and builds the rows afresh. Pressing a
 * row's button attaches an active customer and closes the dialog, while an inactive one only
 * brings up an error.
 */
#include "screens/membership/customer_lookup_modal.h"

#include "l10n/app_localizations.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/dialog_scroll.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

using T = AppTheme;

namespace {
constexpr int dialogWidth = 520;
// Lower limit of the dialog's height in placement; it holds even when the room left is smaller.
constexpr int shortest = 200;
constexpr int scrollingBelow = 250; // the content keeps this height and scrolls in less room
constexpr int inputHeight = 52;
constexpr int markSize = 18;
constexpr int avatarSize = 40;

// The values are used as indexes into the results stack, so a new page needs its place both here
// and in the order in which buildResults adds the pages.
enum Page { spinnerPage, errorPage, emptyPage, listPage };

QLabel* iconLabel(AppIcons::Kind kind, int size, const QColor& ink, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(AppIcons::pixmap(kind, size, ink));
    label->setFixedSize(size, size);
    return label;
}

// A small rounded label whose background is a light tint of its own ink, so one colour is enough
// to style it.
QLabel* chip(const QString& text, const QColor& ink, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    Look::chipLabel(label, ink, T::tinted(ink, T::Tint::wash), T::Type::caption, T::Weight::bold, T::Radius::small,
                    T::Space::xxs, T::Space::sm);
    return label;
}

// The pages other than the list centre their content under the search field, not the bar's strip.
void keepOutOfBarRoom(QLayout* page)
{
    QMargins margins = page->contentsMargins();
    // Adds to the margin the layout already has, so a page that sets its own margins must do that
    // before this call.
    margins.setRight(margins.right() + DialogScroll::barRoom);
    page->setContentsMargins(margins);
}

QWidget* noCustomersPage(const AppTheme& theme, QWidget* parent)
{
    auto* empty = new QWidget(parent);
    empty->setObjectName(QStringLiteral("customerLookupEmpty"));
    auto* emptyLayout = new QVBoxLayout(empty);
    keepOutOfBarRoom(emptyLayout);
    emptyLayout->addStretch();
    emptyLayout->addWidget(iconLabel(AppIcons::Kind::personOff, 48, theme.textMuted, empty), 0, Qt::AlignHCenter);
    auto* emptyText = new QLabel(::tr(QStringLiteral("no_customers_found")), empty);
    emptyText->setWordWrap(true);
    emptyText->setAlignment(Qt::AlignCenter);
    Look::text(emptyText, theme, T::Type::body, &AppTheme::textSecondary);
    emptyLayout->addWidget(emptyText);
    emptyLayout->addStretch();
    return empty;
}

// The name, then the group's chip and an inactive chip.
QHBoxLayout* titleLine(const CustomerModel& customer, const QColor& groupColor, const AppTheme& theme, QWidget* row)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(T::Space::sm);
    auto* name = new ElidedLabel(row);
    name->setObjectName(QStringLiteral("customerName"));
    name->setText(customer.name);
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred); // its full width when there is room
    Look::text(name, theme, T::Type::bodyStrong, &AppTheme::title, T::Weight::bold);
    line->addWidget(name); // the chips follow the name; the name gives way first
    if (customer.customerGroup) {
        QLabel* groupChip = chip(customer.customerGroup->name, groupColor, row);
        groupChip->setObjectName(QStringLiteral("customerGroupChip"));
        line->addWidget(groupChip);
    }
    if (!customer.isActive) {
        QLabel* inactive = chip(::tr(QStringLiteral("inactive")), theme.dangerInk, row);
        inactive->setObjectName(QStringLiteral("customerInactiveChip"));
        line->addWidget(inactive);
    }
    // Takes up the spare width, so the chips stay next to the name instead of drifting to the far
    // end of the row.
    line->addStretch(1);
    return line;
}

// The phone, when there is one, and the loyalty points.
QHBoxLayout* detailsLine(const CustomerModel& customer, const AppTheme& theme, QWidget* row)
{
    auto* details = new QHBoxLayout;
    details->setSpacing(T::Space::xs);
    // Icon, number and the gap after them are left out together, so the points start at the left
    // edge when there is no phone.
    if (!customer.phone.isEmpty()) {
        details->addWidget(iconLabel(AppIcons::Kind::phone, 14, theme.textSecondary, row));
        auto* phone = new QLabel(customer.phone, row);
        Look::text(phone, theme, T::Type::small, &AppTheme::textSecondary);
        details->addWidget(phone);
        details->addSpacing(T::Space::xl);
    }
    details->addWidget(iconLabel(AppIcons::Kind::star, 14, theme.statusBilling, row));
    auto* points =
        new QLabel(AppLocalizations::fill(::tr(QStringLiteral("points_count")),
                                          {{QStringLiteral("count"), QString::number(customer.loyaltyPoints)}}),
                   row);
    points->setObjectName(QStringLiteral("customerPoints"));
    Look::text(points, theme, T::Type::small, &AppTheme::textSecondary);
    details->addWidget(points);
    details->addStretch();
    return details;
}
} // namespace

// Builds the head, the search field and the results stack inside a scrolling content widget, then
// starts the first load. The theme is read once here for these fixed parts, while the rows read it
// when they are built.
CustomerLookupModal::CustomerLookupModal(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("customerLookupModal"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = T::forMode(state.settings().isDarkMode);
    Look::dialogCard(this, theme);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    // The minimum height is what makes the wrapper scroll: in less room the content keeps its size
    // instead of being squeezed.
    content->setMinimumHeight(scrollingBelow);
    outer->addWidget(DialogScroll::wrap(content, theme, QStringLiteral("customerLookupScroll"), this));

    // The results reach into the right margin by the strip the list's bar takes, and the head
    // keeps out of it, so the rows end where the search field ends, with a bar or without.
    auto* layout = new QVBoxLayout(content);
    // The right margin is short by the bar's strip, and the head and search row each add that
    // strip back, so their right edge ends at the full block margin.
    layout->setContentsMargins(T::Space::block, T::Space::block, T::Space::block - DialogScroll::barRoom,
                               T::Space::block);
    layout->setSpacing(T::Space::section);
    QHBoxLayout* head = DialogTitleRow::create(
        content, ::tr(QStringLiteral("attach_customer")), QStringLiteral("customerLookupClose"), theme,
        T::Type::heading, [this] { done(); }, T::Size::touch);
    head->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    layout->addLayout(head);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    searchRow->addWidget(buildSearch(theme, content));
    layout->addLayout(searchRow);
    layout->addWidget(buildResults(theme, content), 1);

    // Must come last: it goes through showResults, which uses the slow line and the results stack
    // made above.
    loadCustomers();
}

// The search field with its mark inside at the start and a clear mark at the end.
QLineEdit* CustomerLookupModal::buildSearch(const AppTheme& theme, QWidget* parent)
{
    m_input = new QLineEdit(parent);
    m_input->setObjectName(QStringLiteral("customerSearch"));
    m_input->setPlaceholderText(::tr(QStringLiteral("customer_search_hint")));
    Look::lineEdit(m_input, theme, T::Type::body, inputHeight);
    // The palette is changed after the styling call and starts from the field's current one, so
    // only the placeholder colour differs.
    QPalette palette = m_input->palette();
    palette.setColor(QPalette::PlaceholderText, theme.textMuted);
    m_input->setPalette(palette);
    // The layout sits on the line edit itself, which puts the search mark and the clear button
    // inside the field's frame.
    auto* inside = new QHBoxLayout(m_input);
    inside->setContentsMargins(T::Space::xxl, 0, 0, 0);
    inside->setSpacing(0);
    QLabel* mark = iconLabel(AppIcons::Kind::search, 20, theme.accent, m_input);
    // Lets a press on the mark through to the field below, so it places the cursor like a press on
    // the text.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(mark);
    inside->addStretch();
    m_inputClear = new QToolButton(m_input);
    m_inputClear->setObjectName(QStringLiteral("customerSearchClear"));
    m_inputClear->setCursor(Qt::PointingHandCursor);
    // Without focus of its own the button leaves the cursor in the field, so typing can go on
    // right after clearing.
    m_inputClear->setFocusPolicy(Qt::NoFocus);
    m_inputClear->setFixedSize(T::Size::touch, inputHeight - 4);
    m_inputClear->setIconSize(QSize(markSize, markSize));
    m_inputClear->setIcon(AppIcons::pixmap(AppIcons::Kind::cancelCircle, markSize, theme.textSecondary));
    Look::quietGlyph(m_inputClear, theme, &AppTheme::textSecondary, &AppTheme::title, T::Type::body);
    // The field starts out empty; the textChanged handler below shows the button once there is
    // something to clear.
    m_inputClear->hide();
    inside->addWidget(m_inputClear);
    // The layout inside the field does not push the text aside, so margins do: on the left the
    // mark's 20 pixels plus a gap, on the right room for the clear button.
    m_input->setTextMargins(20 + T::Space::lg, 0, T::Size::touch - T::Space::xxl, 0);
    // The clear mark empties the field and the change of text loads the whole list again.
    connect(m_inputClear, &QToolButton::clicked, m_input, &QLineEdit::clear);
    // Every change of text starts a new search without a delay, so several can be under way at
    // once; the generation number in fetch sorts out their answers.
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_inputClear->setVisible(!text.isEmpty());
        loadCustomers(text);
    });
    return m_input;
}

// One page per state of the search, in the order of Page: busy, failed, nothing found, the list.
QStackedWidget* CustomerLookupModal::buildResults(const AppTheme& theme, QWidget* parent)
{
    m_results = new QStackedWidget(parent);
    m_results->setObjectName(QStringLiteral("customerResults"));
    auto* spinnerBox = new QWidget(m_results);
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    keepOutOfBarRoom(spinnerLayout);
    auto* spinner = new BusySpinner(36, theme.accent, spinnerBox);
    spinner->setObjectName(QStringLiteral("customerLookupSpinner"));
    spinnerLayout->addStretch();
    spinnerLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    m_slow = SlowWaitLine::underSpinner(theme, spinnerBox);
    spinnerLayout->addWidget(m_slow);
    spinnerLayout->addStretch();
    m_results->addWidget(spinnerBox);

    auto* errorBox = new QWidget(m_results);
    auto* errorLayout = new QVBoxLayout(errorBox);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    // Called after the margins are set to zero, since it widens the right one; the other way round
    // the strip would be lost.
    keepOutOfBarRoom(errorLayout);
    m_error = new QLabel(errorBox);
    m_error->setObjectName(QStringLiteral("customerLookupError"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    Look::text(m_error, theme, T::Type::body, &AppTheme::dangerInk, T::Weight::medium);
    errorLayout->addWidget(m_error);
    m_results->addWidget(errorBox);

    m_results->addWidget(noCustomersPage(theme, m_results));

    m_list = new QScrollArea(m_results);
    m_list->setObjectName(QStringLiteral("customerList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Lets the rows take the width of the view. With the horizontal bar off, that is what makes a
    // long name shorten instead of running out of sight.
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::thinScrollArea(m_list, theme);
    KineticScroll::enable(m_list);
    // A finger that moves the list wants to see it, not the on-screen keyboard.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [] { QGuiApplication::inputMethod()->hide(); });
    m_results->addWidget(m_list);
    return m_results;
}

// Centres the dialog in the room above the on-screen keyboard. In an area of 1000 by 800 without a
// keyboard it is 520 wide and 680 high (85 percent of 800) at 240, 60. A keyboard of 300 leaves
// 800 - 300 - 32 = 468 for the height and puts the top at 16.
QRect CustomerLookupModal::placement(const QSize& area) const
{
    const int width = std::max(1, std::min(dialogWidth, area.width() - 24));
    const int keyboard = int(QGuiApplication::inputMethod()->keyboardRectangle().height());
    // Never below shortest, because clamp on the next line needs its upper limit to be at least
    // the lower one.
    const int tallest = std::max(shortest, int(area.height() * 0.85));
    const int height = std::clamp(area.height() - keyboard - 32, shortest, tallest);
    // The top is held at 0, so a dialog taller than the room left runs over at the bottom and its
    // head stays visible.
    return {QPoint((area.width() - width) / 2, std::max(0, (area.height() - keyboard - height) / 2)),
            QSize(width, height)};
}

// Turns six hex digits, with or without "#", into an opaque colour: "#3366CC" becomes 0xFF3366CC.
// Other lengths, such as the short form "#36C", give none, and the caller picks the fallback.
std::optional<QColor> CustomerLookupModal::hexToColor(const QString& code)
{
    const QString digits = QString(code).remove(QLatin1Char('#'));
    if (digits.size() != 6)
        return std::nullopt;
    // Checked digit by digit: the number reader would also take blanks, signs and "0x".
    const bool hex = std::all_of(digits.begin(), digits.end(),
                                 [](QChar c) { return c.unicode() < 128 && std::isxdigit(c.unicode()); });
    if (!hex)
        return std::nullopt;
    // The high byte is the alpha; without it the colour would be fully transparent.
    return QColor::fromRgba(0xFF000000u | digits.toUInt(nullptr, 16));
}

// Writes the shortest digits that give the same number back, with at least one decimal: 10 becomes
// "10.0" and 7.5 stays "7.5". A text in exponent form is left alone, as ".0" after the exponent
// would spoil it.
QString CustomerLookupModal::percentText(double percentage)
{
    QString text = QString::number(percentage, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Puts the dialog into its busy state and starts the request. The flag and the error are set
// before showResults, which decides by them, so the spinner replaces an earlier error at once.
void CustomerLookupModal::loadCustomers(std::optional<QString> query)
{
    m_loading = true;
    m_errorText.clear();
    m_slow->settle(); // each search is its own request, counted afresh
    showResults();
    // The number is raised before it is passed, so this fetch holds the newest one and those still
    // running no longer match.
    fetch(std::move(query), ++m_generation); // not awaited
}

// Waits for one search and takes over its answer if it is still the latest. When "a" runs as
// generation 5 and "an" as 6, a late answer for "a" finds 6 in m_generation and is dropped,
// whichever arrives first.
QCoro::Task<void> CustomerLookupModal::fetch(std::optional<QString> query, int generation)
{
    // Tested before m_generation after the wait, because reading that member needs the dialog to
    // exist.
    QPointer<CustomerLookupModal> self(this);
    ActiveOrder& order = m_state.order();
    QList<CustomerModel> customers;
    QString failure;
    try {
        customers = co_await order.searchCustomers(std::move(query));
    } catch (const std::exception& error) {
        // The failure is kept in a local until the generation is known, so an overtaken search
        // cannot put its error on screen.
        failure = ShownText::withDetail(::tr(QStringLiteral("failed_load_customers")), QString::fromUtf8(error.what()));
    }
    // A closed dialog keeps nothing; an answer overtaken by a later search is dropped.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    // Replaced on success only; an empty answer is a success too and leads to the page for nothing
    // found.
    if (failure.isEmpty())
        m_customers = customers;
    m_errorText = failure; // the earlier list stays behind the error until the next answer
    showResults();
}

// Chooses the page for the present state. Loading goes before an error and an error before the
// list, so older customers kept in m_customers do not show while either applies.
void CustomerLookupModal::showResults()
{
    // Told on each pass, before the early returns, so the slow line learns of the end of a load as
    // well as its start.
    m_slow->follow(m_loading);
    if (m_loading) {
        m_results->setCurrentIndex(spinnerPage);
        return;
    }
    if (!m_errorText.isEmpty()) {
        m_error->setText(m_errorText);
        m_results->setCurrentIndex(errorPage);
        return;
    }
    if (m_customers.isEmpty()) {
        m_results->setCurrentIndex(emptyPage);
        return;
    }
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    // The rows are built from scratch each time, so names, colours and the selected mark reflect
    // the state at this moment.
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("customerRows"));
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype i = 0; i < m_customers.size(); ++i) {
        // The line goes before each row but the first, so three customers get two lines and none
        // hangs at an end.
        if (i > 0) {
            auto* rule = new QWidget(rows);
            rule->setFixedHeight(1);
            Look::fill(rule, theme, &AppTheme::divider);
            column->addWidget(rule);
        }
        column->addWidget(buildRow(m_customers.at(i), rows));
    }
    // Keeps a short list at the top instead of spreading its rows over the height of the view.
    column->addStretch();
    m_list->setWidget(rows); // the earlier rows go with their widget
    DialogScroll::keepBarRoom(m_list);
    m_results->setCurrentIndex(listPage);
}

// Lays out one customer: a round avatar, the name line, the details and, for a group with a
// discount, the discount line, then the button.
QWidget* CustomerLookupModal::buildRow(const CustomerModel& customer, QWidget* parent)
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    const std::optional<CustomerGroupModel>& group = customer.customerGroup;
    // Falls back to the theme's colour both without a group and when the group's code is not six
    // hex digits.
    const QColor groupColor = group ? hexToColor(group->colorCode).value_or(theme.statusInfo) : theme.statusInfo;

    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("customerRow_") + QString::number(customer.id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(T::Space::xs, T::Space::lg, T::Space::xs, T::Space::lg);
    line->setSpacing(T::Space::xl);

    // Uses the first character in upper case, so "maria" shows "M"; an empty name would leave the
    // circle blank and shows "?".
    auto* avatar = new QLabel(customer.name.isEmpty() ? QStringLiteral("?") : customer.name.left(1).toUpper(), row);
    avatar->setFixedSize(avatarSize, avatarSize);
    avatar->setAlignment(Qt::AlignCenter);
    // A radius of half the size, 20 of 40, makes the square label a circle. A grouped customer
    // gets a different tint from one without a group.
    Look::chipLabel(avatar, groupColor, T::tinted(groupColor, group ? T::Tint::mark : T::Tint::wash), T::Type::lead,
                    T::Weight::bold, avatarSize / 2, 0, 0);
    line->addWidget(avatar, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(T::Space::xs);
    text->addLayout(titleLine(customer, groupColor, theme, row));
    text->addLayout(detailsLine(customer, theme, row));
    // A group with a discount of zero gets no line, so the row promises nothing.
    if (group && group->discountPercentage > 0) {
        auto* discount =
            new QLabel(AppLocalizations::fill(::tr(QStringLiteral("tier_auto_discount")),
                                              {{QStringLiteral("percent"), percentText(group->discountPercentage)}}),
                       row);
        discount->setObjectName(QStringLiteral("customerTierDiscount"));
        Look::text(discount, theme, T::Type::small, &AppTheme::statusFree, T::Weight::semiBold);
        text->addWidget(discount);
    }
    line->addLayout(text, 1);
    line->addWidget(buildAttachButton(customer, row), 0, Qt::AlignVCenter);
    return row;
}

// Attach, or Selected for the customer on the order, or a dead Inactive that says why.
QPushButton* CustomerLookupModal::buildAttachButton(const CustomerModel& customer, QWidget* row)
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    const std::optional<CustomerModel>& attached = m_state.order().selectedCustomer();
    // Compared by id, since the order holds its own customer record; with none attached no row
    // counts as selected.
    const bool selected = attached && attached->id == customer.id;
    auto* button = new QPushButton(row);
    button->setObjectName(QStringLiteral("customerAttach_") + QString::number(customer.id));
    button->setCursor(Qt::PointingHandCursor);
    // Tested before the selection, so an inactive customer shows as inactive even when already on
    // the order. The button stays enabled, which lets pressRowButton explain the refusal.
    if (!customer.isActive) {
        button->setText(::tr(QStringLiteral("inactive")));
        Look::solidButton(button, theme, &AppTheme::disabledFace, &AppTheme::disabledInk, T::Size::touch,
                          T::Type::label);
    } else if (selected) {
        button->setText(::tr(QStringLiteral("customer_selected")));
        Look::solidButton(button, theme, &AppTheme::statusIdle, &AppTheme::onBrand, T::Size::touch, T::Type::label);
    } else {
        button->setText(::tr(QStringLiteral("attach")));
        Look::solidButton(button, theme, &AppTheme::statusInfo, &AppTheme::onBrand, T::Size::touch, T::Type::label);
    }
    button->setMinimumWidth(88);
    // The customer is captured by value, because m_customers can be replaced by a later search and
    // a reference into it would dangle.
    connect(button, &QPushButton::clicked, this, [this, customer] { pressRowButton(customer); });
    return button;
}

// Carries out the press for whichever state the button shows. The selected customer is not treated
// apart: pressing it attaches the same record again and closes the dialog.
void CustomerLookupModal::pressRowButton(const CustomerModel& customer)
{
    if (!customer.isActive) {
        ToastService::error(
            ShownText::withDetail(::tr(QStringLiteral("cannot_attach_inactive_customer")), customer.name));
        // Returns before done, so the dialog stays open for another choice.
        return;
    }
    m_state.order().attachCustomer(customer);
    done();
}

// Finishes when the dialog closes and carries no answer: a choice is found on the order, and
// closing without one leaves the order as it was. Without a layer stack for the anchor it returns
// at once.
QCoro::Task<void> CustomerLookupModal::open(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    co_await stack->openModal(new CustomerLookupModal(state), true);
}
