#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>

class HubConnection;

// The one link of the process to the back office's order hub. It joins the branch's group after
// every connect and emits orderUpdated() for every "OrderUpdated" message; a drop or a failure to
// reach the hub is reported as networkFailure(), and a fresh connection is tried every few seconds.
class SignalRService : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignalRService)
public:
    static SignalRService* instance();

    QCoro::Task<void> initAndConnect();
    // After the tenant or branch changed: a started link is replaced by a fresh one, which
    // connects to the current hub and joins only the current branch's group.
    QCoro::Task<void> rejoinBranchGroup();

    static QString hubUrlFor(const QString& apiBaseUrl);
    HubConnection* connection() const { return m_hubConnection; }
    bool isConnecting() const { return m_isConnecting; }

    // Where the API address (the hub sits beside it) and the branch are read from at each
    // attempt; until given, the address is empty and the branch "1".
    void setSources(std::function<QString()> baseUrl, std::function<std::optional<QString>()> branchId);
    // Tests shorten the waits.
    void setTimings(QList<int> reconnectDelaysMs, int retryMs);

    void handleOrderUpdated(const nlohmann::ordered_json& arguments);

signals:
    // The hub dropped or could not be reached; the reachability watch treats it as offline.
    void networkFailure();
    // An "OrderUpdated" message: its first argument when that is an object, else the argument as
    // {"raw": ...}. The link outlives every store and screen: connect with a context object, so
    // that a receiver that goes is disconnected with it. Receivers catch their own failures.
    void orderUpdated(const nlohmann::ordered_json& update);

private:
    SignalRService();
    QCoro::Task<void> joinBranchGroup();
    void scheduleReconnect();

    QPointer<HubConnection> m_hubConnection;
    bool m_isConnecting = false;
    QTimer m_reconnectTimer;
    QList<int> m_reconnectDelays{2000, 5000, 10000, 20000};
    std::function<QString()> m_baseUrl;
    std::function<std::optional<QString>()> m_branchId;
};
