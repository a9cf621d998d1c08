/*
 * Fills its whole area with one shade and keeps mouse events from travelling on to its parent;
 * setShade() asks for the repaint itself.
 */
#include "screens/tables/floor_plan_cover.h"

#include <QMouseEvent>
#include <QPainter>

FloorPlanCover::FloorPlanCover(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoMousePropagation); }

void FloorPlanCover::setShade(const QColor& shade)
{
    m_shade = shade;
    update();
}

void FloorPlanCover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_shade);
}

void FloorPlanCover::mousePressEvent(QMouseEvent* event) { event->accept(); }
