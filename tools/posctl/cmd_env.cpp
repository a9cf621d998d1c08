/*
 * Prints the installation file path, the build environment and the service addresses that
 * EnvironmentConfig yields, ending with the tenant address of one client index.
 */
#include "posctl_command.h"
#include "shell/environment_config.h"
#include "shell/installation_settings.h"

namespace {
int runEnv(const QStringList& args, QTextStream& out, QTextStream&)
{
    const bool dev = EnvironmentConfig::isDev();
    out << "installation file: " << InstallationSettings::filePath() << "\n";
    out << "build environment: " << EnvironmentConfig::buildEnvironmentText() << " (" << (dev ? "dev" : "prod")
        << ")\n";
    out << "default API address: " << EnvironmentConfig::defaultApiBaseUrl() << "\n";
    out << "client directory: " << EnvironmentConfig::clientManagementBaseUrl().value_or(QStringLiteral("(none)"))
        << "\n";
    // No argument means index 0. Text that is not a whole number also gives 0, because toInt()
    // returns 0 on failure.
    const int index = args.isEmpty() ? 0 : args.first().toInt();
    out << "tenant API address of client index " << index << ": " << EnvironmentConfig::getApiUrlForClientIndex(index)
        << "\n";
    return 0;
}
PosctlRegistry::Add reg({"env", "[CLIENT_INDEX]  show the build environment and service addresses", runEnv});
} // namespace
