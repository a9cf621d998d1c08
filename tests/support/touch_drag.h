#pragma once

#include <QtTest>
#include <QWidget>
#include <QWindow>

// Drags with the left button from `from` (in `widget`'s coordinates) by `delta`, in small steps
// through the window as a finger or a mouse would, so that gesture recognisers see the motion.
inline void dragBy(QWidget* widget, QPoint from, QPoint delta)
{
    QWindow* window = widget->window()->windowHandle();
    QVERIFY(window);
    const QPoint start = widget->mapTo(widget->window(), from);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    constexpr int steps = 20;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(window, start + delta * i / steps, 8);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + delta, 8);
}
