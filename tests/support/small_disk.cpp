/*
 * Mounts a tmpfs of limited size and can fill it, so that writes meet a disk that is really full.
 * The constructor first obtains the private mount namespace and then mounts; if either fails,
 * m_mounted stays false and m_whyNot holds the reason. Without a mount, fill writes nothing and
 * the destructor unmounts nothing.
 */
#include "small_disk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cerrno>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_LINUX
// Once per process: a mount namespace of the test's thread, where mounts stay private. Answers
// why there can be none, or an empty text.
QString ownMountNamespace()
{
    // The static keeps the first outcome, so later disks share the namespace or get the same
    // refusal.
    static const QString why = []() -> QString {
        if (::geteuid() != 0)
            return QStringLiteral("mounting a small disk needs root");
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace: ") + qt_error_string(errno);
        // The new namespace copies the mounts with their propagation, so shared ones would still
        // pass a new mount outside.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("mounts cannot be made private: ") + qt_error_string(errno);
        return {};
    }();
    return why;
}
#endif
} // namespace

SmallDisk::SmallDisk(qint64 bytes, const QString& onto) : m_path(onto.isEmpty() ? m_dir.path() : onto)
{
#ifdef Q_OS_LINUX
    m_whyNot = ownMountNamespace();
    if (!m_whyNot.isEmpty())
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
        != 0) {
        m_whyNot = QStringLiteral("tmpfs cannot be mounted: ") + qt_error_string(errno);
        return;
    }
    m_mounted = true;
#else
    Q_UNUSED(bytes);
    m_whyNot = QStringLiteral("a small disk is mounted on Linux only");
#endif
}

SmallDisk::~SmallDisk()
{
#ifdef Q_OS_LINUX
    // This runs before m_dir is destroyed and removes its folder; MNT_DETACH lets the unmount go
    // ahead while files are still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
#endif
}

QString SmallDisk::fillerPath() const { return QDir(m_path).filePath(QStringLiteral(".filler")); }

bool SmallDisk::fill()
{
#ifdef Q_OS_LINUX
    if (!m_mounted)
        return false;
    const int fd = ::open(QFile::encodeName(fillerPath()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Pages first, then single bytes, until the disk takes no more.
    const QByteArray page(4096, 'f');
    while (::write(fd, page.constData(), size_t(page.size())) > 0) { }
    while (::write(fd, page.constData(), 1) > 0) { }
    // Another write error also ends the loops, but does not count as full.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
#else
    return false;
#endif
}

void SmallDisk::free() { QFile::remove(fillerPath()); }
