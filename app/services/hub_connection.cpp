/*
 * Runs the client side of a SignalR hub connection over a WebSocket, as JSON records that each end
 * in a separator. Connecting takes an HTTP negotiation, the opening of the socket and a protocol
 * handshake; start() and reconnectLoop() both reach these through connectOnce(). Incoming text is
 * gathered in m_buffer, cut into records and passed to handlers, to waiting invoke() calls or to
 * the close path. connectionLost() ends a live link: it fails the pending invocations, then
 * retries or reports closed. The coroutines can outlive the object, so they check a QPointer after
 * a wait before touching members again.
 */
#include "services/hub_connection.h"

#include "models/json_read.h"
#include "shell/log_categories.h"
#include "shell/signal_wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QWebSocket>
#include <qcoronetworkreply.h>
#include <qcorotimer.h>

#include <optional>

namespace {
// JSON has to escape control characters inside strings, so this one cannot occur within a valid
// record and cutting the buffer at it is unambiguous.
constexpr char kRecordSeparator = '\x1e';
// A record that grows past this without its separator is not a hub message: the link is closed.
constexpr qsizetype kMaxRecordChars = 4 * 1024 * 1024;

bool isNetworkError(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError: return true;
    default: return false;
    }
}

// Readers that take a field only when it has the expected JSON kind: whatever the network sends,
// a wrong kind reads as absent instead of throwing.
QString jsonText(const nlohmann::ordered_json& j, const char* key)
{
    return JsonRead::text(j, {key}, JsonRead::Mode::lenient).value_or(QString());
}

