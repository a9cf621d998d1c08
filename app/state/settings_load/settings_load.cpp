/*
 * Moves the terminal's settings between the preference file and the objects that use them in
 * memory. A load first reports damaged files, then reads the binding, the terminal settings, the
 * waiting numbers, the store profile and the employee, in that order because later steps use what
 * earlier ones read. Saving the dialog goes the other way: file first, then the back-office client
 * and the settings fields. Failures caught in either direction are logged, and the save also hands
 * the error text back to its caller.
 */
#include "state/settings_load/settings_load.h"

#include "l10n/app_localizations.h"
#include "models/json_read.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "state/active_order/active_order.h"
#include "state/load_problems/load_problems.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pending_writes/sale_outbox.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/preference_store/secret_protector.h"
#include "state/session/session.h"
#include "state/session/supervisor_lockout.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"

using Pref = TerminalSettings::Pref;

SettingsLoad::SettingsLoad(PosState& state) : QObject(&state), m_state(state) { }

QCoro::Task<void> SettingsLoad::loadConfigSettings()
{
    // A preference file or key damaged since the last read is set aside here and said once.
    reportSetAsideFiles();
    TerminalSettings& settings = m_state.settings();
    StoreProfile& profile = m_state.profile();
    Session& session = m_state.session();
    Tables& tables = m_state.tables();
    try {
        // The binding first: every branch read after it uses the branch it names.
        session.loadBinding();
        // Must come before the steps below: the service type, the waiting numbers and the store
        // profile are all taken from this object.
        settings.load();
        // When the stored setting gives no known service type, the order starts as walk-in.
        m_state.order().presetServiceType(settings.defaultServiceType.value().value_or(ServiceType::walkIn));

        // The stored day of the waiting numbers (today's count in memory is kept by the tables).
        Tables::Settings::WaitingNumbers numbers{settings.storedText(Pref::waitingNumberDate).value_or(QString()),
                                                 settings.whole(Pref::waitingNumberSeq), std::nullopt};
        if (const auto text = settings.storedText(Pref::orderWaitingNumbersMap)) {
            // A separate try, so that a damaged map costs only the map: the date, the sequence and
            // the web order address still reach the tables, and the profile and employee still
            // load.
            try {
                const Json map = Json::parse(text->toStdString());
                if (!map.is_object())
                    throw std::runtime_error("not a JSON object");
                // Filled aside and moved into place only when the whole map has been read, so a
                // failure halfway leaves numbers.orders without a value instead of half a map.
                OrderWaitingNumbers next;
                for (auto it = map.begin(); it != map.end(); ++it) {
                    // A key that is not a whole number is filed under order id 0 and does not fail
                    // the map: {"12": 3, "x": 4} gives 12 the text "3" and 0 the text "4".
                    const auto id = JsonRead::parseWhole(QString::fromStdString(it.key()));
                    next.insert(id.value_or(0), JsonRead::textForm(it.value()));
                }
                numbers.orders = std::move(next);
            } catch (const std::exception& error) {
                qCDebug(lcState).noquote()
                    << QStringLiteral("Error loading order waiting numbers map: ") + QString::fromUtf8(error.what());
            }
        }
        tables.takeSettings({std::move(numbers), settings.text(Pref::dineInWebOrderBaseUrl)});

        profile.load(settings);
        session.loadEmployee();
        // The load does not wait for the permissions, so code running right after it cannot count
        // on them having arrived.
        session.fetchCurrentUserPermissions(); // not awaited

        if (!profile.storeLogo.isEmpty())
            profile.updateStoreLogoImage(profile.storeLogo); // not awaited
    } catch (const std::exception& error) {
        // An error ends the load at the step that raised it, and what was read before stays in
        // place: if the profile fails, the tables already have their settings but the employee is
        // not loaded.
        qCDebug(lcState).noquote() << QStringLiteral("Error loading config settings: ")
                + QString::fromUtf8(error.what());
    }
    co_return; // nothing in it waits, but callers await it as a step of the load
}

QString SettingsLoad::apiBaseUrl() const { return m_state.api().baseUrl(); }

QString SettingsLoad::normalizeApiAddress(const QString& address) { return ApiService::normalizeUrl(address); }

