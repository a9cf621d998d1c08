/*
 * Answers each request that no route on m_http claims: as a test control, from a script a test has
 * queued, or through m_router. handle() turns the Qt request into an HttpRequest, sends
 * "__control" paths to control(), and journals and numbers the rest before takeScript() looks for
 * a match. Without a script, answer() runs the routes and send() replies through the responder.
 * With one, deliver() writes the reply on the socket itself, possibly late, cut short, in pieces
 * or not at all. The arrival number ties a delayed reply in m_delayed to its timer and tells the
 * routes, through m_applying, which request they serve.
 */
#include "backoffice_server.h"

#include <QDir>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace {
// Upper-case names matter: control() compares the method exactly.
QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    default: return QStringLiteral("UNKNOWN");
    }
}

HttpRequest toRequest(const QHttpServerRequest& request)
{
    HttpRequest r;
    const QUrl url = request.url();
    r.method = methodName(request.method());
    r.rawPath = url.path(QUrl::FullyEncoded);
    r.rawQuery = url.query(QUrl::FullyEncoded);
    // Empty parts are skipped, so "/api/orders/" and "/api//orders" both give "api", "orders".
    // rawPath keeps the extra slashes, and scripts are matched against that.
    for (const QString& segment : r.rawPath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        r.segments << QUrl::fromPercentEncoding(segment.toUtf8());
    r.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    r.headers = request.headers();
    r.body = request.body();
    return r;
}

// valueToKey() gives null for a number that has no enumerator in Qt's StatusCode.
bool knownStatus(int status)
{
    const QMetaEnum e = QMetaEnum::fromType<QHttpServerResponder::StatusCode>();
    return e.valueToKey(status) != nullptr;
}

// Used for the status lines deliver() writes itself. A code not listed still needs some phrase:
// 418 goes out as "418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// Ends a connection with a TCP reset, as a crashed server or a middlebox does, rather than with
// an orderly close.
void resetConnection(QTcpSocket* socket)
{
#ifdef Q_OS_UNIX
    // Lingering switched on with a time of zero makes the close discard unsent data and send RST
    // instead of FIN. It has to be set before abort(), which closes the descriptor.
    const linger hard{1, 0};
    setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
#endif
    socket->abort();
}

// Status line, headers and body must be written in this order, because the responder passes each
// on as it comes.
void send(QHttpServerResponder& responder, const HttpResponse& response)
{
    // The responder only knows the statuses it has names for.
    const int status = knownStatus(response.status) ? response.status : 500;
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    if (!response.contentType.isEmpty())
        responder.writeHeader("Content-Type", response.contentType);
    // Without the length, a client on a kept-alive connection could not tell where the body ends.
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeBody(response.body);
}
} // namespace

// The store is held by reference and must outlive the server; both logs are kept in its data
// folder. m_http is the last member declared and so the first destroyed, which means the handler
// set below cannot run once the router or the logs are gone.
BackofficeServer::BackofficeServer(Store& store, const QString& directoryApiKey, QObject* parent)
    : QObject(parent), m_store(store), m_apiKey(directoryApiKey),
      m_journal(QDir(store.dataDir()).filePath(QStringLiteral("journal.jsonl"))),
      m_reopened(QDir(store.dataDir()).filePath(QStringLiteral("reopened.jsonl")))
{
    addOrderRoutes();
    addCatalogueRoutes();
    addSettingsRoutes();
    addPeopleRoutes();
    addMembershipRoutes();
    addDirectoryRoutes();
    addGatewayRoutes();
    m_http.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        handle(request, std::move(responder));
    });
}

// Port 0 lets the system choose, so the port kept is the one m_http reports, not the one asked
// for.
quint16 BackofficeServer::listen(quint16 port)
{
    m_port = m_http.listen(QHostAddress::LocalHost, port);
    return m_port;
}

