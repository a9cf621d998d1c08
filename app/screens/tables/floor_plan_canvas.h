#pragma once

#include "models/table_model.h"

#include <QList>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <optional>

class PosState;

// The tables of the selected floor as a plan that can be panned and zoomed; in edit mode the
// tiles are dragged to new places. From the keyboard, Tab walks the tables in reading order (rows
// from the top, each from the left) and leaves the plan after the last, the arrows go to the
// nearest table that way, and Enter or Space chooses, as a tap does; the table the keyboard is on
// wears the focus ring while the keyboard is in use (not after a tap), and a key pressed while it
// wears none only shows it: nothing is chosen unseen.
class FloorPlanCanvas : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FloorPlanCanvas)
public:
    explicit FloorPlanCanvas(PosState& state, QWidget* parent = nullptr);
    // The tile of a table in widget coordinates (for tests and taps).
    std::optional<QRectF> tileRect(int tableId) const;
    // The line under a tile's name: the table's status, or its count of bills when it has two or more.
    QString secondLine(const TableModel& table) const;
    // The table the keyboard is on, when it is on this floor.
    std::optional<int> keyboardTableId() const;

signals:
    void tableTapped(const TableModel& table);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QRectF area() const;                            // the room inside the canvas's margin, before pan and zoom
    QList<QPair<TableModel, QRectF>> tiles() const; // unzoomed, relative to area()
    QPointF toPlan(QPointF widgetPoint) const;
    std::optional<TableModel> tableAt(QPointF widgetPoint) const;
    QList<QPair<TableModel, QRectF>> inReadingOrder() const;
    // The nearest table from the keyboard's one in the direction (dx, dy), if any.
    std::optional<int> nearestToward(double dx, double dy) const;
    // Puts the keyboard on the table and pans it into view.
    void keyTo(int tableId);

    PosState& m_state;
    double m_zoom = 1.0;
    QPointF m_pan;
    // The press being followed: on a tile (a tap, or a drag in edit mode) or on the floor (a pan).
    QPointF m_pressAt;
    QPointF m_lastAt;
    std::optional<TableModel> m_pressedTable;
    QRectF m_dragStartTile;
    bool m_moved = false;
    bool m_dragging = false;
    std::optional<int> m_keyTable;
};
