/*
 * Times the back office by counting requests in flight; overlapping ones share a single span.
 */
#include "shell/back_office_watch.h"

BackOfficeWatch* BackOfficeWatch::instance()
{
    static BackOfficeWatch* watch = new BackOfficeWatch;
    return watch;
}

void BackOfficeWatch::publishRequestLimit(const QObject* client, int limitMs)
{
    m_publisher = client;
    m_limitMs = limitMs;
}

void BackOfficeWatch::withdraw(const QObject* client)
{
    // A client that is no longer the latest publisher must not reset its successor's limit.
    if (client != m_publisher)
        return;
    m_publisher = nullptr;
    m_limitMs = defaultRequestLimitMs;
}

qint64 BackOfficeWatch::workedMs() const { return m_workedBefore + (isAtWork() ? m_span.elapsed() : 0); }

void BackOfficeWatch::begin()
{
    // Requests out from 0 to 3 s and from 2 to 5 s add 5 s, not 6.
    if (m_exchanges++ > 0)
        return;
    m_span.start();
    emit atWorkChanged(true);
}

void BackOfficeWatch::end()
{
    if (m_exchanges <= 0 || --m_exchanges > 0)
        return;
    m_workedBefore += m_span.elapsed();
    emit atWorkChanged(false);
}
