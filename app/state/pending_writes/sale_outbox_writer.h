#pragma once

#include "state/local_file.h"

#include <QByteArray>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// The one writer of the outbox's file, on a thread of its own, so that a tap never waits for the
// disk while another program keeps it busy. Texts are written in the order they were queued; a
// text not yet begun is replaced by a newer one (each is the whole file), whose write answers
// both. Every outbox of one path shares its writer, and a read of the file waits until nothing
// is queued or being written: the atomic writer's sibling is never taken for a killed write's.
class SaleOutboxWriter {
public:
    explicit SaleOutboxWriter(QString path);
    // Writes what is queued, then stops.
    ~SaleOutboxWriter();
    SaleOutboxWriter(const SaleOutboxWriter&) = delete;
    SaleOutboxWriter& operator=(const SaleOutboxWriter&) = delete;

    static std::shared_ptr<SaleOutboxWriter> forPath(const QString& path);

    // Queues the file's whole text: true once it is on the disk as `outlasts` asks, false when the
    // write failed (logged, the file left as it was).
    QFuture<bool> queue(QByteArray bytes, LocalFile::Outlasts outlasts);
    // Waits until everything queued so far has been written.
    void drain();
    // The file whole, read with nothing queued or being written.
    LocalFile::Contents read(qint64 maxBytes);
    // Whether the last write ended without the file: it still holds an older text.
    bool lastWriteFailed() const { return m_lastFailed.load(); }

    // Tests only: `passing` more writes may begin, and later ones wait, as on a disk another
    // program keeps busy; a negative value lets every write go, as at start.
    static void holdWritesForTesting(int passing);
    // Tests only: each write takes `extraMs` longer, as on a slow disk; 0 as at start.
    static void slowWritesForTesting(int extraMs);

private:
    struct Queued {
        QByteArray bytes;
        LocalFile::Outlasts outlasts = LocalFile::Outlasts::processKill;
        QPromise<bool> done;
        QFuture<bool> answer;
    };
    void run();

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Queued> m_queued;
    bool m_writing = false;
    bool m_stopping = false;
    std::atomic<bool> m_lastFailed{false};
    std::mutex m_fileMutex; // held by a write and by a read of the file
    std::thread m_thread;
};
