#include "state/local_file.h"

#include "shell/log_categories.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// What a test leaves of the disk for writeWhole; negative: no limit.
std::atomic<qint64> g_freeSpace{-1};

// How many of `wanted` bytes the disk takes now: all of them but when a test made it small.
qint64 roomFor(qint64 wanted)
{
    const qint64 free = g_freeSpace.load();
    return free < 0 ? wanted : std::min(wanted, free);
}

void tookRoom(qint64 written)
{
    if (g_freeSpace.load() >= 0)
        g_freeSpace -= written;
}

bool writeFailed(const QString& path, const QString& why, QString* error)
{
    qCWarning(lcState).noquote() << QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), why);
    if (error)
        *error = why;
    return false;
}

QString sizeMismatch(qint64 held, qint64 wanted)
{
    return QStringLiteral("the file holds %1 of %2 bytes").arg(held).arg(wanted);
}

LocalFile::Contents refused(const QString& path, const QString& why)
{
    qCWarning(lcState).noquote() << QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), why);
    return {LocalFile::Contents::Found::refused, {}, why};
}

QString tooLarge(qint64 size, qint64 maxBytes)
{
    return QStringLiteral("it holds %1 bytes, more than the %2 such a file can hold").arg(size).arg(maxBytes);
}

// What this program's writer names its sibling before the rename: the file's name, this mark,
// then six letters or digits that make the name unique. A name of anyone else's (a person's
// "preferences.json.backup") never carries the mark.
constexpr char kWritingMark[] = ".writing-";

// A write killed before its rename leaves its sibling behind. Nothing else reads or removes it;
// only names of the writer's own making are removed.
void removeLeftoverWrites(const QString& path)
{
    const QFileInfo file(path);
    const QString prefix = file.fileName() + QLatin1String(kWritingMark);
    QDir folder = file.absoluteDir();
    const QStringList siblings =
        folder.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : siblings) {
        const QStringView unique = QStringView(name).mid(prefix.size());
        const bool madeUnique = std::all_of(
            unique.begin(), unique.end(), [](QChar c) { return c.unicode() < 0x80 && (c.isLetter() || c.isDigit()); });
        if (!madeUnique)
            continue;
        if (folder.remove(name))
            qCWarning(lcState).noquote() << QStringLiteral("Removed what an interrupted write left: ")
                    + QDir::toNativeSeparators(folder.filePath(name));
    }
}
} // namespace

