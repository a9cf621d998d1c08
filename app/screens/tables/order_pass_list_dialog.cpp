/*
 * Builds and drives a dialog that lists unpaid order passes as tappable cards, fitted to the
 * window it is shown over. The first show measures the surrounding layer and starts a fetch; when
 * that ends, the list is read from the store and one card is built per order. The refresh button
 * starts another fetch, and a generation number lets only the latest one end the loading state.
 * Store changes also cause a redraw, except while a fetch is running. Tapping a card starts
 * loading that order and closes the dialog with the pass code as its result.
 */
#include "screens/tables/order_pass_list_dialog.h"

#include "l10n/app_localizations.h"
#include "models/json_read.h"
#include "models/money_format.h"
#include "models/order_status.h"
#include "services/shown_text.h"
#include "shell/date_helper.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace {
using Json = nlohmann::ordered_json;

constexpr int kSpacing = 12;

// A missing key and a JSON null both give the fallback, but an empty string counts as a value and
// is passed on, so callers that care must test for it, as timeOf does.
QString textOf(const Json& object, const char* key, const QString& fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    return JsonRead::textForm(*it);
}

// Only a real JSON number is taken. A number sent as text, such as "12.50", gives the fallback, as
// does null or a missing key.
double numberOf(const Json& object, const char* key, double fallback)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

// A missing, null or non-array "orderItems" counts as no lines, the same as an empty array.
bool hasLines(const Json& order)
{
    const auto it = order.find("orderItems");
    return it != order.end() && it->is_array() && !it->empty();
}

QLabel* badge(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    Look::chipLabel(label, colour, AppTheme::tinted(colour, AppTheme::Tint::soft), AppTheme::Type::caption,
                    AppTheme::Weight::bold, AppTheme::Radius::small + 1, AppTheme::Space::xxs, AppTheme::Space::md);
    return label;
}

// One pass; the whole card is the tap target.
class PassCard : public QFrame {
public:
    PassCard(QString passCode, std::function<void(const QString&)> onChoose, QWidget* parent)
        : QFrame(parent), m_passCode(std::move(passCode)), m_onChoose(std::move(onChoose))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The tap counts on release and only inside the card, so sliding off before letting go cancels
    // it.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // The callback runs from a local copy because choosing can lead to a redraw that
            // retires this card. The pass code is still read from the card itself, which works
            // because setCards puts off the deletion.
            const auto onChoose = m_onChoose;
            onChoose(m_passCode);
        }
    }

private:
    QString m_passCode;
    std::function<void(const QString&)> m_onChoose;
};
} // namespace

// Cards in rows of a fixed number of columns, each card a fixed ratio wider than high; the
// grid grows as tall as its rows so that the scroll area around it scrolls.
class OrderPassGrid : public QWidget {
public:
    explicit OrderPassGrid(QWidget* parent) : QWidget(parent) { }