// The error of a handshake or completion: a text as it stands, any other non-null value as JSON.
QString jsonError(const nlohmann::ordered_json& j)
{
    const auto it = j.find("error");
    if (it == j.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // Written compactly: {"error":{"code":5}} gives the text {"code":5}. The replace handler keeps
    // dump() from throwing on invalid UTF-8.
    return QString::fromStdString(it->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// The socket's address: the hub's own with ws (wss for https) and the connection token as "id".
QUrl socketUrl(const QString& hubUrl, const QString& token)
{
    QUrl wsUrl(hubUrl);
    wsUrl.setScheme(wsUrl.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    QUrlQuery wsQuery(wsUrl);
    // QUrlQuery leaves a "+" as it stands, and servers commonly read that as a space, so the token
    // is encoded first: a+b travels as id=a%2Bb. Query items already in the hub's address are
    // kept.
    if (!token.isEmpty())
        wsQuery.addQueryItem(QStringLiteral("id"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    wsUrl.setQuery(wsQuery);
    return wsUrl;
}
} // namespace

HubConnection::HubConnection(const QString& url, QList<int> reconnectDelaysMs, QObject* parent)
    : QObject(parent), m_url(url), m_delays(std::move(reconnectDelaysMs)),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    m_pingTimer.setInterval(15000);
    // onTextMessage() restarts this timer with every text received, so by default it fires after
    // 30 seconds of silence from the hub.
    m_serverTimeout.setInterval(30000);
    m_serverTimeout.setSingleShot(true);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] { sendFrame({{"type", 6}}); });
    connect(&m_serverTimeout, &QTimer::timeout, this, [this] {
        // The reason is stored before abort(), because the disconnected signal that follows leads
        // to onSocketClosed(), which prefers this text to the socket's own.
        m_closeError = QStringLiteral("Server timeout elapsed without receiving a message from the server.");
        if (m_socket)
            m_socket->abort();
    });
}

HubConnection::~HubConnection()
{
    if (m_socket) {
        // Without this, abort() would call back into an object that is being destroyed. Only
        // connections to this object are cut: the socket's destroyed signal still wakes an
        // openAndHandshake() that is waiting for the socket to open.
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
        delete m_socket;
    }
}

QString HubConnection::stateName(State state)
{
    switch (state) {
    case State::Disconnected: return QStringLiteral("HubConnectionState.Disconnected");
    case State::Connecting: return QStringLiteral("HubConnectionState.Connecting");
    case State::Connected: return QStringLiteral("HubConnectionState.Connected");
    case State::Reconnecting: return QStringLiteral("HubConnectionState.Reconnecting");
    }
    return {};
}

void HubConnection::setKeepAlive(int pingIntervalMs, int serverTimeoutMs)
{
    m_pingTimer.setInterval(pingIntervalMs);
    m_serverTimeout.setInterval(serverTimeoutMs);
}

// Handlers for the same target add up and run in the order they were added.
void HubConnection::on(const QString& target, Handler handler) { m_handlers[target].append(std::move(handler)); }

QCoro::Task<void> HubConnection::start()
{
    // This is a coroutine, so the error reaches the caller when the task is awaited, not at the
    // call itself.
    if (m_state != State::Disconnected)
        throw HubError(QStringLiteral("Cannot start a connection that is not in the Disconnected state."), false);
    // Set before the first wait, so a second start() in the meantime is refused by the check
    // above.
    m_state = State::Connecting;
    // A connection deleted while it connects ends the start with "connection disposed": this is
    // gone by then.
    QPointer<HubConnection> self(this);
    try {
        co_await connectOnce();
    } catch (...) {
        if (self)
            m_state = State::Disconnected;
        throw;
    }
    if (self)
        m_state = State::Connected;
}

QCoro::Task<void> HubConnection::connectOnce()
{
    // Whatever goes wrong while connecting is a failed attempt, never an exception of another kind.
    try {
        co_await negotiateAndOpen();
    } catch (const HubError&) {
        // Passed on as it is, which keeps its text and its flag; the wrapper below would set the
        // flag to false.
        throw;
    } catch (const std::exception& e) {
        throw HubError(QStringLiteral("Connecting failed: ") + QString::fromUtf8(e.what()), false);
    }
}

QCoro::Task<void> HubConnection::negotiateAndOpen()
{
    // The number travels with handshakeAnswered, so a waiting attempt can tell its own answer from
    // that of another one.
    const int attempt = ++m_attempt;
    QPointer<HubConnection> self(this);

    // Negotiation tells which connection token the socket must present.
    QUrl negotiateUrl(m_url + QStringLiteral("/negotiate"));
    QUrlQuery query(negotiateUrl);
    query.addQueryItem(QStringLiteral("negotiateVersion"), QStringLiteral("1"));
    negotiateUrl.setQuery(query);
    QNetworkRequest request(negotiateUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain;charset=UTF-8"));
    QNetworkReply* reply = m_network->post(request, QByteArray());
    bool timedOut = false;
    // The reply is the timer's context, so the timer cannot fire on a deleted reply. An aborted
    // reply looks like any cancelled one; the flag is what identifies the time-out afterwards.
    QTimer::singleShot(m_handshakeTimeoutMs, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    // The reply dies with this connection's network manager and then never finishes: the wait
    // ends on either, and only on the next turn of the loop, once a dying connection is gone.
    const QPointer<QNetworkReply> pending(reply);
    QTimer wake;
    wake.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &wake, [&wake] { wake.start(0); });
    connect(reply, &QObject::destroyed, &wake, [&wake] { wake.start(0); });
    co_await SignalWait(&wake, &QTimer::timeout);
    if (!self || !pending)
        throw HubError(QStringLiteral("connection disposed"), false);
    // From here on every way out, by exception or return, releases the reply. The guard comes
    // after the check above because a reply that is already destroyed must not be released again.
    const auto replyGuard =
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)>(reply, [](QNetworkReply* r) { r->deleteLater(); });
    if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The time-out is tested first, since headers with a status may have arrived before the
        // body stalled. A status above 0 means a server did answer, for example 404; with no
        // status the failure lies in the connection, and isNetworkError() sets the flag.
        if (timedOut)
            throw HubError(QStringLiteral("TimeoutException: negotiation timed out"), true);
        if (status > 0)
            throw HubError(QStringLiteral("Negotiation failed with status %1").arg(status), false);
        throw HubError(QStringLiteral("SocketException: ") + reply->errorString(), isNetworkError(reply->error()));
    }
    // With exceptions off, a body that cannot be parsed gives a discarded value, which is not an
    // object, so the next check covers both cases.
    const auto body = nlohmann::ordered_json::parse(reply->readAll().toStdString(), nullptr, false);
    if (!body.is_object())
        throw HubError(QStringLiteral("Negotiation returned an unreadable body"), false);
    if (const QString error = jsonError(body); !error.isEmpty())
        throw HubError(error, false);
    const auto versionField = body.find("negotiateVersion");
    // A missing version counts as 0, but one that is present and not an integer, such as 1.5 or
    // "1", is refused rather than read as 0.
    if (versionField != body.end() && !versionField->is_number_integer())
        throw HubError(QStringLiteral("Negotiation returned an unreadable negotiateVersion"), false);
    const qint64 version = JsonRead::whole(body, {"negotiateVersion"}, JsonRead::Mode::lenient).value_or(0);
    m_connectionId = jsonText(body, "connectionId");
    // From version 1 on the socket presents a separate token; with version 0 the connection id
    // itself takes that role.
    const QString token = version >= 1 ? jsonText(body, "connectionToken") : m_connectionId;

    const QUrl wsUrl = socketUrl(m_url, token);
    QWebSocket* socket = replaceSocket();
    co_await openAndHandshake(socket, wsUrl, attempt);
    // Connected only after the handshake, so a failure while connecting surfaces as an exception
    // and not as the loss of a live link.
    connect(socket, &QWebSocket::disconnected, this, &HubConnection::onSocketClosed);
    m_pingTimer.start();
    m_serverTimeout.start();
}

QWebSocket* HubConnection::replaceSocket()
{
    // The old socket is detached before abort(), so its disconnected signal cannot be taken for
    // the end of the new link. Buffered text, the handshake flag and the close reason belong to
    // one socket and are reset below with it.
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
        m_socket->deleteLater();
    }
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    m_buffer.clear();
    m_handshakeDone = false;
    m_closeError.clear();
    connect(socket, &QWebSocket::textMessageReceived, this, &HubConnection::onTextMessage);
    return socket;
}