// The header name is given in lower case because HttpRequest::header() lowers only the names it
// has stored.
std::optional<qint64> BackofficeServer::branchOf(const HttpRequest& request)
{
    const auto header = request.header("x-branch-id");
    if (!header)
        return std::nullopt;
    return bo::toId(QString::fromUtf8(*header));
}

// The id is read without a check, so the order must have one; the other three fields go out as
// empty strings when absent.
void BackofficeServer::announceOrder(const Json& order)
{
    const QString tableId = bo::contains(order, "tableId") ? bo::text(order["tableId"]) : QString();
    const QString serviceType = bo::contains(order, "serviceType") ? bo::text(order["serviceType"]) : QString();
    const QString branchId = bo::contains(order, "branchId") ? bo::text(order["branchId"]) : QString();
    emit orderChanged(bo::text(order["id"]), tableId, serviceType, branchId);
}

// The first match in the order of queuing wins. Two scripts for one path, each with times 1,
// therefore answer the first and the second request in turn, while one with negative times hides
// every later script that matches the same requests.
std::optional<BackofficeServer::Script> BackofficeServer::takeScript(const HttpRequest& request)
{
    for (qsizetype i = 0; i < m_scripts.size(); ++i) {
        Script& s = m_scripts[i];
        if (s.method.compare(request.method, Qt::CaseInsensitive) != 0 || s.path != request.rawPath)
            continue;
        if (s.query && *s.query != request.rawQuery)
            continue;
        // Copied before the count changes, since s refers into the list and removeAt() would leave
        // it dangling.
        Script taken = s;
        // With times 2 the first match leaves 1 and the second reaches 0 and removes the script. A
        // negative count fails the first test, so it is never lowered and the script stays.
        if (s.times > 0 && --s.times == 0)
            m_scripts.removeAt(i);
        return taken;
    }
    return std::nullopt;
}

// A path without a route gives a bare 404. Whatever std::exception a route throws, such as a JSON
// type error, becomes a 500 with its text, so that it does not escape into the event loop.
HttpResponse BackofficeServer::answer(const HttpRequest& request)
{
    try {
        if (auto response = m_router.dispatch(request))
            return *response;
        return HttpResponse::empty(404);
    } catch (const std::exception& e) {
        return HttpResponse::message(QStringLiteral("Server error: %1").arg(QString::fromUtf8(e.what())), 500);
    }
}

void BackofficeServer::handle(const QHttpServerRequest& qrequest, QHttpServerResponder&& responder)
{
    const HttpRequest request = toRequest(qrequest);
    // Controls are handled before the journal, the count and the scripts, so a test can read the
    // journal without adding to it, and a script cannot catch a control.
    if (request.segments.value(0) == QLatin1String("__control")) {
        send(responder, control(request));
        return;
    }
    // Journaled before any script is looked up, so a request whose connection is then dropped is
    // still on record.
    m_journal.append(request);
    const qint64 arrival = ++m_arrivals;
    // This uses up one of the script's times on arrival, even if the reply is delayed.
    const auto script = takeScript(request);
    if (!script) {
        // Set right before the routes run, because delays can change the order: if request 5 is
        // held back and 6 runs first, this goes to 6 and then back to 5.
        m_applying = arrival;
        send(responder, answer(request));
        return;
    }
    // The responder is kept until the scripted reply has gone out: after a delay, or piece by
    // piece; the client may have given up and closed the connection by then. The server deletes
    // a closed connection's socket while the responder still points at it, so the socket is
    // watched from now on and never asked of the responder later.
    const QPointer<QTcpSocket> socket = responder.socket();
    // std::function needs a copyable callable and the responder can only be moved, hence the
    // shared pointer.
    auto kept = std::make_shared<QHttpServerResponder>(std::move(responder));
    auto reply = [this, request, kept, socket, script = *script, arrival] {
        HttpResponse response;
        // A scripted status replaces the answer and the routes do not run, so the store stays as
        // it was. With neither status nor fault the routes answer as usual, and the script only
        // shapes how that answer is sent. A fault alone skips the routes too, and the default
        // response is never written.
        if (script.status) {
            response.status = *script.status;
            response.body = script.body;
            response.contentType = script.contentType;
        } else if (script.fault.isEmpty()) {
            m_applying = arrival;
            response = answer(request);
        }
        deliver(kept, socket, script, response);
    };
    // Without a delay the reply runs within this call and never shows up among the pending numbers
    // of the "delayed" control.
    if (script->delayMs <= 0) {
        reply();
        return;
    }
    // Applied below, whether its answer still has a taker or not; a test may release it sooner.
    m_delayed.insert(arrival, reply);
    // The timer is not stopped by an early release; it then finds its number gone. Passing this as
    // context cancels it if the server is destroyed first.
    QTimer::singleShot(script->delayMs, this, [this, arrival] { releaseDelayed(arrival); });
}

