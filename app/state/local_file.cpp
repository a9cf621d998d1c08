#include "state/local_file.h"

#include "shell/log_categories.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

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

QString LocalFile::setAside(const QString& path)
{
    const QString aside = path + QStringLiteral(".bad");
    const QFileInfo old(aside);
    if (old.isDir() && !old.isSymLink())
        QDir(aside).removeRecursively();
    else if (old.exists() || old.isSymLink())
        QFile::remove(aside);
    if (!QFile::rename(path, aside)) {
        qCWarning(lcState).noquote() << QStringLiteral("Cannot set the damaged file aside: ") + path;
        return {};
    }
    qCWarning(lcState).noquote() << QStringLiteral("Damaged file set aside as ") + aside;
    return aside;
}
