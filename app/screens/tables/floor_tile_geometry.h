#pragma once

#include "models/table_layout_info.h"

#include <QPointF>
#include <QRectF>
#include <QString>

// Where a table's tile stands on the canvas: its layout's x/y percentages over the room the
// canvas leaves once the tile's own size is taken off, so 100 % touches the far edge.
struct FloorTileGeometry {
    static constexpr double defaultX = 15;
    static constexpr double defaultY = 15;
    static double tileWidth(const StoredWord<TableShape>& shape) { return shape == TableShape::rectangle ? 120 : 90; }
    static constexpr double tileHeight = 90;
    static QRectF place(const TableLayoutInfo& layout, double width, double height);
    // The percentages a tile at `topLeft` stands for, each within 0..100.
    static QPointF percentOf(QPointF topLeft, const StoredWord<TableShape>& shape, double width, double height);
};
