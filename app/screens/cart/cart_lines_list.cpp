/*
 * Shows the order's lines as sliding rows and turns mouse and key input into scrolling, row slides
 * and the two tap signals; it changes no line itself. A press opens a gesture, the moves settle
 * what it is, and the release ends it as a slide, a scroll or a tap. Hit tests, the focus ring and
 * the keyboard stops take their places from partRect, so they agree with one another. Slides are
 * stored by row number, so sync has to run after the order changes to drop those that no longer
 * fit their line.
 */
#include "screens/cart/cart_lines_list.h"

#include "models/cart_item.h"
#include "screens/cart/cart_line_delegate.h"
#include "screens/cart/cart_line_geometry.h"
#include "screens/cart/cart_line_metrics.h"
#include "screens/cart/cart_line_text.h"
#include "screens/cart/cart_lines_model.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look_ring.h"
#include "ui/toast_layer.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScroller>
#include <algorithm>

using T = AppTheme;

namespace {
// The comparisons are strict: 10 pixels still count as a tap, 11 begin a drag.
constexpr int slop = 10; // movement before a press becomes a drag

// The mark by which sync tells that a row number still holds the same line. Product 7, quantity 2,
// nothing printed, no comment and one modifier give "7|2|0||1". A missing comment and an empty one
// read the same, and swapping one modifier for another goes unnoticed, since just their number
// counts.
QString identityOf(const CartItem& line)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(line.product.id)
        .arg(line.quantity, 0, 'g', 12)
        .arg(line.printedQuantity, 0, 'g', 12)
        .arg(line.comment.value_or(QString()))
        .arg(line.selectedModifiers.size());
}
} // namespace

