/*
 * Records each request and answers it with a reply that plays one scripted answer from a timer.
 * createRequest takes the first matching answer off the list, and the ScriptedReply made for it
 * keeps its own copy. Each timer tick runs step, which sends the status and headers once, then the
 * body whole or in pieces, and then finishes the reply; abort cuts this short and adds to the
 * network's count.
 */
#include "scripted_network.h"

#include <QTimer>
#include <cstring>

namespace {
QNetworkReply::NetworkError errorForStatus(int status)
{
    // As Qt's HTTP backend reports them: a 4xx or 5xx reply also carries an error code.
    switch (status) {
    case 400: return QNetworkReply::ProtocolInvalidOperationError;
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    default: break;
    }
    // Codes without a case of their own fall back by class: 502 becomes UnknownServerError, 418
    // becomes UnknownContentError.
    if (status >= 500)
        return QNetworkReply::UnknownServerError;
    if (status >= 400)
        return QNetworkReply::UnknownContentError;
    return QNetworkReply::NoError;
}

// One scripted reply; everything it does happens from the event loop, never inside the call
// that created it, as with a real reply.
class ScriptedReply : public QNetworkReply {
public:
    ScriptedReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, const QByteArray& verb,
                  const ScriptedNetwork::Answer& answer, int* aborted, QObject* parent)
        : QNetworkReply(parent), m_answer(answer), m_aborted(aborted)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        if (op == QNetworkAccessManager::CustomOperation)
            setAttribute(QNetworkRequest::CustomVerbAttribute, verb);
        open(QIODevice::ReadOnly);
        m_clock.setSingleShot(true);
        connect(&m_clock, &QTimer::timeout, this, [this] { step(); });
        // Even a delay of 0 waits for the event loop, so the caller can connect to the reply
        // before its first signal.
        m_clock.start(m_answer.delayMs);
    }

    void abort() override
    {
        // A finished reply is neither counted as aborted nor made to emit finished() a second
        // time.
        if (isFinished())
            return;
        ++*m_aborted;
        // A tick still pending would otherwise run step and finish the reply again.
        m_clock.stop();
        fail(OperationCanceledError, QStringLiteral("Operation canceled"));
    }
    bool isSequential() const override { return true; }
    // The base class adds the bytes that QIODevice has already pulled into its own buffer.
    qint64 bytesAvailable() const override { return m_ready.size() + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_ready.size());
        // 0 tells the reader that more may come; -1, once the reply has finished, marks the end of
        // the data.
        if (n == 0)
            return isFinished() ? -1 : 0;
        std::memcpy(data, m_ready.constData(), size_t(n));
        m_ready.remove(0, n);
        return n;
    }

private:
    void step()
    {
        if (!m_started) {
            m_started = true;
            if (m_answer.error) {
                fail(*m_answer.error, QStringLiteral("Scripted network error"));
                return;
            }
            // The single-shot timer is not started again here, so no further tick comes.
            if (m_answer.neverEnds)
                return;
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, m_answer.status);
            for (const auto& [name, value] : m_answer.headers)
                setRawHeader(name, value);
            emit metaDataChanged();
        }
        // A body of 10 bytes with trickleBytes 4 goes out as 4, 4 and 2, one piece per tick; with
        // trickleBytes 0 it is one piece. An empty body skips readyRead and finishes in this same
        // tick.
        const qsizetype piece = m_answer.trickleBytes > 0 ? m_answer.trickleBytes : m_answer.body.size();
        const QByteArray next = m_answer.body.mid(m_sent, piece);
        m_sent += next.size();
        if (!next.isEmpty()) {
            m_ready += next;
            emit readyRead();
        }
        if (m_sent < m_answer.body.size()) {
            m_clock.start(m_answer.trickleEveryMs);
            return;
        }
        // The error is set only after the last piece, so a reader has the whole body of a 500 at
        // hand when errorOccurred arrives.
        const NetworkError error = errorForStatus(m_answer.status);
        if (error != NoError)
            setError(error, QStringLiteral("Scripted status %1").arg(m_answer.status));
        if (error != NoError)
            emit errorOccurred(error);
        setFinished(true);
        emit finished();
    }

    void fail(NetworkError error, const QString& text)
    {
        setError(error, text);
        emit errorOccurred(error);
        setFinished(true);
        emit finished();
    }

    ScriptedNetwork::Answer m_answer;
    // The counter belongs to the ScriptedNetwork that is also this reply's parent.
    int* m_aborted;
    QTimer m_clock;
    bool m_started = false;
    // Body bytes already moved into m_ready, which holds those not yet read.
    qsizetype m_sent = 0;
    QByteArray m_ready;
};

QByteArray verbOf(QNetworkAccessManager::Operation op, const QNetworkRequest& request)
{
    switch (op) {
    case QNetworkAccessManager::HeadOperation: return "HEAD";
    case QNetworkAccessManager::GetOperation: return "GET";
    case QNetworkAccessManager::PutOperation: return "PUT";
    case QNetworkAccessManager::PostOperation: return "POST";
    case QNetworkAccessManager::DeleteOperation: return "DELETE";
    default: break;
    }
    // Any other operation carries its verb, such as PATCH, in this attribute.
    return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
}
} // namespace

ScriptedNetwork::Answer ScriptedNetwork::json(int status, const QByteArray& body, const QString& path)
{
    Answer a;
    a.path = path;
    a.status = status;
    a.headers = {{"Content-Type", "application/json"}};
    a.body = body;
    return a;
}

QNetworkReply* ScriptedNetwork::createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData)
{
    // Never the base class: that would open a real connection.
    Request seen{verbOf(op, request), request.url(), {}, outgoingData ? outgoingData->readAll() : QByteArray()};
    for (const QByteArray& name : request.rawHeaderList())
        seen.headers.insert(name, request.rawHeader(name));
    seen.cacheLoad = QNetworkRequest::CacheLoadControl(
        request.attribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork).toInt());
    seen.cacheSave = request.attribute(QNetworkRequest::CacheSaveControlAttribute, true).toBool();
    // Recorded before an answer is sought, so a request that ends in the 404 is listed too.
    m_requests.append(seen);

    Answer chosen;
    chosen.status = 404;
    // Only the path is compared, not the verb or query. With answers for "/a", any path and "/b"
    // in that order, a request to "/b" takes the second.
    for (qsizetype i = 0; i < m_answers.size(); ++i) {
        if (m_answers.at(i).path.isEmpty() || m_answers.at(i).path == request.url().path()) {
            chosen = m_answers.takeAt(i);
            break;
        }
    }
    return new ScriptedReply(op, request, seen.verb, chosen, &m_aborted, this);
}
