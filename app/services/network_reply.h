#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// A reply as it came: the picture download reads bytes, not text.
struct ApiBytes {
    int status = 0;
    QHash<QString, QString> headers; // names in lower case
    QByteArray body;
};

// A body that passed the most the caller reads of it; the transfer was stopped there.
class ReplyOverLimit : public std::runtime_error {
public:
    ReplyOverLimit(qint64 limitBytes, qint64 seenBytes)
        : std::runtime_error("the answer passed its limit of " + std::to_string(limitBytes) + " bytes"),
          m_limit(limitBytes), m_seen(seenBytes)
    { }
    qint64 limitBytes() const { return m_limit; }
    qint64 seenBytes() const { return m_seen; } // as much as had arrived, or the length announced

private:
    qint64 m_limit;
    qint64 m_seen;
};

// Waits for a sent request, limits the whole exchange to timeoutMs (0: no limit) and reads the
// reply, whatever its status. Raises NetworkError when no complete reply arrived, and
// ReplyOverLimit, having stopped the transfer, once the body announced or received passes
// maxBytes (0: no limit). Shared by the back-office client and the payment gateway client.
QCoro::Task<ApiBytes> finishReply(QNetworkReply* reply, int timeoutMs, qint64 maxBytes = 0);

// Sends a request that writes (any verb but GET and HEAD) with a body the HTTP layer can read
// only once. Qt sends a request again on its own when its connection closes or resets before
// the answer; for a write the back office may already have applied, that is a second order or a
// second charge the caller never sees. With a body that cannot be rewound Qt gives up instead
// (ContentReSendError), and the caller meets the reset as the unknown outcome it is and reads
// back. A GET or HEAD goes out as Qt sends it. Shared by the back-office and gateway clients.
QNetworkReply* sendRequest(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb,
                           const QByteArray& body = {});
