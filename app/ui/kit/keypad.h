#pragma once

#include <QWidget>

class QAbstractButton;
class QKeyEvent;

// The number pad of the keypad dialogs and PIN prompts: rows 1 2 3, 4 5 6, 7 8 9, then ". 0 ⌫"
// for amounts or "C 0 ⌫" for PINs, of equal keys. A key acts on the tap itself; the keys take no
// keyboard focus, so a field keeps the focus while the pad types into it. Keys are named
// "key_0" … "key_9", "key_dot" (or "key_clear") and "key_back".
class Keypad : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Keypad)
public:
    enum class Keys { amount, pin };
    Keypad(bool dark, QWidget* parent = nullptr) : Keypad(dark, Keys::amount, parent) { }
    Keypad(bool dark, Keys keys, QWidget* parent = nullptr);

    static constexpr int keyHeight = 52;
    // One key of the pad's look for a keyboard of other keys, `label` on its face. It takes no
    // keyboard focus and may be laid out narrower than a pad's key.
    static QAbstractButton* makeKey(const QString& label, bool dark, QWidget* parent);
    // A key typed on the keyboard, as if its key on the pad were tapped: a digit, the point (or a
    // comma) on an amount pad, Backspace. False for any other key, which the caller answers.
    bool type(const QKeyEvent& event);

signals:
    void keyPressed(const QString& key); // a digit or "."
    void backspacePressed();
    void clearPressed(); // the PIN pad's "C"

private:
    Keys m_keys;
};
