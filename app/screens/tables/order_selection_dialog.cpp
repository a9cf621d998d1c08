#include "screens/tables/order_selection_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/word_breaks.h"
#include "models/json_read.h"
#include "models/order_status.h"
#include "services/shown_text.h"
#include "state/order_json.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/kit/word_wrap_label.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
using Json = nlohmann::ordered_json;

QString textOf(const Json& object, const char* key, const QString& fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    return JsonRead::textForm(*it);
}

double numberOf(const Json& object, const char* key, double fallback)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

// One order as a card; the whole card is the tap target. Tab or the arrows reach it and Enter or
// Space choose it, as a tap does.
class OrderCard : public QFrame {
public:
    OrderCard(int orderId, std::function<void(int)> onChoose, std::function<void(QWidget*, int)> onStep,
              QWidget* parent)
        : QFrame(parent), m_orderId(orderId), m_onChoose(std::move(onChoose)), m_onStep(std::move(onStep))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint()))
            m_onChoose(m_orderId);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            m_onChoose(m_orderId);
        else if (key == Qt::Key_Up || key == Qt::Key_Down) // before the list would scroll on them
            m_onStep(this, key == Qt::Key_Down ? 1 : -1);
        else
            QFrame::keyPressEvent(event);
    }

private:
    int m_orderId;
    std::function<void(int)> m_onChoose;
    std::function<void(QWidget*, int)> m_onStep;
};

// A word wider than the card's text (a long name with no space in it) cannot wrap: it would widen
// every card and push their totals out of the dialog, so it is cut with an ellipsis instead. Khmer,
// written without spaces, is no such word: the label wraps it between its words.
QString fittedWords(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words)
        if (metrics.horizontalAdvance(word) > width
            && std::none_of(word.cbegin(), word.cend(), WordBreaks::isKhmerLetter))
            word = metrics.elidedText(word, Qt::ElideRight, width);
    return words.join(QLatin1Char(' '));
}

constexpr int selectionWidth = 448;
constexpr int selectionMargins = 24 + 18;
constexpr int orderCardPadding = 14;

// The order's number and its status as a chip.
QLayout* cardHead(int id, const Json& order, const AppTheme& theme, QWidget* card)
{
    auto* top = new QHBoxLayout;
    auto* number = new QLabel(QStringLiteral("#%1").arg(id), card);
    Look::text(number, theme, AppTheme::Type::lead, &AppTheme::statusFree, AppTheme::Weight::bold);
    top->addWidget(number);
    top->addStretch();
    const QString status = textOf(order, "status", toText(OrderStatus::pending));
    const QColor chip = isText(status, OrderStatus::billing) ? theme.statusBilling : theme.statusOccupied;
    auto* statusChip = new QLabel(ShownText::status(status), card);
    Look::chipLabel(statusChip, chip, AppTheme::tinted(chip, AppTheme::Tint::soft), AppTheme::Type::small,
                    AppTheme::Weight::semiBold, AppTheme::Radius::medium, AppTheme::Space::xs - 1, AppTheme::Space::lg);
    top->addWidget(statusChip);
    return top;
}

// "Total:" and the order's total at the card's two ends.
QLayout* cardTotalRow(int id, const Json& order, const AppTheme& theme, QWidget* card)
{
    auto* bottom = new QHBoxLayout;
    auto* totalLabel = new QLabel(::tr(QStringLiteral("total_colon")), card);
    Look::text(totalLabel, theme, AppTheme::Type::body, &AppTheme::bodyLarge);
    bottom->addWidget(totalLabel);
    bottom->addStretch();
    auto* total = new QLabel(OrderSelectionDialog::totalOf(order), card);
    total->setObjectName(QStringLiteral("orderTotal%1").arg(id));
    Look::text(total, theme, AppTheme::Type::bodyStrong, &AppTheme::bodyLarge, AppTheme::Weight::bold);
    bottom->addWidget(total);
    return bottom;
}

// A card's head, its items in words fitted to `textWidth`, and its total.
void fillOrderCard(QFrame* card, int id, const Json& order, const AppTheme& theme, int textWidth)
{
    card->setObjectName(QStringLiteral("orderCard%1").arg(id));
    card->setAttribute(Qt::WA_StyledBackground);
    Look::box(card, theme, &AppTheme::card, &AppTheme::divider, 1, AppTheme::Radius::control);
    auto* body = new QVBoxLayout(card);
    body->setContentsMargins(orderCardPadding, 12, orderCardPadding, 12);
    body->setSpacing(6);
    body->addLayout(cardHead(id, order, theme, card));
    auto* summary = new WordWrapLabel(QString(), card);
    summary->setObjectName(QStringLiteral("orderSummary%1").arg(id));
    Look::text(summary, theme, AppTheme::Type::small, &AppTheme::bodyMedium);
    summary->ensurePolished(); // the style's font measures the words
    summary->setText(fittedWords(OrderSelectionDialog::summaryOf(order), summary->fontMetrics(), textWidth));
    body->addWidget(summary);
    body->addLayout(cardTotalRow(id, order, theme, card));
}
} // namespace

