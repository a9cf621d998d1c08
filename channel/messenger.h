#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

// Binary messages between the app library and the host program. The app sends a method call on
// a named channel; the host answers each message exactly once through the reply callback. An
// empty reply means the channel has no handler ("not implemented").
class Messenger {
public:
    using Reply = std::function<void(const QByteArray& reply)>;
    using Handler = std::function<void(const QByteArray& message, const Reply& reply)>;

    virtual ~Messenger() = default;
    virtual void send(const QString& channel, const QByteArray& message, Reply reply) = 0;
    virtual void setHandler(const QString& channel, Handler handler) = 0;
};

// A messenger that answers in process: the host uses it, and tests of the app use it to stand in
// for the host.
class LocalMessenger : public Messenger {
public:
    void send(const QString& channel, const QByteArray& message, Reply reply) override;
    void setHandler(const QString& channel, Handler handler) override;

private:
    struct Entry {
        QString channel;
        Handler handler;
    };
    std::vector<Entry> m_handlers;
};
