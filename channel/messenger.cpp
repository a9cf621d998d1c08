/*
 * Keeps one handler per channel name in a list; send calls the matching one directly, before it
 * returns.
 */
#include "messenger.h"

void LocalMessenger::send(const QString& channel, const QByteArray& message, Reply reply)
{
    for (const auto& entry : m_handlers) {
        if (entry.channel == channel && entry.handler) {
            entry.handler(message, reply);
            return;
        }
    }
    // An entry whose handler was set empty ends here too, just as an unknown channel does.
    if (reply)
        reply(QByteArray());
}

void LocalMessenger::setHandler(const QString& channel, Handler handler)
{
    for (auto& entry : m_handlers) {
        if (entry.channel == channel) {
            entry.handler = std::move(handler);
            return;
        }
    }
    m_handlers.push_back({channel, std::move(handler)});
}
