/*
 * Turns the suggested cash amounts for the order's total into a row of chips and writes a picked
 * amount into the checkout entry. Refreshing rebuilds the chips when the active cash field's
 * currency or the total differs from the last build, then sets the marks from the cash received. A
 * tap goes through a chip's click handler to the entry and ends in the edited signal. Key presses
 * on a chip pass through the event filter to chipKey, which moves the focus, hands it back to the
 * pane or clicks the chip.
 */
#include "screens/checkout/checkout_quick_cash.h"

#include "models/currency_code.h"
#include "models/money_format.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/checkout/checkout_entry.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/edge_fade.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace {
using T = AppTheme;

// A chip is as wide as its own amount needs in the bolder face of a chosen chip, as the style
// pads and frames it on this display (font metrics differ between displays), and never narrower:
// an amount is never cut, and a row with no room for every chip scrolls sideways (and says so).
void fitChipToItsAmount(QPushButton* chip)
{
    // Style sheet fonts and padding reach a widget when it is polished, so the font read next
    // would be the wrong one without this.
    chip->ensurePolished();
    QFont bold = chip->font();
    bold.setWeight(QFont::Bold);
    const QFontMetrics metrics(bold);
    QStyleOptionButton option;
    option.initFrom(chip);
    option.text = chip->text();
    const QSize text(metrics.horizontalAdvance(chip->text()), metrics.height());
    const int whole = chip->style()->sizeFromContents(QStyle::CT_PushButton, &option, text, chip).width();
    // The larger of the two widths wins, so switching between the plain and the bold face when the
    // mark moves does not change the chip's minimum.
    chip->setMinimumWidth(std::max(whole, chip->sizeHint().width()));
    chip->setSizePolicy(QSizePolicy::Minimum, chip->sizePolicy().verticalPolicy());
}
} // namespace

// The resizable box fills the viewport but never goes below its layout's minimum, so chips that
// need more width than there is overflow and scroll. Both scroll bars are hidden, yet the
// horizontal one still holds the position that refresh() and the focus handling move.
CheckoutQuickCash::CheckoutQuickCash(PosState& state, CheckoutEntry& entry, QWidget* parent)
    : QScrollArea(parent), m_state(state), m_entry(entry)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(T::Size::touch + T::Space::xs);
    setObjectName(QStringLiteral("quickCashRow"));
    Look::clearScrollArea(this);
    setFocusPolicy(Qt::NoFocus);
    KineticScroll::enable(this);
    m_box = new QWidget;
    m_box->setObjectName(QStringLiteral("quickCash"));
    auto* row = new QHBoxLayout(m_box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(T::Space::md);
    row->addStretch();
    setWidget(m_box);
    // Chips past the pane's side are cut there: the side says that the row goes on.
    EdgeFade::attach(this, AppTheme::forMode(state.settings().isDarkMode));
}

