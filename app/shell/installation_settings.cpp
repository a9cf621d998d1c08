/*
 * Loads a flat JSON object into a map on the first lookup and answers later lookups from that map.
 * reload empties the cache so the next lookup reads the file again, while setForTesting fills it
 * so the file is not read.
 */
#include "shell/installation_settings.h"

#include "shell/log_categories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <nlohmann/json.hpp>
#include <optional>

namespace {
std::optional<QVariantMap>& cache()
{
    static std::optional<QVariantMap> values;
    return values;
}

QVariantMap readFile(const QString& path)
{
    QVariantMap out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // With exceptions turned off, a syntax error yields a discarded value, so the object test
    // below catches it too.
    const auto json = nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    if (!json.is_object()) {
        qCDebug(lcShell).noquote() << QStringLiteral("Installation settings: ") + path
                + QStringLiteral(" is not a JSON object, using defaults");
        return out;
    }
    // Integers are kept as text, 8080 as "8080"; other types are skipped, so their keys count as
    // missing.
    for (const auto& [key, value] : json.items()) {
        if (value.is_string())
            out.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
        else if (value.is_number_integer())
            out.insert(QString::fromStdString(key), QString::fromStdString(value.dump()));
    }
    return out;
}
} // namespace

QString InstallationSettings::filePath()
{
    const QString fromEnv = qEnvironmentVariable("KIRRALO_INSTALLATION");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // applicationDirPath needs an application object; before one exists, the current folder is
    // used.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return dir + QStringLiteral("/kirralo-installation.json");
}

const QVariantMap& InstallationSettings::values()
{
    auto& values = cache();
    if (!values)
        values = readFile(filePath());
    return *values;
}

QString InstallationSettings::text(const QString& key, const QString& fallback)
{
    const auto& all = values();
    const auto it = all.constFind(key);
    // A key present with empty text returns that empty text, not the fallback.
    return it == all.constEnd() ? fallback : it->toString();
}

QString InstallationSettings::dataFolder()
{
    const QString configured = text(QStringLiteral("dataDir"));
    return configured.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) : configured;
}

void InstallationSettings::reload() { cache().reset(); }

void InstallationSettings::setForTesting(const QVariantMap& values) { cache() = values; }