QCoro::Task<void> HubConnection::openAndHandshake(QWebSocket* socket, const QUrl& url, int attempt)
{
    QPointer<HubConnection> self(this);
    // The first of "connected" and an error decides, on the next turn of the loop, or the time-out
    // does. SignalWait, not QCoro's open(): that wait is compiled into QCoro's library, where the
    // sanitizers do not look, and its time-out frees its timer inside the timer's own signal.
    std::optional<bool> outcome;
    QTimer decided;
    decided.setSingleShot(true);
    const auto decide = [&outcome, &decided](bool connected) {
        // The first result stays: an error followed by "connected" still counts as a failure.
        if (!outcome)
            outcome = connected;
        decided.start(0);
    };
    connect(socket, &QWebSocket::connected, &decided, [decide] { decide(true); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &decided, [decide] { decide(false); });
    connect(socket, &QObject::destroyed, &decided, [decide] { decide(false); });
    SignalWait wait(&decided, &QTimer::timeout, std::chrono::milliseconds(m_handshakeTimeoutMs));
    // The three signals are connected before this call, so an error reported from within open() is
    // recorded too.
    socket->open(url);
    co_await std::move(wait);
    if (!self)
        throw HubError(QStringLiteral("connection disposed"), false);
    // The socket's signals are done with this wait (its frame ends later, with the handshake).
    disconnect(socket, nullptr, &decided, nullptr);
    // No outcome at all means the wait timed out, which value_or(false) treats like an error.
    if (!outcome.value_or(false)) {
        const QString error = socket->errorString();
        socket->abort();
        throw HubError(QStringLiteral("WebSocketException: ") + error, true);
    }

    // A hub that closes the socket before answering ends the handshake at once, not at its time-out.
    const auto closedEarly = connect(socket, &QWebSocket::disconnected, this, [this, attempt] {
        if (!m_handshakeDone && attempt == m_attempt) {
            m_handshakeDone = true;
            emit handshakeAnswered(attempt, QStringLiteral("The hub closed the connection during the handshake."));
        }
    });
    // The socket may have closed between its "connected" signal and this point, before closedEarly
    // was in place. No further signal would come then, and the wait below would last until its
    // time-out.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        disconnect(closedEarly);
        throw HubError(QStringLiteral("The hub closed the connection during the handshake."), false);
    }
    socket->sendTextMessage(QStringLiteral("{\"protocol\":\"json\",\"version\":1}") + QChar(kRecordSeparator));
    QString handshakeError;
    bool answered = false;
    while (!answered) {
        // Attempts share this signal, so an answer carrying another number is skipped and the wait
        // starts again with its full time. An empty result means the time ran out.
        const auto result = co_await SignalWait(this, &HubConnection::handshakeAnswered,
                                                std::chrono::milliseconds(m_handshakeTimeoutMs));
        if (!self)
            throw HubError(QStringLiteral("connection disposed"), false);
        if (!result) {
            disconnect(closedEarly);
            socket->abort();
            throw HubError(QStringLiteral("TimeoutException: handshake timed out"), true);
        }
        if (std::get<0>(*result) == attempt) {
            answered = true;
            handshakeError = std::get<1>(*result);
        }
    }
    disconnect(closedEarly);
    // An empty text means the hub accepted: the reply {} passes, while {"error":"x"} ends the
    // attempt with "x".
    if (!handshakeError.isEmpty()) {
        socket->abort();
        throw HubError(handshakeError, false);
    }
}

