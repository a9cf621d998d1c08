#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <qcorotask.h>
#include <stdexcept>

class QWebSocket;
class QNetworkAccessManager;

// A failure of the hub link; `network` tells a failure to reach the hub (refused, lookup,
// time-out) from one the hub reported.
class HubError : public std::runtime_error {
public:
    HubError(const QString& message, bool network) : std::runtime_error(message.toStdString()), m_network(network) { }
    bool isNetwork() const { return m_network; }

private:
    bool m_network;
};

// A client of a SignalR hub over WebSockets with the JSON hub protocol: negotiation, the
// handshake, invocations awaiting their completion, handlers by target, pings, server time-out,
// close messages and automatic reconnect after a list of delays.
class HubConnection : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HubConnection)
public:
    enum class State { Disconnected, Connecting, Connected, Reconnecting };
    using Handler = std::function<void(const nlohmann::ordered_json& arguments)>;

    HubConnection(const QString& url, QList<int> reconnectDelaysMs, QObject* parent = nullptr);
    ~HubConnection() override;

    State state() const { return m_state; }
    static QString stateName(State state);
    QString connectionId() const { return m_connectionId; }
    QString url() const { return m_url; }

    // Connects; throws HubError when negotiation, the socket or the handshake fails.
    QCoro::Task<void> start();
    // Sends an invocation and completes with its result; throws HubError on an error completion
    // or when the connection is lost first.
    QCoro::Task<nlohmann::ordered_json> invoke(const QString& target, const nlohmann::ordered_json& arguments);
    void on(const QString& target, Handler handler);

    // Keep-alive ping period and the silence after which the hub counts as gone.
    void setKeepAlive(int pingIntervalMs, int serverTimeoutMs);
    void setHandshakeTimeout(int ms) { m_handshakeTimeoutMs = ms; }

    // What the socket received: complete frames are read and handled, the rest is kept for the
    // next text. Public so that a frame reader can be driven without a socket.
    void onTextMessage(const QString& message);

signals:
    void closed(const QString& error);
    void reconnecting(const QString& error);
    void reconnected(const QString& connectionId);
    // Internal: the hub answered the handshake of the given attempt (empty error on success).
    void handshakeAnswered(int attempt, const QString& error);
    void invocationCompleted(const QString& invocationId, const QString& error);

private:
    QCoro::Task<void> connectOnce();
    QCoro::Task<void> negotiateAndOpen();
    // A new socket in place of the last one (which is aborted), with the handshake state cleared.
    QWebSocket* replaceSocket();
    // Opens `socket` at `url` and shakes hands with the hub; raises what ends it (a time-out, a
    // close before the answer, the hub's refusal, the connection disposed meanwhile).
    QCoro::Task<void> openAndHandshake(QWebSocket* socket, const QUrl& url, int attempt);
    QCoro::Task<void> reconnectLoop(QString error);
    void handleMessage(const nlohmann::ordered_json& message);
    void onSocketClosed();
    void connectionLost(const QString& error, bool allowReconnect);
    void sendFrame(const nlohmann::ordered_json& message);
    void failPendingInvocations(const QString& error);

    QString m_url;
    QList<int> m_delays;
    State m_state = State::Disconnected;
    QString m_connectionId;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QWebSocket> m_socket;
    QHash<QString, QList<Handler>> m_handlers;
    QHash<QString, nlohmann::ordered_json> m_results;
    QString m_buffer;
    int m_attempt = 0;
    bool m_handshakeDone = false;
    qint64 m_nextInvocationId = 0;
    QStringList m_pending;
    QTimer m_pingTimer;
    QTimer m_serverTimeout;
    int m_handshakeTimeoutMs = 15000;
    QString m_closeError;
};
