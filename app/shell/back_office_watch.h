#pragma once

#include <QElapsedTimer>
#include <QObject>

// What a wait on the back office is timed by, for the wait lines, which never see its client:
// the client's limit of one request, and the time it has had a request out with no answer yet.
// A wait counts only that time, so the till's own work between two requests (a slow disk under
// a sale's records) is never said to be the back office's.
class BackOfficeWatch : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackOfficeWatch)
public:
    static constexpr int defaultRequestLimitMs = 10000;

    static BackOfficeWatch* instance();

    // The limit of one request as the client that set it last published it; the default again
    // once that client is gone.
    int requestLimitMs() const { return m_limitMs; }
    void publishRequestLimit(const QObject* client, int limitMs);
    void withdraw(const QObject* client);

    // How long, in all, at least one request has been out: a wait is due once this has grown by
    // its share of the limit.
    qint64 workedMs() const;
    bool isAtWork() const { return m_exchanges > 0; }

    // Held for one request from its send until its answer or its end.
    class Exchange {
    public:
        Exchange() { instance()->begin(); }
        ~Exchange() { instance()->end(); }
        Exchange(const Exchange&) = delete;
        Exchange& operator=(const Exchange&) = delete;
    };

signals:
    // isAtWork() has turned.
    void atWorkChanged(bool atWork);

private:
    BackOfficeWatch() = default;
    void begin();
    void end();

    int m_limitMs = defaultRequestLimitMs;
    const QObject* m_publisher = nullptr;
    int m_exchanges = 0;
    qint64 m_workedBefore = 0; // the spans at work already ended
    QElapsedTimer m_span;      // the span at work now
};
