#include "state/pos_state.h"

#include "services/api_service.h"
#include "shell/installation_settings.h"
#include "state/active_order.h"
#include "state/catalogue.h"
#include "state/checkout.h"
#include "state/devices.h"
#include "state/membership.h"
#include "state/notification_center.h"
#include "state/preference_store.h"
#include "state/shifts.h"
#include "state/state_console.h"
#include "state/table_layout_store.h"
#include "state/tables.h"

#include <QNetworkAccessManager>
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
      m_network(new QNetworkAccessManager(this)),
      m_order(new ActiveOrder(*this)),
      m_catalogue(new Catalogue(*m_preferences, this)),
      m_tables(new Tables(*this)),
      m_tableLayouts(new TableLayoutStore(*m_preferences, m_tables->floors, this)),
      m_notifications(new NotificationCenter(this)),
      m_checkout(new Checkout(this)),
      m_shifts(new Shifts(this)),
      m_membership(new Membership(this)),
      m_devices(new Devices(this))
{
    const auto forward = [this](auto* part) {
        connect(part, &std::remove_pointer_t<decltype(part)>::changed, this, &PosState::changed);
    };
    forward(m_order);
    forward(m_catalogue);
    forward(m_tables);
    forward(m_tableLayouts);
    forward(m_notifications);
    forward(m_checkout);
    forward(m_shifts);
    forward(m_membership);
    forward(m_devices);
    initDefaults();
    if (options.startLoading)
        loadInitialData(); // not awaited: the first frame shows the spinner meanwhile
    if (options.startNotificationPolling)
        m_notifications->startNotificationPolling();
}

PosState::~PosState() = default;

void PosState::initDefaults()
{
    khqrMerchantId = InstallationSettings::text(QStringLiteral("khqrMerchantId"));
    khqrMerchantName = InstallationSettings::text(QStringLiteral("khqrMerchantName"));
    abaApiUrl = gatewayPurchaseUrl();
    kitchenOrderTemplate = KitchenOrderTemplateConfig::photoStyle();
    receiptTemplate = ReceiptTemplateConfig::photoStyle();
}

int PosState::branchNumber()
{
    if (!ApiService::branchId)
        return 1;
    bool ok = false;
    const int n = ApiService::branchId->trimmed().toInt(&ok);
    return ok ? n : 1;
}

QString PosState::branchSuffix()
{
    return PreferenceStore::branchSuffix(ApiService::branchId);
}

void PosState::toggleTheme()
{
    isDarkMode = !isDarkMode;
    try {
        m_preferences->setBool(QStringLiteral("is_dark_mode"), isDarkMode);
    } catch (const std::exception& error) {
        stateConsole(QStringLiteral("Error saving theme preference: ") + QString::fromUtf8(error.what()));
    }
    notify();
}

bool PosState::setLanguage(const QString& code)
{
    selectedLanguage = code;
    notify();
    try {
        m_preferences->setText(QStringLiteral("app_language"), code);
        return true;
    } catch (const std::exception& error) {
        stateConsole(QStringLiteral("Error saving language preference: ") + QString::fromUtf8(error.what()));
        return false;
    }
}
