#pragma once

#include <QAbstractButton>
#include <QtTest>
#include <QWidget>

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
