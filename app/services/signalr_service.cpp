/*
 * Keeps one SignalR connection to the order hub alive and passes its messages on as
 * orderUpdated(). An attempt builds a HubConnection, waits for its start and then joins the
 * branch's group; a failed start or a closed connection arms a single-shot timer that leads back
 * to a new attempt. m_hubConnection names the current connection, and m_isConnecting keeps a
 * second attempt out while one is waiting. The sources should be set before the first connect,
 * since without them the hub URL has no host.
 */
#include "services/signalr_service.h"

#include "services/hub_connection.h"
#include "shell/log_categories.h"

SignalRService* SignalRService::instance()
{
    static SignalRService* service = new SignalRService;
    return service;
}

SignalRService::SignalRService()
{
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setInterval(5000);
    // The link may have come back while the timer ran, so it is checked again here; only a missing
    // or disconnected one is started afresh.
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (!m_hubConnection || m_hubConnection->state() == HubConnection::State::Disconnected)
            initAndConnect();
    });
}

void SignalRService::setSources(std::function<QString()> baseUrl, std::function<std::optional<QString>()> branchId)
{
    m_baseUrl = std::move(baseUrl);
    m_branchId = std::move(branchId);
}

void SignalRService::setTimings(QList<int> reconnectDelaysMs, int retryMs)
{
    // The delays are handed to a HubConnection when it is built, so they count from the next
    // attempt on.
    m_reconnectDelays = std::move(reconnectDelaysMs);
    m_reconnectTimer.setInterval(retryMs);
}

QString SignalRService::hubUrlFor(const QString& apiBaseUrl)
{
    // The hub sits beside the API path, not under it: "host/api/" loses five characters and
    // becomes "host/hubs/orderHub". A plain "host/" only loses its slash, which would otherwise be
    // doubled.
    QString url = apiBaseUrl.trimmed();
    if (url.endsWith(QLatin1String("/api")))
        url.chop(4);
    else if (url.endsWith(QLatin1String("/api/")))
        url.chop(5);
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url + QStringLiteral("/hubs/orderHub");
}

