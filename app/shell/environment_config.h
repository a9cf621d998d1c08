#pragma once

#include <QString>
#include <optional>

enum class Environment { dev, prod };

// Which back office the terminal talks to. Nothing is cached: each call reads the installation
// settings, so the answer cannot drift from them.
class EnvironmentConfig {
public:
    static QString buildEnvironmentText();
    static Environment currentEnvironment();
    static bool isDev();
    static QString defaultApiBaseUrl();
    static std::optional<QString> clientManagementBaseUrl();
    static std::optional<QString> clientLookupUrl(const QString& clientCode);
    static QString getApiUrlForClientIndex(int clientIndex);

    // The installation values behind the addresses, with their shipped defaults.
    static QString serviceDomain();
    static QString productionApiUrl();
    static QString tenantApiUrlTemplate();
    static QString clientDirectoryUrl();
    static QString developmentApiUrl();

    static Environment environmentFromText(const QString& text);
};
