/*
 * Plays the server side of a SignalR hub, with routes that let a test disturb it. A negotiation
 * hands out a token, accept() trades that token for a client entry, and onText() cuts the incoming
 * text into records for onMessage(). The first record must be the handshake; later ones can join a
 * branch group, which broadcastOrderUpdated() uses to pick its receivers. Queued scripts replace
 * the normal negotiation or handshake answer while they last. Sending, counting and dropping go
 * through openClients(), so sockets that are closing are left out.
 */
#include "order_hub.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QUuid>
#include <QWebSocket>

namespace {
// Ends each record of the JSON hub protocol. WebSocket messages need not line up with records: one
// may carry several, or only part of one.
constexpr char kSeparator = '\x1e';
const QString kHubPath = QStringLiteral("/hubs/orderHub");

// A body that is not a JSON object comes out as an empty object, so the control routes treat it as
// one with no fields set.
QJsonObject jsonBody(const QHttpServerRequest& request) { return QJsonDocument::fromJson(request.body()).object(); }

// A reply written straight to the socket, so that any status goes out as sent.
void writeRaw(QHttpServerResponder& responder, int status, const QByteArray& body)
{
    QTcpSocket* socket = responder.socket();
    if (!socket)
        return;
    socket->write("HTTP/1.1 " + QByteArray::number(status)
                  + " Scripted\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                  + "\r\n\r\n" + body);
}

// "times" of a control body: absent means once, a negative number means always.
int timesOf(const QJsonObject& body)
{
    // A value that is not a number reads as 0, and the script methods queue nothing for 0.
    return body.contains(QStringLiteral("times")) ? body.value(QStringLiteral("times")).toInt() : 1;
}

// Hands out a copy of the front script and counts it down in the queue: with times 2 it serves two
// calls and is then removed. A negative count is never lowered, so that script hides those queued
// behind it until clearScripts().
template <class Script>
std::optional<Script> takeScript(QList<Script>& scripts)
{
    if (scripts.isEmpty())
        return std::nullopt;
    Script taken = scripts.first();
    if (scripts.first().times > 0 && --scripts.first().times == 0)
        scripts.removeFirst();
    return taken;
}
} // namespace

// The routes capture this and m_server is kept by reference, so hub and server must both live as
// long as requests are handled.
OrderHub::OrderHub(QHttpServer& server, QObject* parent) : QObject(parent), m_server(server)
{
    server.route(kHubPath + QStringLiteral("/negotiate"), QHttpServerRequest::Method::Post,
                 [this](const QHttpServerRequest&, QHttpServerResponder&& responder) {
                     // A scripted answer registers no token, so a client cannot connect on the
                     // strength of it unless the body repeats a token issued earlier.
                     if (const auto script = takeScript(m_negotiateScripts)) {
                         writeRaw(responder, script->status, script->body);
                         return;
                     }
                     const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                     const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
                     // The client brings the token back as the "id" query item of its WebSocket
                     // URL, where accept() looks it up. The connection id is only reported to the
                     // client.
                     m_tokens.insert(token, id);
                     const QJsonObject body{
                         {QStringLiteral("negotiateVersion"), 1},
                         {QStringLiteral("connectionId"), id},
                         {QStringLiteral("connectionToken"), token},
                         {QStringLiteral("availableTransports"),
                          QJsonArray{QJsonObject{{QStringLiteral("transport"), QStringLiteral("WebSockets")},
                                                 {QStringLiteral("transferFormats"),
                                                  QJsonArray{QStringLiteral("Text"), QStringLiteral("Binary")}}}}}};
                     responder.write(QJsonDocument(body));
                 });
    // The WebSocket upgrade only happens on a path that some route matches; the route itself
    // must leave the socket unanswered so the upgrade can take it.
    server.route(kHubPath, [](const QHttpServerRequest&, QHttpServerResponder&&) {});
    connect(&server, &QHttpServer::newWebSocketConnection, this, &OrderHub::accept);
    addControlRoutes();

    // Type 6 is the protocol's ping. SignalR clients by default give up on a server that stays
    // silent for 30 seconds, so 15 leaves room for one late ping. Clients still waiting for their
    // handshake answer get none, as that answer must come first.
    m_ping.setInterval(15000);
    connect(&m_ping, &QTimer::timeout, this, [this] {
        for (const ClientPtr& c : openClients())
            if (c->handshaken)
                send(c->socket, "{\"type\":6}");
    });
    m_ping.start();
}

void OrderHub::addControlRoutes()
{
    // Test controls beside the stand-in's own: what terminals joined, drops, raw frames and
    // scripted negotiations and handshakes.
    m_server.route(QStringLiteral("/__control/hub"), QHttpServerRequest::Method::Get, [this] {
        QJsonArray joins;
        for (const QString& j : m_joins)
            joins.append(j);
        return QHttpServerResponse(
            QJsonObject{{QStringLiteral("joins"), joins}, {QStringLiteral("connections"), connectionCount()}});
    });
    m_server.route(QStringLiteral("/__control/hub/drop"), QHttpServerRequest::Method::Post,
                   [this](const QHttpServerRequest& request) {
                       const QJsonObject body = jsonBody(request);
                       // Only a missing field drops everyone. A value that is not a number becomes
                       // -1, which matches no connection and gives 404.
                       if (!body.contains(QStringLiteral("connection"))) {
                           dropAll();
                           return QHttpServerResponse(QHttpServerResponder::StatusCode::Ok);
                       }
                       return QHttpServerResponse(drop(body.value(QStringLiteral("connection")).toInt(-1))
                                                      ? QHttpServerResponder::StatusCode::Ok
                                                      : QHttpServerResponder::StatusCode::NotFound);
                   });
    m_server.route(QStringLiteral("/__control/hub/send"), QHttpServerRequest::Method::Post,
                   [this](const QHttpServerRequest& request) {
                       const QJsonObject body = jsonBody(request);
                       // Left unset, the frame goes to every handshaken client. A "connection"
                       // that is not a number becomes -1 and reaches nobody, rather than falling
                       // back to all.
                       std::optional<int> connection;
                       if (body.contains(QStringLiteral("connection")))
                           connection = body.value(QStringLiteral("connection")).toInt(-1);
                       const int sent = sendRaw(body.value(QStringLiteral("frame")).toString(), connection);
                       return QHttpServerResponse(QJsonObject{{QStringLiteral("sent"), sent}});
                   });
    m_server.route(QStringLiteral("/__control/hub/negotiate"), QHttpServerRequest::Method::Post,
                   [this](const QHttpServerRequest& request) {
                       const QJsonObject body = jsonBody(request);
                       // The scripted body has to be a JSON string; an object placed there reads
                       // as empty text.
                       scriptNegotiate(body.value(QStringLiteral("status")).toInt(200),
                                       body.value(QStringLiteral("body")).toString().toUtf8(), timesOf(body));
                       return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
                   });
    m_server.route(QStringLiteral("/__control/hub/handshake"), QHttpServerRequest::Method::Post,
                   [this](const QHttpServerRequest& request) {
                       const QJsonObject body = jsonBody(request);
                       // Unset means the normal "{}" record. A given reply is sent without a
                       // separator being added, so it must bring its own.
                       std::optional<QString> reply;
                       if (body.contains(QStringLiteral("reply")))
                           reply = body.value(QStringLiteral("reply")).toString();
                       scriptHandshake(body.value(QStringLiteral("delayMs")).toInt(), reply, timesOf(body));
                       return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
                   });
    m_server.route(QStringLiteral("/__control/hub/clear-scripts"), QHttpServerRequest::Method::Post, [this] {
        clearScripts();
        return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
    });
}

void OrderHub::accept()
{
    // Drains the queue, so connections that are already waiting do not depend on a signal of their
    // own.
    while (m_server.hasPendingWebSocketConnections()) {
        // release() gives up the unique pointer's ownership; the parent set next takes over, so
        // the socket goes with the hub if nothing deletes it sooner.
        QWebSocket* socket = m_server.nextPendingWebSocketConnection().release();
        socket->setParent(this);
        const QUrl url = socket->requestUrl();
        const QString token = QUrlQuery(url).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
        if (url.path() != kHubPath || !m_tokens.contains(token)) {
            // Closed as a hub does: the close frame, then the socket once the client answered it
            // (or at once after a short grace, for a client that never does).
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            // The socket is the timer's context, so the abort is cancelled if the socket has been
            // deleted by then.
            QTimer::singleShot(1000, socket, [socket] { socket->abort(); });
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown connection"));
            continue;
        }
        // A token opens one connection; a client that reconnects has to negotiate again.
        m_tokens.remove(token);
        auto client = std::make_shared<Client>();
        client->socket = socket;
        // Appending keeps the order of acceptance, on which the connection numbers of drop() and
        // sendRaw() rest.
        m_clients.append(client);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& t) { onText(socket, t); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            for (qsizetype i = 0; i < m_clients.size(); ++i)
                if (m_clients[i]->socket == socket)
                    m_clients.removeAt(i--);
            // Deferred, because the socket is still emitting the signal that runs this.
            socket->deleteLater();
        });
    }
}