QCoro::Task<void> SignalRService::initAndConnect()
{
    // A connection in any state but Connected is replaced below, unless an attempt is still
    // waiting for its start.
    if ((m_hubConnection && m_hubConnection->state() == HubConnection::State::Connected) || m_isConnecting)
        co_return;
    const QString url = hubUrlFor(m_baseUrl ? m_baseUrl() : QString());
    qCDebug(lcHub).noquote() << QStringLiteral("SignalR: Initializing connection to ") + url;
    m_isConnecting = true;

    // A fresh attempt replaces the connection; the old one is left to end by itself.
    if (m_hubConnection)
        m_hubConnection->deleteLater();
    auto* connection = new HubConnection(url, m_reconnectDelays, this);
    m_hubConnection = connection;
    connect(connection, &HubConnection::closed, this, [this](const QString& error) {
        qCDebug(lcHub).noquote() << QStringLiteral("SignalR: Connection closed. Error: ") + error;
        scheduleReconnect();
    });
    connect(connection, &HubConnection::reconnecting, this, [this](const QString& error) {
        qCDebug(lcHub).noquote() << QStringLiteral("SignalR: Reconnecting... Error: ") + error;
        emit networkFailure();
    });
    connect(connection, &HubConnection::reconnected, this, [this](const QString& id) {
        qCDebug(lcHub).noquote() << QStringLiteral("SignalR: Reconnected with ID: ") + id;
        // SignalR ties group membership to the connection ID, and a reconnect brings a new one, so
        // the group has to be joined again.
        joinBranchGroup();
    });
    connection->on(QStringLiteral("OrderUpdated"),
                   [this](const nlohmann::ordered_json& args) { handleOrderUpdated(args); });

    // The wait below can outlast this connection: rejoinBranchGroup() may delete it meanwhile, and
    // the guard then reads null instead of dangling.
    QPointer<HubConnection> guard(connection);
    // Every failure to connect is retried, whatever its kind; only network-level ones mark offline.
    bool failed = true;
    QString failure;
    bool network = false;
    try {
        co_await connection->start();
        failed = false;
    } catch (const HubError& e) {
        // Only a HubError can tell whether the network was at fault, so it is caught ahead of the
        // general handlers, which leave the flag false.
        failure = QString::fromUtf8(e.what());
        network = e.isNetwork();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // Replaced by a fresh attempt meanwhile: that attempt owns the flag and the retry.
    if (!guard || m_hubConnection != guard)
        co_return;
    m_isConnecting = false;
    if (failed) {
        qCDebug(lcHub).noquote() << QStringLiteral("SignalR: Failed to connect to ") + url + QStringLiteral(": ")
                + failure;
        if (network)
            emit networkFailure();
        scheduleReconnect();
        co_return;
    }
    qCDebug(lcHub).noquote() << QStringLiteral("SignalR: Connected successfully. State: ")
            + HubConnection::stateName(connection->state());
    // This has to follow a successful start, because joining returns at once unless the connection
    // is in the Connected state.
    co_await joinBranchGroup();
}

QCoro::Task<void> SignalRService::rejoinBranchGroup()
{
    if (!m_hubConnection)
        co_return; // never started: the first connect joins the current branch
    HubConnection* old = m_hubConnection;
    // Cut off first, so that the old connection's closing neither reports a failure nor arms the
    // retry timer against its successor.
    disconnect(old, nullptr, this, nullptr);
    m_hubConnection = nullptr;
    // An attempt still waiting on the old connection would otherwise make initAndConnect() return
    // at once. When that attempt resumes, it sees it was replaced and leaves the flag alone.
    m_isConnecting = false;
    old->deleteLater();
    co_await initAndConnect();
}

QCoro::Task<void> SignalRService::joinBranchGroup()
{
    QPointer<HubConnection> connection = m_hubConnection;
    if (!connection || connection->state() != HubConnection::State::Connected)
        co_return;
    const QString branch = (m_branchId ? m_branchId() : std::nullopt).value_or(QStringLiteral("1"));
    try {
        // Built outside the co_await: g++ 12 cannot keep an initializer list alive across it.
        nlohmann::ordered_json args = nlohmann::ordered_json::array();
        args.push_back(branch.toStdString());
        co_await connection->invoke(QStringLiteral("JoinBranchGroup"), args);
        qCDebug(lcHub).noquote() << QStringLiteral("SignalR: Joined branch group branch_") + branch;
    } catch (const std::exception& e) {
        // A failed join is only logged: the connection stays up, and the next join comes with a
        // reconnect or a fresh connection.
        qCDebug(lcHub).noquote() << QStringLiteral("SignalR: Error joining branch group: ")
                + QString::fromUtf8(e.what());
    }
}

void SignalRService::scheduleReconnect()
{
    // Each call starts the wait over, so several drops share one attempt: with 5000 ms, drops at 0
    // s and 3 s lead to one try at 8 s.
    m_reconnectTimer.stop();
    m_reconnectTimer.start();
}

void SignalRService::handleOrderUpdated(const nlohmann::ordered_json& arguments)
{
    if (!arguments.is_array() || arguments.empty() || arguments[0].is_null())
        return;
    const auto& first = arguments[0];
    nlohmann::ordered_json update = nlohmann::ordered_json::object();
    if (first.is_object())
        update = first;
    else
        update["raw"] = first;
    qCDebug(lcHub).noquote() << QStringLiteral("SignalR: Received OrderUpdated event: ")
            + QString::fromStdString(update.dump());
    // Receivers catch their own failures; one that does not must still not take the link down.
    try {
        emit orderUpdated(update);
    } catch (const std::exception& e) {
        qCDebug(lcHub).noquote() << QStringLiteral("SignalR: Error in a receiver: ") + QString::fromUtf8(e.what());
    }
}
