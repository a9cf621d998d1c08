#pragma once

class QAbstractScrollArea;
class QScroller;

// Drag scrolling with kinetic motion for every scrollable list, grid and page: a finger or the
// mouse drags the content and a flick keeps it gliding. Taps still reach the buttons inside.
class KineticScroll {
public:
    static void enable(QAbstractScrollArea* area);
    // The same motion without the gesture: the area feeds the scroller its presses and moves
    // itself (QScroller::handleInput), for a list whose rows also take sideways drags.
    static QScroller* manual(QAbstractScrollArea* area);
};