    // place() divides by both values, so `columns` must be at least 1 and `ratio` above zero.
    void setShape(int columns, double ratio)
    {
        m_columns = columns;
        m_ratio = ratio;
        place();
    }
    int columns() const { return m_columns; }
    // Replaces the shown cards. The new ones must already be children of the grid, since they are
    // neither reparented here nor put in a layout.
    void setCards(const QList<QWidget*>& cards)
    {
        // A card may be the one whose tap is being handled: let it go once that returns.
        for (QWidget* card : m_cards) {
            // Redraws number their cards from 0 again, so a retired card gives up its name at
            // once; otherwise a lookup by name could find it instead of its successor until it is
            // deleted.
            card->setObjectName(QString());
            card->hide();
            card->deleteLater();
        }
        m_cards = cards;
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        for (QWidget* card : cards)
            card->show();
        place();
    }
    const QList<QWidget*>& cards() const { return m_cards; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    // Positions the cards by hand from the current width. With 624 px and 3 columns, the two gaps
    // take 24, so a card is 200 wide and, at ratio 1.6, 125 high. Must run again whenever the
    // width, the shape or the cards change.
    void place()
    {
        const int w = width();
        const int cardWidth = std::max(1, (w - (m_columns - 1) * kSpacing) / m_columns);
        const int cardHeight = std::max(1, int(std::lround(cardWidth / m_ratio)));
        for (int i = 0; i < m_cards.size(); ++i) {
            const int row = i / m_columns;
            const int column = i % m_columns;
            m_cards[i]->setGeometry(column * (cardWidth + kSpacing), row * (cardHeight + kSpacing), cardWidth,
                                    cardHeight);
        }
        // Rounds up, so a part-filled row counts: 7 cards in 3 columns give 3 rows. With cards 125
        // high, that makes 3 * 125 + 2 * 12 = 399 px. The resizable scroll area respects this
        // minimum, which is what makes it scroll rather than squeeze the grid.
        const int rows = (int(m_cards.size()) + m_columns - 1) / m_columns;
        setMinimumHeight(rows > 0 ? rows * cardHeight + (rows - 1) * kSpacing : 0);
    }

    QList<QWidget*> m_cards;
    int m_columns = 3;
    double m_ratio = 1.6;
};

// A date that is present but does not parse also falls back to the current time, so the card
// always has a time to show.
QString OrderPassListDialog::timeOf(const Json& order)
{
    const QString raw = textOf(order, "orderDate", QString());
    QDateTime time = raw.isEmpty() ? DateHelper::getNowInTz7() : DateHelper::parseUtcToTz7(raw);
    if (!time.isValid())
        time = DateHelper::getNowInTz7();
    return time.toString(QStringLiteral("HH:mm"));
}

OrderPassListDialog::OrderPassListDialog(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("orderPassListDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const bool dark = state.settings().isDarkMode;
    const AppTheme& theme = AppTheme::forMode(dark);
    Look::dialogCard(this, theme);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    auto* title = new ElidedLabel(this);
    title->setText(::tr(QStringLiteral("unpaid_order_pass_invoices")));
    Look::text(title, theme, AppTheme::Type::heading, &AppTheme::title, AppTheme::Weight::bold);
    titleRow->addWidget(title, 1);
    auto* refreshButton = new QPushButton(QStringLiteral("\u21BB"), this);
    refreshButton->setObjectName(QStringLiteral("orderPassRefresh"));
    refreshButton->setToolTip(::tr(QStringLiteral("refresh")));
    refreshButton->setFixedSize(m_titleHeight, m_titleHeight);
    refreshButton->setCursor(Qt::PointingHandCursor);
    Look::glyphButton(refreshButton, theme, &AppTheme::accent, &AppTheme::divider, m_titleHeight,
                      AppTheme::Type::title);
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    titleRow->addWidget(refreshButton);
    layout->addLayout(titleRow);

    m_body = new QStackedWidget(this);
    auto* spinnerPage = new QWidget(m_body);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    auto* spinner = new BusySpinner(AppTheme::Size::touch - 8, theme.accent, spinnerPage);
    spinner->setObjectName(QStringLiteral("orderPassSpinner"));
    spinnerLayout->addStretch();
    spinnerLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    m_slow = SlowWaitLine::underSpinner(theme, spinnerPage);
    spinnerLayout->addWidget(m_slow);
    spinnerLayout->addStretch();
    // The spinner page has to be added first, because redraw() selects it by index 0; the other
    // two pages are selected by pointer.
    m_body->addWidget(spinnerPage);

    m_empty = new QLabel(::tr(QStringLiteral("no_unpaid_order_pass_invoices")), m_body);
    m_empty->setObjectName(QStringLiteral("orderPassEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    Look::text(m_empty, theme, AppTheme::Type::bodyStrong, &AppTheme::bodyMedium);
    m_body->addWidget(m_empty);

    m_scroll = new QScrollArea(m_body);
    m_grid = new OrderPassGrid(m_scroll);
    m_grid->setObjectName(QStringLiteral("orderPassGrid"));
    m_scroll->setWidget(m_grid);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::clearScrollArea(m_scroll);
    KineticScroll::enable(m_scroll);
    m_body->addWidget(m_scroll);
    layout->addWidget(m_body, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* close = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("close"))), this);
    // Kept because fitToScreen() needs the button's height to work out how much is left for the
    // body.
    m_close = close;
    close->setObjectName(QStringLiteral("orderPassClose"));
    close->setCursor(Qt::PointingHandCursor);
    close->setMinimumWidth(120);
    Look::button(close, theme, Look::Button::secondary, AppTheme::Size::touch, AppTheme::Type::body);
    connect(close, &QPushButton::clicked, this, [this] { done(); });
    actions->addWidget(close);
    layout->addLayout(actions);

    // Live updates and service-type switches fetch the list too; show whatever it holds now.
    connect(&m_state, &PosState::changed, this, [this] {
        // Changes during a fetch are skipped, so the spinner stays; the redraw at the end of the
        // fetch reads the list as it is by then.
        if (!m_loading)
            redraw();
    });
    // m_loading starts as true, so this only selects the spinner page. The fetch itself waits for
    // showEvent().
    redraw();
}

void OrderPassListDialog::show(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        return;
    stack->openModal(new OrderPassListDialog(state)); // not awaited
}

int OrderPassListDialog::columnCount() const { return m_grid->columns(); }

// Measures the watched layer or window. The dialog's own window stands in while nothing is
// watched, or once the watched widget has been destroyed.
int OrderPassListDialog::screenWidth() const
{
    if (m_watched)
        return m_watched->width();
    return window()->width();
}

int OrderPassListDialog::screenHeight() const
{
    if (m_watched)
        return m_watched->height();
    return window()->height();
}

// The surrounding layer is looked up here and not in the constructor, because show() creates the
// dialog without a parent. Lookup, event filter and first fit happen once, even if the dialog is
// hidden and shown again.
void OrderPassListDialog::showEvent(QShowEvent* event)
{
    ModalDialog::showEvent(event);
    if (!m_watched) {
        m_watched = LayerStack::of(this);
        if (!m_watched)
            m_watched = window();
        // When the dialog is its own window, watching itself would feed the resizes made by
        // fitToScreen() back into fitToScreen().
        if (m_watched != this)
            m_watched->installEventFilter(this);
        fitToScreen();
    }
    // Starts the first fetch only. If refresh() was already called before the dialog was shown,
    // m_started prevents a second one.
    if (m_loading && !m_started)
        refresh();
}

bool OrderPassListDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched && event->type() == QEvent::Resize)
        fitToScreen();
    return ModalDialog::eventFilter(watched, event);
}

