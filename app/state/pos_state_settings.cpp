#include "state/pos_state.h"

#include "l10n/app_localizations.h"
#include "models/json_read.h"
#include "services/api_service.h"
#include "shell/environment_config.h"
#include "shell/installation_settings.h"
#include "state/active_order.h"
#include "state/preference_store.h"
#include "state/secret_protector.h"
#include "state/state_console.h"
#include "state/tables.h"

namespace {
// Reads the settings one key at a time. A value stored with another kind than the key's makes
// only that key fall back to its default; the rest of the read goes on.
class SettingsReader {
public:
    SettingsReader(const PreferenceStore& prefs, QString suffix) : m_prefs(prefs), m_suffix(std::move(suffix)) {}

    QString text(const QString& key, const QString& fallback) const
    {
        return guarded(key, fallback, [&] { return m_prefs.getText(key); });
    }
    bool flag(const QString& key, bool fallback) const
    {
        return guarded(key, fallback, [&] { return m_prefs.getBool(key); });
    }
    int whole(const QString& key, int fallback) const
    {
        return int(guarded<qint64>(key, fallback, [&] { return m_prefs.getInt(key); }));
    }
    double real(const QString& key, double fallback) const
    {
        return guarded(key, fallback, [&] { return m_prefs.getReal(key); });
    }
    QStringList list(const QString& key) const
    {
        return guarded(key, QStringList(), [&] { return m_prefs.getTextList(key); });
    }

    std::optional<QString> branchTextOrNone(const QString& key) const
    {
        return guarded<std::optional<QString>>(key, std::nullopt, [&] { return m_prefs.getBranchText(key, m_suffix); });
    }
    QString branchText(const QString& key, const QString& fallback) const
    {
        return branchTextOrNone(key).value_or(fallback);
    }
    bool branchFlag(const QString& key, bool fallback) const
    {
        return guarded(key, fallback, [&] { return m_prefs.getBranchBool(key, m_suffix); });
    }
    int branchWhole(const QString& key, int fallback) const
    {
        return int(guarded<qint64>(key, fallback, [&] { return m_prefs.getBranchInt(key, m_suffix); }));
    }
    double branchReal(const QString& key, double fallback) const
    {
        return guarded(key, fallback, [&] { return m_prefs.getBranchReal(key, m_suffix); });
    }
    // Under the suffixed key only.
    double suffixedReal(const QString& key, double fallback) const
    {
        return guarded(key, fallback, [&] { return m_prefs.getReal(key + m_suffix); });
    }

private:
    template <class T, class Get>
    T guarded(const QString& key, const T& fallback, Get get) const
    {
        try {
            if (auto v = get())
                return T(*v);
        } catch (const PreferenceError& error) {
            stateConsole(QStringLiteral("Error loading config settings: ") + error.text()
                         + QStringLiteral("; the default of \"") + key + QStringLiteral("\" is used"));
        }
        return fallback;
    }

    const PreferenceStore& m_prefs;
    QString m_suffix;
};
} // namespace

QString PosState::gatewayPurchaseUrl()
{
    return InstallationSettings::text(
        QStringLiteral("abaApiUrl"),
        QStringLiteral("https://checkout.payway.com.kh/api/payment-gateway/v1/payments/purchase"));
}

QString PosState::configAccessCode()
{
    return InstallationSettings::text(QStringLiteral("configAccessCode"), QStringLiteral("5862"));
}