bool LocalFile::makePrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool LocalFile::makePrivate(QFileDevice& file)
{
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void LocalFile::setFreeSpaceForTesting(qint64 bytes) { g_freeSpace = bytes; }

#ifdef Q_OS_WIN

LocalFile::Contents LocalFile::readWhole(const QString& path, qint64 maxBytes)
{
    removeLeftoverWrites(path);
    const QFileInfo info(path);
    if (info.isSymLink())
        return refused(path, QStringLiteral("it is a link"));
    if (!info.exists())
        return {};
    if (!info.isFile())
        return refused(path, QStringLiteral("it is not a plain file"));
    if (info.size() > maxBytes)
        return refused(path, tooLarge(info.size(), maxBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(path, file.errorString());
    // Read one byte past the bound: a file grown since it was looked at is refused too.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return refused(path, tooLarge(bytes.size(), maxBytes));
    return {Contents::Found::bytes, std::move(bytes), {}};
}

bool LocalFile::writeWhole(const QString& path, const QByteArray& bytes, QString* error, Outlasts outlasts)
{
    Q_UNUSED(outlasts); // QSaveFile's commit is all this platform offers either way
    if (!makePrivateFolder(QFileInfo(path).absolutePath()))
        return writeFailed(path, QStringLiteral("its folder cannot be made"), error);
    // QSaveFile replaces the file with a write-through move; what it cannot prove is checked
    // here: every write, the flush, and the size that ends in the file's place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return writeFailed(path, file.errorString(), error);
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 room = roomFor(bytes.size() - done);
        const qint64 written = room > 0 ? file.write(bytes.constData() + done, room) : -1;
        if (written <= 0) {
            file.cancelWriting();
            return writeFailed(path, room > 0 ? file.errorString() : QStringLiteral("no space left"), error);
        }
        tookRoom(written);
        done += written;
    }
    if (!file.flush() || !file.commit())
        return writeFailed(path, file.errorString(), error);
    if (const qint64 held = QFileInfo(path).size(); held != bytes.size())
        return writeFailed(path, sizeMismatch(held, bytes.size()), error);
    return true;
}

#else

namespace {
QString notPlain(mode_t mode, nlink_t links = 1)
{
    if (S_ISLNK(mode))
        return QStringLiteral("it is a symbolic link");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe");
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (!S_ISREG(mode))
        return QStringLiteral("it is a device or a socket");
    // Another name of the same file may be anyone's file: it is neither read nor closed to others.
    if (links > 1)
        return QStringLiteral("it is a hard link to another file");
    return {};
}
} // namespace

LocalFile::Contents LocalFile::readWhole(const QString& path, qint64 maxBytes)
{
    removeLeftoverWrites(path);
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened, without following a link: opening a pipe for reading waits
    // for a writer, and a link may lead to a device that never ends (/dev/zero).
    struct stat seen { };
    if (::lstat(name.constData(), &seen) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            qCWarning(lcState).noquote()
                << QStringLiteral("Cannot look at %1: %2").arg(QDir::toNativeSeparators(path), qt_error_string(errno));
        return {};
    }
    if (const QString why = notPlain(seen.st_mode, seen.st_nlink); !why.isEmpty())
        return refused(path, why);
    if (qint64(seen.st_size) > maxBytes)
        return refused(path, tooLarge(qint64(seen.st_size), maxBytes));
    // Swapped for a link or a pipe since it was looked at, the open fails or answers at once
    // rather than follow it or wait; what was opened is looked at again.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refused(path, errno == ELOOP ? notPlain(S_IFLNK) : qt_error_string(errno));
    struct stat opened { };
    QString why;
    if (::fstat(fd, &opened) != 0)
        why = qt_error_string(errno);
    else
        why = notPlain(opened.st_mode, opened.st_nlink);
    // A file of the terminal that others may read (made by hand, or by an older terminal) is
    // closed to them now, not only at its next write.
    if (why.isEmpty() && (opened.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        qCWarning(lcState).noquote() << QStringLiteral("Cannot close %1 to other accounts: %2")
                                            .arg(QDir::toNativeSeparators(path), qt_error_string(errno));
    // Read one byte past the bound: a file that grew since it was looked at is refused too.
    QByteArray bytes;
    while (why.isEmpty() && bytes.size() <= maxBytes) {
        char chunk[65536];
        const qint64 wanted = std::min<qint64>(qint64(sizeof chunk), maxBytes + 1 - bytes.size());
        const ssize_t got = ::read(fd, chunk, size_t(wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            why = qt_error_string(errno);
        else if (got == 0)
            break;
        else
            bytes.append(chunk, qsizetype(got));
    }
    ::close(fd);
    if (why.isEmpty() && bytes.size() > maxBytes)
        why = tooLarge(bytes.size(), maxBytes);
    if (!why.isEmpty())
        return refused(path, why);
    return {Contents::Found::bytes, std::move(bytes), {}};
}

bool LocalFile::writeWhole(const QString& path, const QByteArray& bytes, QString* error, Outlasts outlasts)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!makePrivateFolder(folder))
        return writeFailed(path, QStringLiteral("its folder cannot be made"), error);
    // A sibling on the same disk, owner-only from its creation (mkostemp makes it 0600), so the
    // rename below is atomic and no other account ever reads it. Written unbuffered, so each
    // write's answer is the disk's.
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = target + kWritingMark + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return writeFailed(path, qt_error_string(errno), error);
    QString why;
    for (qint64 done = 0; why.isEmpty() && done < bytes.size();) {
        const qint64 room = roomFor(bytes.size() - done);
        if (room == 0) {
            why = qt_error_string(ENOSPC);
            break;
        }
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(room));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            why = written < 0 ? qt_error_string(errno) : QStringLiteral("nothing was written");
        else {
            tookRoom(written);
            done += written;
        }
    }
    const bool sync = outlasts == Outlasts::powerCut;
    if (why.isEmpty() && sync && ::fsync(fd) != 0)
        why = qt_error_string(errno);
    struct stat held { };
    if (why.isEmpty() && ::fstat(fd, &held) != 0)
        why = qt_error_string(errno);
    else if (why.isEmpty() && qint64(held.st_size) != bytes.size())
        why = sizeMismatch(qint64(held.st_size), bytes.size());
    if (::close(fd) != 0 && why.isEmpty())
        why = qt_error_string(errno);
    if (why.isEmpty() && ::rename(temp.constData(), target.constData()) != 0)
        why = qt_error_string(errno);
    if (!why.isEmpty()) {
        ::unlink(temp.constData());
        return writeFailed(path, why, error);
    }
    if (!sync)
        return true;
    // The rename itself is on the disk only once the folder is synced. A file system that
    // cannot sync a folder says so with EINVAL; there the rename is as safe as it gets.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return writeFailed(path, qt_error_string(errno), error);
    const bool synced = ::fsync(dir) == 0 || errno == EINVAL;
    const int syncError = errno;
    ::close(dir);
    if (!synced)
        return writeFailed(path, qt_error_string(syncError), error);
    return true;
}

#endif

QString LocalFile::setAside(const QString& path)
{
    // The first keeps the name people and notices know; each later one takes the next number.
    QString aside = path + QStringLiteral(".bad");
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".bad.") + QString::number(n);
#ifdef Q_OS_WIN
    const bool moved = QFile::rename(path, aside);
#else
    // The name itself is moved: a link stays a link (what it leads to is left alone), and a pipe
    // is never opened, as QFile::rename would to copy what it cannot rename.
    const bool moved = ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0;
#endif
    if (!moved) {
        qCWarning(lcState).noquote() << QStringLiteral("Cannot set the damaged file aside: ") + path;
        return {};
    }
    qCWarning(lcState).noquote() << QStringLiteral("Damaged file set aside as ") + aside;
    return aside;
}