// Works in a fixed order: refuse a blank address (spaces alone count as blank), write the file,
// then change what is in memory. The scanner's broadcast action is not among the parameters; each
// save puts it back to its default.
ActionResult SettingsLoad::storeConfigSettings(const QString& apiBaseUrl, bool autoPrint,
                                               const QString& bluetoothDevice,
                                               const StoredWord<PrinterKind>& connectionType, const QString& ipAddress,
                                               const QString& name, int port, const QString& usbDevice, int paperWidth,
                                               const QString& serviceUrl, const QString& scannerType)
{
    // An address that cannot be parsed would leave the terminal without a back office.
    if (apiBaseUrl.trimmed().isEmpty())
        return ActionResult::failure(::tr(QStringLiteral("api_connection_string")) + QStringLiteral(": ")
                                     + ::tr(QStringLiteral("required_field")));
    TerminalSettings& settings = m_state.settings();
    ApiService& api = m_state.api();
    try {
        // Opened inside the try, so a store that raises on opening gives the dialog a failure text
        // just as a failed write does.
        m_state.preferences().open();
        // All the dialog's values in one replacement of the file: a failure stores none.
        settings.apply({
            {Pref::apiBaseUrl, PreferenceValue(apiBaseUrl)},
            {Pref::printerServiceUrl, PreferenceValue(serviceUrl)},
            {Pref::printerName, PreferenceValue(name)},
            {Pref::printerPaperWidth, PreferenceValue(qint64(paperWidth))},
            {Pref::printerAutoPrint, PreferenceValue(autoPrint)},
            {Pref::printerConnectionType, PreferenceValue(connectionType.text())},
            {Pref::printerIpAddress, PreferenceValue(ipAddress)},
            {Pref::printerPort, PreferenceValue(qint64(port))},
            {Pref::printerUsbDevice, PreferenceValue(usbDevice)},
            {Pref::printerBluetoothDevice, PreferenceValue(bluetoothDevice)},
            {Pref::scannerConnectionType, PreferenceValue(scannerType)},
            {Pref::scannerBroadcastAction, settings.defaultOf(Pref::scannerBroadcastAction)},
        });
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error saving config settings: ")
                + QString::fromUtf8(error.what());
        // Returning here leaves the client and the fields untouched, so the terminal goes on with
        // the settings it had before the save.
        return ActionResult::failure(QString::fromUtf8(error.what()));
    }
    // The file keeps the address as it was typed, while the client gets the normalized form.
    api.setBaseUrl(api.normalizeUrl(apiBaseUrl));
    // The fields follow only after the write succeeded, so memory does not get ahead of the file.
    // A setting added to the batch above needs its assignment here too, or the old value stays in
    // use until the settings are next loaded.
    settings.printerAutoPrint = autoPrint;
    settings.printerBluetoothDevice = bluetoothDevice;
    settings.printerConnectionType = connectionType;
    settings.printerIpAddress = ipAddress;
    settings.printerName = name;
    settings.printerPort = port;
    settings.printerUsbDevice = usbDevice;
    settings.printerPaperWidth = paperWidth;
    settings.printerServiceUrl = serviceUrl;
    settings.scannerConnectionType = scannerType;
    return ActionResult::success();
}

// Opens the preferences first, then asks each source in turn; an empty answer means nothing to
// report. The sources are independent, so one load can report several problems.
void SettingsLoad::reportSetAsideFiles()
{
    PreferenceStore& preferences = m_state.preferences();
    LoadProblems& problems = m_state.loadProblems();
    preferences.open();
    if (const QString aside = preferences.takeSetAside(); !aside.isEmpty())
        problems.fileSetAside(QStringLiteral("preferences_set_aside"), aside);
    if (const QString aside = SecretProtector(preferences.folder()).setAsideDamagedKey(); !aside.isEmpty())
        problems.fileSetAside(QStringLiteral("secret_key_set_aside"), aside);
    if (const QString aside = m_state.pendingWrites().takeSetAside(); !aside.isEmpty())
        problems.fileSetAside(QStringLiteral("sale_outbox_set_aside"), aside);
    if (const QString kept = m_state.pendingWrites().takeUnreadable(); !kept.isEmpty())
        problems.fileSetAside(QStringLiteral("sale_outbox_item_kept"), kept);
    if (const QString aside = m_state.session().supervisorLockout().takeSetAside(); !aside.isEmpty())
        problems.fileSetAside(QStringLiteral("supervisor_lockout_set_aside"), aside);
}