void HubConnection::onTextMessage(const QString& message)
{
    QWebSocket* const from = m_socket;
    m_serverTimeout.start();
    m_buffer += message;
    qsizetype end;
    // A record may close or replace the socket: the records after it are no longer this link's.
    while (m_socket == from && (end = m_buffer.indexOf(QChar(kRecordSeparator))) >= 0) {
        const QString frame = m_buffer.left(end);
        // Taken out before it is handled, so a handler that runs a nested event loop does not meet
        // the same record again. An incomplete record behind the last separator stays in the
        // buffer for the next text.
        m_buffer.remove(0, end + 1);
        const auto json = nlohmann::ordered_json::parse(frame.toStdString(), nullptr, false);
        // The first record on a new socket is the handshake reply. Records behind it in the same
        // text are already handled as hub messages by this loop.
        if (!m_handshakeDone) {
            m_handshakeDone = true;
            emit handshakeAnswered(
                m_attempt,
                json.is_object()
                    ? jsonError(json)
                    : QStringLiteral("The handshake reply of %1 characters is unreadable").arg(frame.size()));
            continue;
        }
        if (!json.is_object()) {
            qCDebug(lcHub()).noquote()
                << QStringLiteral("SignalR: Ignored an unreadable hub message of %1 characters").arg(frame.size());
            continue;
        }
        try {
            handleMessage(json);
        } catch (const std::exception& e) {
            // Nothing the hub sends may escape into the event loop.
            qCDebug(lcHub()).noquote() << (QStringLiteral("SignalR: Ignored a hub message that failed: ")
                                           + QString::fromUtf8(e.what()));
        }
    }
    // Only the unfinished rest is measured here; a longer record that arrived whole has already
    // been handled above.
    if (m_socket == from && m_buffer.size() > kMaxRecordChars) {
        qCDebug(lcHub()).noquote()
            << (QStringLiteral("SignalR: Closing the link: a hub message exceeds %1 characters").arg(kMaxRecordChars));
        m_buffer.clear();
        m_closeError = QStringLiteral("A hub message was too large.");
        if (m_socket)
            m_socket->abort();
    }
}

void HubConnection::handleMessage(const nlohmann::ordered_json& message)
{
    // A type of another kind than a whole number is no message this client knows: ignored.
    switch (JsonRead::whole(message, {"type"}, JsonRead::Mode::lenient).value_or(0)) {
    case 1: { // invocation
        const QString target = jsonText(message, "target");
        nlohmann::ordered_json args = nlohmann::ordered_json::array();
        if (const auto it = message.find("arguments"); it != message.end() && it->is_array())
            args = *it;
        // A copy of the list, so a handler may call on() for the same target without disturbing
        // the loop.
        const auto handlers = m_handlers.value(target);
        for (const auto& h : handlers)
            h(args);
        break;
    }
    case 3: { // completion
        const QString id = jsonText(message, "invocationId");
        // An id that is unknown, already answered or already failed is ignored; its result would
        // otherwise stay in m_results with nobody to take it.
        if (!m_pending.contains(id))
            break;
        m_pending.removeAll(id);
        nlohmann::ordered_json outcome = nlohmann::ordered_json::object();
        const QString error = jsonError(message);
        // The field decides, not its text: {"error":""} still fails the invocation. A completion
        // with neither field gives a null result.
        if (message.contains("error") && !message["error"].is_null())
            outcome["error"] = error.toStdString();
        else
            outcome["result"] = message.contains("result") ? message["result"] : nlohmann::ordered_json();
        // Stored before the signal, because invoke() looks in m_results when it wakes.
        m_results.insert(id, outcome);
        emit invocationCompleted(id, error);
        break;
    }
    case 6: // ping: the timer reset above is all it asks
        break;
    case 7: { // close
        const QString error = jsonText(message, "error");
        const bool allowReconnect =
            JsonRead::flag(message, {"allowReconnect"}, JsonRead::Mode::lenient).value_or(false);
        m_closeError = error.isEmpty() ? QString() : QStringLiteral("Server returned an error on close: ") + error;
        if (m_socket) {
            // Detached first, or close() would report the same loss through onSocketClosed(),
            // which allows a reconnect whatever the hub said here.
            disconnect(m_socket, &QWebSocket::disconnected, this, &HubConnection::onSocketClosed);
            m_socket->close();
        }
        connectionLost(m_closeError, allowReconnect);
        break;
    }
    default: break;
    }
}

