#include "ui/kit/kinetic_scroll.h"

#include <QAbstractScrollArea>
#include <QScroller>
#include <QScrollerProperties>

void KineticScroll::enable(QAbstractScrollArea* area)
{
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    manual(area);
}

QScroller* KineticScroll::manual(QAbstractScrollArea* area)
{
    QScroller* scroller = QScroller::scroller(area->viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    // The press goes to the row under the finger at once rather than after a quarter second: held
    // back, it reached the row only once that time had passed and took the drag with it, so a
    // finger that rested first (or a till too busy to see it move in time) scrolled nothing.
    properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    // No rubber band past the ends: the content stops at its edges as a list should.
    properties.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.0);
    properties.setScrollMetric(QScrollerProperties::OvershootDragDistanceFactor, 0.0);
    properties.setScrollMetric(QScrollerProperties::OvershootScrollDistanceFactor, 0.0);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(properties);
    return scroller;
}
