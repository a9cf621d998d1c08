/*
 * Converts a tile's position between layout percentages and canvas pixels over the same free room,
 * so an in-range position survives the round trip on an unchanged canvas.
 */
#include "screens/tables/floor_tile_geometry.h"

#include <algorithm>

QRectF FloorTileGeometry::place(const TableLayoutInfo& layout, double width, double height)
{
    const double w = tileWidth(layout.shape);
    const double freeWidth = std::max(1.0, width - w);
    const double freeHeight = std::max(1.0, height - tileHeight);
    const double left = std::clamp(layout.x / 100.0 * freeWidth, 0.0, freeWidth);
    // On a 490-high canvas, 50 % gives 0.5 * 400 = 200.
    const double top = std::clamp(layout.y / 100.0 * freeHeight, 0.0, freeHeight);
    return {left, top, w, tileHeight};
}

QPointF FloorTileGeometry::percentOf(QPointF topLeft, const StoredWord<TableShape>& shape, double width, double height)
{
    // At least 1, so the divisions below stay defined on a canvas no larger than the tile.
    const double freeWidth = std::max(1.0, width - tileWidth(shape));
    const double freeHeight = std::max(1.0, height - tileHeight);
    return {std::clamp(topLeft.x() / freeWidth * 100.0, 0.0, 100.0),
            std::clamp(topLeft.y() / freeHeight * 100.0, 0.0, 100.0)};
}
