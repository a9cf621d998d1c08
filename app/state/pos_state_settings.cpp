/*
 * Loads the stored terminal settings into the session, settings, tables and profile objects, and
 * saves the values of the configuration dialog. Loading runs in a fixed order, because later steps
 * read what earlier ones brought in. Saving writes the file first, changes memory only when that
 * succeeded, and then loads all data again. A failed load step is only logged, while a failed save
 * is returned to the caller with its text.
 */
#include "state/pos_state.h"

#include "l10n/app_localizations.h"
#include "models/json_read.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "state/active_order.h"
#include "state/preference_store.h"
#include "state/session.h"
#include "state/startup_load.h"
#include "state/store_profile.h"
#include "state/tables.h"
#include "state/terminal_settings.h"

using Pref = TerminalSettings::Pref;

// An exception skips the steps after it, and what was already set stays. The caller gets no sign
// of it beyond the log.
QCoro::Task<void> PosState::loadConfigSettings()
{
    // A preference file or key damaged since the last read is set aside here and said once.
    m_startupLoad->reportSetAsideFiles();
    try {
        // The binding first: every branch read after it uses the branch it names.
        m_session->loadBinding();
        // Must come before every read of m_settings below, including the profile, which is filled
        // from it.
        m_settings->load();
        // A terminal with no default service type starts with walk-in.
        order().serviceType = m_settings->defaultServiceType.value().value_or(ServiceType::walkIn);

        // Waiting numbers: today's sequence in memory never goes back; otherwise the stored day.
        const QString today = Tables::todayDateText();
        const std::optional<QString> storedDate = m_settings->storedText(Pref::waitingNumberDate);
        const int storedSeq = m_settings->whole(Pref::waitingNumberSeq);
        // With 12 in memory for today and 9 in the file, 12 stays. If memory holds no date or
        // another day, the stored date and number are taken over as a pair, even when that date is
        // an earlier day.
        if (!tables().waitingNumberDate.isEmpty() && tables().waitingNumberDate == today) {
            tables().waitingNumberSeq = std::max(tables().waitingNumberSeq, storedSeq);
        } else {
            tables().waitingNumberDate = storedDate.value_or(QString());
            tables().waitingNumberSeq = storedSeq;
        }
        if (const auto text = m_settings->storedText(Pref::orderWaitingNumbersMap)) {
            // Has its own try so that a damaged map costs only these waiting numbers and the rest
            // of the settings still load.
            try {
                const Json map = Json::parse(text->toStdString());
                if (!map.is_object())
                    throw std::runtime_error("not a JSON object");
                // Filled aside and assigned when complete, so an error halfway leaves the current
                // map as it was.
                OrderWaitingNumbers next;
                for (auto it = map.begin(); it != map.end(); ++it) {
                    const auto id = JsonRead::parseWhole(QString::fromStdString(it.key()));
                    // Keys are order ids written as text: "41" becomes 41. A key that is not a
                    // whole number is filed under 0 and does not reject the map.
                    next.insert(id.value_or(0), JsonRead::textForm(it.value()));
                }
                tables().orderWaitingNumbers = next;
            } catch (const std::exception& error) {
                qCDebug(lcState).noquote()
                    << QStringLiteral("Error loading order waiting numbers map: ") + QString::fromUtf8(error.what());
            }
        }
        tables().dineInWebOrderBaseUrl = m_settings->text(Pref::dineInWebOrderBaseUrl);

        m_profile->load(*m_settings);
        // The employee is restored before the permissions of the current user are asked for.
        m_session->loadEmployee();
        m_session->fetchCurrentUserPermissions(); // not awaited

        if (!m_profile->storeLogo.isEmpty())
            m_profile->updateStoreLogoImage(m_profile->storeLogo); // not awaited
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error loading config settings: ")
                + QString::fromUtf8(error.what());
    }
    co_return; // nothing in it waits, but callers await it as a step of the load
}

QString PosState::apiBaseUrl() const { return api().baseUrl(); }

QString PosState::normalizeApiAddress(const QString& address) { return ApiService::normalizeUrl(address); }

// Succeeds only when the values were stored and the data loaded afterwards. An address that is
// empty or only blanks is refused before anything is written.
QCoro::Task<PosState::ActionResult> PosState::saveConfigSettings(QString apiBaseUrl, bool autoPrint,
                                                                 QString bluetoothDevice, QString connectionType,
                                                                 QString ipAddress, QString name, int port,
                                                                 QString usbDevice, int paperWidth, QString serviceUrl,
                                                                 QString scannerType)
{
    // An address that cannot be parsed would leave the terminal without a back office.
    if (apiBaseUrl.trimmed().isEmpty())
        co_return ActionResult::failure(::tr(QStringLiteral("api_connection_string")) + QStringLiteral(": ")
                                        + ::tr(QStringLiteral("required_field")));
    // Read before the new address is set, for the comparison at the end.
    const QString previousUrl = api().baseUrl();
    TerminalSettings& settings = *m_settings;
    try {
        m_preferences->open();
        // All the dialog's values in one replacement of the file: a failure stores none.
        settings.apply({
            {Pref::apiBaseUrl, PreferenceValue(apiBaseUrl)},
            {Pref::printerServiceUrl, PreferenceValue(serviceUrl)},
            {Pref::printerName, PreferenceValue(name)},
            {Pref::printerPaperWidth, PreferenceValue(qint64(paperWidth))},
            {Pref::printerAutoPrint, PreferenceValue(autoPrint)},
            {Pref::printerConnectionType, PreferenceValue(connectionType)},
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
        co_return ActionResult::failure(QString::fromUtf8(error.what()));
    }
    // Reached only after the file was written, so a failed save leaves the running terminal on its
    // old values. The file keeps the address as typed, while the service works with the normalized
    // form.
    api().setBaseUrl(api().normalizeUrl(apiBaseUrl));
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

    // The new address may lead to another back office, so all the data is fetched again.
    const bool loaded = co_await loadInitialData();
    // The comparison uses the address the service holds after normalizing, so a new spelling of
    // the same address does not disturb the hub link. It is made even if the load failed.
    if (api().baseUrl() != previousUrl)
        rejoinHub();
    // A failure with an empty text means that the settings are stored but the load did not
    // succeed; a failed write returns the text of its error instead.
    co_return loaded ? ActionResult::success() : ActionResult::failure(QString());
}
