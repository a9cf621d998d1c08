#pragma once

#include "state/local_file.h"

#include <QByteArray>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// The one writer of a preference file, on a thread of its own, so that a burst of settings (a
// sign-in stores a dozen) never holds the window while the disk syncs. Each text is the whole
// file: one not yet begun is replaced by a newer one, whose write answers for both. Every store of
// one path shares its writer, and a read of the file waits until nothing is queued or being
// written, so a store opened after a write sees it.
class PreferenceWriter {
public:
    explicit PreferenceWriter(QString path);
    // Writes what is queued, then stops.
    ~PreferenceWriter();
    PreferenceWriter(const PreferenceWriter&) = delete;
    PreferenceWriter& operator=(const PreferenceWriter&) = delete;

    static std::shared_ptr<PreferenceWriter> forPath(const QString& path);

    // Queues the file's whole text; the answer is empty once it is on the disk, else why not
    // (the file left as it was).
    QFuture<QString> queue(QByteArray bytes);
    // Waits until everything queued so far has been written.
    void drain();
    LocalFile::Contents read(qint64 maxBytes);

    // Tests only: each write takes `extraMs` longer, as on a disk that takes that long to sync;
    // 0 as at start.
    static void slowWritesForTesting(int extraMs);
    // Tests only: how many times a preference file was replaced (or tried) since the start.
    static int writesForTesting();

private:
    struct Next {
        QByteArray bytes;
        QPromise<QString> done;
        QFuture<QString> answer;
    };
    void run();

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Next> m_next;
    bool m_busy = false;
    bool m_stopping = false;
    std::mutex m_fileMutex; // held by a write and by a read of the file
    std::thread m_thread;
};