// Adds the text to the client's buffer and handles each complete record; an unfinished tail waits
// for the next message. An empty text adds nothing and just resumes reading, which
// answerHandshake() uses after a delay.
void OrderHub::onText(QWebSocket* socket, const QString& text)
{
    ClientPtr client;
    for (const ClientPtr& c : m_clients)
        if (c->socket == socket)
            client = c;
    if (!client)
        return;
    // The shared pointer keeps the client while a record closes its socket, which may drop it from
    // the list at once; the records after that record are not read.
    client->buffer += text;
    qsizetype end;
    // Checked anew for each record, since handling one may close the client, put it on hold or
    // lose its socket.
    while (!client->closing && !client->held && client->socket
           && (end = client->buffer.indexOf(QChar(kSeparator))) >= 0) {
        const QString frame = client->buffer.left(end);
        client->buffer.remove(0, end + 1);
        onMessage(client, frame);
    }
}

// The flag is set first so that onText() stops reading at once; the entry stays in m_clients until
// the socket reports its disconnection.
void OrderHub::close(const ClientPtr& client)
{
    client->closing = true;
    if (client->socket)
        client->socket->close();
}

// Text that does not parse gives an empty object: before the handshake that counts as an
// unsupported protocol and closes the connection, afterwards it has type 0 and is ignored.
void OrderHub::onMessage(const ClientPtr& client, const QString& frame)
{
    const QJsonObject message = QJsonDocument::fromJson(frame.toUtf8()).object();
    if (!client->handshaken) {
        if (message.value(QStringLiteral("protocol")).toString() != QLatin1String("json")) {
            send(client->socket, "{\"error\":\"The protocol is not supported.\"}");
            close(client);
            return;
        }
        answerHandshake(client);
        return;
    }
    // In the hub protocol 1 is an invocation, 3 its completion, 6 a ping and 7 a close. Pings from
    // the client need no answer and fall out with the other types.
    const int type = message.value(QStringLiteral("type")).toInt();
    if (type == 7) {
        close(client);
        return;
    }
    if (type != 1)
        return;
    const QString target = message.value(QStringLiteral("target")).toString();
    const QString invocationId = message.value(QStringLiteral("invocationId")).toString();
    const QJsonArray args = message.value(QStringLiteral("arguments")).toArray();
    QJsonObject completion{{QStringLiteral("type"), 3}, {QStringLiteral("invocationId"), invocationId}};
    // Exactly one string is accepted: ["3"] joins "branch_3", while [3] gets the error completion.
    if (target == QLatin1String("JoinBranchGroup") && args.size() == 1 && args.at(0).isString()) {
        const QString branch = args.at(0).toString();
        // A client has one group, so joining a second branch replaces the first; m_joins keeps
        // both.
        client->group = QStringLiteral("branch_") + branch;
        m_joins.append(branch);
        completion.insert(QStringLiteral("result"), QJsonValue::Null);
    } else {
        completion.insert(QStringLiteral("error"),
                          QStringLiteral("Failed to invoke '%1' due to an error on the server.").arg(target));
    }
    // An invocation without an id is fire-and-forget, and its caller expects no completion.
    if (!invocationId.isEmpty())
        send(client->socket, QJsonDocument(completion).toJson(QJsonDocument::Compact));
}

