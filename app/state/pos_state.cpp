#include "state/pos_state.h"

#include "models/money_format.h"
#include "services/api_service.h"
#include "shell/installation_settings.h"
#include "state/preference_store.h"
#include "state/session.h"
#include "state/store_profile.h"
#include "state/terminal_settings.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace {
QString preferenceFolder(const QString& requested)
{
    if (!requested.isEmpty())
        return requested;
    const QString configured = InstallationSettings::text(QStringLiteral("dataDir"));
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}
} // namespace

PosState::PosState(QObject* parent) : PosState(Options::scratch(), parent) {}

PosState::PosState(const Options& options, QObject* parent)
    : QObject(parent),
      m_scratchDir(options.scratchPreferences ? std::make_unique<QTemporaryDir>() : nullptr),
      m_preferences(std::make_unique<PreferenceStore>(m_scratchDir ? m_scratchDir->path()
                                                                   : preferenceFolder(options.dataDir))),
      m_api(std::make_unique<ApiService>()),
      m_settings(std::make_unique<TerminalSettings>(*m_preferences, *m_api)),
      m_profile(std::make_unique<StoreProfile>(*m_settings, *m_api)),
      m_session(std::make_unique<Session>(*this))
{
    connect(m_settings.get(), &TerminalSettings::changed, this, &PosState::changed);
    connect(m_profile.get(), &StoreProfile::changed, this, &PosState::changed);
    connect(m_session.get(), &Session::changed, this, &PosState::changed);
    dineInWebOrderBaseUrl = m_settings->defaultText(TerminalSettings::Pref::dineInWebOrderBaseUrl);
    if (options.startLoading)
        loadInitialData(); // not awaited: the first frame shows the spinner meanwhile
    if (options.startNotificationPolling)
        startNotificationPolling();
}

PosState::~PosState() = default;

MoneyFormat PosState::money() const { return m_profile->money(); }

int PosState::branchNumber() const
{
    const std::optional<QString>& branch = api().branchId();
    if (!branch)
        return 1;
    bool ok = false;
    const int n = branch->trimmed().toInt(&ok);
    return ok ? n : 1;
}

QString PosState::branchSuffix() const
{
    return PreferenceStore::branchSuffix(api().branchId());
}