void HubConnection::sendFrame(const nlohmann::ordered_json& message)
{
    // A frame is dropped silently when the socket is not connected, so a ping that comes late does
    // no harm.
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->sendTextMessage(QString::fromStdString(message.dump()) + QChar(kRecordSeparator));
}

// Both parameters are references, so they are used before the first wait; after it the caller's
// objects may be gone.
QCoro::Task<nlohmann::ordered_json> HubConnection::invoke(const QString& target,
                                                          const nlohmann::ordered_json& arguments)
{
    if (m_state != State::Connected)
        throw HubError(QStringLiteral("Cannot send data if the connection is not in the 'Connected' State."), false);
    const QString id = QString::number(m_nextInvocationId++);
    // Noted before sending, because a completion is accepted only for an id in this list.
    m_pending.append(id);
    sendFrame(
        {{"type", 1}, {"invocationId", id.toStdString()}, {"target", target.toStdString()}, {"arguments", arguments}});
    QPointer<HubConnection> self(this);
    // Every completion wakes all waiting calls. With ids 4 and 5 open, the answer to 5 wakes both,
    // and the call with id 4 finds nothing and waits again. There is no time limit: a lost link
    // ends the wait through failPendingInvocations().
    while (self && !m_results.contains(id))
        co_await SignalWait(this, &HubConnection::invocationCompleted);
    if (!self)
        throw HubError(QStringLiteral("connection disposed"), false);
    const nlohmann::ordered_json outcome = m_results.take(id);
    if (outcome.contains("error"))
        throw HubError(QString::fromStdString(outcome["error"].get<std::string>()), false);
    const nlohmann::ordered_json result = outcome["result"];
    co_return result;
}

void HubConnection::failPendingInvocations(const QString& error)
{
    // Copied and emptied first, so code that runs on the signal and changes m_pending does not
    // affect this loop.
    const QStringList pending = m_pending;
    m_pending.clear();
    for (const QString& id : pending) {
        m_results.insert(
            id,
            {{"error",
              (QStringLiteral("Invocation canceled due to the underlying connection being closed. ") + error)
                  .toStdString()}});
        emit invocationCompleted(id, error);
    }
}

void HubConnection::onSocketClosed()
{
    const QString error = !m_closeError.isEmpty() ? m_closeError
        : m_socket                                ? QStringLiteral("WebSocket closed: ") + m_socket->errorString()
                                                  : QStringLiteral("WebSocket closed");
    connectionLost(error, true);
}

void HubConnection::connectionLost(const QString& error, bool allowReconnect)
{
    // One loss can be reported more than once, and a drop while connecting is handled by the
    // connecting coroutine. The state changes below, so later reports stop here.
    if (m_state != State::Connected)
        return;
    m_pingTimer.stop();
    m_serverTimeout.stop();
    failPendingInvocations(error);
    if (allowReconnect && !m_delays.isEmpty()) {
        m_state = State::Reconnecting;
        emit reconnecting(error);
        // Not awaited: the coroutine runs on by itself until it connects or its delays are used
        // up.
        reconnectLoop(error);
    } else {
        m_state = State::Disconnected;
        emit closed(error);
    }
}

// The text is taken by value because the caller's string may be gone after the first wait. With
// delays {0, 2000} the first attempt comes at once and the second 2 seconds after the first has
// failed.
QCoro::Task<void> HubConnection::reconnectLoop(QString error)
{
    QPointer<HubConnection> self(this);
    const QList<int> delays = m_delays;
    for (int delay : delays) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
        // Any state other than Reconnecting means that this loop is no longer in charge, so it
        // ends without a signal.
        if (!self || m_state != State::Reconnecting)
            co_return;
        try {
            co_await connectOnce();
            if (!self)
                co_return;
            m_state = State::Connected;
            emit reconnected(m_connectionId);
            co_return;
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            // Replaces the earlier reason, so closed() reports why the last attempt failed rather
            // than why the link was lost.
            error = QString::fromStdString(e.what());
        }
    }
    m_state = State::Disconnected;
    emit closed(error);
}
