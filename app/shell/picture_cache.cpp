/*
 * Locates the picture folder, under "cacheDir" or the platform's cache location, and deletes it on
 * request.
 */
#include "shell/picture_cache.h"

#include "shell/installation_settings.h"

#include <QDir>
#include <QStandardPaths>

QString PictureCache::directory()
{
    const QString configured = InstallationSettings::text(QStringLiteral("cacheDir"));
    const QString base =
        configured.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) : configured;
    return base + QStringLiteral("/pictures");
}

bool PictureCache::clear(QString* error)
{
    QDir dir(directory());
    // A folder that does not exist counts as cleared.
    if (!dir.exists())
        return true;
    if (dir.removeRecursively())
        return true;
    // The caller may pass null when only the result matters.
    if (error)
        *error = QStringLiteral("could not remove %1").arg(dir.path());
    return false;
}