// The script is taken when the request arrives, so a slow answer uses up its turn before the delay
// has passed.
void OrderHub::answerHandshake(const ClientPtr& client)
{
    const auto script = takeScript(m_handshakeScripts);
    // Captures by value, because it may run from the timer long after this method has returned.
    // The socket may be gone by then, hence the check.
    const auto reply = [this, client, script] {
        if (!client->socket || client->socket->state() != QAbstractSocket::ConnectedState)
            return;
        // Set for a scripted reply too, even one that reports an error, so pings and broadcasts
        // reach this client from here on.
        client->handshaken = true;
        if (script && script->reply)
            client->socket->sendTextMessage(*script->reply);
        else
            send(client->socket, "{}");
    };
    if (!script || script->delayMs <= 0) {
        reply();
        return;
    }
    // A slow hub: nothing else is read from this connection until the answer has gone out.
    client->held = true;
    QTimer::singleShot(script->delayMs, this, [this, client, reply] {
        // Must be cleared before onText(), which reads nothing while it is set. If the client sent
        // its handshake and a join together with delayMs 500, the join is handled here, after the
        // answer.
        client->held = false;
        reply();
        if (client->socket)
            onText(client->socket, QString());
    });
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
        // "42" becomes 42, an empty id becomes null, and text such as "T-7" stays a string.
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
    for (const ClientPtr& c : openClients())
        if (c->handshaken && c->group == group)
            send(c->socket, json);
}

