/*
 * Draws the tables as tiles on a plan that can be panned and zoomed, and turns pointer and keys
 * into a chosen table. Tiles are worked out afresh from the state whenever they are needed, in
 * plan coordinates that start at the top left of area(); m_pan and m_zoom carry them to the
 * widget. While the layout is being edited, dragging a tile moves its table in the store and
 * nothing can be chosen; otherwise a still press or a key emits tableTapped. m_keyTable joins both
 * inputs: a press on a table sets it, and keyTo() moves it and brings its tile into view.
 */
#include "screens/tables/floor_plan_canvas.h"

#include "screens/tables/floor_plan_items.h"
#include "screens/tables/floor_tile_geometry.h"
#include "services/shown_text.h"
#include "state/pos_state.h"
#include "state/table_layout_store/table_layout_store.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look_ring.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kCanvasMargin = 16;
} // namespace

FloorPlanCanvas::FloorPlanCanvas(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("floorPlanCanvas"));
    // Moves then arrive only while a button is held. mouseMoveEvent() relies on this, as it pans
    // without looking at the buttons.
    setMouseTracking(false);
    setMinimumSize(200, 160);
    // Focus comes by Tab and not by a click, so a press only records its table for the keyboard.
    setFocusPolicy(Qt::TabFocus);
    Look::ownRing(this); // round the table the keyboard is on, not the whole plan
}

QRectF FloorPlanCanvas::area() const
{
    return QRectF(rect()).adjusted(kCanvasMargin, kCanvasMargin, -kCanvasMargin, -kCanvasMargin);
}

// The rectangles are unpanned and unzoomed, and placed for the present size of area(), so a resize
// places them anew.
QList<QPair<TableModel, QRectF>> FloorPlanCanvas::tiles() const
{
    QList<QPair<TableModel, QRectF>> out;
    const QRectF room = area();
    for (const TableModel& table : FloorPlanItems::shownTables(m_state))
        out.append(
            {table,
             FloorTileGeometry::place(FloorPlanItems::layoutOf(m_state, table.id), room.width(), room.height())});
    return out;
}

// The inverse of the mapping in tileRect(). With area() starting at (16, 16), a pan of (20, 0) and
// a zoom of 2, the widget point (136, 56) is (50, 20) on the plan. A change to one of the two, or
// to the painter's transform, needs the same change in the others.
QPointF FloorPlanCanvas::toPlan(QPointF widgetPoint) const { return (widgetPoint - area().topLeft() - m_pan) / m_zoom; }

std::optional<TableModel> FloorPlanCanvas::tableAt(QPointF widgetPoint) const
{
    const QPointF at = toPlan(widgetPoint);
    const auto all = tiles();
    for (auto it = all.crbegin(); it != all.crend(); ++it) { // the last drawn lies on top
        if (it->second.contains(at))
            return it->first;
    }
    return std::nullopt;
}

std::optional<QRectF> FloorPlanCanvas::tileRect(int tableId) const
{
    for (const auto& [table, tile] : tiles()) {
        if (table.id == tableId)
            return QRectF(area().topLeft() + m_pan + tile.topLeft() * m_zoom, tile.size() * m_zoom);
    }
    return std::nullopt;
}

QList<QPair<TableModel, QRectF>> FloorPlanCanvas::inReadingOrder() const
{
    QList<QPair<TableModel, QRectF>> all = tiles();
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.second.top() < b.second.top(); });
    // Tiles whose tops lie within half a tile of a row's first one stand in that row.
    for (qsizetype start = 0; start < all.size();) {
        // Tops are compared with the row's first tile, not with the neighbour before, so a
        // slanting line of tables does not run together into one row. With tops at 0, 0.4 and 0.8
        // of a tile's height, the first two share a row and the third starts the next.
        qsizetype end = start + 1;
        while (end < all.size() && all[end].second.top() - all[start].second.top() < FloorTileGeometry::tileHeight / 2)
            ++end;
        std::stable_sort(all.begin() + start, all.begin() + end,
                         [](const auto& a, const auto& b) { return a.second.left() < b.second.left(); });
        start = end;
    }
    return all;
}

