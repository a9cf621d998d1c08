#pragma once

#include "services/order_write_client.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

class ApiService;

// The stand-in back office (tools/backoffice) started for one test program: on a free loopback
// port, with a temporary data folder and its demo tenant. The control calls wait for their
// answer (they run a local event loop).
class BackofficeFixture {
public:
    using Json = nlohmann::ordered_json;

    BackofficeFixture() = default;
    ~BackofficeFixture();
    BackofficeFixture(const BackofficeFixture&) = delete;
    BackofficeFixture& operator=(const BackofficeFixture&) = delete;

    // Starts the program named by KIRRALO_BACKOFFICE (with `arguments` beside the port and data
    // folder); false with a reason when it cannot.
    bool start(QString* error, const QStringList& arguments = {});
    void stop();

    quint16 port() const { return m_port; }
    QString rootUrl() const; // http://127.0.0.1:PORT
    QString apiUrl() const;  // rootUrl() + "/api"
    QString dataDir() const { return m_dir.path(); }
    // The stand-in's process, to read its CPU time apart from the caller's.
    qint64 processId() const { return m_process.processId(); }

    // Makes the next `times` requests (-1: all) of method and path (as sent, percent-encoded,
    // without the query; "query" also matches the query as sent) answer "status" (any three
    // digits) and "body", or wait "delayMs" first (without status: then answer as usual). Further:
    // "headers" {name: value} added to the answer; "fault": "reset" (TCP reset) or "drop" (closed
    // unanswered); "bodyBytes": N sends only N bytes of the body, then closes; "trickleBytes" and
    // "trickleMs" send the body in pieces; "fill": [{"marker", "text", "count", "separator"?}]
    // writes the marker's place in the body as `text` `count` times ("{{n}}" numbered from 1), for
    // a body of any size made by the stand-in itself. Qt sends a GET again once when a reused connection
    // closes before any answer, so faults usually need "times": -1.
    // The hub's own controls (POST, JSON body): /__control/hub/send {"frame", "connection"?} sends
    // a raw WebSocket message; /__control/hub/drop {"connection"?} drops one or every connection;
    // /__control/hub/negotiate {"status", "body", "times"?} and /__control/hub/handshake
    // {"delayMs", "reply"?, "times"?} script the next negotiations and handshakes.
    bool script(const Json& script);
    // Points a back-office client (a store's api()) at this stand-in for `branch`.
    void aim(ApiService& client, const QString& branch = QStringLiteral("1")) const;
    // The fixture's own client, aimed at the stand-in for the branch of the last prepareOrders.
    ApiService& api();
    // Its order writes, which set orders up at the stand-in as another till would.
    OrderWriteClient orderWrites();
    // Forgets scripts and deletes every order of `branch`, so a test starts from empty tables.
    // False when a step failed.
    bool prepareOrders(const QString& branch = QStringLiteral("1"));
    bool clearScripts();
    bool resetJournal();
    // The payment gateway forgets its transactions and pays none until told.
    bool resetGateway();
    // Every request since the last reset: method, path, query, headers (lower-case names), body.
    Json journal();
    // The journal up to a barrier request of the fixture's own (left out): every request that
    // reached the stand-in before this call is in it, since the stand-in handles one at a time.
    Json settledJournal();
    // Waits until every request that reached the stand-in before this call and was scripted to
    // be answered (and applied) up to `delayMs` late has been applied, as the stand-in tells:
    // no longer than that. False when one was still waiting well after `delayMs`.
    bool lateBarrier(int delayMs);
    // Applies and answers every request still waiting out its scripted "delayMs", now: a test
    // that watches what a slow answer shows ends the wait once it has seen it, on no clock.
    bool releaseDelayed();
    // The stand-in's whole data document.
    Json data();
    // The writes that took an order back from paid or voided (to an open status, or to other
    // lines or another paid amount while paid) since the last reset: orderId, from, to, paidFrom,
    // paidTo, linesChanged, method, path, reference, arrival (the request's number), at.
    Json reopened();
    bool resetReopened();
    // This case takes an order back from paid on purpose (it stages another till's write or a
    // reopened order): the guard lets it pass, until the next case.
    void allowReopen() { m_reopenAllowed = true; }
    // Fails the running case when an order was taken back since the last reset, naming each
    // write and the order writes the journal holds for it; then resets. Warns only where the
    // case allowed it or the guard is switched off (KIRRALO_REOPEN_GUARD=0; =1 switches it on,
    // else the default in backoffice_fixture.cpp holds).
    void verifyNothingReopened();
    // Any other control of the stand-in (a path under "/__control/"): the answer's JSON (null
    // when it has none); `status` takes the HTTP status.
    Json control(const QByteArray& verb, const QString& path, const Json& body = Json::object(), int* status = nullptr);

private:
    QByteArray call(const QByteArray& verb, const QString& path, const QByteArray& body, int* status);

    QProcess m_process;
    QTemporaryDir m_dir;
    std::unique_ptr<ApiService> m_api;
    quint16 m_port = 0;
    int m_barriers = 0;
    bool m_reopenAllowed = false;
};