// The model comes first because the delegate is handed it; both belong to the list and go with it.
CartLinesList::CartLinesList(PosState& state, QWidget* parent) : QListView(parent), m_state(state)
{
    setObjectName(QStringLiteral("cartLines"));
    m_model = new CartLinesModel(state, this);
    setModel(m_model);
    setItemDelegate(new CartLineDelegate(state, m_model, this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    // The viewport lays its own ground (see paintEvent), so a change inside it, or the flight of
    // a product passing over it, repaints the rows alone and not every panel beneath them.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Rows differ in height, and a drag has to move them by pixels rather than by whole rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A tap does not take the keyboard focus; it comes in by Tab or by a call in code.
    setFocusPolicy(Qt::TabFocus);
    Look::ownRing(this); // round the button the keyboard is on, not the whole list
    // Without tracking, moves arrive just while a button is held, which is all the gestures need.
    setMouseTracking(false);
    // The rows take sideways drags themselves, so the scroller is fed by hand.
    m_scroller = KineticScroll::manual(this);
    // The line at the top is the one a cashier works on next: notices leave it in view.
    ToastLayer::keepClear(this);
}

// Only a repaint follows: the row heights are not measured again.
void CartLinesList::setRules(bool rules)
{
    if (m_rules == rules)
        return;
    m_rules = rules;
    viewport()->update();
}

// The order here is the order on screen, from the left. Quantity 3 with none printed gives remove
// and print; 2 with 2 printed gives voidLine; 3 with 2 printed gives print alone.
QList<CartLinesList::Tile> CartLinesList::tilesFor(const CartItem& line)
{
    QList<Tile> tiles;
    if (line.printedQuantity == 0)
        tiles.append(Tile::remove);
    if (line.printedQuantity > 0 && line.quantity == line.printedQuantity)
        tiles.append(Tile::voidLine);
    if (line.quantity != line.printedQuantity)
        tiles.append(Tile::print);
    return tiles;
}

// Stale slides go before the model announces anything, so the repaint it causes finds the rows
// already closed.
void CartLinesList::sync()
{
    // Rows whose line changed (or moved) start closed.
    const QList<CartItem>& items = m_state.order().items();
    for (auto it = m_slides.begin(); it != m_slides.end();) {
        // The row number is tested first because items.at must not be asked for a row that is
        // gone.
        if (it.key() >= items.size() || identityOf(items.at(it.key())) != it->identity
            || tilesFor(items.at(it.key())).size() != it->tiles)
            it = m_slides.erase(it);
        else
            ++it;
    }
    // The list moves to the end when the model reports rows added there; after other changes this
    // leaves the scroll position alone.
    if (m_model->sync())
        scrollToBottom();
}

// A row missing from m_slides is closed, so 0 is the answer for unknown rows too.
qreal CartLinesList::offsetOf(int row) const
{
    const auto it = m_slides.constFind(row);
    return it == m_slides.constEnd() ? 0 : it->offset;
}

// Holds the slide between fully open and closed, then repaints that row. With two tiles the range
// is -160 to 0: -200 becomes -160 and 30 becomes 0.
void CartLinesList::setOffset(int row, qreal offset)
{
    const QList<CartItem>& items = m_state.order().items();
    if (row < 0 || row >= items.size())
        return;
    const CartItem& line = items.at(row);
    const int width = int(tilesFor(line).size()) * tileWidth;
    offset = qBound(qreal(-width), offset, qreal(0));
    if (offset == offsetOf(row))
        return;
    // A closed row is taken out rather than stored with 0, which keeps m_slides to the rows that
    // are not closed.
    if (offset == 0)
        m_slides.remove(row);
    else
        m_slides.insert(row, {identityOf(line), int(tilesFor(line).size()), offset});
    viewport()->update(visualRect(m_model->index(row)));
}

// Tiles stay fixed at the row's right edge, while the other parts are shifted by the row's slide.
// The row's text is wrapped afresh for those parts on each call, so the answer follows the line as
// it is now.
QRect CartLinesList::partRect(int row, Part part, int tile) const
{
    const QList<CartItem>& items = m_state.order().items();
    if (row < 0 || row >= items.size())
        return {};
    const QRect r = visualRect(m_model->index(row));
    if (!r.isValid())
        return {};
    if (part == Part::tile) {
        const int count = int(tilesFor(items.at(row)).size());
        // Until the row has slid its full width its tiles have no place, so a half-uncovered tile
        // cannot be tapped.
        if (tile < 0 || tile >= count || offsetOf(row) > -count * tileWidth) // only an open row's tiles
            return {};
        // QRect::right() is the last pixel inside, hence the + 1. In a row 400 wide starting at 0,
        // two tiles begin at 240 and 320.
        return QRect(r.right() + 1 - (count - tile) * tileWidth, r.top(), tileWidth, r.height());
    }
    const CartLineGeometry g = CartLineGeometry::of(r, m_model->textOf(items.at(row)));
    QRect target;
    switch (part) {
    case Part::minus: target = g.minus; break;
    case Part::quantity: target = g.quantity; break;
    case Part::plus: target = g.plus; break;
    case Part::discount: target = g.discount; break;
    case Part::comment: target = g.comment; break;
    default: return {};
    }
    // The finger's target reaches past the drawn face, within the row.
    return target.adjusted(0, -T::Space::xs, 0, T::Space::xs).intersected(r).translated(int(offsetOf(row)), 0);
}

// Nothing is tapped on the press; it just notes the place and the row (-1 on empty ground) for the
// moves and the release to judge.
void CartLinesList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Read before the press is passed on, because the press itself stops the glide and changes the
    // scroller's state.
    const bool gliding = m_scroller->state() == QScroller::Scrolling;
    m_pressAt = event->position().toPoint();
    m_pressRow = indexAt(m_pressAt).row();
    // A press that catches a gliding list is a stopper: it may still become a slide or a scroll,
    // but its release is no tap.
    m_gesture = gliding ? Gesture::stopper : Gesture::undecided;
    m_scroller->handleInput(QScroller::InputPress, event->position(), event->timestamp());
}

// Settles the gesture once the pointer has left the slop, then feeds either the row's slide or the
// scroller.
void CartLinesList::mouseMoveEvent(QMouseEvent* event)
{
    if (m_gesture == Gesture::none)
        return;
    const QPoint delta = event->position().toPoint() - m_pressAt;
    if (m_gesture == Gesture::undecided || m_gesture == Gesture::stopper) {
        // Sideways has to win clearly: 14 across and 5 down slides the row, 14 across and 20 down
        // scrolls, 8 across and 3 down settles nothing yet.
        if (qAbs(delta.x()) > slop && qAbs(delta.x()) > qAbs(delta.y()) && m_pressRow >= 0) {
            m_gesture = Gesture::slide;
            // The drag goes on from where the row stood: an open row at -160 dragged 40 to the
            // right stands at -120.
            m_slideStart = offsetOf(m_pressRow);
            // The scroller saw only the press: let it go quietly.
            m_scroller->handleInput(QScroller::InputRelease, QPointF(m_pressAt), event->timestamp());
        } else if (qAbs(delta.y()) > slop) {
            // Once scrolling, the gesture stays so; later sideways movement no longer slides a
            // row.
            m_gesture = Gesture::scroll;
        }
    }
    if (m_gesture == Gesture::slide) {
        setOffset(m_pressRow, m_slideStart + delta.x());
        return;
    }
    m_scroller->handleInput(QScroller::InputMove, event->position(), event->timestamp());
}

// Ends the gesture: a slide snaps open or shut, anything else is handed to the scroller, and a
// press that never became a drag counts as a tap.
void CartLinesList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_gesture == Gesture::none)
        return;
    const Gesture gesture = m_gesture;
    // Cleared before any signal goes out, so whatever a tap sets off finds no gesture under way.
    m_gesture = Gesture::none;
    if (gesture == Gesture::slide) {
        // Open past half the tiles' width, else closed; the speed plays no part.
        const QList<CartItem>& items = m_state.order().items();
        // The order may have become shorter during the drag, and the pressed row with it.
        if (m_pressRow < items.size()) {
            const int width = int(tilesFor(items.at(m_pressRow)).size()) * tileWidth;
            // With two tiles the width is 160: a row let go at -80 opens fully, at -79 it closes.
            setOffset(m_pressRow, -offsetOf(m_pressRow) >= width / 2.0 ? -width : 0);
        }
        return;
    }
    m_scroller->handleInput(QScroller::InputRelease, event->position(), event->timestamp());
    if (gesture == Gesture::undecided)
        tapAt(event->position().toPoint());
}

