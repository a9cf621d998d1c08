#include "order_hub.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QUuid>
#include <QWebSocket>

namespace {
constexpr char kSeparator = '\x1e';
const QString kHubPath = QStringLiteral("/hubs/orderHub");
} // namespace

OrderHub::OrderHub(QHttpServer& server, QObject* parent) : QObject(parent), m_server(server)
{
    server.route(kHubPath + QStringLiteral("/negotiate"), QHttpServerRequest::Method::Post, [this] {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_tokens.insert(token, id);
        const QJsonObject body{{QStringLiteral("negotiateVersion"), 1},
                               {QStringLiteral("connectionId"), id},
                               {QStringLiteral("connectionToken"), token},
                               {QStringLiteral("availableTransports"),
                                QJsonArray{QJsonObject{{QStringLiteral("transport"), QStringLiteral("WebSockets")},
                                                       {QStringLiteral("transferFormats"), QJsonArray{QStringLiteral("Text"), QStringLiteral("Binary")}}}}}};
        return QHttpServerResponse(body);
    });
    // The WebSocket upgrade only happens on a path that some route matches; the route itself
    // must leave the socket unanswered so the upgrade can take it.
    server.route(kHubPath, [](const QHttpServerRequest&, QHttpServerResponder&&) {});
    connect(&server, &QHttpServer::newWebSocketConnection, this, &OrderHub::accept);

    // Test controls beside the stand-in's own: what terminals joined, and a network drop.
    server.route(QStringLiteral("/__control/hub"), QHttpServerRequest::Method::Get, [this] {
        QJsonArray joins;
        for (const QString& j : m_joins)
            joins.append(j);
        return QHttpServerResponse(QJsonObject{{QStringLiteral("joins"), joins}, {QStringLiteral("connections"), connectionCount()}});
    });
    server.route(QStringLiteral("/__control/hub/drop"), QHttpServerRequest::Method::Post, [this] {
        dropAll();
        return QHttpServerResponse(QHttpServerResponder::StatusCode::Ok);
    });

    m_ping.setInterval(15000);
    connect(&m_ping, &QTimer::timeout, this, [this] {
        for (const Client& c : m_clients)
            if (c.handshaken && c.socket)
                send(c.socket, "{\"type\":6}");
    });
    m_ping.start();
}

void OrderHub::accept()
{
    while (m_server.hasPendingWebSocketConnections()) {
        QWebSocket* socket = m_server.nextPendingWebSocketConnection().release();
        socket->setParent(this);
        const QUrl url = socket->requestUrl();
        const QString token = QUrlQuery(url).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
        if (url.path() != kHubPath || !m_tokens.contains(token)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown connection"));
            socket->deleteLater();
            continue;
        }
        m_tokens.remove(token);
        m_clients.append(Client{socket, {}, false, {}});
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& t) { onText(socket, t); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            for (int i = 0; i < m_clients.size(); ++i)
                if (m_clients[i].socket == socket)
                    m_clients.removeAt(i--);
            socket->deleteLater();
        });
    }
}

void OrderHub::onText(QWebSocket* socket, const QString& text)
{
    for (Client& client : m_clients) {
        if (client.socket != socket)
            continue;
        client.buffer += text;
        qsizetype end;
        while ((end = client.buffer.indexOf(QChar(kSeparator))) >= 0) {
            const QString frame = client.buffer.left(end);
            client.buffer.remove(0, end + 1);
            onMessage(client, frame);
        }
        return;
    }
}

void OrderHub::onMessage(Client& client, const QString& frame)
{
    const QJsonObject message = QJsonDocument::fromJson(frame.toUtf8()).object();
    if (!client.handshaken) {
        if (message.value(QStringLiteral("protocol")).toString() != QLatin1String("json")) {
            send(client.socket, "{\"error\":\"The protocol is not supported.\"}");
            client.socket->close();
            return;
        }
        client.handshaken = true;
        send(client.socket, "{}");
        return;
    }
    const int type = message.value(QStringLiteral("type")).toInt();
    if (type == 7) {
        client.socket->close();
        return;
    }
    if (type != 1)
        return;
    const QString target = message.value(QStringLiteral("target")).toString();
    const QString invocationId = message.value(QStringLiteral("invocationId")).toString();
    const QJsonArray args = message.value(QStringLiteral("arguments")).toArray();
    QJsonObject completion{{QStringLiteral("type"), 3}, {QStringLiteral("invocationId"), invocationId}};
    if (target == QLatin1String("JoinBranchGroup") && args.size() == 1 && args.at(0).isString()) {
        const QString branch = args.at(0).toString();
        client.group = QStringLiteral("branch_") + branch;
        m_joins.append(branch);
        completion.insert(QStringLiteral("result"), QJsonValue::Null);
    } else {
        completion.insert(QStringLiteral("error"),
                          QStringLiteral("Failed to invoke '%1' due to an error on the server.").arg(target));
    }
    if (!invocationId.isEmpty())
        send(client.socket, QJsonDocument(completion).toJson(QJsonDocument::Compact));
}

void OrderHub::send(QWebSocket* socket, const QByteArray& json)
{
    if (socket)
        socket->sendTextMessage(QString::fromUtf8(json) + QChar(kSeparator));
}

void OrderHub::broadcastOrderUpdated(const QString& orderId, const QString& tableId, const QString& serviceType,
                                     const QString& branchId)
{
    // Ids go out as numbers, as the back office's own records hold them.
    const auto number = [](const QString& text) -> QJsonValue {
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        return ok ? QJsonValue(n) : (text.isEmpty() ? QJsonValue() : QJsonValue(text));
    };
    const QJsonObject update{{QStringLiteral("orderId"), number(orderId)},
                             {QStringLiteral("tableId"), number(tableId)},
                             {QStringLiteral("serviceType"), serviceType},
                             {QStringLiteral("branchId"), branchId}};
    const QJsonObject message{{QStringLiteral("type"), 1},
                              {QStringLiteral("target"), QStringLiteral("OrderUpdated")},
                              {QStringLiteral("arguments"), QJsonArray{update}}};
    const QByteArray json = QJsonDocument(message).toJson(QJsonDocument::Compact);
    const QString group = QStringLiteral("branch_") + branchId;
    for (const Client& c : m_clients)
        if (c.handshaken && c.group == group)
            send(c.socket, json);
}

void OrderHub::dropAll()
{
    for (const Client& c : m_clients)
        if (c.socket)
            c.socket->abort();
}

int OrderHub::connectionCount() const
{
    int n = 0;
    for (const Client& c : m_clients)
        if (c.handshaken && c.socket)
            ++n;
    return n;
}
