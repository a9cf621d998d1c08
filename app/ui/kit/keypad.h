#pragma once

#include <QWidget>

// The number pad of the cart's keypad dialogs: rows 1 2 3, 4 5 6, 7 8 9, ". 0 ⌫" of equal keys.
// A key acts on the tap itself; the keys take no keyboard focus, so the dialogs read only their
// own keys. Keys are named "key_0" … "key_9", "key_dot" and "key_back".
class Keypad : public QWidget {
    Q_OBJECT
public:
    Keypad(bool dark, QWidget* parent = nullptr);

    static constexpr int keyHeight = 52;

signals:
    void keyPressed(const QString& key); // a digit or "."
    void backspacePressed();
};