// The first call always builds: m_currency starts at -1, while the flag compared with it is 0 for
// dollars or 1 for riel.
void CheckoutQuickCash::refresh()
{
    const Checkout& checkout = m_state.checkout();
    const bool riel = m_entry.activeField() == CheckoutEntry::Field::cashKhr;
    const auto currency = riel ? Checkout::CashCurrency::khr : Checkout::CashCurrency::usd;
    const double total = m_state.order().total();
    if (m_currency != int(riel) || m_total != total) {
        // Read before the old chips are deleted, since the focus goes with them.
        const bool keyboardOnChips =
            std::any_of(m_chips.cbegin(), m_chips.cend(), [](const QPushButton* chip) { return chip->hasFocus(); });
        m_currency = int(riel);
        m_total = total;
        const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
        qDeleteAll(m_chips);
        m_chips.clear();
        m_values = checkout.quickCashAmounts(currency);
        // True when the field's currency is the base one. With a dollar base, the riel field gives
        // true != true, so false and the secondary format; the dollar field gives false != true,
        // so the base format.
        const bool inBase = riel != (m_state.money().baseCurrency == CurrencyCode::usd);
        auto* row = static_cast<QHBoxLayout*>(m_box->layout());
        for (int i = 0; i < m_values.size(); ++i) {
            const double amount = m_values[i];
            const QString text =
                inBase ? m_state.money().formatPrice(amount) : m_state.money().formatSecondaryPrice(amount);
            auto* button = new QPushButton(Look::buttonLabel(text), m_box);
            button->setObjectName(QStringLiteral("quickCash_%1").arg(i));
            // Reached by the keyboard only: a tap leaves the keys with the pane.
            button->setFocusPolicy(Qt::TabFocus);
            button->installEventFilter(this);
            button->setCursor(Qt::PointingHandCursor);
            button->setCheckable(true);
            button->setMinimumHeight(T::Size::touch);
            Look::choiceChip(button, theme);
            fitChipToItsAmount(button);
            // Currency and amount are captured by value, so a chip keeps entering what its label
            // shows, whatever m_values holds later.
            connect(button, &QPushButton::clicked, this, [this, currency, amount] {
                m_entry.applyQuickCash(currency == Checkout::CashCurrency::khr, amount);
                emit edited();
            });
            // The stretch added in the constructor stays the last item: each chip goes in just
            // before it, which keeps the amounts in order and packed to the left.
            row->insertWidget(row->count() - 1, button);
            button->show();
            m_chips.append(button);
        }
        horizontalScrollBar()->setValue(0); // new amounts start from the smallest
        // Queued because the new chips are not marked until the end of this function; called
        // directly, takeKeys() would find none checked and settle on the first.
        if (keyboardOnChips)
            QMetaObject::invokeMethod(this, &CheckoutQuickCash::takeKeys, Qt::QueuedConnection);
    }
    const double current = riel ? checkout.cashReceivedKhr() : checkout.cashReceivedUsd();
    // Runs on every refresh, as a click toggles a checkable button by itself and the mark must
    // follow the amount received. Adding 1 to both sides keeps the relative comparison usable near
    // zero: with nothing received, a 20 chip compares 21 with 1 and stays unmarked.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(qFuzzyCompare(m_values[i] + 1, current + 1));
}

void CheckoutQuickCash::takeKeys()
{
    if (m_chips.isEmpty())
        return;
    const auto marked =
        std::find_if(m_chips.cbegin(), m_chips.cend(), [](const QPushButton* chip) { return chip->isChecked(); });
    (marked != m_chips.cend() ? *marked : m_chips.first())->setFocus(Qt::TabFocusReason);
}

// Returns true when the key is used up here. The arrows wrap round: of four chips, Left on the
// first gives (0 + 4 - 1) % 4 = 3, the last, and adding the count keeps the index from going
// negative. The chip must be in m_chips, which eventFilter() checks beforehand.
bool CheckoutQuickCash::chipKey(QPushButton* chip, int key)
{
    const int at = int(m_chips.indexOf(chip));
    const int count = int(m_chips.size());
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up: m_chips[(at + count - 1) % count]->setFocus(Qt::OtherFocusReason); return true;
    case Qt::Key_Right:
    case Qt::Key_Down: m_chips[(at + 1) % count]->setFocus(Qt::OtherFocusReason); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The amount is in: the keys go back to the field, where the next Enter pays.
        emit keysLeave(Qt::OtherFocusReason);
        chip->click();
        return true;
    case Qt::Key_Tab: emit keysLeave(Qt::TabFocusReason); return true;
    case Qt::Key_Backtab: emit keysLeave(Qt::BacktabFocusReason); return true;
    default: return false;
    }
}

bool CheckoutQuickCash::eventFilter(QObject* watched, QEvent* event)
{
    auto* chip = qobject_cast<QPushButton*>(watched);
    if (!chip || !m_chips.contains(chip))
        return QScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn)
        ensureWidgetVisible(chip, 0, 0);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Tab may arrive as Backtab or as Tab with Shift held; both are passed on as
        // Backtab.
        const bool backtab =
            key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        // A held key goes on repeating for Left and Right alone. Repeats of Enter and Space are
        // swallowed, so one long press puts the amount in once; other repeats are left to the
        // button's own handling.
        if (key->isAutoRepeat() && key->key() != Qt::Key_Left && key->key() != Qt::Key_Right)
            return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        return chipKey(chip, backtab ? int(Qt::Key_Backtab) : key->key());
    }
    return false;
}
