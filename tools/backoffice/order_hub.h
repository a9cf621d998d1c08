#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

class QHttpServer;
class QWebSocket;

// The order hub of the stand-in back office: a SignalR hub (negotiate + WebSocket, JSON hub
// protocol) at "/hubs/orderHub" beside "/api" on the same port. Terminals join their branch's
// group with "JoinBranchGroup"; order changes go to the group as "OrderUpdated".
class OrderHub : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderHub)
public:
    explicit OrderHub(QHttpServer& server, QObject* parent = nullptr);

    void broadcastOrderUpdated(const QString& orderId, const QString& tableId, const QString& serviceType,
                               const QString& branchId);
    // Test controls. Connections are numbered from 0 in the order they were accepted, among those
    // still open.
    // Closes every socket without a close message, as a network drop would.
    void dropAll();
    // Drops one connection the same way; false when there is no such connection.
    bool drop(int connection);
    // Sends text as one WebSocket message, as it stands (the record separators are the caller's),
    // to every connection that finished its handshake, or to the one numbered; the count sent.
    int sendRaw(const QString& text, std::optional<int> connection = std::nullopt);
    // The next `times` negotiations (< 0: all) answer this status and body instead.
    void scriptNegotiate(int status, const QByteArray& body, int times = 1);
    // The next `times` handshakes (< 0: all) are answered after delayMs, with `reply` (sent as it
    // stands) instead of the empty handshake record when one is given.
    void scriptHandshake(int delayMs, std::optional<QString> reply, int times = 1);
    void clearScripts();

    int connectionCount() const;
    // Every "JoinBranchGroup" received, in order, as the branch text sent.
    QStringList joins() const { return m_joins; }

private:
    struct Client {
        QPointer<QWebSocket> socket;
        QString buffer;
        bool handshaken = false;
        bool closing = false;
        bool held = false; // a scripted slow handshake is still to be answered
        QString group;
    };
    using ClientPtr = std::shared_ptr<Client>;
    struct NegotiateScript {
        int status = 200;
        QByteArray body;
        int times = 1;
    };
    struct HandshakeScript {
        int delayMs = 0;
        std::optional<QString> reply;
        int times = 1;
    };

    void accept();
    void onText(QWebSocket* socket, const QString& text);
    void onMessage(const ClientPtr& client, const QString& frame);
    void answerHandshake(const ClientPtr& client);
    void close(const ClientPtr& client);
    QList<ClientPtr> openClients() const;
    void addControlRoutes();
    static void send(QWebSocket* socket, const QByteArray& json);

    QHttpServer& m_server;
    QList<ClientPtr> m_clients;
    QStringList m_joins;
    QHash<QString, QString> m_tokens;
    QList<NegotiateScript> m_negotiateScripts;
    QList<HandshakeScript> m_handshakeScripts;
    QTimer m_ping;
};
