/*
 * Answers questions about a table from the stores on each call and keeps nothing of its own, so a
 * caller sees the state of that moment. The glyph is drawn from the proportions of its box alone.
 */
#include "screens/tables/floor_plan_items.h"

#include "screens/tables/floor_tile_geometry.h"
#include "state/pos_state.h"
#include "state/table_layout_store/table_layout_store.h"
#include "state/tables/tables.h"

#include <QPainter>
#include <algorithm>

TableLayoutInfo FloorPlanItems::layoutOf(const PosState& state, int tableId)
{
    const auto it = state.tableLayouts().tableLayouts.constFind(tableId);
    if (it != state.tableLayouts().tableLayouts.constEnd())
        return *it;
    // Tables without a layout of their own all get this same place, so two of them lie on each
    // other until one is given another.
    TableLayoutInfo fallback;
    fallback.tableId = tableId;
    fallback.x = FloorTileGeometry::defaultX;
    fallback.y = FloorTileGeometry::defaultY;
    return fallback;
}

QList<TableModel> FloorPlanItems::shownTables(const PosState& state)
{
    return state.tables().selectedFloor() ? state.tables().selectedFloor()->tables : QList<TableModel>{};
}

// A table the order map does not know yields an empty list, and so 0.
int FloorPlanItems::openOrderCount(const PosState& state, int tableId)
{
    return int(state.tables().tableOrders().value(tableId).size());
}

bool FloorPlanItems::isHighlighted(const PosState& state, const TableModel& table)
{
    if (state.tables().isMergingTables()) {
        // While the target is being picked only the target lights up, not the sources chosen
        // before it. Tables are matched by id, since the models compared may be separate copies.
        if (state.tables().isSelectingMergeTarget())
            return state.tables().mergeTargetTable() && state.tables().mergeTargetTable()->id == table.id;
        return std::any_of(state.tables().mergeSourceTables().begin(), state.tables().mergeSourceTables().end(),
                           [&](const TableModel& t) { return t.id == table.id; });
    }
    return state.tables().selectedTable() && state.tables().selectedTable()->id == table.id;
}

void FloorPlanItems::drawTableGlyph(QPainter& p, const QRectF& box, bool round, const QColor& color)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // All parts scale with the shorter side. From the centre a chair ends at 0.28 + 0.05 + 0.16 =
    // 0.49 of it: 29.4 in a box 100 by 60, just inside the half height of 30.
    const double s = std::min(box.width(), box.height());
    const QPointF c = box.center();
    const double top = s * 0.56;
    const QRectF table(c.x() - top / 2, c.y() - top / 2, top, top);
    const double chair = s * 0.16;
    const double gap = s * 0.05;
    p.drawRoundedRect(QRectF(c.x() - chair / 2, table.top() - gap - chair, chair, chair), chair / 3, chair / 3);
    p.drawRoundedRect(QRectF(c.x() - chair / 2, table.bottom() + gap, chair, chair), chair / 3, chair / 3);
    p.drawRoundedRect(QRectF(table.left() - gap - chair, c.y() - chair / 2, chair, chair), chair / 3, chair / 3);
    p.drawRoundedRect(QRectF(table.right() + gap, c.y() - chair / 2, chair, chair), chair / 3, chair / 3);
    if (round)
        p.drawEllipse(table);
    else
        p.drawRoundedRect(table, s * 0.08, s * 0.08);
    p.restore();
}
