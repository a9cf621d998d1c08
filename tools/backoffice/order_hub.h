#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QHttpServer;
class QWebSocket;

// The order hub of the stand-in back office: a SignalR hub (negotiate + WebSocket, JSON hub
// protocol) at "/hubs/orderHub" beside "/api" on the same port. Terminals join their branch's
// group with "JoinBranchGroup"; order changes go to the group as "OrderUpdated".
class OrderHub : public QObject {
    Q_OBJECT
public:
    explicit OrderHub(QHttpServer& server, QObject* parent = nullptr);

    void broadcastOrderUpdated(const QString& orderId, const QString& tableId, const QString& serviceType,
                               const QString& branchId);
    // Test control: closes every socket without a close message, as a network drop would.
    void dropAll();
    int connectionCount() const;
    // Every "JoinBranchGroup" received, in order, as the branch text sent.
    QStringList joins() const { return m_joins; }

private:
    struct Client {
        QPointer<QWebSocket> socket;
        QString buffer;
        bool handshaken = false;
        QString group;
    };

    void accept();
    void onText(QWebSocket* socket, const QString& text);
    void onMessage(Client& client, const QString& frame);
    static void send(QWebSocket* socket, const QByteArray& json);

    QHttpServer& m_server;
    QList<Client> m_clients;
    QStringList m_joins;
    QHash<QString, QString> m_tokens;
    QTimer m_ping;
};