void OrderPassListDialog::fitToScreen()
{
    const int w = screenWidth();
    const int h = screenHeight();
    const bool narrow = isNarrow(w);
    const int side = narrow ? 16 : 24;
    layout()->setContentsMargins(side, 18, side, 18);
    // The layer keeps 16 px round every dialog; the box gives way where the window is smaller
    // than the box and the dialog's own frame.
    const QSize wanted = narrow ? QSize(int(w * 0.95), int(h * 0.70)) : QSize(700, 480);
    // Height taken by everything but the body: top and bottom margins, the two gaps between the
    // three rows, the title row and the button. With a spacing of 14 that is 100 px plus the
    // button's height. The 18s must match the margins set above.
    const int chrome = 18 + 18 + 2 * layout()->spacing() + m_titleHeight + m_close->sizeHint().height();
    const QSize room(w - 32 - 2 * side, h - 32 - chrome);
    // On a 1024 px wide screen there is room for 944, so the body gets its 700. On a narrow screen
    // the room, width less 64, is always below 95 %: 500 px gives 436. The lower bound of 1 keeps
    // the size valid in a tiny window.
    m_body->setFixedSize(wanted.boundedTo(room).expandedTo(QSize(1, 1)));
    m_grid->setShape(narrow ? 1 : 3, narrow ? 2.2 : 1.6);
    adjustSize();
    // Centred again in the layer's barrier, as the layer places every dialog.
    if (QWidget* barrier = parentWidget()) {
        const QSize size = sizeHint().boundedTo(barrier->size() - QSize(32, 32)).expandedTo(QSize(1, 1));
        // A dialog 748 px wide in a barrier of 1024 starts at x = 138.
        setGeometry(
            QRect(QPoint((barrier->width() - size.width()) / 2, (barrier->height() - size.height()) / 2), size));
    }
}

// The flags are set before redraw() so that it shows the spinner. Raising the generation makes any
// fetch still running outdated: if the button is pressed during fetch 1, only fetch 2 may end the
// loading.
void OrderPassListDialog::refresh()
{
    m_started = true;
    m_loading = true;
    m_slow->settle(); // a new reading, counted afresh
    redraw();
    fetch(++m_generation); // not awaited
}

QCoro::Task<void> OrderPassListDialog::fetch(int generation)
{
    // The dialog can be destroyed while the coroutine is suspended. After the co_await, this
    // pointer must be tested before any member is touched, which is why it comes first in the
    // check below.
    QPointer<OrderPassListDialog> self(this);
    QString failure;
    try {
        co_await m_state.tables().fetchActiveOrderPassOrders();
    } catch (const std::exception& error) {
        // The message is only stored here and shown after the check below, so a closed dialog or
        // an outdated fetch reports nothing.
        failure = QString::fromUtf8(error.what()).remove(QStringLiteral("Exception: "));
    }
    // A dialog closed meanwhile leaves the fetched list to the store; an older fetch that ends
    // after a refresh leaves the spinner to the newer one.
    if (!self || generation != m_generation)
        co_return;
    // Cleared before redraw(), which would otherwise select the spinner again. After a failure
    // too, the store's present list is shown, with the error on top.
    m_loading = false;
    redraw();
    if (!failure.isEmpty())
        ToastService::error(ShownText::message(failure));
}

