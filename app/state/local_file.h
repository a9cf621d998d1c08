#pragma once

#include <QString>

class QFileDevice;

// The terminal's own files (preferences, the key, the sale outbox): readable by its account
// only, and one that cannot be read set aside rather than left to stop every start.
class LocalFile {
public:
    // Makes the folder (and its parents) when missing and closes it to other accounts (0700).
    static bool makePrivateFolder(const QString& folder);
    // Owner read and write only (0600), for a file about to be committed or just created.
    static bool makePrivate(QFileDevice& file);
    // Moves a damaged file (or a folder where a file belongs) to `path` + ".bad", replacing an
    // older one, so the terminal can start afresh and a person can still look at it. Answers the
    // new path, or an empty text when nothing could be moved.
    static QString setAside(const QString& path);
};
