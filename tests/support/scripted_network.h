#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QUrl>
#include <optional>

// A network manager that opens no socket: every request it is given is recorded and answered
// from a script, so a test can make the back-office client meet slow, trickling, failing or
// never-finishing replies.
class ScriptedNetwork : public QNetworkAccessManager {
public:
    struct Answer {
        QString path; // answers only requests to this path; empty: any
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers; // e.g. {"Content-Type", "application/json"}
        QByteArray body;
        int delayMs = 0;                                  // before the status and headers
        bool neverEnds = false;                           // sends nothing and never finishes; only an abort ends it
        int trickleBytes = 0;                             // > 0: the body comes in pieces of this size ...
        int trickleEveryMs = 0;                           // ... one every this many milliseconds
        std::optional<QNetworkReply::NetworkError> error; // fails with this instead of answering
    };
    struct Request {
        QByteArray verb;
        QUrl url;
        QHash<QByteArray, QByteArray> headers; // names as sent
        QByteArray body;
        // How the request meant to use the cache (a direct load asks the network, stores nothing).
        QNetworkRequest::CacheLoadControl cacheLoad = QNetworkRequest::PreferNetwork;
        bool cacheSave = true;
    };

    explicit ScriptedNetwork(QObject* parent = nullptr) : QNetworkAccessManager(parent) { }

    // Answers are used once each, in order, by the first request they match; a request that
    // none matches gets a 404.
    void answer(const Answer& answer) { m_answers.append(answer); }
    static Answer json(int status, const QByteArray& body, const QString& path = {});

    const QList<Request>& requests() const { return m_requests; }
    int abortedReplies() const { return m_aborted; }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    QList<Answer> m_answers;
    QList<Request> m_requests;
    int m_aborted = 0;
};