// Qt sends this event in place of the second press. Without it no gesture would be open and the
// release that follows would be dropped.
void CartLinesList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second tap is a tap like the first.
    mousePressEvent(event);
}

// Paints in three layers: the ground, the rows, then the focus ring over them.
void CartLinesList::paintEvent(QPaintEvent* event)
{
    // The ground the panel's style would have painted beneath the rows: the card.
    {
        // The block ends this painter before the base class opens its own, as a widget takes one
        // active painter at a time.
        QPainter painter(viewport());
        const QColor ground = T::forMode(m_state.settings().isDarkMode).card;
        for (const QRect& r : event->region())
            painter.fillRect(r, ground);
    }
    QListView::paintEvent(event);
    if (const auto stop = keyboardPart(); stop && Look::ringShown(this)) {
        // The drawn face, without the room the finger gets above and below it.
        const QRectF face = QRectF(partRect(stop->first, stop->second)).adjusted(0, T::Space::xs, 0, -T::Space::xs);
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(T::forMode(m_state.settings().isDarkMode).focusRing, 3));
        painter.setBrush(Qt::NoBrush);
        // The pen is 3 wide, so growing the face by 1.5 puts the ring's inner edge on the face's
        // edge and leaves the button uncovered.
        painter.drawRoundedRect(face.adjusted(-1.5, -1.5, 1.5, 1.5), T::Radius::small, T::Radius::small);
    }
}

// Asks each row of the order, also those scrolled out of view, so Tab can reach them. The quantity
// is not among the parts asked for.
QList<QPair<int, CartLinesList::Part>> CartLinesList::keyStops() const
{
    QList<QPair<int, Part>> stops;
    for (int row = 0; row < m_state.order().items().size(); ++row) {
        QList<QPair<int, Part>> parts;
        for (Part part : {Part::discount, Part::comment, Part::minus, Part::plus})
            if (!partRect(row, part).isEmpty())
                parts.append({row, part});
        // The left edges decide the order, so the keys follow the layout even where a button moves
        // to another place.
        std::stable_sort(parts.begin(), parts.end(), [&](const auto& a, const auto& b) {
            return partRect(row, a.second).left() < partRect(row, b.second).left();
        });
        stops.append(parts);
    }
    return stops;
}

// The stored stop can outlive its row when lines are removed; such a stop counts as none.
std::optional<QPair<int, CartLinesList::Part>> CartLinesList::keyboardPart() const
{
    if (!m_keyStop || m_keyStop->first >= m_state.order().items().size())
        return std::nullopt;
    return m_keyStop;
}

// Scrolls the row into view first, then repaints the whole viewport, because the ring has to
// vanish from its old place as well as appear at the new one.
void CartLinesList::keyTo(const QPair<int, Part>& stop)
{
    m_keyStop = stop;
    scrollTo(m_model->index(stop.first));
    viewport()->update();
}

void CartLinesList::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Tab comes in at the first button and Backtab at the last; otherwise the list is back where
    // it was.
    const QList<QPair<int, Part>> stops = keyStops();
    const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (!stops.isEmpty() && (tabbed || !stops.contains(m_keyStop.value_or(QPair<int, Part>{-1, Part::none}))))
        keyTo(event->reason() == Qt::BacktabFocusReason ? stops.last() : stops.first());
    viewport()->update();
}

// Qt calls this for Tab and Backtab, and true keeps the focus here. With eight stops, Tab at index
// 6 moves to 7; at 7 the next would be 8, so the base class moves the focus out of the list.
bool CartLinesList::focusNextPrevChild(bool next)
{
    const QList<QPair<int, Part>> stops = keyStops();
    const qsizetype at = m_keyStop ? stops.indexOf(*m_keyStop) : -1;
    if (hasFocus() && at >= 0) {
        const qsizetype to = at + (next ? 1 : -1);
        if (to >= 0 && to < stops.size()) {
            keyTo(stops.at(to));
            return true;
        }
    }
    return QListView::focusNextPrevChild(next); // past the last (or before the first): on to the next control
}