// Answers the remembered table only while it is still among the shown ones, since the tables can
// change after m_keyTable was set.
std::optional<int> FloorPlanCanvas::keyboardTableId() const
{
    for (const TableModel& table : FloorPlanItems::shownTables(m_state)) {
        if (m_keyTable == table.id)
            return table.id;
    }
    return std::nullopt;
}

std::optional<int> FloorPlanCanvas::nearestToward(double dx, double dy) const
{
    // (dx, dy) is a unit step along one axis. For each other tile, along is the distance that way
    // and across the distance to the side, which counts double. Going right, a tile 100 over and
    // 40 down scores 180, and one 50 over and 60 down scores 170; the first still wins, because
    // only it lies within the quarter.
    const auto all = tiles();
    const auto from = std::find_if(all.cbegin(), all.cend(), [&](const auto& t) { return t.first.id == m_keyTable; });
    if (from == all.cend())
        return std::nullopt;
    // Within the quarter that way first; failing that, anywhere on that side.
    std::optional<int> best;
    double bestScore = 0;
    bool bestInQuarter = false;
    for (const auto& [table, tile] : all) {
        const QPointF v = tile.center() - from->second.center();
        const double along = v.x() * dx + v.y() * dy;
        // Tiles level with the start or behind it have an along below 1 and are passed over.
        const double across = std::abs(v.x() * dy - v.y() * dx);
        if (table.id == from->first.id || along < 1)
            continue;
        const bool inQuarter = across <= along;
        const double score = along + 2 * across;
        if (!best || (inQuarter && !bestInQuarter) || (inQuarter == bestInQuarter && score < bestScore)) {
            best = table.id;
            bestScore = score;
            bestInQuarter = inQuarter;
        }
    }
    return best;
}

// Pans by the least distance that brings the tile inside the margins; a tile 30 px past the right
// one moves the plan 30 px left. The shift is in widget pixels, as m_pan is, and so is not divided
// by the zoom. For a tile larger than the view, a left or top edge that is cut off comes first.
void FloorPlanCanvas::keyTo(int tableId)
{
    m_keyTable = tableId;
    if (const auto tile = tileRect(tableId)) {
        const QRectF view = QRectF(rect()).adjusted(kCanvasMargin, kCanvasMargin, -kCanvasMargin, -kCanvasMargin);
        QPointF shift;
        if (tile->left() < view.left())
            shift.rx() = view.left() - tile->left();
        else if (tile->right() > view.right())
            shift.rx() = view.right() - tile->right();
        if (tile->top() < view.top())
            shift.ry() = view.top() - tile->top();
        else if (tile->bottom() > view.bottom())
            shift.ry() = view.bottom() - tile->bottom();
        m_pan += shift;
    }
    update();
}

// From two open orders on, the bill count takes the place of the status; with none or one the
// status stays.
QString FloorPlanCanvas::secondLine(const TableModel& table) const
{
    const int count = FloorPlanItems::openOrderCount(m_state, table.id);
    return count >= 2 ? ShownText::billCount(count) : ShownText::status(table.status.text());
}

void FloorPlanCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(theme.divider, 1));
    p.setBrush(theme.card);
    p.drawRoundedRect(frame, 16, 16);

    // Dots and tiles that are panned past the edge are cut off at the rounded frame.
    QPainterPath clip;
    clip.addRoundedRect(frame, 16, 16);
    p.setClipPath(clip);
    // A faint dot grid shows that the plan can be moved.
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::tinted(theme.bodyMedium, AppTheme::Tint::mark));
    const double step = 28 * m_zoom;
    const QPointF origin = area().topLeft() + m_pan;
    // Starting at the remainder makes the dots travel with the plan: with the origin at 100 and a
    // step of 28 they stand at 16, 44, 72 and 100. A negative origin starts just outside the edge,
    // so no gap opens there.
    for (double x = std::fmod(origin.x(), step); x < width(); x += step)
        for (double y = std::fmod(origin.y(), step); y < height(); y += step)
            p.drawEllipse(QPointF(x, y), 1.2, 1.2);

    // From here on the painter takes plan coordinates, so the tiles are drawn as tiles() gives
    // them, and pen widths and fonts grow with the zoom.
    p.translate(origin);
    p.scale(m_zoom, m_zoom);
    const bool editing = m_state.tableLayouts().isEditingTableLayout;
    QFont nameFont = font();
    nameFont.setPixelSize(14);
    nameFont.setBold(true);
    QFont lineFont = font();
    lineFont.setPixelSize(11);
    for (const auto& [table, tile] : tiles()) {
        const TableLayoutInfo layout = FloorPlanItems::layoutOf(m_state, table.id);
        const bool round = layout.shape == TableShape::circle;
        const bool lit = FloorPlanItems::isHighlighted(m_state, table);
        const QColor status = theme.tableStatus(table.status.value());
        const double radius = round ? 45 : 12;
        QPen border(lit ? theme.onBrand : status, 2);
        if (editing)
            border = QPen(theme.statusBilling, 2.5);
        p.setPen(border);
        p.setBrush(lit ? theme.statusFree : AppTheme::tinted(status, AppTheme::Tint::soft));
        p.drawRoundedRect(tile, radius, radius);

        const QColor ink = lit ? theme.onBrand : status;
        FloorPlanItems::drawTableGlyph(p, QRectF(tile.center().x() - 12, tile.top() + 12, 24, 24), round, ink);
        p.setFont(nameFont);
        p.setPen(lit ? theme.onBrand : theme.bodyLarge);
        p.drawText(QRectF(tile.left() + 4, tile.top() + 40, tile.width() - 8, 20), Qt::AlignCenter, table.name);
        const bool bills = FloorPlanItems::openOrderCount(m_state, table.id) >= 2;
        QFont second = lineFont;
        second.setBold(bills);
        p.setFont(second);
        p.setPen(lit ? theme.onBrand : bills ? theme.statusBilling : status);
        p.drawText(QRectF(tile.left() + 4, tile.top() + 60, tile.width() - 8, 18), Qt::AlignCenter, secondLine(table));
        if (Look::ringShown(this) && m_keyTable == table.id) {
            // The theme's keyboard ring, as a focused chip wears it, kept 3 px wide at any zoom.
            const double gap = 4 / m_zoom;
            p.setPen(QPen(theme.focusRing, 3 / m_zoom));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(tile.adjusted(-gap, -gap, gap, gap), radius + gap, radius + gap);
        }
    }
}

void FloorPlanCanvas::mousePressEvent(QMouseEvent* event)
{
    m_pressAt = m_lastAt = event->position();
    m_moved = false;
    // A copy taken at the press. The release emits this one and does not look under the pointer
    // again.
    m_pressedTable = tableAt(event->position());
    if (m_pressedTable)
        m_keyTable = m_pressedTable->id; // the keyboard goes on from the table last touched
    update();
    // A press on free ground pans, even while the layout is being edited.
    m_dragging = m_pressedTable && m_state.tableLayouts().isEditingTableLayout;
    if (m_dragging) {
        const QRectF room = area();
        m_dragStartTile = FloorTileGeometry::place(FloorPlanItems::layoutOf(m_state, m_pressedTable->id), room.width(),
                                                   room.height());
    }
}

void FloorPlanCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    // A finger rarely stays quite still, so up to 6 px of travel still counts as a tap. Once set,
    // the flag lasts until the next press, so coming back to the start does not make a tap.
    if ((at - m_pressAt).manhattanLength() > 6)
        m_moved = true;
    if (m_dragging) {
        const QRectF room = area();
        const StoredWord<TableShape> shape = FloorPlanItems::layoutOf(m_state, m_pressedTable->id).shape;
        // Measured from the press and the tile's place at that time, not from the last move, so
        // rounding cannot add up over a long drag. At a zoom of 2, 40 px of pointer travel move
        // the tile 20 on the plan.
        const QPointF topLeft = m_dragStartTile.topLeft() + (at - m_pressAt) / m_zoom;
        const QPointF percent = FloorTileGeometry::percentOf(topLeft, shape, room.width(), room.height());
        m_state.tableLayouts().updateTablePosition(m_pressedTable->id, percent.x(), percent.y());
        update();
    } else if (m_moved) {
        m_pan += at - m_lastAt;
        update();
    }
    // Kept up to date before the 6 px are passed, too, so the plan does not jump when panning
    // begins.
    m_lastAt = at;
}