// Selects the page from m_loading and the store's list, and rebuilds every card from scratch.
void OrderPassListDialog::redraw()
{
    m_slow->follow(m_loading);
    if (m_loading) {
        m_body->setCurrentIndex(0);
        return;
    }
    const QList<Json> orders = m_state.tables().activeOrderPassOrders();
    if (orders.isEmpty()) {
        m_grid->setCards({});
        m_body->setCurrentWidget(m_empty);
        return;
    }

    const bool dark = m_state.settings().isDarkMode;
    const AppTheme& theme = AppTheme::forMode(dark);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(AppTheme::Type::label);
    QList<QWidget*> cards;
    int index = 0;
    for (const Json& order : orders) {
        const QString code = textOf(order, "passCode", QStringLiteral("N/A"));
        auto* card = new PassCard(
            code, [this](const QString& chosen) { choose(chosen); }, m_grid);
        const QString name = QStringLiteral("orderPassCard%1").arg(index++);
        card->setObjectName(name);
        card->setAttribute(Qt::WA_StyledBackground);
        const QString status = textOf(order, "status", toText(OrderStatus::pending));
        // Billing orders take the statusFree colour and all others statusBilling, including those
        // without a status, which count as pending. The same colour serves the border, the
        // background wash and the status badge.
        const QColor colour = isText(status, OrderStatus::billing) ? theme.statusFree : theme.statusBilling;
        Look::box(card, AppTheme::tinted(colour, AppTheme::Tint::wash), colour, 2, AppTheme::Radius::control);
        auto* body = new QVBoxLayout(card);
        body->setContentsMargins(12, 10, 12, 10);
        body->setSpacing(4);

        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        auto* statusBadge = badge(ShownText::status(status).toUpper(), colour, card);
        statusBadge->setObjectName(QStringLiteral("statusBadge"));
        top->addWidget(statusBadge);
        const bool filled = hasLines(order);
        auto* itemsBadge = badge(::tr(QString::fromLatin1(filled ? "items_header" : "empty_caps")),
                                 filled ? theme.statusInfo : theme.statusIdle, card);
        itemsBadge->setObjectName(QStringLiteral("itemsBadge"));
        top->addWidget(itemsBadge);
        top->addStretch();
        auto* time = new QLabel(timeOf(order), card);
        time->setObjectName(QStringLiteral("passTime"));
        Look::text(time, theme, AppTheme::Type::small, &AppTheme::bodyMedium);
        top->addWidget(time);
        body->addLayout(top);

        body->addStretch();
        auto* number = new ElidedLabel(card);
        number->setObjectName(QStringLiteral("passOrderNumber"));
        number->setText(textOf(order, "orderNumber", QStringLiteral("N/A")));
        Look::text(number, theme, AppTheme::Type::heading, &AppTheme::bodyLarge, AppTheme::Weight::bold);
        body->addWidget(number);

        auto* bottom = new QHBoxLayout;
        auto* passCode = new QLabel(code, card);
        passCode->setObjectName(QStringLiteral("passCode"));
        passCode->setFont(mono);
        Look::text(passCode, theme, AppTheme::Type::label, &AppTheme::bodyMedium);
        bottom->addWidget(passCode);
        bottom->addStretch();
        auto* total = new QLabel(m_state.money().formatPrice(numberOf(order, "totalAmount", 0)), card);
        total->setObjectName(QStringLiteral("passTotal"));
        total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Look::text(total, theme, AppTheme::Type::bodyStrong, &AppTheme::statusOccupied, AppTheme::Weight::bold);
        bottom->addWidget(total);
        body->addLayout(bottom);
        cards.append(card);
    }
    m_grid->setCards(cards);
    m_body->setCurrentWidget(m_scroll);
}

// `passCode` refers to the string inside the tapped card and is read again after done(), so the
// card has to outlive this call.
void OrderPassListDialog::choose(const QString& passCode)
{
    m_state.order().loadOrderByPassCode(passCode); // not awaited: the cart panel shows the load
    done(passCode);
    ToastService::success(ShownText::withDetail(::tr(QStringLiteral("loaded_pass_code")), passCode));
}