QString OrderSelectionDialog::summaryOf(const Json& order)
{
    QStringList parts;
    const auto rows = order.find("orderItems");
    if (rows != order.end() && rows->is_array()) {
        for (const Json& row : *rows) {
            if (!row.is_object())
                continue;
            const QString name = textOf(row, "productName", QString());
            if (OrderJson::isModifierRow(name))
                continue;
            const double quantity = numberOf(row, "quantity", 1);
            parts << QStringLiteral("%1x %2").arg(qint64(std::round(quantity))).arg(name);
        }
    }
    const QString summary = parts.join(QStringLiteral(", "));
    return summary.size() > 60 ? summary.left(57) + QStringLiteral("...") : summary;
}

QString OrderSelectionDialog::totalOf(const Json& order)
{
    return QLatin1Char('$') + QString::number(numberOf(order, "subTotal", 0), 'f', 2);
}

OrderSelectionDialog::OrderSelectionDialog(PosState& state, const TableModel& table, const QList<Json>& orders,
                                           QWidget* parent)
    : ModalDialog(parent), m_state(state), m_table(table)
{
    setObjectName(QStringLiteral("orderSelectionDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    Look::dialogCard(this, theme);
    setFixedWidth(selectionWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 18, 24);
    layout->setSpacing(12);
    const QString titleText = ::tr(QStringLiteral("select_order_table")) + QStringLiteral(" - ") + table.name;
    layout->addLayout(
        DialogTitleRow::create(this, titleText, QStringLiteral("orderSelectionClose"), theme, 18, [this] { done(); }));
    m_scroll = buildCardList(orders, theme);
    layout->addWidget(m_scroll);
    if (!m_cards.isEmpty())
        setFirstFocus(m_cards.first());
}

QScrollArea* OrderSelectionDialog::buildCardList(const QList<Json>& orders, const AppTheme& theme)
{
    // What a card's text may take: the dialog less its margins, the card's frame and padding and
    // a scroll bar that may show.
    const int textWidth = selectionWidth - selectionMargins - 2 * (orderCardPadding + 1)
        - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    auto* list = new QWidget(this);
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    for (const Json& order : orders) {
        const int id = int(numberOf(order, "id", 0));
        auto* card = new OrderCard(
            id, [this](int chosen) { choose(chosen); }, [this](QWidget* from, int step) { stepFrom(from, step); },
            list);
        m_cards << card;
        fillOrderCard(card, id, order, theme, textWidth);
        cards->addWidget(card);
    }

    auto* scroll = new QScrollArea(this);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    Look::clearScrollArea(scroll);
    KineticScroll::enable(scroll);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list shrinks to its cards and scrolls only when the window is too low for them.
    list->adjustSize();
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), 520));
    return scroll;
}

void OrderSelectionDialog::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !m_cards.isEmpty()) {
        stepFrom(nullptr, key == Qt::Key_Down ? 1 : -1);
        event->accept();
        return;
    }
    ModalDialog::keyPressEvent(event);
}

void OrderSelectionDialog::stepFrom(QWidget* card, int step)
{
    // From no card, Down goes to the first and Up to the last; the ends hold; the list follows.
    const int at = m_cards.indexOf(card);
    const int last = int(m_cards.size()) - 1;
    const int next = at < 0 ? (step > 0 ? 0 : last) : std::clamp(at + step, 0, last);
    m_cards[next]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    m_scroll->ensureWidgetVisible(m_cards[next], 0, 0);
}

bool OrderSelectionDialog::acceptByKey() { return pressFocusedButton(); }

bool OrderSelectionDialog::rejectByKey()
{
    done();
    return true;
}

void OrderSelectionDialog::choose(int orderId)
{
    m_state.tables().selectTable(m_table, orderId); // not awaited: the cart shows the loading itself
    done(orderId);
}

void OrderSelectionDialog::show(QWidget* anchor, PosState& state, const TableModel& table, const QList<Json>& orders)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        return;
    stack->openModal(new OrderSelectionDialog(state, table, orders), true); // not awaited
}