void BackofficeServer::releaseDelayed(qint64 arrival)
{
    // take() removes the entry before the reply runs and gives an empty function for an unknown
    // number, so a second call for the same arrival does nothing.
    if (const std::function<void()> reply = m_delayed.take(arrival))
        reply();
}

void BackofficeServer::deliver(std::shared_ptr<QHttpServerResponder> responder, const QPointer<QTcpSocket>& socket,
                               const Script& script, const HttpResponse& response)
{
    // Tested only now, after the reply has run the routes: an order posted by a client that has
    // since hung up is still stored, and only its answer is lost.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Both faults act before a byte is written, so the client sees the connection end without even
    // a status line.
    if (script.fault == QLatin1String("reset")) {
        resetConnection(socket);
        return;
    }
    if (script.fault == QLatin1String("drop")) {
        socket->disconnectFromHost();
        return;
    }
    // Written on the socket as it stands, so that any status and header goes out as scripted.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& [name, value] : script.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    // With a body of 100 bytes and bodyBytes 40, the head announces 100 and only 40 follow. A
    // negative value counts as 0, and one beyond the body's size sends all of it.
    if (script.bodyBytes) {
        // A body cut short: the announced length never arrives and the connection closes.
        socket->write(head + response.body.left(std::max(0, *script.bodyBytes)));
        // disconnectFromHost() lets the buffered bytes go out before closing; abort() would throw
        // them away.
        socket->disconnectFromHost();
        return;
    }
    // Trickling needs both a size and an interval; if either is missing the body goes out whole.
    if (script.trickleBytes <= 0 || script.trickleMs <= 0) {
        socket->write(head + response.body);
        return;
    }
    socket->write(head);
    // A child of the socket, so it stops and is deleted along with a connection that closes
    // midway.
    auto timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    const QByteArray body = response.body;
    const int piece = script.trickleBytes;
    // A body of 10 bytes in pieces of 4 goes out as 4, 4 and 2, the first one interval after the
    // head. The third tick brings sent to 12, which is past the end, and the timer goes. The
    // captured responder lives as long as this connection does.
    QObject::connect(timer, &QTimer::timeout, socket, [responder, socket, timer, sent, body, piece] {
        socket->write(body.mid(*sent, piece));
        *sent += piece;
        if (*sent >= body.size())
            timer->deleteLater();
    });
    timer->start(script.trickleMs);
}

