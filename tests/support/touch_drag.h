#pragma once

#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <functional>

// Drags with the left button from `from` (in `widget`'s coordinates) by `delta`, in small steps
// through the window as a finger or a mouse would, so that gesture recognisers see the motion.
// The steps are a frame apart in real time: a kinetic scroller reads its own clock and moves the
// content on its frame ticks, so moves sent all at once would never move it. `atStep` runs
// before each step (1..steps), for something that should happen mid-drag.
inline void dragBy(QWidget* widget, QPoint from, QPoint delta, const std::function<void(int)>& atStep = {})
{
    QWindow* window = widget->window()->windowHandle();
    QVERIFY(window);
    const QPoint start = widget->mapTo(widget->window(), from);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    constexpr int steps = 20;
    constexpr int frameMs = 16;
    for (int i = 1; i <= steps; ++i) {
        QTest::qWait(frameMs);
        if (atStep)
            atStep(i);
        QTest::mouseMove(window, start + delta * i / steps);
    }
    QTest::qWait(frameMs);
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + delta);
}

// Qt's own entry for a wheel turn from the window system (exported by QtGui; its header is
// private): the event then reaches the widget under the pointer as a spontaneous one and climbs
// to the first parent that takes it, as a real mouse wheel's does. A wheel event sent to a
// widget directly is delivered to that widget alone.
class QWindowSystemInterface {
public:
    static bool handleWheelEvent(QWindow* window, const QPointF& local, const QPointF& global, QPoint pixelDelta,
                                 QPoint angleDelta, Qt::KeyboardModifiers mods, Qt::ScrollPhase phase,
                                 Qt::MouseEventSource source);
};

// Turns the wheel by `notches` (positive: towards the user, so the content moves up) over
// `at` in `widget`'s coordinates.
inline void wheelAt(QWidget* widget, QPoint at, int notches)
{
    QWidget* top = widget->window();
    const QPoint local = widget->mapTo(top, at);
    QWindowSystemInterface::handleWheelEvent(top->windowHandle(), QPointF(local), QPointF(top->mapToGlobal(local)),
                                             QPoint(), QPoint(0, -120 * notches), Qt::NoModifier, Qt::NoScrollPhase,
                                             Qt::MouseEventNotSynthesized);
    QTest::qWait(20);
}
