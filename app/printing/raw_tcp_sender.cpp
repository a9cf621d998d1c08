/*
 * Opens a TCP connection, writes the bytes, closes, and reports each failure as a
 * std::runtime_error. It is one coroutine that waits on socket signals, so the caller's thread is
 * free between steps. The steps run in a fixed order: port check, connect under one deadline,
 * onConnected, write, drain, close. Failures after the socket exists abort it before the throw.
 */
#include "printing/raw_tcp_sender.h"

#include "shell/signal_wait.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <chrono>
#include <stdexcept>

namespace {
// How often a wait for written bytes looks again at the connection, which may have dropped.
constexpr std::chrono::milliseconds kWriteSlice(200);

std::runtime_error failure(const QString& text) { return std::runtime_error(text.toStdString()); }
} // namespace

QCoro::Task<void> RawTcpSender::send(QString host, int port, QByteArray bytes, int connectTimeoutMs,
                                     std::function<void()> onConnected)
{
    // Checked before the cast to quint16 below, which would wrap 65536 to 0.
    if (port < 1 || port > 65535)
        throw failure(QStringLiteral("Invalid port: ") + QString::number(port));

    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    // One deadline covers the whole connect. The state changes several times on the way (lookup,
    // connecting), and each wait gets only the time that is left.
    const QDeadlineTimer deadline(connectTimeoutMs);
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState
           && !deadline.hasExpired()) {
        const auto changed = co_await SignalWait(&socket, &QAbstractSocket::stateChanged,
                                                 std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime())));
        if (!changed)
            break;
    }
    if (socket.state() != QAbstractSocket::ConnectedState) {
        // An unconnected socket failed by itself and has an error text; in another state the time
        // ran out. The state is read before abort() changes it.
        const QString reason = socket.state() == QAbstractSocket::UnconnectedState
            ? socket.errorString()
            : QStringLiteral("Connection timed out after %1 ms").arg(connectTimeoutMs);
        socket.abort();
        throw failure(QStringLiteral("Cannot connect to %1:%2: %3").arg(host).arg(port).arg(reason));
    }
    if (onConnected)
        onConnected();

    if (socket.write(bytes) != bytes.size()) {
        const QString reason = socket.errorString();
        socket.abort();
        throw failure(QStringLiteral("Write to %1:%2 failed: %3").arg(host).arg(port).arg(reason));
    }
    // A dropped connection emits no bytesWritten, so the wait ends after each slice and the loop
    // tests the state again.
    while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState)
        co_await SignalWait(&socket, &QIODevice::bytesWritten, kWriteSlice);
    if (socket.bytesToWrite() > 0) {
        // Counts what left the socket's buffer: 1000 bytes with 300 still queued reports 700 of
        // 1000.
        const qint64 sent = bytes.size() - socket.bytesToWrite();
        const QString reason = socket.errorString();
        socket.abort();
        throw failure(QStringLiteral("Connection to %1:%2 ended after %3 of %4 bytes: %5")
                          .arg(host)
                          .arg(port)
                          .arg(sent)
                          .arg(bytes.size())
                          .arg(reason));
    }
    // The queue is empty here. Each wait for the close lasts at most one slice, then abort() drops
    // what is still open.
    socket.disconnectFromHost();
    while (socket.state() != QAbstractSocket::UnconnectedState) {
        const auto changed = co_await SignalWait(&socket, &QAbstractSocket::stateChanged, kWriteSlice);
        if (!changed)
            break;
    }
    socket.abort();
}