void CartLinesList::keyPressEvent(QKeyEvent* event)
{
    const QList<QPair<int, Part>> stops = keyStops();
    // Stays -1 when the stored button no longer exists, and then none of the keys below acts.
    const qsizetype at = m_keyStop ? stops.indexOf(*m_keyStop) : -1;
    switch (event->key()) {
    // Repeats of a held key are dropped, so holding Enter presses the button once.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A first key after a tap only shows where the keyboard is.
        if (at >= 0 && !event->isAutoRepeat() && Look::ringWasShown(this))
            emit partTapped(m_keyStop->first, m_keyStop->second);
        return;
    // Steps through the same stops as Tab, running on from one row into the next, but halts at
    // either end instead of leaving the list.
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (at >= 0) {
            const qsizetype to = at + (event->key() == Qt::Key_Right ? 1 : -1);
            if (to >= 0 && to < stops.size())
                keyTo(stops.at(to));
        }
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The same button of the row above or below.
        if (at >= 0) {
            // If the neighbouring row lacks that button, the keyboard stays where it is.
            const QPair<int, Part> to{m_keyStop->first + (event->key() == Qt::Key_Down ? 1 : -1), m_keyStop->second};
            if (stops.contains(to))
                keyTo(to);
        }
        return;
    // Goes to QWidget and not to QListView, whose own handler would use typed characters to search
    // the rows.
    default: QWidget::keyPressEvent(event); return; // the sale screen's own keys (a scan) go on up
    }
}

void CartLinesList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Rows are as wide as the list; their texts wrap to it, which may change their heights.
    m_model->setRowWidth(viewport()->width());
    // Lays the rows out at once, so partRect answers for the new width without waiting for the
    // event loop.
    doItemsLayout();
}

// A name on two lines with one short modifier gives two lists: the name's two lines, then the
// modifier's one.
QList<QStringList> CartLinesList::shownText(int row) const
{
    const QList<CartItem>& items = m_state.order().items();
    if (row < 0 || row >= items.size())
        return {};
    const CartLineText text = m_model->textOf(items.at(row));
    QList<QStringList> pieces{text.name};
    pieces.append(text.modifiers);
    return pieces;
}

QList<CartLinesList::Amount> CartLinesList::amountsShown(int row) const
{
    const QList<CartItem>& items = m_state.order().items();
    // The row is checked before the model is asked for an index, so a bad row ends in the empty
    // list below.
    const QRect r = row >= 0 && row < items.size() ? visualRect(m_model->index(row)) : QRect();
    if (!r.isValid())
        return {};
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    const CartLineText text = m_model->textOf(items.at(row));
    const CartLineGeometry g = CartLineGeometry::of(r, text);
    const QFont small = CartLineMetrics::font(theme, T::Type::small);
    const QFont chipFont = CartLineMetrics::font(theme, T::Type::caption, true);
    const CartLineGeometry::PriceRow price = g.priceRow(text, small, chipFont);
    const int slide = int(offsetOf(row));
    // Boxes move with the slide as the row does. The total and unit price are listed in any case,
    // the discount just when its chip has text.
    QList<Amount> amounts{{g.total.translated(slide, 0), text.total, CartLineMetrics::font(theme, T::Type::body, true)},
                          {price.unitBox.translated(slide, 0), price.unit, small}};
    if (!price.chip.isEmpty())
        amounts.append({price.chipBox.translated(slide, 0), price.chip, chipFont});
    return amounts;
}

// Tiles are tried before parts, so where a slid part and a tile share a spot the tile gets the
// tap. A tap that hits neither does nothing.
void CartLinesList::tapAt(const QPoint& pos)
{
    const int row = indexAt(pos).row();
    if (row < 0)
        return;
    const QList<CartItem>& items = m_state.order().items();
    const QList<Tile> tiles = tilesFor(items.at(row));
    for (int i = 0; i < tiles.size(); ++i) {
        if (partRect(row, Part::tile, i).contains(pos)) {
            emit tileTapped(row, tiles.at(i));
            // Leaves straight after the signal, since a handler may change the order that `items`
            // was read from.
            return;
        }
    }
    for (Part part : {Part::minus, Part::quantity, Part::plus, Part::discount, Part::comment}) {
        if (partRect(row, part).contains(pos)) {
            emit partTapped(row, part);
            return;
        }
    }
}