QCoro::Task<void> PosState::loadConfigSettings()
{
    PreferenceStore& prefs = *m_preferences;
    try {
        prefs.open();
    } catch (const std::exception& error) {
        stateConsole(QStringLiteral("Error loading config settings: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    const bool dev = EnvironmentConfig::isDev();
    try {
        SettingsReader global(prefs, {});
        selectedLanguage = global.text(QStringLiteral("app_language"), QStringLiteral("kh"));

        clientCode = global.text(QStringLiteral("client_code"), QString());
        if (dev && clientCode.isEmpty()) {
            clientCode = QStringLiteral("DEV");
            prefs.setText(QStringLiteral("client_code"), clientCode);
        }

        const QString storedUrl = global.text(QStringLiteral("api_base_url"), QString());
        const bool hasUrl = prefs.kindOf(QStringLiteral("api_base_url")) == PreferenceStore::Kind::text;
        ApiService::setBaseUrl(hasUrl ? storedUrl : EnvironmentConfig::defaultApiBaseUrl());

        const bool hasBranch = prefs.kindOf(QStringLiteral("branch_id")) == PreferenceStore::Kind::text;
        ApiService::branchId = hasBranch ? std::optional<QString>(global.text(QStringLiteral("branch_id"), {}))
                                         : std::nullopt;
        if (dev && (!ApiService::branchId || ApiService::branchId->isEmpty())) {
            ApiService::branchId = QStringLiteral("1");
            prefs.setText(QStringLiteral("branch_id"), *ApiService::branchId);
        }

        printerServiceUrl = global.text(QStringLiteral("printer_service_url"), QString());
        printerName = global.text(QStringLiteral("printer_name"), QStringLiteral("H10 Built-in Thermal"));
        printerPaperWidth = global.whole(QStringLiteral("printer_paper_width"), 58);
        printerAutoPrint = global.flag(QStringLiteral("printer_auto_print"), false);
        printerConnectionType = global.text(QStringLiteral("printer_connection_type"), QStringLiteral("H10"));
        printerIpAddress = global.text(QStringLiteral("printer_ip_address"), QString());
        printerPort = global.whole(QStringLiteral("printer_port"), 9100);
        printerUsbDevice = global.text(QStringLiteral("printer_usb_device"), QString());
        printerBluetoothDevice = global.text(QStringLiteral("printer_bluetooth_device"), QString());
        scannerConnectionType = global.text(QStringLiteral("scanner_connection_type"), QStringLiteral("Keyboard Emulation"));

        // Every branch read below uses the branch as it stands now.
        const SettingsReader branch(prefs, branchSuffix());

        businessType = branch.branchText(QStringLiteral("business_type"), QStringLiteral("RESTURANT"));
        defaultServiceType = branch.branchText(QStringLiteral("default_service_type"),
                                               businessType == QLatin1String("RESTURANT") ? QStringLiteral("Dine-in")
                                                                                         : QStringLiteral("Walk-in"));
        order().serviceType = defaultServiceType;

        overrideStoreProfile = branch.branchFlag(QStringLiteral("override_store_profile"), false);
        enablePrintOrderPass = branch.branchFlag(QStringLiteral("enable_print_order_pass"), false);
        enableMembershipCard = branch.branchFlag(QStringLiteral("enable_membership_card"), true);
        enableCardPaymentMethod = branch.branchFlag(QStringLiteral("enable_card_payment_method"), false);
        enableScaleLabelScanner = branch.branchFlag(QStringLiteral("enable_scale_label_scanner"), false);
        requireKitchenBeforeBillCheckout = branch.branchFlag(QStringLiteral("require_kitchen_before_bill_checkout"),
                                                             businessType != QLatin1String("RETAIL"));

        orderTicketPrintLogo = branch.branchFlag(QStringLiteral("order_ticket_print_logo"), true);
        orderTicketPrintLocationStoreName = branch.branchFlag(QStringLiteral("order_ticket_print_location_store_name"), true);
        orderTicketPrintTitle = branch.branchFlag(QStringLiteral("order_ticket_print_title"), true);
        printOrderWaitingNumber = branch.branchFlag(QStringLiteral("print_order_waiting_number"), false);

        // Layouts: nothing stored or an empty text gives the built-in one; a text that does not
        // read as the record leaves the current one.
        if (const auto text = branch.branchTextOrNone(QStringLiteral("kitchen_order_template")); !text || text->isEmpty()) {
            kitchenOrderTemplate = KitchenOrderTemplateConfig::photoStyle();
        } else if (const auto record = KitchenOrderTemplateConfig::fromJsonString(*text)) {
            kitchenOrderTemplate = *record;
            // The stored layout wins over the four flags read above.
            orderTicketPrintLogo = record->showStoreLogo;
            orderTicketPrintLocationStoreName = record->showStoreName;
            orderTicketPrintTitle = record->showTicketTitle;
            printOrderWaitingNumber = record->showQueueNumber;
        }
        if (const auto text = branch.branchTextOrNone(QStringLiteral("receipt_template")); !text || text->isEmpty()) {
            receiptTemplate = ReceiptTemplateConfig::photoStyle();
        } else if (const auto record = ReceiptTemplateConfig::fromJsonString(*text)) {
            receiptTemplate = *record;
        }

        // Waiting numbers: today's sequence in memory never goes back; otherwise the stored day.
        const QString today = Tables::todayDateText();
        const std::optional<QString> storedDate = branch.branchTextOrNone(QStringLiteral("waiting_number_date"));
        const int storedSeq = branch.branchWhole(QStringLiteral("waiting_number_seq"), 0);
        if (!tables().waitingNumberDate.isEmpty() && tables().waitingNumberDate == today) {
            tables().waitingNumberSeq = std::max(tables().waitingNumberSeq, storedSeq);
        } else {
            tables().waitingNumberDate = storedDate.value_or(QString());
            tables().waitingNumberSeq = storedSeq;
        }

        if (const auto text = branch.branchTextOrNone(QStringLiteral("order_waiting_numbers_map"))) {
            try {
                const Json map = Json::parse(text->toStdString());
                if (!map.is_object())
                    throw std::runtime_error("not a JSON object");
                OrderWaitingNumbers next;
                for (auto it = map.begin(); it != map.end(); ++it) {
                    const auto id = JsonRead::parseWhole(QString::fromStdString(it.key()));
                    next.insert(id.value_or(0), JsonRead::textForm(it.value()));
                }
                tables().orderWaitingNumbers = next;
            } catch (const std::exception& error) {
                stateConsole(QStringLiteral("Error loading order waiting numbers map: ") + QString::fromUtf8(error.what()));
            }
        }

        // The back office's profile texts; older terminals kept them under plain keys.
        auto profileText = [&](const char* key, const char* olderKey, const QString& fallback) {
            if (auto v = branch.branchTextOrNone(QLatin1String(key)))
                return *v;
            return global.text(QLatin1String(olderKey), fallback);
        };
        webadminStoreName = profileText("webadmin_store_name", "store_name", QStringLiteral("KIRRALO"));
        webadminStoreAddress = profileText("webadmin_store_address", "store_address", QString());
        webadminStorePhone = profileText("webadmin_store_phone", "store_phone", QString());
        webadminReceiptFooter = profileText("webadmin_receipt_footer", "receipt_footer", QString());
        customStoreName = branch.branchText(QStringLiteral("custom_store_name"), QString());
        customStoreAddress = branch.branchText(QStringLiteral("custom_store_address"), QString());
        customStorePhone = branch.branchText(QStringLiteral("custom_store_phone"), QString());
        customReceiptFooter = branch.branchText(QStringLiteral("custom_receipt_footer"), QString());
        khqrMerchantId = branch.branchText(QStringLiteral("khqr_merchant_id"), QString());
        khqrMerchantName = branch.branchText(QStringLiteral("khqr_merchant_name"), QString());
        tables().dineInWebOrderBaseUrl = branch.branchText(QStringLiteral("dineInWebOrderBaseUrl"),
                                                  InstallationSettings::text(QStringLiteral("dineInWebOrderBaseUrl")));

        abaMerchantId = branch.branchText(QStringLiteral("aba_merchant_id"), QString());
        {
            const QString stored = branch.branchText(QStringLiteral("aba_public_key"), QString());
            const auto plain = SecretProtector(prefs.folder()).unprotect(stored);
            if (!plain)
                stateConsole(QStringLiteral("Error loading config settings: the stored gateway key cannot be opened"));
            abaPublicKey = plain.value_or(QString());
        }
        abaApiUrl = branch.branchText(QStringLiteral("aba_api_url"), gatewayPurchaseUrl());
        abaFirstName = branch.branchText(QStringLiteral("aba_first_name"), QString());
        abaLastName = branch.branchText(QStringLiteral("aba_last_name"), QString());
        abaEmail = branch.branchText(QStringLiteral("aba_email"), QString());
        abaPhone = branch.branchText(QStringLiteral("aba_phone"), QString());
        abaPurchaseType = branch.branchText(QStringLiteral("aba_purchase_type"), QStringLiteral("purchase"));
        abaPaymentOption = branch.branchText(QStringLiteral("aba_payment_option"), QStringLiteral("abapay_khqr"));
        abaCallbackUrl = branch.branchText(QStringLiteral("aba_callback_url"), QString());
        abaReturnDeeplink = branch.branchText(QStringLiteral("aba_return_deeplink"), QString());
        abaCustomFields = branch.branchText(QStringLiteral("aba_custom_fields"), QString());
        abaReturnParams = branch.branchText(QStringLiteral("aba_return_params"), QString());
        abaPayout = branch.branchText(QStringLiteral("aba_payout"), QString());
        abaLifetime = branch.branchWhole(QStringLiteral("aba_lifetime"), 6);
        abaQrImageTemplate = branch.branchText(QStringLiteral("aba_qr_image_template"), QStringLiteral("template3_color"));

        webadminBaseCurrency = branch.branchText(QStringLiteral("webadmin_base_currency"), QStringLiteral("USD"));
        webadminExchangeRate = branch.branchReal(QStringLiteral("webadmin_exchange_rate"), 4000);
        customBaseCurrency = branch.branchText(QStringLiteral("custom_base_currency"), QStringLiteral("USD"));
        customExchangeRate = branch.branchReal(QStringLiteral("custom_exchange_rate"), 4000);

        khrCurrencySymbol = branch.branchText(QStringLiteral("khr_currency_symbol"), QStringLiteral("\u17DB"));
        khrCurrencyCode = branch.branchText(QStringLiteral("khr_currency_code"), QStringLiteral("KHR"));
        khrCurrencyPosition = branch.branchText(QStringLiteral("khr_currency_position"), QStringLiteral("Suffix"));
        khrDecimalPlaces = branch.branchWhole(QStringLiteral("khr_currency_decimal_places"), 0);
        khrThousandSeparator = branch.branchText(QStringLiteral("khr_currency_thousand_separator"), QStringLiteral(","));
        khrDecimalSeparator = branch.branchText(QStringLiteral("khr_currency_decimal_separator"), QStringLiteral("."));
        usdCurrencySymbol = branch.branchText(QStringLiteral("usd_currency_symbol"), QStringLiteral("$"));
        usdCurrencyCode = branch.branchText(QStringLiteral("usd_currency_code"), QStringLiteral("USD"));
        usdCurrencyPosition = branch.branchText(QStringLiteral("usd_currency_position"), QStringLiteral("Prefix"));
        usdDecimalPlaces = branch.branchWhole(QStringLiteral("usd_currency_decimal_places"), 2);
        usdThousandSeparator = branch.branchText(QStringLiteral("usd_currency_thousand_separator"), QStringLiteral(","));
        usdDecimalSeparator = branch.branchText(QStringLiteral("usd_currency_decimal_separator"), QStringLiteral("."));
        currencyPosition = branch.branchText(QStringLiteral("currency_position"), QStringLiteral("Prefix"));
        thousandSeparator = branch.branchText(QStringLiteral("currency_thousand_separator"), QStringLiteral(","));
        decimalSeparator = branch.branchText(QStringLiteral("currency_decimal_separator"), QStringLiteral("."));

        _updateActiveStoreProfile();

        allowNegativeStock = branch.branchFlag(QStringLiteral("allow_negative_stock"), false);
        enableTax = global.flag(QStringLiteral("enable_tax"), true);
        taxPercentage = global.real(QStringLiteral("tax_percentage"), 10);
        taxType = global.text(QStringLiteral("tax_type"), QStringLiteral("Exclusive"));
        membershipRegistrationFee = branch.suffixedReal(QStringLiteral("membership_registration_fee"), 0);
        enableLoyaltyPoints = branch.branchFlag(QStringLiteral("enable_loyalty_points"), true);
        loyaltySpendThreshold = branch.branchReal(QStringLiteral("loyalty_spend_threshold"), 100);
        loyaltyPointsEarned = branch.branchWhole(QStringLiteral("loyalty_points_earned"), 1);
        pointRedemptionRate = branch.branchReal(QStringLiteral("point_redemption_rate"), 0.01);

        isDarkMode = global.flag(QStringLiteral("is_dark_mode"), false);
        isLoggedIn = global.flag(QStringLiteral("is_logged_in"), false);
        cashierId = global.text(QStringLiteral("cashier_id"), QStringLiteral("Brisvel_Cashier_1"));
        loggedInUserFullName = global.text(QStringLiteral("logged_in_user_full_name"), QString());
        roles = global.list(QStringLiteral("current_user_roles"));
        permissions = global.list(QStringLiteral("current_user_permissions"));

        fetchCurrentUserPermissions(); // not awaited

        // One list per terminal: written and first read under the plain key; a list kept per
        // branch by an older terminal is read only when the plain key holds none.
        {
            std::optional<QString> text = branch.branchTextOrNone(QStringLiteral("printer_location_configs"));
            const auto plain = global.text(QStringLiteral("printer_location_configs"), QString());
            if (prefs.kindOf(QStringLiteral("printer_location_configs")) == PreferenceStore::Kind::text)
                text = plain;
            if (text && !text->isEmpty()) {
                try {
                    printerLocationConfigs = PrinterLocationConfig::listFromJson(Json::parse(text->toStdString()));
                } catch (const std::exception& error) {
                    stateConsole(QStringLiteral("Error loading config settings: printer locations: ")
                                 + QString::fromUtf8(error.what()));
                }
            }
        }

        labelPrinterLanguage = global.text(QStringLiteral("label_printer_language"), QStringLiteral("TSPL"));
        labelPrinterWidth = global.real(QStringLiteral("label_printer_width"), 50);
        labelPrinterHeight = global.real(QStringLiteral("label_printer_height"), 30);
        labelPrinterShiftX = global.real(QStringLiteral("label_printer_shift_x"), 0);

        storeLogo = branch.branchText(QStringLiteral("store_logo"), QString());
        if (!storeLogo.isEmpty())
            updateStoreLogoImage(storeLogo); // not awaited
    } catch (const std::exception& error) {
        stateConsole(QStringLiteral("Error loading config settings: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<PosState::ActionResult> PosState::saveConfigSettings(QString apiBaseUrl, bool autoPrint,
                                                                 QString bluetoothDevice, QString connectionType,
                                                                 QString ipAddress, QString name, int port,
                                                                 QString usbDevice, int paperWidth,
                                                                 QString serviceUrl, QString scannerType)
{
    // An address that cannot be parsed would leave the terminal without a back office.
    if (apiBaseUrl.trimmed().isEmpty())
        co_return ActionResult::failure(::tr(QStringLiteral("api_connection_string")) + QStringLiteral(": ")
                                        + ::tr(QStringLiteral("required")));
    const QString previousUrl = ApiService::baseUrl();
    try {
        m_preferences->open();
        // All the dialog's values in one replacement of the file: a failure stores none.
        m_preferences->apply({
            {QStringLiteral("api_base_url"), PreferenceValue(apiBaseUrl)},
            {QStringLiteral("printer_service_url"), PreferenceValue(serviceUrl)},
            {QStringLiteral("printer_name"), PreferenceValue(name)},
            {QStringLiteral("printer_paper_width"), PreferenceValue(qint64(paperWidth))},
            {QStringLiteral("printer_auto_print"), PreferenceValue(autoPrint)},
            {QStringLiteral("printer_connection_type"), PreferenceValue(connectionType)},
            {QStringLiteral("printer_ip_address"), PreferenceValue(ipAddress)},
            {QStringLiteral("printer_port"), PreferenceValue(qint64(port))},
            {QStringLiteral("printer_usb_device"), PreferenceValue(usbDevice)},
            {QStringLiteral("printer_bluetooth_device"), PreferenceValue(bluetoothDevice)},
            {QStringLiteral("scanner_connection_type"), PreferenceValue(scannerType)},
            {QStringLiteral("scanner_broadcast_action"), PreferenceValue(QStringLiteral("com.kirralo.scan"))},
        });
    } catch (const std::exception& error) {
        stateConsole(QStringLiteral("Error saving config settings: ") + QString::fromUtf8(error.what()));
        co_return ActionResult::failure(QString::fromUtf8(error.what()));
    }
    ApiService::setBaseUrl(ApiService::normalizeUrl(apiBaseUrl));
    printerAutoPrint = autoPrint;
    printerBluetoothDevice = bluetoothDevice;
    printerConnectionType = connectionType;
    printerIpAddress = ipAddress;
    printerName = name;
    printerPort = port;
    printerUsbDevice = usbDevice;
    printerPaperWidth = paperWidth;
    printerServiceUrl = serviceUrl;
    scannerConnectionType = scannerType;
    scannerBroadcastAction = QStringLiteral("com.kirralo.scan");

    const bool loaded = co_await loadInitialData();
    if (ApiService::baseUrl() != previousUrl)
        _rejoinHub();
    co_return loaded ? ActionResult::success() : ActionResult::failure(QString());
}

void PosState::savePrinterLocationConfigs(const QList<PrinterLocationConfig>& configs)
{
    printerLocationConfigs = configs;
    try {
        m_preferences->setText(QStringLiteral("printer_location_configs"),
                               QString::fromStdString(PrinterLocationConfig::listToJson(configs).dump()));
    } catch (const std::exception& error) {
        stateConsole(QStringLiteral("Error saving printer location configs: ") + QString::fromUtf8(error.what()));
    }
    notify();
}
