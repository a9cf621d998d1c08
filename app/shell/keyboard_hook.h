#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QKeyEvent;

// The application's one keyboard hook. Every key press and release that reaches a window is
// offered to every handler, whatever the others answer, before the focused control sees it; when
// any handler consumes it, it goes no further. Readers that only watch answer false.
class KeyboardHook : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyboardHook)
public:
    // `focus`: what holds the keyboard focus in the window the key went to (may be null).
    using Handler = std::function<bool(const QKeyEvent& event, QObject* focus)>;

    static KeyboardHook* instance();

    // The handler is dropped when `owner` is destroyed.
    void addHandler(QObject* owner, Handler handler);
    void removeHandlers(QObject* owner);

    // Offers the event to every handler; true when one consumed it.
    bool offer(const QKeyEvent& event, QObject* focus);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardHook(QObject* parent);

    struct Entry {
        QPointer<QObject> owner;
        Handler handler;
    };
    std::vector<Entry> m_entries;
};