// The position in this list is the connection number. Numbers shift as connections go: after 0 is
// dropped, the former 1 becomes 0. Clients that have not finished their handshake are counted in.
QList<OrderHub::ClientPtr> OrderHub::openClients() const
{
    QList<ClientPtr> open;
    for (const ClientPtr& c : m_clients)
        if (c->socket && c->socket->state() == QAbstractSocket::ConnectedState)
            open.append(c);
    return open;
}

void OrderHub::dropAll()
{
    // A copy: aborting a socket removes its client from the list at once.
    const QList<ClientPtr> clients = m_clients;
    for (const ClientPtr& c : clients)
        if (c->socket)
            c->socket->abort();
}

bool OrderHub::drop(int connection)
{
    const QList<ClientPtr> open = openClients();
    if (connection < 0 || connection >= open.size())
        return false;
    open[connection]->socket->abort();
    return true;
}

int OrderHub::sendRaw(const QString& text, std::optional<int> connection)
{
    const QList<ClientPtr> open = openClients();
    QList<ClientPtr> targets;
    // A numbered connection gets the text even before its handshake is done; an unknown number
    // leaves the targets empty and returns 0.
    if (connection) {
        if (*connection >= 0 && *connection < open.size())
            targets.append(open[*connection]);
    } else {
        for (const ClientPtr& c : open)
            if (c->handshaken)
                targets.append(c);
    }
    for (const ClientPtr& c : targets)
        c->socket->sendTextMessage(text);
    return int(targets.size());
}

void OrderHub::scriptNegotiate(int status, const QByteArray& body, int times)
{
    // takeScript() only counts down from above 0, so a queued 0 would never run out.
    if (times != 0)
        m_negotiateScripts.append({status, body, times});
}

void OrderHub::scriptHandshake(int delayMs, std::optional<QString> reply, int times)
{
    if (times != 0)
        m_handshakeScripts.append({delayMs, std::move(reply), times});
}

// Also ends scripts with a negative count. A delayed handshake already holds its own copy and is
// still answered by it.
void OrderHub::clearScripts()
{
    m_negotiateScripts.clear();
    m_handshakeScripts.clear();
}

int OrderHub::connectionCount() const
{
    int n = 0;
    for (const ClientPtr& c : openClients())
        if (c->handshaken)
            ++n;
    return n;
}
