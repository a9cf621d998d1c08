#include "services/hub_connection.h"

#include "models/json_read.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QWebSocket>
#include <qcoronetworkreply.h>
#include <qcorosignal.h>
#include <qcorotimer.h>
#include <qcorowebsocket.h>

namespace {
constexpr char kRecordSeparator = '\x1e';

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
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

QString jsonText(const nlohmann::ordered_json& j, const char* key)
{
    return JsonRead::textIfText(j, {key}).value_or(QString());
}
} // namespace

HubConnection::HubConnection(const QString& url, QList<int> reconnectDelaysMs, QObject* parent)
    : QObject(parent), m_url(url), m_delays(std::move(reconnectDelaysMs)), m_network(std::make_unique<QNetworkAccessManager>())
{
    m_pingTimer.setInterval(15000);
    m_serverTimeout.setInterval(30000);
    m_serverTimeout.setSingleShot(true);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] { sendFrame({{"type", 6}}); });
    connect(&m_serverTimeout, &QTimer::timeout, this, [this] {
        m_closeError = QStringLiteral("Server timeout elapsed without receiving a message from the server.");
        if (m_socket)
            m_socket->abort();
    });
}

HubConnection::~HubConnection()
{
    if (m_socket) {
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

void HubConnection::on(const QString& target, Handler handler) { m_handlers[target].append(std::move(handler)); }

QCoro::Task<void> HubConnection::start()
{
    if (m_state != State::Disconnected)
        throw HubError(QStringLiteral("Cannot start a connection that is not in the Disconnected state."), false);
    m_state = State::Connecting;
    try {
        co_await connectOnce();
    } catch (...) {
        m_state = State::Disconnected;
        throw;
    }
    m_state = State::Connected;
}

QCoro::Task<void> HubConnection::connectOnce()
{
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
    QTimer::singleShot(m_handshakeTimeoutMs, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    co_await reply;
    const auto replyGuard = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)>(reply, [](QNetworkReply* r) { r->deleteLater(); });
    if (!self)
        throw HubError(QStringLiteral("connection disposed"), false);
    if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (timedOut)
            throw HubError(QStringLiteral("TimeoutException: negotiation timed out"), true);
        if (status > 0)
            throw HubError(QStringLiteral("Negotiation failed with status %1").arg(status), false);
        throw HubError(QStringLiteral("SocketException: ") + reply->errorString(), isNetworkError(reply->error()));
    }
    const auto body = nlohmann::ordered_json::parse(reply->readAll().toStdString(), nullptr, false);
    if (!body.is_object())
        throw HubError(QStringLiteral("Negotiation returned an unreadable body"), false);
    if (body.contains("error") && body["error"].is_string())
        throw HubError(jsonText(body, "error"), false);
    const int version = body.value("negotiateVersion", 0);
    m_connectionId = jsonText(body, "connectionId");
    const QString token = version >= 1 ? jsonText(body, "connectionToken") : m_connectionId;

    QUrl wsUrl(m_url);
    wsUrl.setScheme(wsUrl.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    QUrlQuery wsQuery(wsUrl);
    if (!token.isEmpty())
        wsQuery.addQueryItem(QStringLiteral("id"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    wsUrl.setQuery(wsQuery);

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

    const bool opened = co_await qCoro(socket).open(wsUrl, std::chrono::milliseconds(m_handshakeTimeoutMs));
    if (!self)
        throw HubError(QStringLiteral("connection disposed"), false);
    if (!opened) {
        const QString error = socket->errorString();
        socket->abort();
        throw HubError(QStringLiteral("WebSocketException: ") + error, true);
    }

    socket->sendTextMessage(QStringLiteral("{\"protocol\":\"json\",\"version\":1}") + QChar(kRecordSeparator));
    QString handshakeError;
    bool answered = false;
    while (!answered) {
        const auto result = co_await qCoro(this, &HubConnection::handshakeAnswered, std::chrono::milliseconds(m_handshakeTimeoutMs));
        if (!self)
            throw HubError(QStringLiteral("connection disposed"), false);
        if (!result) {
            socket->abort();
            throw HubError(QStringLiteral("TimeoutException: handshake timed out"), true);
        }
        if (std::get<0>(*result) == attempt) {
            answered = true;
            handshakeError = std::get<1>(*result);
        }
    }
    if (!handshakeError.isEmpty()) {
        socket->abort();
        throw HubError(handshakeError, false);
    }
    connect(socket, &QWebSocket::disconnected, this, &HubConnection::onSocketClosed);
    m_pingTimer.start();
    m_serverTimeout.start();
}

void HubConnection::onTextMessage(const QString& message)
{
    m_serverTimeout.start();
    m_buffer += message;
    qsizetype end;
    while ((end = m_buffer.indexOf(QChar(kRecordSeparator))) >= 0) {
        const QString frame = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        const auto json = nlohmann::ordered_json::parse(frame.toStdString(), nullptr, false);
        if (!json.is_object())
            continue;
        if (!m_handshakeDone) {
            m_handshakeDone = true;
            emit handshakeAnswered(m_attempt, jsonText(json, "error"));
            continue;
        }
        handleMessage(json);
    }
}

void HubConnection::handleMessage(const nlohmann::ordered_json& message)
{
    const int type = message.value("type", 0);
    switch (type) {
    case 1: { // invocation
        const QString target = jsonText(message, "target");
        const auto args = message.contains("arguments") ? message["arguments"] : nlohmann::ordered_json::array();
        const auto handlers = m_handlers.value(target);
        for (const auto& h : handlers)
            h(args);
        break;
    }
    case 3: { // completion
        const QString id = jsonText(message, "invocationId");
        if (!m_pending.contains(id))
            break;
        m_pending.removeAll(id);
        nlohmann::ordered_json outcome = nlohmann::ordered_json::object();
        if (message.contains("error"))
            outcome["error"] = message["error"];
        else
            outcome["result"] = message.contains("result") ? message["result"] : nlohmann::ordered_json();
        m_results.insert(id, outcome);
        emit invocationCompleted(id, jsonText(message, "error"));
        break;
    }
    case 6: // ping: the timer reset above is all it asks
        break;
    case 7: { // close
        const QString error = jsonText(message, "error");
        const bool allowReconnect = message.value("allowReconnect", false);
        m_closeError = error.isEmpty() ? QString() : QStringLiteral("Server returned an error on close: ") + error;
        if (m_socket) {
            disconnect(m_socket, &QWebSocket::disconnected, this, &HubConnection::onSocketClosed);
            m_socket->close();
        }
        connectionLost(m_closeError, allowReconnect);
        break;
    }
    default:
        break;
    }
}

void HubConnection::sendFrame(const nlohmann::ordered_json& message)
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->sendTextMessage(QString::fromStdString(message.dump()) + QChar(kRecordSeparator));
}

QCoro::Task<nlohmann::ordered_json> HubConnection::invoke(const QString& target, const nlohmann::ordered_json& arguments)
{
    if (m_state != State::Connected)
        throw HubError(QStringLiteral("Cannot send data if the connection is not in the 'Connected' State."), false);
    const QString id = QString::number(m_nextInvocationId++);
    m_pending.append(id);
    sendFrame({{"type", 1}, {"invocationId", id.toStdString()}, {"target", target.toStdString()}, {"arguments", arguments}});
    QPointer<HubConnection> self(this);
    while (self && !m_results.contains(id))
        co_await qCoro(this, &HubConnection::invocationCompleted);
    if (!self)
        throw HubError(QStringLiteral("connection disposed"), false);
    const nlohmann::ordered_json outcome = m_results.take(id);
    if (outcome.contains("error"))
        throw HubError(outcome["error"].is_string() ? QString::fromStdString(outcome["error"].get<std::string>())
                                                    : QString::fromStdString(outcome["error"].dump()),
                       false);
    co_return outcome["result"];
}

void HubConnection::failPendingInvocations(const QString& error)
{
    const QStringList pending = m_pending;
    m_pending.clear();
    for (const QString& id : pending) {
        m_results.insert(id, {{"error", (QStringLiteral("Invocation canceled due to the underlying connection being closed. ") + error).toStdString()}});
        emit invocationCompleted(id, error);
    }
}

void HubConnection::onSocketClosed()
{
    const QString error = !m_closeError.isEmpty() ? m_closeError
                          : m_socket        ? QStringLiteral("WebSocket closed: ") + m_socket->errorString()
                                            : QStringLiteral("WebSocket closed");
    connectionLost(error, true);
}

void HubConnection::connectionLost(const QString& error, bool allowReconnect)
{
    if (m_state != State::Connected)
        return;
    m_pingTimer.stop();
    m_serverTimeout.stop();
    failPendingInvocations(error);
    if (allowReconnect && !m_delays.isEmpty()) {
        m_state = State::Reconnecting;
        emit reconnecting(error);
        reconnectLoop(error);
    } else {
        m_state = State::Disconnected;
        emit closed(error);
    }
}

QCoro::Task<void> HubConnection::reconnectLoop(QString error)
{
    QPointer<HubConnection> self(this);
    const QList<int> delays = m_delays;
    for (int delay : delays) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
        if (!self || m_state != State::Reconnecting)
            co_return;
        try {
            co_await connectOnce();
            if (!self)
                co_return;
            m_state = State::Connected;
            emit reconnected(m_connectionId);
            co_return;
        } catch (const HubError& e) {
            if (!self)
                co_return;
            error = QString::fromStdString(e.what());
        }
    }
    m_state = State::Disconnected;
    emit closed(error);
}
