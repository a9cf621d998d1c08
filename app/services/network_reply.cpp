#include "services/network_reply.h"

#include "services/api_error.h"

#include <QNetworkReply>
#include <QTimer>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace {
bool isStatusOnly(QNetworkReply::NetworkError error)
{
    // Qt reports 4xx and 5xx answers as errors too (400 as an invalid operation); for us they
    // are replies.
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError)
        || error == QNetworkReply::ProtocolInvalidOperationError;
}

NetworkError::Kind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError: return NetworkError::Kind::timeout;
    case QNetworkReply::SslHandshakeFailedError: return NetworkError::Kind::tlsHandshake;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolFailure: return NetworkError::Kind::httpClient;
    default: break;
    }
    if (isStatusOnly(error)) // a status error without a status: the reply was malformed
        return NetworkError::Kind::httpClient;
    return NetworkError::Kind::socket;
}

} // namespace

QCoro::Task<ApiBytes> finishReply(QNetworkReply* reply, int timeoutMs)
{
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the limit is a promise to the caller.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    if (timeoutMs > 0)
        timer.start(timeoutMs);
    co_await reply;
    timer.stop();

    if (timedOut)
        throw NetworkError(NetworkError::Kind::timeout,
                           QStringLiteral("no complete reply within %1 ms").arg(timeoutMs));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && !(status.isValid() && isStatusOnly(error)))
        throw NetworkError(kindOf(error), reply->errorString());

    ApiBytes out;
    out.status = status.toInt();
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        const QString key = QString::fromLatin1(name).toLower();
        const QString text = QString::fromLatin1(value);
        out.headers.insert(key,
                           out.headers.contains(key) ? out.headers.value(key) + QStringLiteral(", ") + text : text);
    }
    out.body = reply->readAll();
    co_return out;
}
