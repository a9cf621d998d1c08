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
// tiles are dragged to new places.
class FloorPlanCanvas : public QWidget {
    Q_OBJECT
public:
    explicit FloorPlanCanvas(PosState& state, QWidget* parent = nullptr);
    // The tile of a table in widget coordinates (for tests and taps).
    std::optional<QRectF> tileRect(int tableId) const;
    // The line under a tile's name: the table's status, or its count of bills when it has two or more.
    QString secondLine(const TableModel& table) const;

signals:
    void tableTapped(const TableModel& table);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QRectF area() const;                            // the room inside the canvas's margin, before pan and zoom
    QList<QPair<TableModel, QRectF>> tiles() const; // unzoomed, relative to area()
    QPointF toPlan(QPointF widgetPoint) const;
    std::optional<TableModel> tableAt(QPointF widgetPoint) const;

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
};
