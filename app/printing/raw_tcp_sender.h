#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

// Sends one raw job to a network printer: connect within a time limit, write every byte, close.
// The connection closing is how the printer knows the job has ended.
class RawTcpSender {
public:
    // Raises std::runtime_error when the port is not 1 to 65535, the connection does not open in
    // time, or the connection ends before every byte has gone out. onConnected runs once the
    // connection is open, before the first byte.
    static QCoro::Task<void> send(QString host, int port, QByteArray bytes, int connectTimeoutMs,
                                  std::function<void()> onConnected = {});
};
