/*
 * Decides whether the terminal counts as online by opening a TCP connection and closing it again.
 * The timer and direct callers both go through checkConnection, a coroutine that picks its target
 * with targetFor and waits on the socket's state changes without blocking the event loop. Its
 * outcome and markOffline meet in one flag, which setOnline alone writes after construction: a
 * probe can move it both ways, markOffline only down.
 */
#include "shell/connectivity_service.h"

#include "shell/installation_settings.h"
#include "shell/log_categories.h"
#include "shell/signal_wait.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QUrl>
#include <exception>

namespace { } // namespace

ConnectivityService::ConnectivityService() = default;

ConnectivityService* ConnectivityService::instance()
{
    // Created on first use and never deleted, so no destructor runs at process exit.
    static ConnectivityService* service = new ConnectivityService;
    return service;
}

// A running timer takes the new interval at once; the connect limit is read when a probe builds
// its deadline, so it counts from the next probe.
void ConnectivityService::setTimings(int intervalMs, int connectTimeoutMs)
{
    m_intervalMs = intervalMs;
    m_connectTimeoutMs = connectTimeoutMs;
    if (m_monitorTimer)
        m_monitorTimer->setInterval(intervalMs);
}

ConnectivityService::Target ConnectivityService::targetFor(const QString& baseUrl)
{
    const QUrl url(baseUrl, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty()) {
        int port = url.port();
        // QUrl gives -1 when the address names no port. An explicit 5000 is kept, plain http
        // becomes 80 and every other scheme 443.
        if (port < 0)
            port = url.scheme() == QLatin1String("http") ? 80 : 443;
        return {url.host(), quint16(port), false};
    }
    return {InstallationSettings::text(QStringLiteral("fallbackProbeHost"), QStringLiteral("1.1.1.1")), 53, true};
}

void ConnectivityService::startMonitoring()
{
    if (m_monitorTimer)
        m_monitorTimer->deleteLater();
    // The first probe starts now instead of one interval later; the returned task is dropped
    // because the result arrives through the flag and its signal.
    checkConnection();
    m_monitorTimer = new QTimer(this);
    m_monitorTimer->setInterval(m_intervalMs);
    connect(m_monitorTimer, &QTimer::timeout, this, [this] { checkConnection(); });
    m_monitorTimer->start();
}

QCoro::Task<bool> ConnectivityService::checkConnection()
{
    // An overlapping call gets the last known state, not the result of the probe under way.
    if (m_isChecking)
        co_return m_isOnline;
    m_isChecking = true;

    const Target target = targetFor(m_baseUrl ? m_baseUrl() : QString());
    const QString where = target.host + QLatin1Char(':') + QString::number(target.port);
    if (target.fallback)
        qCDebug(lcConnectivity).noquote()
            << QStringLiteral("ConnectivityService: No back-office host, probing public resolver ") + where
                + QStringLiteral("...");
    else
        qCDebug(lcConnectivity).noquote() << QStringLiteral("ConnectivityService: Probing live socket connection to ")
                + where + QStringLiteral("...");

    QTcpSocket socket;
    socket.connectToHost(target.host, target.port);
    // Ends on the first of: connected, refused (back to unconnected), or the time limit.
    const QDeadlineTimer deadline(m_connectTimeoutMs);
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState
           && !deadline.hasExpired()) {
        // The limit covers the whole attempt, not each state: if host lookup used 1200 of 3000 ms,
        // connecting gets at most 1800. The minimum of 1 covers a deadline that runs out just
        // after the loop test.
        const auto changed = co_await SignalWait(&socket, &QAbstractSocket::stateChanged,
                                                 std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime())));
        if (!changed)
            break;
    }
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    if (connected) {
        socket.abort();
        qCDebug(lcConnectivity).noquote()
            << (target.fallback ? QStringLiteral("ConnectivityService: Public resolver reachable at ") + where
                                : QStringLiteral("ConnectivityService: Live socket connection succeeded for ") + where);
    } else {
        // Must be read before abort(), which resets the socket to unconnected and would make a
        // timeout look like a refusal.
        const QString error = socket.state() == QAbstractSocket::UnconnectedState
            ? socket.errorString()
            : QStringLiteral("connection timed out");
        socket.abort();
        qCDebug(lcConnectivity).noquote()
            << (target.fallback ? QStringLiteral("ConnectivityService: Fallback socket failed: ")
                                : QStringLiteral("ConnectivityService: Socket probe failed: "))
                + error;
    }
    // Cleared before anyone is notified, so a listener or the restore routine can start a new
    // probe.
    m_isChecking = false;

    // Only a change acts. The flag starts as true, so a first successful probe does not run the
    // restore routine.
    if (connected && !m_isOnline) {
        qCDebug(lcConnectivity).noquote() << QStringLiteral("ConnectivityService: Connection RESTORED (ONLINE)");
        setOnline(true);
        if (m_onConnectionRestored) {
            try {
                m_onConnectionRestored();
            } catch (const std::exception& e) {
                qCDebug(lcConnectivity).noquote()
                    << QStringLiteral("Error triggering onConnectionRestored: ") + QString::fromUtf8(e.what());
            }
        }
    } else if (!connected && m_isOnline) {
        qCDebug(lcConnectivity).noquote() << QStringLiteral("ConnectivityService: Connection state changed to OFFLINE");
        setOnline(false);
    }
    co_return m_isOnline;
}

void ConnectivityService::markOffline()
{
    if (!m_isOnline)
        return;
    qCDebug(lcConnectivity).noquote() << QStringLiteral("ConnectivityService: Connection marked OFFLINE immediately");
    setOnline(false);
}

void ConnectivityService::setOnline(bool online)
{
    // Written before the signal, so listeners that call isOnline() see the new value.
    m_isOnline = online;
    emit isOnlineChanged(online);
}
