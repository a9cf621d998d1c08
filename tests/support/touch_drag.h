#pragma once

#include <QtTest>
#include <QWidget>
#include <QWindow>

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