void FloorPlanCanvas::mouseReleaseEvent(QMouseEvent*)
{
    if (m_dragging) {
        m_dragging = false;
        // The store followed each move of the drag; the save is asked for once, at its end.
        m_state.tableLayouts().saveTableLayoutsToPrefs(); // not awaited
    } else if (!m_moved && m_pressedTable && !m_state.tableLayouts().isEditingTableLayout) {
        emit tableTapped(*m_pressedTable);
    }
    m_pressedTable.reset();
}

void FloorPlanCanvas::wheelEvent(QWheelEvent* event)
{
    const double before = m_zoom;
    // One wheel notch is 120 and scales by 1.1, and finer devices send fractions of that. The zoom
    // stays between 0.5 and 2.5.
    m_zoom = std::clamp(m_zoom * std::pow(1.1, event->angleDelta().y() / 120.0), 0.5, 2.5);
    // Zoom about the pointer, so the table under it stays there.
    const QPointF anchor = event->position() - area().topLeft();
    // With the anchor at 100, no pan and a zoom going from 1 to 1.1, the pan becomes -10, and (100
    // + 10) / 1.1 is again plan point 100. The ratio uses the bounded zoom, so at a limit it is 1
    // and the plan stays put.
    m_pan = anchor - (anchor - m_pan) * (m_zoom / before);
    update();
}

void FloorPlanCanvas::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // Tab comes in at the first table and Backtab at the last, as they left; otherwise the plan
    // is back on the table it was on.
    const auto order = inReadingOrder();
    // Focus that returns for another reason, such as the window becoming active, keeps the
    // remembered table if it is still shown.
    if (!order.isEmpty() && (tabbed || !keyboardTableId()))
        keyTo((event->reason() == Qt::BacktabFocusReason ? order.last() : order.first()).first.id);
    else if (m_keyTable)
        keyTo(*m_keyTable);
}

// Tab walks through the tables in reading order before it leaves the plan; answering true keeps
// the focus here. With five tables, Tab on the last gives index 5, which is out of range, so the
// focus moves on.
bool FloorPlanCanvas::focusNextPrevChild(bool next)
{
    const auto order = inReadingOrder();
    const auto at = std::find_if(order.cbegin(), order.cend(), [&](const auto& t) { return t.first.id == m_keyTable; });
    if (hasFocus() && at != order.cend()) {
        const qsizetype index = at - order.cbegin() + (next ? 1 : -1);
        if (index >= 0 && index < order.size()) {
            keyTo(order[index].first.id);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next); // past the last table (or before the first): on to the next control
}

void FloorPlanCanvas::keyPressEvent(QKeyEvent* event)
{
    // A key while no ring showed where the keyboard is shows it first: Enter must not choose a
    // table the cashier could not see.
    const bool seen = Look::ringWasShown(this);
    update();
    // With no valid table the first one becomes current, and an arrow key then steps on from it in
    // the same press. An empty plan leaves the key to QWidget.
    if (!keyboardTableId()) {
        const auto order = inReadingOrder();
        if (order.isEmpty()) {
            QWidget::keyPressEvent(event);
            return;
        }
        keyTo(order.first().first.id);
    }
    std::optional<int> toward;
    // The y axis points down, so up is -1.
    switch (event->key()) {
    case Qt::Key_Left: toward = nearestToward(-1, 0); break;
    case Qt::Key_Right: toward = nearestToward(1, 0); break;
    case Qt::Key_Up: toward = nearestToward(0, -1); break;
    case Qt::Key_Down: toward = nearestToward(0, 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // As a tap: nothing is chosen while the tiles are being arranged.
        if (seen && !m_state.tableLayouts().isEditingTableLayout) {
            // Looked up again by id, so the signal carries the table as the state holds it now.
            for (const TableModel& table : FloorPlanItems::shownTables(m_state)) {
                if (table.id == m_keyTable) {
                    emit tableTapped(table);
                    break;
                }
            }
        }
        // The key counts as handled even when nothing was chosen, and is not passed on to the
        // parent.
        return;
    default: QWidget::keyPressEvent(event); return;
    }
    // With no table on that side the keyboard stays where it is.
    if (toward)
        keyTo(*toward);
}
