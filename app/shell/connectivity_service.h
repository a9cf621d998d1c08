#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <qcorotask.h>

// Watches whether the back office's host can be reached by opening (and at once closing) a TCP
// connection to it every few seconds. Anything that meets a network-level failure reports it
// through markOffline so the terminal is blocked at once, not at the next probe.
class ConnectivityService : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectivityService)
public:
    static ConnectivityService* instance();

    bool isOnline() const { return m_isOnline; }
    bool isChecking() const { return m_isChecking; }
    void startMonitoring();
    QCoro::Task<bool> checkConnection();
    void markOffline();

    // Run (not awaited) when a probe turns the state from offline to online.
    void setOnConnectionRestored(std::function<void()> routine) { m_onConnectionRestored = std::move(routine); }
    bool hasOnConnectionRestored() const { return bool(m_onConnectionRestored); }

    // The address probed; read afresh at each probe. The root view points it at the back-office
    // client's address; until then the public resolver is probed.
    void setBaseUrlProvider(std::function<QString()> provider) { m_baseUrl = std::move(provider); }

    struct Target {
        QString host;
        quint16 port = 0;
        bool fallback = false;
    };
    static Target targetFor(const QString& baseUrl);

    // Tests shorten the period and the connect limit.
    void setTimings(int intervalMs, int connectTimeoutMs);
    bool isMonitoring() const { return m_monitorTimer && m_monitorTimer->isActive(); }

signals:
    void isOnlineChanged(bool online);

private:
    ConnectivityService();
    void setOnline(bool online);

    bool m_isOnline = true;
    bool m_isChecking = false;
    std::function<void()> m_onConnectionRestored;
    std::function<QString()> m_baseUrl;
    QPointer<QTimer> m_monitorTimer;
    int m_intervalMs = 4000;
    int m_connectTimeoutMs = 3000;
};
