#include "backoffice_server.h"

#include <QDir>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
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
    for (const QString& segment : r.rawPath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        r.segments << QUrl::fromPercentEncoding(segment.toUtf8());
    r.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    r.headers = request.headers();
    r.body = request.body();
    return r;
}

bool knownStatus(int status)
{
    const QMetaEnum e = QMetaEnum::fromType<QHttpServerResponder::StatusCode>();
    return e.valueToKey(status) != nullptr;
}

void send(QHttpServerResponder& responder, const HttpResponse& response)
{
    // The responder only knows the statuses it has names for.
    const int status = knownStatus(response.status) ? response.status : 500;
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    if (!response.contentType.isEmpty())
        responder.writeHeader("Content-Type", response.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeBody(response.body);
}
} // namespace

BackofficeServer::BackofficeServer(Store& store, const QString& directoryApiKey, QObject* parent)
    : QObject(parent), m_store(store), m_apiKey(directoryApiKey),
      m_journal(QDir(store.dataDir()).filePath(QStringLiteral("journal.jsonl")))
{
    addOrderRoutes();
    addCatalogueRoutes();
    addSettingsRoutes();
    addPeopleRoutes();
    addMembershipRoutes();
    addDirectoryRoutes();
    m_http.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        handle(request, std::move(responder));
    });
}

quint16 BackofficeServer::listen(quint16 port)
{
    return m_http.listen(QHostAddress::LocalHost, port);
}

std::optional<qint64> BackofficeServer::branchOf(const HttpRequest& request)
{
    const auto header = request.header("x-branch-id");
    if (!header)
        return std::nullopt;
    return bo::toId(QString::fromUtf8(*header));
}

void BackofficeServer::announceOrder(const Json& order)
{
    const QString tableId = bo::contains(order, "tableId") ? bo::text(order["tableId"]) : QString();
    const QString serviceType = bo::contains(order, "serviceType") ? bo::text(order["serviceType"]) : QString();
    const QString branchId = bo::contains(order, "branchId") ? bo::text(order["branchId"]) : QString();
    emit orderChanged(bo::text(order["id"]), tableId, serviceType, branchId);
}

std::optional<BackofficeServer::Script> BackofficeServer::takeScript(const HttpRequest& request)
{
    for (qsizetype i = 0; i < m_scripts.size(); ++i) {
        Script& s = m_scripts[i];
        if (s.method.compare(request.method, Qt::CaseInsensitive) != 0 || s.path != request.rawPath)
            continue;
        Script taken = s;
        if (s.times > 0 && --s.times == 0)
            m_scripts.removeAt(i);
        return taken;
    }
    return std::nullopt;
}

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
    if (request.segments.value(0) == QLatin1String("__control")) {
        send(responder, control(request));
        return;
    }
    m_journal.append(request);
    const auto script = takeScript(request);
    if (!script) {
        send(responder, answer(request));
        return;
    }
    auto reply = [this, request, script = *script](QHttpServerResponder& r) {
        if (!script.status) {
            send(r, answer(request));
            return;
        }
        HttpResponse scripted;
        scripted.status = *script.status;
        scripted.body = script.body;
        scripted.contentType = script.contentType;
        send(r, scripted);
    };
    if (script->delayMs <= 0) {
        reply(responder);
        return;
    }
    // A slow answer: the responder is kept until the delay has passed; the client may have
    // given up and closed the connection by then.
    auto kept = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> socket = kept->socket();
    QTimer::singleShot(script->delayMs, this, [kept, socket, reply] {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            reply(*kept);
    });
}

HttpResponse BackofficeServer::control(const HttpRequest& request)
{
    const QString action = request.segments.value(1);
    if (request.method == QLatin1String("GET") && action == QLatin1String("journal"))
        return HttpResponse::json(m_journal.entries());
    if (request.method == QLatin1String("GET") && action == QLatin1String("data"))
        return HttpResponse::json(m_store.data());
    if (request.method != QLatin1String("POST"))
        return HttpResponse::empty(404);
    if (action == QLatin1String("reset-journal")) {
        m_journal.clear();
        return HttpResponse::empty(204);
    }
    if (action == QLatin1String("clear-scripts")) {
        m_scripts.clear();
        return HttpResponse::empty(204);
    }
    if (action == QLatin1String("script")) {
        const auto body = request.jsonBody();
        if (!body || !body->is_object() || !bo::contains(*body, "path"))
            return HttpResponse::message(QStringLiteral("script needs at least a path"), 400);
        const Json& b = *body;
        Script s;
        s.method = bo::contains(b, "method") ? bo::text(b["method"]).toUpper() : QStringLiteral("GET");
        s.path = bo::text(b["path"]);
        if (bo::contains(b, "status"))
            s.status = b["status"].get<int>();
        s.delayMs = bo::contains(b, "delayMs") ? b["delayMs"].get<int>() : 0;
        s.body = bo::text(b.value("body", Json(""))).toUtf8();
        s.contentType = bo::contains(b, "contentType") ? bo::text(b["contentType"]).toUtf8()
                                                        : QByteArray("application/json; charset=utf-8");
        s.times = bo::contains(b, "times") ? b["times"].get<int>() : 1;
        if (s.times == 0)
            return HttpResponse::message(QStringLiteral("times must not be 0"), 400);
        m_scripts.append(s);
        return HttpResponse::empty(204);
    }
    return HttpResponse::empty(404);
}