namespace {
// "fill": [{"marker", "text", "count", "separator"?}]: the marker's first place in the body takes
// `text` `count` times, joined by `separator`, each "{{n}}" in it numbered from 1. A test asks for
// an answer of any size (a 50 MB name, 12,000 shifts) without sending it through the control.
bool fillBody(QByteArray& body, const Json& fills, QString* error)
{
    if (!fills.is_array()) {
        *error = QStringLiteral("fill is a list");
        return false;
    }
    // Fills are applied in order, each to the body the previous one left, so a later marker may
    // lie in text an earlier fill put in. A failure can leave the body partly filled; readScript()
    // then discards the whole script. Fields of the wrong JSON kind throw, and readScript()
    // catches that as well.
    for (const Json& fill : fills) {
        const QByteArray marker = bo::text(fill.value("marker", Json(""))).toUtf8();
        const QByteArray text = bo::text(fill.value("text", Json(""))).toUtf8();
        const QByteArray separator = bo::text(fill.value("separator", Json(""))).toUtf8();
        const qint64 count = fill.value("count", Json(0)).get<qint64>();
        // indexOf() would find an empty marker at 0, so it is treated as not found.
        const qsizetype at = marker.isEmpty() ? -1 : body.indexOf(marker);
        if (at < 0 || count < 0) {
            *error = QStringLiteral("a fill needs a marker found in the body and a count of 0 or more");
            return false;
        }
        QByteArray filled;
        // Text "s{{n}}" with count 3 and separator "," gives "s1,s2,s3". Plain text without a
        // separator takes the quicker repeated() instead.
        const bool numbered = text.contains("{{n}}");
        if (!numbered && separator.isEmpty()) {
            filled = text.repeated(count);
        } else {
            // Only an estimate, with eight spare bytes a copy for the number, to save regrowing a
            // large buffer.
            filled.reserve((text.size() + separator.size() + 8) * count);
            for (qint64 n = 1; n <= count; ++n) {
                if (n > 1)
                    filled += separator;
                filled += numbered ? QByteArray(text).replace("{{n}}", QByteArray::number(n)) : text;
            }
        }
        body.replace(at, marker.size(), filled);
    }
    return true;
}
} // namespace

