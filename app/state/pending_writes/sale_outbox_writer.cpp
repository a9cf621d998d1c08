/*
 * Writes whole-file snapshots on a background thread, so callers get a future instead of waiting
 * for the disk. queue() leaves bytes in a single pending slot, run() takes, writes and answers
 * them, and drain() waits until the slot is empty and no write is under way. The slot has its own
 * mutex, apart from the one held during disk access, so queue() need not wait out a slow write.
 */
#include "state/pending_writes/sale_outbox_writer.h"

#include <QFileInfo>
#include <chrono>
#include <map>
#include <utility>

namespace {
std::mutex g_writersMutex;
std::map<QString, std::weak_ptr<SaleOutboxWriter>> g_writers;

std::mutex g_holdMutex;
std::condition_variable g_holdChanged;
int g_passing = -1; // writes that may begin; negative: every one
std::atomic<int> g_extraMs{0};
} // namespace

SaleOutboxWriter::SaleOutboxWriter(QString path) : m_path(std::move(path)) { }

SaleOutboxWriter::~SaleOutboxWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        // run() looks at the slot before it stops, so bytes already queued are still written and
        // answered before join() returns.
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::shared_ptr<SaleOutboxWriter> SaleOutboxWriter::forPath(const QString& path)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    const std::lock_guard lock(g_writersMutex);
    for (auto it = g_writers.begin(); it != g_writers.end();)
        it = it->second.expired() ? g_writers.erase(it) : std::next(it);
    // A new key yields an empty weak pointer, whose lock() is null, so a writer is made below.
    if (std::shared_ptr<SaleOutboxWriter> shared = g_writers[key].lock())
        return shared;
    auto made = std::make_shared<SaleOutboxWriter>(path);
    g_writers[key] = made;
    return made;
}

QFuture<bool> SaleOutboxWriter::queue(QByteArray bytes, LocalFile::Outlasts outlasts)
{
    const std::lock_guard lock(m_mutex);
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    if (m_queued) {
        // Not begun: the newer text holds everything the older one did, and answers for it.
        m_queued->bytes = std::move(bytes);
        // Durability is only ever raised: a weaker request leaves a waiting powerCut as it is.
        if (outlasts == LocalFile::Outlasts::powerCut)
            m_queued->outlasts = outlasts;
        return m_queued->answer;
    }
    m_queued.emplace();
    m_queued->bytes = std::move(bytes);
    m_queued->outlasts = outlasts;
    m_queued->done.start();
    m_queued->answer = m_queued->done.future();
    m_changed.notify_all();
    return m_queued->answer;
}

void SaleOutboxWriter::drain()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_queued && !m_writing; });
}

LocalFile::Contents SaleOutboxWriter::read(qint64 maxBytes)
{
    drain();
    const std::lock_guard file(m_fileMutex);
    return LocalFile::readWhole(m_path, maxBytes);
}

void SaleOutboxWriter::holdWritesForTesting(int passing)
{
    {
        const std::lock_guard lock(g_holdMutex);
        g_passing = passing;
    }
    g_holdChanged.notify_all();
}

void SaleOutboxWriter::slowWritesForTesting(int extraMs) { g_extraMs = extraMs; }

void SaleOutboxWriter::run()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_queued || m_stopping; });
            if (!m_queued)
                return;
        }
        {
            std::unique_lock hold(g_holdMutex);
            // Waiting before the slot is emptied lets newer bytes still replace these. From 2, two
            // writes pass and the third waits at 0; a negative value is not counted down.
            g_holdChanged.wait(hold, [] { return g_passing != 0; });
            if (g_passing > 0)
                --g_passing;
        }
        Queued next;
        {
            const std::lock_guard lock(m_mutex);
            next = std::move(*m_queued);
            m_queued.reset();
            // Set under the same lock that empties the slot, or drain() could return before this
            // write had begun.
            m_writing = true;
        }
        bool written = false;
        {
            const std::lock_guard file(m_fileMutex);
            if (const int extraMs = g_extraMs.load(); extraMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(extraMs));
            written = LocalFile::writeWhole(m_path, next.bytes, nullptr, next.outlasts);
        }
        m_lastFailed = !written;
        next.done.addResult(written);
        next.done.finish();
        {
            const std::lock_guard lock(m_mutex);
            // Cleared after the future is finished, so drain() returns with the answer already
            // given.
            m_writing = false;
        }
        m_changed.notify_all();
    }
}
