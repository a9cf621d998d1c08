/*
 * Draws the language button and its menu, and ties both to the store. A click on a menu row runs
 * the callback given by openMenu(), which leads to choose(): that closes the menu and sets the
 * language in the settings. The store's change signal then runs rebuild(), which hands the button,
 * and the menu if one is open, the current row and theme. Both find that row through shownRow(),
 * so they agree. The menu is a child of the host it covers, not of the selector, so the selector
 * has to close it itself.
 */
#include "ui/language_selector_widget.h"

#include "l10n/app_localizations.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {
const QSize buttonFlagSize(24, 16);
const QSize menuFlagSize(30, 20);
constexpr int menuWidth = 220;
constexpr int rowHeight = 48;
constexpr int cardPadding = 6;
constexpr int shadowMargin = 10;

// Flags are drawn once per size and screen density; the menu and every button reuse them.
QPixmap flagPixmap(const QString& path, const QSize& size, qreal dpr)
{
    static QHash<QString, QPixmap> cache;
    // The light or dark mode is not part of the key, because the edge colour below comes from the
    // light theme in both. A colour that followed the mode would have to be added here.
    const QString cacheKey = QStringLiteral("%1@%2x%3@%4").arg(path).arg(size.width()).arg(size.height()).arg(dpr);
    const auto found = cache.constFind(cacheKey);
    if (found != cache.constEnd())
        return *found;
    // The bitmap is in physical pixels: 24x16 at a density of 2 is 48x32. Once the ratio is set
    // the painter works in logical units, so the box, radius and pen need no scaling.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(size));
    QPainterPath rounded;
    rounded.addRoundedRect(box, 3, 3);
    p.setClipPath(rounded);
    QSvgRenderer(path).render(&p, box);
    p.setClipping(false);
    // A hairline keeps the white parts of a flag apart from a white background.
    p.setPen(QPen(AppTheme::light().flagEdge, 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards, the 1 px pen lies wholly inside the pixmap instead of being cut at its
    // edge.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    // Painting ends before the pixmap is copied, so the cache and the caller share the finished
    // image.
    p.end();
    cache.insert(cacheKey, pixmap);
    return pixmap;
}

QFont uiFont(int pixelSize, bool bold)
{
    QFont font(QString::fromLatin1(AppFonts::family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
} // namespace

// The face of the chooser: flag, short label and a small downward arrow.
class LanguageButton : public QAbstractButton {
public:
    LanguageButton(bool onHeaderBar, QWidget* parent) : QAbstractButton(parent), m_onHeaderBar(onHeaderBar)
    {
        setObjectName(QStringLiteral("languageButton"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        Look::enterPresses(this);
        // Has Qt repaint when the pointer enters or leaves, which the underMouse() test in
        // paintEvent() relies on.
        setAttribute(Qt::WA_Hover);
    }

    void present(const LanguageSelectorWidget::Row& row, bool dark)
    {
        m_row = row;
        m_dark = dark;
        setText(row.label);
        // The label's width is part of sizeHint(), so a new language can change the button's size.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(uiFont(14, true));
        // From left to right: inset, flag, gap, label, gap, arrow, inset. A 30 px label gives 12 +
        // 24 + 8 + 30 + 6 + 10 + 10 = 100. paintEvent() steps through its own offsets, so a change
        // there has to be matched here.
        return {12 + buttonFlagSize.width() + 8 + fm.horizontalAdvance(m_row.label) + 6 + 10 + 10,
                AppTheme::Size::touch};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = AppTheme::forMode(m_dark);
        const bool hot = underMouse() || isDown();
        QColor face, border, ink;
        if (m_onHeaderBar) {
            face = hot ? theme.onBarFaceHot : theme.onBarFace;
            border = theme.onBarBorder;
            ink = theme.onBrand;
        } else {
            face = hot ? (m_dark ? theme.surface.lighter(125) : theme.inputFill) : theme.surface;
            border = theme.chooserBorder;
            ink = theme.onSurface;
            // A soft shadow under the face, left out on a header bar.
            p.setPen(Qt::NoPen);
            // The two passes end 3 and 2 px above the widget's bottom and the face 4 px above it,
            // so 1 and 2 px of shadow show below the face.
            for (int i = 1; i <= 2; ++i) {
                p.setBrush(theme.chooserShadow);
                p.drawRoundedRect(QRectF(rect()).adjusted(1, 1 + i, -1, -4 + i), 10, 10);
            }
        }
        // On a header bar, which draws no shadow, the face fills the whole touch area; elsewhere
        // the shadow takes the bottom few pixels of it.
        const QRectF body = m_onHeaderBar ? QRectF(rect()) : QRectF(rect()).adjusted(1, 1, -1, -4);
        p.setPen(QPen(border, 1));
        p.setBrush(face);
        p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

        qreal x = body.left() + 11;
        const qreal midY = body.center().y();
        const QPixmap flag = flagPixmap(m_row.flag, buttonFlagSize, devicePixelRatioF());
        p.drawPixmap(QPointF(x, midY - buttonFlagSize.height() / 2.0), flag);
        x += buttonFlagSize.width() + 8;

        p.setPen(ink);
        p.setFont(uiFont(14, true));
        const qreal labelWidth = QFontMetricsF(p.font()).horizontalAdvance(m_row.label);
        p.drawText(QRectF(x, body.top(), labelWidth + 2, body.height()), Qt::AlignVCenter | Qt::AlignLeft, m_row.label);
        x += labelWidth + 7;

        QPainterPath arrow;
        arrow.moveTo(x, midY - 2);
        arrow.lineTo(x + 4, midY + 2);
        arrow.lineTo(x + 8, midY - 2);
        p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arrow);
    }

private:
    bool m_onHeaderBar;
    bool m_dark = false;
    // Empty until the first present(), which the selector's constructor reaches through rebuild().
    LanguageSelectorWidget::Row m_row;
};

// One language in the open menu: flag and native name; the current one is tinted, its name bold
// in the accent colour, with a check mark at the end.
class LanguageMenuRow : public QAbstractButton {
public:
    LanguageMenuRow(const LanguageSelectorWidget::Row& row, QWidget* parent) : QAbstractButton(parent), m_row(row)
    {
        setObjectName(QStringLiteral("languageRow_") + row.code);
        setProperty("code", row.code);
        setText(row.name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        Look::enterPresses(this);
        setAttribute(Qt::WA_Hover);
        // LanguageMenu::placeBelow() works out the card's height from rowHeight without asking the
        // layout, so a row must have exactly this height.
        setFixedHeight(rowHeight);
    }

    void mark(bool current, bool dark)
    {
        m_current = current;
        m_dark = dark;
        setProperty("current", current);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = AppTheme::forMode(m_dark);
        const QColor accent = theme.chosenInk;
        const QRectF box = QRectF(rect()).adjusted(0, 1, 0, -1);
        QColor tint = Qt::transparent;
        // The current row keeps its tint under the pointer; hover shows on the other rows only.
        if (m_current)
            tint = theme.chosenRow;
        else if (underMouse() || isDown())
            tint = theme.rowHover;
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(box, 8, 8);

        qreal x = box.left() + 12;
        const qreal midY = box.center().y();
        p.drawPixmap(QPointF(x, midY - menuFlagSize.height() / 2.0),
                     flagPixmap(m_row.flag, menuFlagSize, devicePixelRatioF()));
        x += menuFlagSize.width() + 12;

        p.setFont(uiFont(15, m_current));
        p.setPen(m_current ? accent : theme.onSurface);
        p.drawText(QRectF(x, box.top(), box.right() - x - 36, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   m_row.name);

        if (m_current) {
            // The check runs from 28 to 15.5 px before the right edge, inside the 36 px that the
            // name's rectangle leaves free.
            const qreal cx = box.right() - 22;
            QPainterPath check;
            check.moveTo(cx - 6, midY);
            check.lineTo(cx - 1.5, midY + 4.5);
            check.lineTo(cx + 6.5, midY - 4.5);
            p.setPen(QPen(accent, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(check);
        }
    }

private:
    LanguageSelectorWidget::Row m_row;
    bool m_current = false;
    bool m_dark = false;
};

// The open menu. It covers the whole window so that a tap anywhere outside the card closes it
// without a change, and draws the card just below the button.
class LanguageMenu : public QWidget {
public:
    LanguageMenu(QWidget* host, std::function<void(const QString&)> onChoose, std::function<void()> onDismiss)
        : QWidget(host), m_onDismiss(std::move(onDismiss))
    {
        setObjectName(QStringLiteral("languageMenu"));
        // Presses on the menu stop here instead of going on to the host widget beneath it.
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::StrongFocus);
        m_card = new QWidget(this);
        m_card->setObjectName(QStringLiteral("languageMenuCard"));
        auto* column = new QVBoxLayout(m_card);
        column->setContentsMargins(shadowMargin + cardPadding, shadowMargin + cardPadding, shadowMargin + cardPadding,
                                   shadowMargin + cardPadding);
        column->setSpacing(2);
        // The items keep the order of rows(), so an index from shownRow() is also an index into
        // m_rows; mark() and focusRow() depend on that.
        for (const auto& row : LanguageSelectorWidget::rows()) {
            auto* item = new LanguageMenuRow(row, m_card);
            QObject::connect(item, &QAbstractButton::clicked, this, [onChoose, code = row.code] { onChoose(code); });
            column->addWidget(item);
            m_rows.append(item);
        }
        // The card is a plain QWidget, so its shadow and face are painted from this object's
        // eventFilter().
        m_card->installEventFilter(this);
    }

    void mark(int currentRow, bool dark)
    {
        m_dark = dark;
        for (int i = 0; i < m_rows.size(); ++i)
            m_rows.at(i)->mark(i == currentRow, dark);
        m_card->update();
    }

    // The keyboard starts on the language in use.
    void focusRow(int row)
    {
        if (row >= 0 && row < m_rows.size())
            m_rows.at(row)->setFocus(Qt::OtherFocusReason);
    }

    // Places the card below the anchor, kept inside the window.
    void placeBelow(const QWidget* anchor)
    {
        setGeometry(parentWidget()->rect());
        // The card widget includes room for its shadow. Its width is 220 + 2 * 10 = 240, and three
        // rows give a height of 3 * 50 + 12 + 20 = 182.
        const QSize cardSize(menuWidth + 2 * shadowMargin,
                             m_rows.size() * (rowHeight + 2) + 2 * cardPadding + 2 * shadowMargin);
        // mapTo() needs the menu's parent to be an ancestor of the anchor. openMenu() sees to that
        // by taking the layer stack around the selector, or its window.
        const QPoint topLeft = anchor->mapTo(parentWidget(), QPoint(0, anchor->height()));
        // Moving left by the shadow's margin lines up the visible card, not its shadow, with the
        // button's left edge.
        int x = topLeft.x() - shadowMargin;
        if (x + cardSize.width() > width())
            x = anchor->mapTo(parentWidget(), QPoint(anchor->width(), 0)).x() - cardSize.width() + shadowMargin;
        // If the card would run past the right side, the step above lines up the right edges
        // instead: in a 1000 px window a button from 850 to 950 gives 950 - 240 + 10 = 720. The
        // inner qMax keeps the bounds in order when the window is narrower than the card, which
        // then starts at 0.
        x = qBound(0, x, qMax(0, width() - cardSize.width()));
        // The visible card starts 6 px below the button. In a low window it moves up, over the
        // button if need be, but not above the top.
        const int y = qMin(topLeft.y() + 6 - shadowMargin, qMax(0, height() - cardSize.height()));
        m_card->setGeometry(QRect(QPoint(x, y), cardSize));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_card && event->type() == QEvent::Paint) {
            QPainter p(m_card);
            p.setRenderHint(QPainter::Antialiasing);
            const AppTheme& theme = AppTheme::forMode(m_dark);
            const QRectF card =
                QRectF(m_card->rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
            for (int i = shadowMargin; i >= 1; --i) {
                // Layers that darken towards the card.
                QColor layer = theme.popupShadow;
                // The outermost layer adds nothing to the alpha and the innermost adds 9 / 2 = 4.
                // As the layers overlap, the shadow also builds up towards the card.
                layer.setAlpha(layer.alpha() + (shadowMargin - i) / 2);
                p.setPen(Qt::NoPen);
                p.setBrush(layer);
                // The layers sit low: the widest reaches 8 px out at the sides, 6 above and 10
                // below, which is just the margin kept for it.
                p.drawRoundedRect(card.adjusted(-i + 2, -i + 4, i - 2, i), 12 + i, 12 + i);
            }
            p.setPen(QPen(theme.popupBorder, 1));
            p.setBrush(theme.surface);
            p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
            // False lets the card's own paint handling go on; the rows are children and paint over
            // this face.
            return false;
        }
        return QWidget::eventFilter(watched, event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // The card's geometry includes its shadow margin, so a press on the shadow or between two
        // rows leaves the menu open.
        if (!m_card->geometry().contains(event->position().toPoint()))
            m_onDismiss();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Keys without a meaning here go no further, since the event stays accepted and is not
        // passed to the base class.
        if (event->key() == Qt::Key_Escape)
            m_onDismiss();
        else if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
            focusNextPrevChild(event->key() == Qt::Key_Down);
    }

    // Tab and the arrows go round the languages: the screen behind the open menu is out of reach.
    bool focusNextPrevChild(bool next) override
    {
        // QWidget hands a child's request to move the focus up to its parent, so Tab pressed on a
        // row arrives here too.
        const QWidget* focused = QApplication::focusWidget();
        const auto row = std::find(m_rows.cbegin(), m_rows.cend(), focused);
        const qsizetype at = row == m_rows.cend() ? -1 : row - m_rows.cbegin();
        const qsizetype count = m_rows.size();
        // Must come before the remainder below, which would divide by zero.
        if (count == 0)
            return true;
        // With no row focused, forward starts at the first and backward at the last. Going back
        // adds count - 1 rather than subtracting 1, so the remainder is never negative: from row 0
        // of 3, (0 + 2) % 3 = 2.
        const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
        m_rows.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    QWidget* m_card;
    QList<LanguageMenuRow*> m_rows;
    std::function<void()> m_onDismiss;
    bool m_dark = false;
};

const QList<LanguageSelectorWidget::Row>& LanguageSelectorWidget::rows()
{
    // Built on the first call and kept until the program ends, so references to the list stay
    // valid.
    static const QList<Row> all = [] {
        QList<Row> list;
        for (const Language& language : AppLocalizations::languages())
            list.append({language.code, language.ownName, language.shortName, language.flag});
        return list;
    }();
    return all;
}

int LanguageSelectorWidget::shownRow(const QString& selectedLanguage)
{
    // Both sides are normalised, so two spellings of a code match when they normalise to the same
    // one.
    const QString wanted = AppLocalizations::normalizeLanguageCode(selectedLanguage);
    for (int i = 0; i < rows().size(); ++i)
        if (AppLocalizations::normalizeLanguageCode(rows().at(i).code) == wanted)
            return i;
    // Row 0 has to exist: rebuild() passes this index straight to rows().at(), so the table needs
    // at least one language.
    return 0;
}

LanguageSelectorWidget::LanguageSelectorWidget(PosState& state, bool onHeaderBar, QWidget* parent)
    : QWidget(parent), m_state(state), m_onHeaderBar(onHeaderBar), m_button(new LanguageButton(onHeaderBar, this))
{
    setObjectName(QStringLiteral("languageSelector"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &LanguageSelectorWidget::openMenu);
    connect(&m_state, &PosState::changed, this, &LanguageSelectorWidget::rebuild);
    // Fills the button for the first time; later calls come from the store's signal.
    rebuild();
}

// The menu belongs to its host and its callbacks hold `this`, so it must not outlive the selector.
// The button still exists here, as child widgets are destroyed after this body, so closeMenu() can
// give it the focus.
LanguageSelectorWidget::~LanguageSelectorWidget() { closeMenu(); }

QSize LanguageSelectorWidget::sizeHint() const { return m_button->sizeHint(); }

QWidget* LanguageSelectorWidget::menu() const { return m_menu; }

void LanguageSelectorWidget::openMenu()
{
    // One menu at a time. The QPointer also turns null if the host is destroyed with the menu in
    // it.
    if (m_menu)
        return;
    // Inside the window's layers when there are any, so the menu stays part of the one surface.
    QWidget* host = LayerStack::of(this);
    if (!host)
        host = window();
    m_menu = new LanguageMenu(
        host, [this](const QString& code) { choose(code); }, [this] { closeMenu(); });
    m_menu->mark(shownRow(m_state.settings().selectedLanguage), m_state.settings().isDarkMode);
    m_menu->placeBelow(m_button);
    m_menu->show();
    m_menu->raise();
    // The menu takes the focus first, then passes it to the current row.
    m_menu->setFocus();
    m_menu->focusRow(shownRow(m_state.settings().selectedLanguage));
}

void LanguageSelectorWidget::closeMenu()
{
    if (!m_menu)
        return;
    // The keyboard goes back to the chooser, not out of the menu into the screen behind it.
    if (QWidget* focused = QApplication::focusWidget(); focused && (focused == m_menu || m_menu->isAncestorOf(focused)))
        m_button->setFocus(Qt::OtherFocusReason);
    m_menu->hide();
    // Closing can start inside a row's clicked signal or the menu's own event handler, so the
    // object has to last until those return.
    m_menu->deleteLater();
    // Cleared at once, so openMenu() can build a new menu before the old one is deleted.
    m_menu = nullptr;
}

void LanguageSelectorWidget::choose(const QString& code)
{
    // `code` refers to the copy held by the clicked row's connection. It is still valid after this
    // call because closeMenu() only schedules the deletion.
    closeMenu();
    // Also for the current row: the store sends its notification either way.
    m_state.settings().setLanguage(code);
}

void LanguageSelectorWidget::rebuild()
{
    const int shown = shownRow(m_state.settings().selectedLanguage);
    m_button->present(rows().at(shown), m_state.settings().isDarkMode);
    // Looked up again on each change, so the tooltip follows the language too.
    m_button->setToolTip(::tr(QStringLiteral("select_language")));
    // A menu that is open during a change takes over the new mark and theme without being rebuilt.
    if (m_menu)
        m_menu->mark(shown, m_state.settings().isDarkMode);
    // sizeHint() comes from the button, whose label may have changed width, so the surrounding
    // layout has to ask again.
    updateGeometry();
}
