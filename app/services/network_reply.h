#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// A reply as it came: the picture download reads bytes, not text.
struct ApiBytes {
    int status = 0;
    QHash<QString, QString> headers; // names in lower case
    QByteArray body;
};

// Waits for a sent request, limits the whole exchange to timeoutMs (0: no limit) and reads the
// reply, whatever its status. Raises NetworkError when no complete reply arrived. Shared by the
// back-office client and the payment gateway client.
QCoro::Task<ApiBytes> finishReply(QNetworkReply* reply, int timeoutMs);

// Sends a request that writes (any verb but GET and HEAD) with a body the HTTP layer can read
// only once. Qt sends a request again on its own when its connection closes or resets before
// the answer; for a write the back office may already have applied, that is a second order or a
// second charge the caller never sees. With a body that cannot be rewound Qt gives up instead
// (ContentReSendError), and the caller meets the reset as the unknown outcome it is and reads
// back. A GET or HEAD goes out as Qt sends it. Shared by the back-office and gateway clients.
QNetworkReply* sendRequest(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb,
                           const QByteArray& body = {});
