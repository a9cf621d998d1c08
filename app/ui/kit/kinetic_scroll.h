#pragma once

class QAbstractScrollArea;

// Drag scrolling with kinetic motion for every scrollable list, grid and page: a finger or the
// mouse drags the content and a flick keeps it gliding. Taps still reach the buttons inside.
class KineticScroll {
public:
    static void enable(QAbstractScrollArea* area);
};
