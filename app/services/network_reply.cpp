#include "services/network_reply.h"

#include "services/api_error.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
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

// A request body that can be read from its start once and never rewound (see sendRequest).
class ReadOnceBody final : public QIODevice {
public:
    explicit ReadOnceBody(QByteArray bytes, QObject* parent) : QIODevice(parent), m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    // Qt asks to rewind only to send the request again.
    bool reset() override { return false; }
    bool seek(qint64 position) override { return position == pos() && QIODevice::seek(position); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, qint64(m_bytes.size()) - m_read);
        if (count <= 0)
            return 0;
        std::copy_n(m_bytes.constData() + m_read, count, data);
        m_read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};
} // namespace

QNetworkReply* sendRequest(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb,
                           const QByteArray& body)
{
    if (verb == "GET" || verb == "HEAD") {
        if (body.isEmpty())
            return network.sendCustomRequest(request, verb, static_cast<QIODevice*>(nullptr));
        return network.sendCustomRequest(request, verb, body);
    }
    QNetworkRequest once(request);
    once.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto* device = new ReadOnceBody(body, nullptr);
    QNetworkReply* reply = network.sendCustomRequest(once, verb, device);
    device->setParent(reply); // read until the reply ends
    return reply;
}

QCoro::Task<ApiBytes> finishReply(QNetworkReply* reply, int timeoutMs, qint64 maxBytes)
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
    // Checked as the body arrives: the length announced, then what came. Qt reads the socket on a
    // thread of its own and would fill its buffer far past the limit before a check here ran, so
    // its buffer is kept small and emptied into ours as the body comes.
    qint64 overLimit = 0;
    QByteArray body;
    QMetaObject::Connection progress;
    QMetaObject::Connection arrival;
    if (maxBytes > 0) {
        reply->setReadBufferSize(std::min<qint64>(maxBytes, 256 * 1024));
        const auto stop = [reply, &overLimit](qint64 seen) {
            if (overLimit == 0) {
                overLimit = seen;
                reply->abort();
            }
        };
        progress = QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                                    [maxBytes, stop, &body](qint64, qint64 total) {
                                        if (total > maxBytes)
                                            stop(total);
                                        else if (total > body.capacity())
                                            body.reserve(total);
                                    });
        arrival = QObject::connect(reply, &QIODevice::readyRead, reply, [reply, maxBytes, stop, &body, &overLimit] {
            if (overLimit > 0)
                return;
            body += reply->readAll();
            if (body.size() > maxBytes)
                stop(body.size());
        });
    }
    co_await reply;
    timer.stop();
    // The checks hold this frame's locals; the reply outlives it until its deferred deletion.
    QObject::disconnect(progress);
    QObject::disconnect(arrival);

    if (overLimit > 0)
        throw ReplyOverLimit(maxBytes, overLimit);

    if (timedOut)
        throw NetworkError(NetworkError::Kind::timeout,
                           QStringLiteral("no complete reply within %1 ms").arg(timeoutMs));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::ContentReSendError) // see sendRequest
        throw NetworkError(NetworkError::Kind::socket,
                           QStringLiteral("the connection closed before the reply; the request was not sent again"));
    if (error != QNetworkReply::NoError && !(status.isValid() && isStatusOnly(error)))
        throw NetworkError(kindOf(error), reply->errorString(),
                           error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError);

    ApiBytes out;
    out.status = status.toInt();
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        const QString key = QString::fromLatin1(name).toLower();
        const QString text = QString::fromLatin1(value);
        out.headers.insert(key,
                           out.headers.contains(key) ? out.headers.value(key) + QStringLiteral(", ") + text : text);
    }
    out.body = body.isEmpty() ? reply->readAll() : body + reply->readAll();
    co_return out;
}
