#pragma once

#include <QString>
#include <QVariantMap>

// Values fixed per installation rather than per branch: service addresses, the build
// environment and the codes shipped as defaults. They come from a JSON file next to the program
// ("kirralo-installation.json") or from the file named by KIRRALO_INSTALLATION, so that demos and
// tests can point the terminal at loopback services.
class InstallationSettings {
public:
    static QString text(const QString& key, const QString& fallback = {});
    static QString filePath();
    // The terminal's data folder: "dataDir" when set, else the platform's application data folder.
    static QString dataFolder();

    // Re-reads the file on the next access (tests change the environment variable first).
    static void reload();
    // Replaces every value for the rest of the process; for tests.
    static void setForTesting(const QVariantMap& values);

private:
    static const QVariantMap& values();
};
