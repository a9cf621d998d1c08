/*
 * Builds the terminal's store, joins its parts' change signals into one and hands some parts the
 * calls they need to make on others. The constructor works in stages: the parts are made in
 * dependency order, then connected, and only then may the start-up load and the notification poll
 * begin, as the options ask. Afterwards the store mostly passes calls on: loading goes to the
 * start-up part, money texts come from the profile, and the branch is read from the API client.
 */
#include "state/pos_state.h"

#include "models/money_format.h"
#include "services/api_service.h"
#include "shell/installation_settings.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/checkout/checkout.h"
#include "state/devices/devices.h"
#include "state/khqr_payment/khqr_payment.h"
#include "state/membership/membership.h"
#include "state/notification_center/notification_center.h"
#include "state/pending_writes/pending_writes.h"
#include "state/preference_store/preference_store.h"
#include "state/sale_completion/sale_completion.h"
#include "state/session/session.h"
#include "state/settings_load/settings_load.h"
#include "state/shifts/shifts.h"
#include "state/startup_load/startup_load.h"
#include "state/store_profile/store_profile.h"
#include "state/table_layout_store/table_layout_store.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QTemporaryDir>
#include <QTimer>

namespace {
// Asked only when there is no scratch folder, so a scratch store ignores `dataDir` and does not
// look up the installation's folder.
QString preferenceFolder(const QString& requested)
{
    return requested.isEmpty() ? InstallationSettings::dataFolder() : requested;
}
} // namespace

PosState::PosState(QObject* parent) : PosState(Options::scratch(), parent) { }

// Members are initialised in the order the header declares them, whatever the order here, so
// moving one there changes this sequence. The preferences need the scratch folder's path, the
// settings need preferences and client, and the layouts read the tables' floors. A part that
// receives `*this` sees a half-made store: its constructor must not use a part made after it.
PosState::PosState(const Options& options, QObject* parent)
    : QObject(parent), m_scratchDir(options.scratchPreferences ? std::make_unique<QTemporaryDir>() : nullptr),
      m_preferences(
          std::make_unique<PreferenceStore>(m_scratchDir ? m_scratchDir->path() : preferenceFolder(options.dataDir))),
      m_api(std::make_unique<ApiService>()), m_settings(std::make_unique<TerminalSettings>(*m_preferences, *m_api)),
      m_profile(std::make_unique<StoreProfile>(*m_settings, *m_api)), m_session(std::make_unique<Session>(*this)),
      m_pendingWrites(new PendingWrites(*this)), m_saleCompletion(new SaleCompletion(*this)),
      m_order(new ActiveOrder(*this)), m_catalogue(new Catalogue(*this)), m_tables(new Tables(*this)),
      m_tableLayouts(new TableLayoutStore(*m_preferences, m_tables->floors(), this)),
      m_notifications(new NotificationCenter(*m_api, this)), m_checkout(new Checkout(*this)),
      m_shifts(new Shifts(*this)), m_membership(new Membership(*this)), m_devices(new Devices(*this)),
      m_khqr(new KhqrPayment(*this)), m_loadProblems(new LoadProblems(this)), m_settingsLoad(new SettingsLoad(*this)),
      m_startupLoad(new StartupLoad(*this))
{
    // Signal to signal, with the part's class taken from the pointer. A part missing from the list
    // below changes without this store's changed() being sent.
    const auto forward = [this](auto* part) {
        connect(part, &std::remove_pointer_t<decltype(part)>::changed, this, &PosState::changed);
    };
    forward(m_settings.get());
    forward(m_profile.get());
    forward(m_session.get());
    forward(m_order);
    forward(m_catalogue);
    forward(m_tables);
    forward(m_tableLayouts);
    forward(m_notifications);
    forward(m_checkout);
    forward(m_shifts);
    forward(m_membership);
    forward(m_devices);
    forward(m_khqr);
    forward(m_loadProblems);
    forward(m_startupLoad);
    // These callbacks capture the store and look up the other part only when called, so the shifts
    // and the order need not know the classes behind them.
    m_shifts->sendHeldSalesWith([this] { return m_saleCompletion->resendHeldSales(); });
    m_order->standOn(*m_tables);
    m_order->nameTenderWith([this] { return m_checkout->paymentMethod().text(); });
    m_order->letHeldSaleGoWith([this] { return m_saleCompletion->beginCancelHeldSale(); });
    connect(m_order, &ActiveOrder::orderActionEnded, m_saleCompletion, &SaleCompletion::endCancelHeldSale);
    m_settingsLoad->reportSetAsideFiles();
    if (options.startLoading)
        m_startupLoad->loadInitialData(); // not awaited: the first frame shows the spinner meanwhile
    if (options.startNotificationPolling)
        m_notifications->startNotificationPolling();
}

// Defined here because the header only declares the parts' classes, and a unique_ptr needs the
// complete type to delete its object.
PosState::~PosState() = default;

QCoro::Task<bool> PosState::loadInitialData() { return m_startupLoad->loadInitialData(); }

QCoro::Task<void> PosState::refreshMenuData() { return m_startupLoad->refreshMenuData(); }

void PosState::rejoinHub() { m_startupLoad->rejoinHub(); }

MoneyFormat PosState::money() const { return m_profile->money(); }

int PosState::branchNumber() const
{
    const std::optional<QString>& branch = api().branchId();
    if (!branch)
        return 1;
    // The whole trimmed text must be a number: " 12 " gives 12, while "A3", an empty text or a
    // number too large for an int gives 1.
    bool ok = false;
    const int n = branch->trimmed().toInt(&ok);
    return ok ? n : 1;
}

QString PosState::branchSuffix() const { return PreferenceStore::branchSuffix(api().branchId()); }