// Builds a script without touching m_scripts, so a refused one leaves the queue as it was. Each
// refusal sets *error, which control() sends back with a 400.
std::optional<BackofficeServer::Script> BackofficeServer::readScript(const Json& b, QString* error)
{
    if (!b.is_object() || !bo::contains(b, "path")) {
        *error = QStringLiteral("script needs at least a path");
        return std::nullopt;
    }
    try {
        Script s;
        s.method = bo::contains(b, "method") ? bo::text(b["method"]).toUpper() : QStringLiteral("GET");
        s.path = bo::text(b["path"]);
        if (bo::contains(b, "query"))
            s.query = bo::text(b["query"]);
        if (bo::contains(b, "status"))
            s.status = b["status"].get<int>();
        // deliver() writes the number into the status line itself, so any three-digit code works,
        // including those send() would turn into 500.
        if (s.status && (*s.status < 100 || *s.status > 999)) {
            *error = QStringLiteral("status must have three digits");
            return std::nullopt;
        }
        s.delayMs = bo::contains(b, "delayMs") ? b["delayMs"].get<int>() : 0;
        s.body = bo::text(b.value("body", Json(""))).toUtf8();
        if (bo::contains(b, "fill") && !fillBody(s.body, b["fill"], error))
            return std::nullopt;
        s.contentType = bo::contains(b, "contentType") ? bo::text(b["contentType"]).toUtf8()
                                                       : QByteArray("application/json; charset=utf-8");
        if (bo::contains(b, "headers")) {
            for (const auto& [name, value] : b["headers"].items())
                s.headers.append({QByteArray::fromStdString(name), bo::text(value).toUtf8()});
        }
        s.fault = bo::contains(b, "fault") ? bo::text(b["fault"]) : QString();
        // Other words must be refused here: deliver() would ignore a misspelt fault, yet handle()
        // would skip the routes because of it, and the client would get an empty 200.
        if (!s.fault.isEmpty() && s.fault != QLatin1String("reset") && s.fault != QLatin1String("drop")) {
            *error = QStringLiteral("fault is \"reset\" or \"drop\"");
            return std::nullopt;
        }
        if (bo::contains(b, "bodyBytes"))
            s.bodyBytes = b["bodyBytes"].get<int>();
        s.trickleBytes = bo::contains(b, "trickleBytes") ? b["trickleBytes"].get<int>() : 0;
        s.trickleMs = bo::contains(b, "trickleMs") ? b["trickleMs"].get<int>() : 0;
        s.times = bo::contains(b, "times") ? b["times"].get<int>() : 1;
        // takeScript() removes a script only when a positive count reaches 0, so one queued with 0
        // would stay for good.
        if (s.times == 0) {
            *error = QStringLiteral("times must not be 0");
            return std::nullopt;
        }
        return s;
    } catch (const std::exception& e) {
        *error = QStringLiteral("script field of the wrong kind: ") + QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

HttpResponse BackofficeServer::control(const HttpRequest& request)
{
    // Segment 0 is "__control" itself. A path that stops there gives an empty action, which ends
    // in a 404.
    const QString action = request.segments.value(1);
    if (action == QLatin1String("gateway"))
        return gatewayControl(request);
    if (request.method == QLatin1String("GET") && action == QLatin1String("journal"))
        return HttpResponse::json(m_journal.entries());
    // The writes that took an order back from paid or voided since the last reset (see ReopenLog).
    if (request.method == QLatin1String("GET") && action == QLatin1String("reopened"))
        return HttpResponse::json(m_reopened.entries());
    if (request.method == QLatin1String("GET") && action == QLatin1String("data"))
        return HttpResponse::json(m_store.data());
    if (request.method == QLatin1String("GET") && action == QLatin1String("delayed")) {
        // How many requests have arrived, and which of them are scripted late and not applied yet.
        Json numbers = Json::array();
        // QHash has no order, so the pending numbers are listed as they come, not by arrival.
        for (const qint64 number : m_delayed.keys())
            numbers.push_back(number);
        return HttpResponse::json(Json{{"arrived", m_arrivals}, {"pending", numbers}});
    }
    // What follows changes state and takes POST only.
    if (request.method != QLatin1String("POST"))
        return HttpResponse::empty(404);
    // The arrival count is left alone, so numbers go on rising after a reset.
    if (action == QLatin1String("reset-journal")) {
        m_journal.clear();
        return HttpResponse::empty(204);
    }
    if (action == QLatin1String("reopened") && request.segments.value(2) == QLatin1String("reset")) {
        m_reopened.clear();
        return HttpResponse::empty(204);
    }
    // Every delayed request is answered now, in order of arrival, as if its delay had run out:
    // a test answers a slow request once it has seen what the wait shows.
    if (action == QLatin1String("release-delayed")) {
        // A copy of the keys, since releaseDelayed() removes entries during the loop. Sorting
        // matters because the routes run in this order and the hash keeps none.
        QList<qint64> numbers = m_delayed.keys();
        std::sort(numbers.begin(), numbers.end());
        for (const qint64 number : numbers)
            releaseDelayed(number);
        return HttpResponse::empty(204);
    }
    // Delayed requests that already took a script hold their own copy and still go out as
    // scripted.
    if (action == QLatin1String("clear-scripts")) {
        m_scripts.clear();
        return HttpResponse::empty(204);
    }
    if (action == QLatin1String("settings")) {
        // The store's settings as its owner would change them: the keys given replace their own.
        const auto changes = request.jsonBody();
        if (!changes || !changes->is_object())
            return HttpResponse::message(QStringLiteral("The settings must be a JSON object"), 400);
        // update() merges the top level only: a nested object that is given replaces the stored
        // one whole, and keys not given stay.
        m_store.data()["settings"].update(*changes);
        m_store.save();
        return HttpResponse::empty(204);
    }
    if (action == QLatin1String("script")) {
        QString error;
        // A body that is not JSON turns into a null value, which readScript() refuses like an
        // object without a path.
        const auto script = readScript(request.jsonBody().value_or(Json()), &error);
        if (!script)
            return HttpResponse::message(error, 400);
        // Goes to the end of the queue, behind earlier scripts for the same path.
        m_scripts.append(*script);
        return HttpResponse::empty(204);
    }
    return HttpResponse::empty(404);
}
