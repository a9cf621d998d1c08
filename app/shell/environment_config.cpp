/*
 * Builds the service addresses from installation settings, each with a built-in default for a
 * missing key. The environment is worked out first: in dev one development address serves every
 * client index and there is no client directory, while in prod the addresses are patterns whose
 * {domain} and {index} markers are filled in on each call.
 */
#include "shell/environment_config.h"

#include "shell/installation_settings.h"

#include <QUrl>

#ifndef KIRRALO_BUILD_ENVIRONMENT
// Used only when the build defines no value, and the "environment" setting overrides both. It must
// be a string literal, since QStringLiteral is applied to it.
#define KIRRALO_BUILD_ENVIRONMENT "prod"
#endif

namespace {
// A configured address without the marker passes through unchanged.
QString withDomain(QString pattern)
{
    return pattern.replace(QStringLiteral("{domain}"), EnvironmentConfig::serviceDomain());
}
} // namespace

QString EnvironmentConfig::buildEnvironmentText()
{
    return InstallationSettings::text(QStringLiteral("environment"), QStringLiteral(KIRRALO_BUILD_ENVIRONMENT));
}

Environment EnvironmentConfig::environmentFromText(const QString& text)
{
    // Case does not matter, and any other text, including an empty or misspelt one, means prod.
    const QString lower = text.toLower();
    return (lower == QLatin1String("dev") || lower == QLatin1String("development")) ? Environment::dev
                                                                                    : Environment::prod;
}

Environment EnvironmentConfig::currentEnvironment() { return environmentFromText(buildEnvironmentText()); }

bool EnvironmentConfig::isDev() { return currentEnvironment() == Environment::dev; }

QString EnvironmentConfig::serviceDomain()
{
    return InstallationSettings::text(QStringLiteral("serviceDomain"), QStringLiteral("kirralo.com"));
}

QString EnvironmentConfig::productionApiUrl()
{
    return withDomain(InstallationSettings::text(QStringLiteral("apiUrl"), QStringLiteral("https://api.{domain}/api")));
}

// The result still contains {index}; getApiUrlForClientIndex fills it.
QString EnvironmentConfig::tenantApiUrlTemplate()
{
    return withDomain(
        InstallationSettings::text(QStringLiteral("tenantApiUrl"), QStringLiteral("https://api{index}.{domain}/api")));
}

QString EnvironmentConfig::clientDirectoryUrl()
{
    return withDomain(InstallationSettings::text(QStringLiteral("clientDirectoryUrl"),
                                                 QStringLiteral("https://clients.{domain}/api")));
}

QString EnvironmentConfig::developmentApiUrl()
{
    return InstallationSettings::text(QStringLiteral("devApiUrl"), QStringLiteral("http://192.168.1.100:5000/api"));
}

QString EnvironmentConfig::defaultApiBaseUrl() { return isDev() ? developmentApiUrl() : productionApiUrl(); }

std::optional<QString> EnvironmentConfig::clientManagementBaseUrl()
{
    if (isDev())
        return std::nullopt;
    return clientDirectoryUrl();
}

std::optional<QString> EnvironmentConfig::clientLookupUrl(const QString& clientCode)
{
    const auto base = clientManagementBaseUrl();
    // No lookup is possible in dev, or when the setting is present but empty, as an empty value
    // does not bring back the default.
    if (!base || base->isEmpty())
        return std::nullopt;
    // Encoded as one path segment: a code such as "A/B" must not reach another resource.
    return *base + QStringLiteral("/subscriptions/client/") + QString::fromLatin1(QUrl::toPercentEncoding(clientCode));
}

QString EnvironmentConfig::getApiUrlForClientIndex(int clientIndex)
{
    if (isDev())
        return developmentApiUrl();
    // Index 3 turns "api{index}" into "api3".
    QString url = tenantApiUrlTemplate();
    return url.replace(QStringLiteral("{index}"), QString::number(clientIndex));
}
