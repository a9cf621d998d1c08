/*
 * Passes file texts from callers to one background thread through a single pending slot guarded by
 * m_mutex. queue() fills or overwrites the slot; run() moves it out, writes it under m_fileMutex
 * and finishes its promise; drain() waits on m_changed until both the slot and the busy flag are
 * clear. forPath() holds only weak references, so the callers' shared pointers alone keep a writer
 * alive.
 */
#include "state/preference_store/preference_writer.h"

#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <map>
#include <utility>

namespace {
std::mutex g_preferenceWritersMutex;
std::map<QString, std::weak_ptr<PreferenceWriter>> g_preferenceWriters;
std::atomic<int> g_preferenceExtraMs{0};
std::atomic<int> g_preferenceWrites{0};
} // namespace

PreferenceWriter::PreferenceWriter(QString path) : m_path(std::move(path)) { }

PreferenceWriter::~PreferenceWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::shared_ptr<PreferenceWriter> PreferenceWriter::forPath(const QString& path)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    const std::lock_guard lock(g_preferenceWritersMutex);
    std::erase_if(g_preferenceWriters, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<PreferenceWriter>& slot = g_preferenceWriters[key];
    std::shared_ptr<PreferenceWriter> writer = slot.lock();
    if (!writer) {
        writer = std::make_shared<PreferenceWriter>(path);
        slot = writer;
    }
    return writer;
}

QFuture<QString> PreferenceWriter::queue(QByteArray bytes)
{
    const std::lock_guard lock(m_mutex);
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    // Callers that come while a text waits share its future: A, B and C queued during one write
    // cost one further write, of C, and all three answers carry its result.
    if (!m_next) {
        m_next.emplace();
        m_next->done.start();
        m_next->answer = m_next->done.future();
    }
    // A text not yet begun holds less than this one: this one answers for it.
    m_next->bytes = std::move(bytes);
    m_changed.notify_all();
    return m_next->answer;
}

void PreferenceWriter::drain()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_next && !m_busy; });
}

LocalFile::Contents PreferenceWriter::read(qint64 maxBytes)
{
    drain();
    // A text queued after drain() returned may already be starting, so the read still has to
    // exclude a write.
    const std::lock_guard file(m_fileMutex);
    return LocalFile::readWhole(m_path, maxBytes);
}

void PreferenceWriter::slowWritesForTesting(int extraMs) { g_preferenceExtraMs = extraMs; }

int PreferenceWriter::writesForTesting() { return g_preferenceWrites.load(); }

void PreferenceWriter::run()
{
    for (;;) {
        Next next;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_next || m_stopping; });
            // A pending text is looked at before the stop: with both set, it is written first and
            // the next pass returns.
            if (!m_next)
                return;
            next = std::move(*m_next);
            m_next.reset();
            // Set under the same lock that empties the slot, so drain() cannot take the moment
            // between the two for idle.
            m_busy = true;
        }
        QString why;
        {
            const std::lock_guard file(m_fileMutex);
            ++g_preferenceWrites;
            if (const int extraMs = g_preferenceExtraMs.load(); extraMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(extraMs));
            // An empty answer means success, so a failure that gave no reason is given one.
            if (!LocalFile::writeWhole(m_path, next.bytes, &why) && why.isEmpty())
                why = QStringLiteral("the file could not be replaced");
        }
        next.done.addResult(why);
        next.done.finish();
        {
            const std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_changed.notify_all();
    }
}
