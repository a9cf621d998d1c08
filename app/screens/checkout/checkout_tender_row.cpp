#include "screens/checkout/checkout_tender_row.h"

#include "l10n/app_localizations.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
using T = AppTheme;

// Tiles share the row's width less its ends, none narrower than a readable tile; tiles at that
// least width keep a margin on either side and scroll sideways.
constexpr int tenderRowEnds = 16;
constexpr int tenderTileMinimum = 100;
constexpr int tenderTileMargin = 4;
constexpr int tenderBarHeight = 6; // the thin sideways bar under the tiles
constexpr int tenderTileHeight = 64;
constexpr int tenderIconSize = 24;
constexpr int tenderTilePadding = 6;
} // namespace

CheckoutTenderRow::CheckoutTenderRow(PosState& state, bool twoColumns, QWidget* parent)
    : QScrollArea(parent), m_state(state), m_twoColumns(twoColumns)
{
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    setObjectName(QStringLiteral("checkoutTenderRow"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFixedHeight(tenderTileHeight + tenderBarHeight + T::Space::xxs);
    setFocusPolicy(Qt::NoFocus);
    Look::thinScrollArea(this, theme);
    KineticScroll::enable(this);
    m_box = new QWidget;
    m_box->setObjectName(QStringLiteral("checkoutTenders"));
    setWidget(m_box);
    // The tiles follow the row's width.
    viewport()->installEventFilter(this);
}

QColor CheckoutTenderRow::tenderColour(const QString& text, const QColor& fallback)
{
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    if (digits.isEmpty())
        return fallback;
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("FF"));
    bool ok = false;
    const qulonglong argb = digits.toULongLong(&ok, 16);
    if (!ok)
        return fallback;
    return QColor::fromRgba(QRgb(argb & 0xFFFFFFFFu));
}
AppIcons::Kind CheckoutTenderRow::tenderIcon(const QString& icon, const QString& type)
{
    using Kind = AppIcons::Kind;
    const QString s =
        (icon.trimmed().isEmpty() ? (type.isEmpty() ? QStringLiteral("Custom") : type) : icon).trimmed().toLower();
    const auto has = [&s](const char* part) { return s.contains(QLatin1String(part)); };
    if (has("qr"))
        return Kind::qrCode;
    if (has("card") && !has("credit"))
        return Kind::membershipCard;
    if (has("credit") || has("debit"))
        return Kind::creditCard;
    if (has("bank") || has("account"))
        return Kind::bank;
    if (has("phone") || has("mobile") || has("wallet"))
        return Kind::wallet;
    if (has("money") || has("cash"))
        return Kind::banknotes;
    if (has("swap"))
        return Kind::swap;
    return Kind::wallet;
}

void CheckoutTenderRow::refresh()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const QList<Checkout::TenderTab> tabs = m_state.checkout().tenderTabs();
    bool same = tabs.size() == m_tenders.size();
    for (int i = 0; same && i < tabs.size(); ++i)
        same = m_tenders[i]->property("tenderKey").toString() == tabs[i].key.text();
    const bool keyboardOnTabs =
        std::any_of(m_tenders.cbegin(), m_tenders.cend(), [](const QPushButton* tab) { return tab->hasFocus(); });
    if (!same) {
        qDeleteAll(m_tenders);
        m_tenders.clear();
        for (const Checkout::TenderTab& tab : tabs) {
            // The cash tile under its usual name reads in the cashier's language; any other name a
            // back office gave its tender stays as written.
            const bool builtInCash = fromText<PaymentKind>(tab.type) == PaymentKind::cash
                && fromText<PaymentKind>(tab.name) == PaymentKind::cash;
            auto* button = new QPushButton(m_box);
            button->setObjectName(QStringLiteral("tender_") + tab.key.text());
            button->setProperty("tenderKey", tab.key.text());
            // The tile reads top to bottom: the tender's icon, then its name on one line.
            const QString label = builtInCash ? ::tr(QStringLiteral("cash")) : tab.label;
            button->setAccessibleName(label);
            auto* inside = new QVBoxLayout(button);
            inside->setContentsMargins(tenderTilePadding, tenderTilePadding, tenderTilePadding, tenderTilePadding);
            inside->setSpacing(T::Space::xxs);
            auto* icon = new QLabel(button);
            icon->setObjectName(QStringLiteral("tenderIcon"));
            icon->setAlignment(Qt::AlignCenter);
            icon->setProperty("tenderColour", tenderColour(tab.colorHex, theme.tenderFallback));
            icon->setProperty("tenderIconKind", int(tenderIcon(tab.icon, tab.type)));
            auto* name = new QLabel(button);
            name->setObjectName(QStringLiteral("tenderName"));
            name->setAlignment(Qt::AlignCenter);
            name->setProperty("tenderLabel", label);
            for (QLabel* part : {icon, name}) {
                part->setAttribute(Qt::WA_TransparentForMouseEvents);
                inside->addWidget(part);
            }
            // Reached by the keyboard only: a tap leaves the keys with the pane.
            button->setFocusPolicy(Qt::TabFocus);
            button->installEventFilter(this);
            button->setCursor(Qt::PointingHandCursor);
            button->setCheckable(true);
            Look::choiceChip(button, theme);
            connect(button, &QPushButton::clicked, this, [this, key = tab.key] { emit chosen(key); });
            button->show();
            m_tenders.append(button);
        }
    }
    for (int i = 0; i < tabs.size(); ++i) {
        QPushButton* button = m_tenders[i];
        const bool isChosen = m_state.checkout().isSelected(tabs[i]);
        if (!same || button->isChecked() != isChosen) {
            button->setChecked(isChosen);
            dressTender(button, theme);
        }
    }
    if (!same) {
        placeTenders();
        if (keyboardOnTabs)
            focusTenders();
    }
}
void CheckoutTenderRow::dressTender(QPushButton* button, const AppTheme& theme)
{
    const bool on = button->isChecked();
    auto* icon = button->findChild<QLabel*>(QStringLiteral("tenderIcon"));
    const QColor ink = on ? theme.onBrand : icon->property("tenderColour").value<QColor>();
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind(icon->property("tenderIconKind").toInt()), tenderIconSize, ink));
    Look::text(button->findChild<QLabel*>(QStringLiteral("tenderName")), theme, T::Type::small,
               on ? &AppTheme::onBrand : &AppTheme::title, T::Weight::bold);
}
void CheckoutTenderRow::placeTenders()
{
    const int count = int(m_tenders.size());
    if (count == 0)
        return;
    int row = viewport()->width();
    if (row <= 0)
        row = m_twoColumns ? 390 : 370;
    const int share = (row - tenderRowEnds) / count;
    const int tile = std::max(tenderTileMinimum, share);
    // Shared tiles fit by their making, their ends spread between them: margins on top would push
    // the last one past the edge by a few pixels and scroll the row for nothing.
    const int margin = share >= tenderTileMinimum ? 0 : tenderTileMargin;
    const int slot = tile + 2 * margin;
    const int width = std::max(row, count * slot);
    // Room left over is spread evenly before, between and after the tiles.
    const int gap = (width - count * slot) / (count + 1);
    const int height = tenderTileHeight;
    m_box->resize(width, height);
    for (int i = 0; i < count; ++i) {
        QPushButton* button = m_tenders[i];
        button->setGeometry(gap * (i + 1) + slot * i + margin, 0, tile, height);
        // One line: a name longer than its tile ends in an ellipsis and reads whole as a tip.
        auto* name = button->findChild<QLabel*>(QStringLiteral("tenderName"));
        name->ensurePolished();
        const QString label = name->property("tenderLabel").toString();
        const QString shown =
            name->fontMetrics().elidedText(label, Qt::ElideRight, tile - 2 * tenderTilePadding - 2 * 3);
        name->setText(shown);
        button->setToolTip(shown == label ? QString() : label);
    }
}
void CheckoutTenderRow::focusTenders()
{
    if (m_tenders.isEmpty())
        return;
    const auto chosen =
        std::find_if(m_tenders.cbegin(), m_tenders.cend(), [](const QPushButton* tab) { return tab->isChecked(); });
    (chosen != m_tenders.cend() ? *chosen : m_tenders.first())->setFocus(Qt::TabFocusReason);
}
bool CheckoutTenderRow::tenderKey(QPushButton* tab, int key)
{
    const int at = int(m_tenders.indexOf(tab));
    const int count = int(m_tenders.size());
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up: m_tenders[(at + count - 1) % count]->setFocus(Qt::OtherFocusReason); return true;
    case Qt::Key_Right:
    case Qt::Key_Down: m_tenders[(at + 1) % count]->setFocus(Qt::OtherFocusReason); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The keys go back to the pane first: choosing the membership tender opens the card
        // reader, which takes them in its turn.
        emit keysLeave(Qt::OtherFocusReason);
        tab->click();
        return true;
    case Qt::Key_Tab: emit keysLeave(Qt::TabFocusReason); return true;
    case Qt::Key_Backtab: emit keysLeave(Qt::BacktabFocusReason); return true;
    default: return false;
    }
}
bool CheckoutTenderRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport() && event->type() == QEvent::Resize) {
        placeTenders();
        return false;
    }
    auto* tab = qobject_cast<QPushButton*>(watched);
    if (!tab || !m_tenders.contains(tab))
        return QScrollArea::eventFilter(watched, event);
    // A tile the keys reach scrolls into sight.
    if (event->type() == QEvent::FocusIn)
        ensureWidgetVisible(tab, 0, 0);
    // Tab arrives at the row on the chosen tender, wherever the row stands in the focus chain (the
    // arrows move along the row with another reason).
    if (event->type() == QEvent::FocusIn && !tab->isChecked()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            QTimer::singleShot(0, this, [this] { focusTenders(); });
            return false;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat() && key->key() != Qt::Key_Left && key->key() != Qt::Key_Right)
            return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        const bool backtab =
            key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        return tenderKey(tab, backtab ? int(Qt::Key_Backtab) : key->key());
    }
    return false;
}
