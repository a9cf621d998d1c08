#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <qcoro/qcorotask.h>

class QNetworkReply;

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
