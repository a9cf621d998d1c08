#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>
#include <QtTest>

// Finds the widget a test means by its object name, below `root`.
template <class T = QWidget>
T* named(QWidget* root, const QString& name)
{
    return root ? root->findChild<T*>(name) : nullptr;
}

// Taps the button of that name as a finger would; it must be there, shown and enabled.
inline void tap(QWidget* root, const QString& name)
{
    auto* button = named<QAbstractButton>(root, name);
    QVERIFY2(button, qPrintable(name));
    QVERIFY2(button->isVisible(), qPrintable(name));
    QVERIFY2(button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Presses a control of a scrolling body once it is scrolled into view. A kinetic scroller holds a
// press back for a moment to tell a tap from a drag, so a synthetic click can land late on a
// loaded machine; the control is clicked as a tap that the scroller let through.
inline void tapInView(QWidget* root, const QString& scrollName, const QString& name)
{
    auto* scroll = named<QScrollArea>(root, scrollName);
    auto* button = named<QAbstractButton>(root, name);
    QVERIFY2(scroll && button, qPrintable(name));
    scroll->ensureWidgetVisible(button);
    QCoreApplication::processEvents();
    QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(name));
    button->click();
    QCoreApplication::processEvents(); // a redraw's old controls go
}

// One key down and up at the window of `anyWidget`, as the platform delivers a keyboard's (or a
// keyboard-wedge reader's) keys: every keyboard hook of the application sees them.
inline void keyAtWindow(QWidget* anyWidget, int key, const QString& text)
{
    QWindow* window = anyWidget->window()->windowHandle();
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &up);
}

// Where the widget named `name` lies in `root`'s coordinates, for edges that must line up.
inline QRect placeIn(QWidget* root, const QString& name)
{
    auto* widget = named(root, name);
    return widget ? QRect(widget->mapTo(root, QPoint(0, 0)), widget->size()) : QRect();
}

// Saves a picture of `widget` for a person to look at, only when KIRRALO_SCREENSHOTS names a
// folder.
inline void saveScreenshot(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(50); // posted layout passes, as on screen
    QVERIFY(widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}
