#include "shell/keyboard_hook.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

KeyboardHook::KeyboardHook(QObject* parent) : QObject(parent) { }

KeyboardHook* KeyboardHook::instance()
{
    static QPointer<KeyboardHook> hook;
    if (!hook) {
        hook = new KeyboardHook(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(hook);
    }
    return hook;
}

void KeyboardHook::addHandler(QObject* owner, Handler handler) { m_entries.push_back({owner, std::move(handler)}); }

void KeyboardHook::removeHandlers(QObject* owner)
{
    std::erase_if(m_entries, [owner](const Entry& entry) { return !entry.owner || entry.owner == owner; });
}

bool KeyboardHook::offer(const QKeyEvent& event, QObject* focus)
{
    std::erase_if(m_entries, [](const Entry& entry) { return !entry.owner; });
    // A handler may add or remove handlers; the ones present when the key came are asked.
    const std::vector<Entry> entries = m_entries;
    bool consumed = false;
    for (const Entry& entry : entries) {
        if (entry.owner && entry.handler(event, focus))
            consumed = true;
    }
    return consumed;
}

bool KeyboardHook::eventFilter(QObject* watched, QEvent* event)
{
    // A key reaches its window first and is then handed to the focused control and its parents:
    // the window stage sees each key exactly once.
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWindowType())
        return false;
    auto* window = static_cast<QWindow*>(watched);
    return offer(*static_cast<QKeyEvent*>(event), window->focusObject());
}
