#pragma once

#include "models/table_layout_info.h"
#include "models/table_model.h"

#include <QList>
#include <QString>

class PosState;
class QColor;
class QPainter;
class QRectF;

// What the floor plan's canvas and list read from the store about each table, and the table
// glyph both draw.
class FloorPlanItems {
public:
    // The table's layout, or one at the default place until it has its own (not stored).
    static TableLayoutInfo layoutOf(const PosState& state, int tableId);
    static QList<TableModel> shownTables(const PosState& state);
    static int openOrderCount(const PosState& state, int tableId);
    // Chosen for a merge, as its target, or as the table being worked on.
    static bool isHighlighted(const PosState& state, const TableModel& table);
    // A table seen from above: a round or square top with four chairs.
    static void drawTableGlyph(QPainter& p, const QRectF& box, bool round, const QColor& color);
};
