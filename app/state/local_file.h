#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

// The terminal's own files (preferences, the key, the sale outbox, the supervisor lockout):
// readable by its account only, written so that a write that answers true is on the disk, and one
// that cannot be read set aside rather than left to stop every start.
class LocalFile {
public:
    // What readWhole found at a path.
    struct Contents {
        enum class Found { nothing, bytes, refused };
        Found found = Found::nothing;
        QByteArray bytes{}; // the whole file, when found
        QString why{};      // why it was refused
    };

    // Reads one of the terminal's files whole, and only a plain file of at most `maxBytes`. A
    // symbolic link (even to a plain file: the terminal never makes one), a hard link (a file of
    // more than one name), a named pipe, a device, a folder or a larger file is refused without
    // being followed, waited on or read, so that none can hang or exhaust a start; the caller sets
    // it aside. A file that others may read is closed to them (0600) as it is read. Nothing at the
    // path (or a path that cannot be looked at) is found nothing. What an interrupted writeWhole
    // left beside the file is removed first.
    static Contents readWhole(const QString& path, qint64 maxBytes);

    // Makes the folder (and its parents) when missing and closes it to other accounts (0700).
    static bool makePrivateFolder(const QString& folder);
    // Owner read and write only (0600), for a file about to be committed or just created.
    static bool makePrivate(QFileDevice& file);

    // Replaces the file at `path` with `bytes`, and answers true only once they are on the disk:
    // the folder made private, a sibling file made owner-only (0600), every write's result and the
    // size written checked, the file synced, renamed over `path`, and the folder synced. A write
    // that fails (a full disk, a folder in the file's place) leaves the old file as it was, logs
    // why and answers false, with the reason in `error` when given. QSaveFile is not enough: Qt
    // 6.4 commits an empty file on a full disk and reports success.
    // What a write must outlast: a power cut (synced, the default), or only the terminal's own
    // process being killed (the kernel holds it; no sync, so it costs a tap nothing to speak of).
    enum class Outlasts { powerCut, processKill };
    static bool writeWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                           Outlasts outlasts = Outlasts::powerCut);
    // Tests only: the disk takes `bytes` more through writeWhole and then is full (a short write,
    // then no space left), as a real full disk does; a negative value is no limit, as at start.
    static void setFreeSpaceForTesting(qint64 bytes);

    // Moves a damaged file (or a folder where a file belongs) aside, so the terminal can start
    // afresh and a person can still look at it: to `path` + ".bad", or when that is taken to
    // ".bad.1", ".bad.2" and on, never over an earlier one, which may hold what only a person
    // can recover. Answers the new path, or an empty text when nothing could be moved.
    static QString setAside(const QString& path);
};
