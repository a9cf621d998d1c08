#pragma once

#include "journal.h"
#include "reopen_log.h"
#include "router.h"
#include "store.h"

#include <QHash>
#include <QHttpServer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>

class QHttpServerRequest;
class QHttpServerResponder;
class QTcpSocket;

// The stand-in back office. Every REST path lives under "/api", the client directory under
// "/directory/api", the payment gateway under "/payway", uploaded pictures under "/images", and the test controls under "/__control".
// Requests are answered from the missing-route handler through our own router, so that routes
// added to httpServer() (the order hub beside "/api") take precedence.
class BackofficeServer : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackofficeServer)
public:
    BackofficeServer(Store& store, const QString& directoryApiKey, QObject* parent = nullptr);

    // The port listened on (loopback only), 0 when it failed.
    quint16 listen(quint16 port);
    QHttpServer& httpServer() { return m_http; }
    Store& store() { return m_store; }
    // The payment gateway stand-in's merchant, the key its hashes are checked with, and how long
    // after its code request a transaction counts as paid (< 0: only when a test pays it).
    void setGateway(const QString& merchantId, const QString& key, int paidAfterMs);
    // Adds `count` paid orders of today, as tills make them: each pushed as a pending takeaway
    // order of `cashierId` and then paid in cash, filed under the cashier's open shift, dated
    // through the day up to now.
    void seedDayOrders(int count, const QString& cashierId);

signals:
    // Raised whenever an order is created, updated, voided, emptied or deleted through REST.
    void orderChanged(QString orderId, QString tableId, QString serviceType, QString branchId);

private:
    struct Script {
        QString method;
        QString path;
        std::optional<QString> query; // as sent, without "?"; absent: any query
        std::optional<int> status;
        int delayMs = 0;
        QByteArray body;
        QByteArray contentType;
        QList<QPair<QByteArray, QByteArray>> headers;
        QString fault;                // "reset", "drop" or empty
        std::optional<int> bodyBytes; // only this much of the body, then the connection closes
        int trickleBytes = 0;         // the body in pieces of this size ...
        int trickleMs = 0;            // ... one every trickleMs
        int times = 1;                // < 0: every time
    };

    void handle(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    HttpResponse answer(const HttpRequest& request);
    HttpResponse control(const HttpRequest& request);
    std::optional<Script> takeScript(const HttpRequest& request);
    static std::optional<Script> readScript(const Json& body, QString* error);
    // Applies and answers the delayed request numbered `arrival`, once: when its delay runs out or
    // a test releases it, whichever comes first.
    void releaseDelayed(qint64 arrival);
    void deliver(std::shared_ptr<QHttpServerResponder> responder, const QPointer<QTcpSocket>& socket,
                 const Script& script, const HttpResponse& response);

    void addOrderRoutes();
    void addCatalogueRoutes();
    void addSettingsRoutes();
    void addPeopleRoutes();
    void addMembershipRoutes();
    void addDirectoryRoutes();
    void addGatewayRoutes();

    struct GatewayTransaction {
        QString amount;
        QString currency;
        qint64 createdMs = 0;
        int checks = 0;
        bool paid = false;
    };
    struct Gateway {
        QString merchantId = QStringLiteral("ec000001");
        QString key = QStringLiteral("demo-payway-key-0123456789abcdef");
        int paidAfterMs = -1;
        int paidAfterChecks = 0; // 0: not counted
    };
    bool gatewayPaid(GatewayTransaction& transaction) const;
    HttpResponse gatewayControl(const HttpRequest& request);

    // The branch named by "X-Branch-Id", when it names one.
    static std::optional<qint64> branchOf(const HttpRequest& request);
    void announceOrder(const Json& order);

    // Order helpers shared by the order, floor and shift routes.
    // The stored order made from a document a till sent, keeping what the back office itself
    // owns (id, number, date, pass code, branch, shift).
    Json composeOrder(const Json& body, const Json* previous, std::optional<qint64> branch);
    Json priceLines(const Json& lines) const;
    static bool isOpenOrder(const Json& order);
    Json shiftView(const Json& shift);
    // The shift that `cashierId` has open, or nullptr.
    Json* openShiftOf(const QString& cashierId);
    Json customerView(const Json& customer);
    Json cardView(const Json& card);

    Store& m_store;
    QString m_apiKey;
    Router m_router;
    Journal m_journal;
    ReopenLog m_reopened;
    QList<Script> m_scripts;
    qint64 m_arrivals = 0; // requests received outside the controls, numbered from 1
    qint64 m_applying = 0; // the number of the request whose route runs now
    // The numbers of those scripted late and not applied yet, each with what applies and answers it.
    QHash<qint64, std::function<void()>> m_delayed;
    Gateway m_gateway;
    quint16 m_port = 0; // where this server listens, for the addresses it hands out
    QHash<QString, GatewayTransaction> m_gatewayTransactions;
    QList<qint64> m_pinFailures; // moments (ms) of recent refused PINs
    QHttpServer m_http;
};
