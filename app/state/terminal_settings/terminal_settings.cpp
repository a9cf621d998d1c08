/*
 * Keeps the terminal's settings in step between a table of preferences, the stored values and the
 * fields the program reads. The table gives each preference its key, scope, default and, where
 * this part owns it, its field; the constructor fills the fields from defaults and load() then
 * replaces them with what is stored. Typed readers, layouts, printer lists and writes all find
 * their key and kind through that table. The read...() methods take back office values into the
 * fields and queue them in the reply, whose flush comes back through apply().
 */
#include "state/terminal_settings/terminal_settings.h"

#include "models/money_format.h"
#include "models/service_type.h"
#include "services/api_service.h"
#include "shell/installation_settings.h"
#include "shell/log_categories.h"
#include "state/preference_store/secret_protector.h"
#include "state/terminal_settings/system_settings_reply.h"

#include <variant>

namespace {
using Pref = TerminalSettings::Pref;
using Scope = TerminalSettings::Scope;
using Kind = PreferenceStore::Kind;
using TS = TerminalSettings;
using Field = std::variant<std::monostate, QString TS::*, bool TS::*, int TS::*, double TS::*,
                           StoredWord<BusinessType> TS::*, StoredWord<ServiceType> TS::*, StoredWord<TaxType> TS::*,
                           StoredWord<LabelLanguage> TS::*, StoredWord<PrinterKind> TS::*>;
using Derived = PreferenceValue (*)(const TerminalSettings&);

// One setting's full description. The type of `fallback` decides how the setting is stored and
// which reader fits it, so changing 10.0 to whole(10) would change the stored kind, not just the
// default. A row with `derived` still needs a fallback of the right type, because the kind is
// taken from there.
struct Row {
    Pref pref;
    const char* key;
    Scope scope;
    PreferenceValue fallback;              // its alternative is the kind
    Field field{};                         // the value of this part that load() fills; none: another part's
    Derived derived = nullptr;             // a default that follows settings read before it
    const char* installationKey = nullptr; // the installation's value, when set, before `fallback`
};

// Fixes the alternative as text, which a bare character pointer would leave to the conversion
// rules.
PreferenceValue text(const char* value) { return QString::fromUtf8(value); }

// A field that holds a domain word: filled from the stored text.
template <class M>
struct WordField : std::false_type { };
// Matches a pointer to any StoredWord member and deduces its enum, so the five word types share a
// single branch in the constructor and in load(). Other member types fall to the primary template
// and are false.
template <class E>
struct WordField<StoredWord<E> TS::*> : std::true_type {
    static StoredWord<E> read(const QString& text) { return StoredWord<E>::fromStored(text); }
};
// Fixes the alternative as a whole number, so a literal such as 6 cannot end up as another kind.
PreferenceValue whole(qint64 value) { return value; }

// Plain characters, so they exist before any code runs: the table may be built while other
// files' statics are still being made.
constexpr const char* kStoreName = "KIRRALO";
constexpr const char* kPlainUrl = "https://checkout.payway.com.kh/api/payment-gateway/v1/payments/purchase";

// The table. Rows that name no field belong to another part, which reads them with text(),
// flag() and the rest.
const QList<Row>& table()
{
    // Must be made before the rows, which copy their currency defaults from it.
    static const MoneyFormat standard = MoneyFormat::standard();
    // Row order is part of the logic. The constructor and load() go from top to bottom, and the
    // derived defaults of defaultServiceType and requireKitchenBeforeBillCheckout look at the
    // businessType field, so its row has to stay above theirs. A new preference needs a row here,
    // with a fallback of the type its readers and writers use.
    static const QList<Row> rows{
        {Pref::appLanguage, "app_language", Scope::global, text("km"), &TS::selectedLanguage},
        {Pref::isDarkMode, "is_dark_mode", Scope::global, false, &TS::isDarkMode},

        {Pref::clientCode, "client_code", Scope::global, text("")},
        {Pref::apiBaseUrl, "api_base_url", Scope::global, text("")},
        {Pref::branchId, "branch_id", Scope::global, text("")},
        {Pref::isLoggedIn, "is_logged_in", Scope::global, false},
        {Pref::cashierId, "cashier_id", Scope::global, text("Brisvel_Cashier_1")},
        {Pref::loggedInUserFullName, "logged_in_user_full_name", Scope::global, text("")},
        {Pref::currentUserRoles, "current_user_roles", Scope::global, QStringList()},
        {Pref::currentUserPermissions, "current_user_permissions", Scope::global, QStringList()},

        {Pref::businessType, "business_type", Scope::branch, text("RESTURANT"), &TS::businessType},
        {Pref::defaultServiceType, "default_service_type", Scope::branch, text("Dine-in"), &TS::defaultServiceType,
         [](const TS& s) -> PreferenceValue {
             // Takes the place of the "Dine-in" fallback, which defaultOf() does not reach for
             // this row. A restaurant starts with dine-in and every other business type with
             // walk-in.
             return toText(s.businessType == BusinessType::restaurant ? ServiceType::dineIn : ServiceType::walkIn);
         }},
        {Pref::enablePrintOrderPass, "enable_print_order_pass", Scope::branch, false, &TS::enablePrintOrderPass},
        {Pref::enableMembershipCard, "enable_membership_card", Scope::branch, true, &TS::enableMembershipCard},
        {Pref::enableCardPaymentMethod, "enable_card_payment_method", Scope::branch, false,
         &TS::enableCardPaymentMethod},
        {Pref::enableScaleLabelScanner, "enable_scale_label_scanner", Scope::branch, false,
         &TS::enableScaleLabelScanner},
        {Pref::requireKitchenBeforeBillCheckout, "require_kitchen_before_bill_checkout", Scope::branch, true,
         &TS::requireKitchenBeforeBillCheckout,
         [](const TS& s) -> PreferenceValue { return s.businessType != BusinessType::retail; }},
        {Pref::allowNegativeStock, "allow_negative_stock", Scope::branch, false, &TS::allowNegativeStock},

        {Pref::enableTax, "enable_tax", Scope::global, true, &TS::enableTax},
        {Pref::taxPercentage, "tax_percentage", Scope::global, 10.0, &TS::taxPercentage},
        {Pref::taxType, "tax_type", Scope::global, text("Exclusive"), &TS::taxType},
        {Pref::membershipRegistrationFee, "membership_registration_fee", Scope::branchOnly, 0.0,
         &TS::membershipRegistrationFee},
        {Pref::enableLoyaltyPoints, "enable_loyalty_points", Scope::branch, true, &TS::enableLoyaltyPoints},
        {Pref::loyaltySpendThreshold, "loyalty_spend_threshold", Scope::branch, 100.0, &TS::loyaltySpendThreshold},
        {Pref::loyaltyPointsEarned, "loyalty_points_earned", Scope::branch, whole(1), &TS::loyaltyPointsEarned},
        {Pref::pointRedemptionRate, "point_redemption_rate", Scope::branch, 0.01, &TS::pointRedemptionRate},

        {Pref::overrideStoreProfile, "override_store_profile", Scope::branch, false},
        {Pref::webadminStoreName, "webadmin_store_name", Scope::branch, text(kStoreName)},
        {Pref::webadminStoreAddress, "webadmin_store_address", Scope::branch, text("")},
        {Pref::webadminStorePhone, "webadmin_store_phone", Scope::branch, text("")},
        {Pref::webadminReceiptFooter, "webadmin_receipt_footer", Scope::branch, text("")},
        // Where older terminals kept the back office's texts; read only when the above are absent.
        {Pref::storeName, "store_name", Scope::global, text(kStoreName)},
        {Pref::storeAddress, "store_address", Scope::global, text("")},
        {Pref::storePhone, "store_phone", Scope::global, text("")},
        {Pref::receiptFooter, "receipt_footer", Scope::global, text("")},
        {Pref::customStoreName, "custom_store_name", Scope::branch, text("")},
        {Pref::customStoreAddress, "custom_store_address", Scope::branch, text("")},
        {Pref::customStorePhone, "custom_store_phone", Scope::branch, text("")},
        {Pref::customReceiptFooter, "custom_receipt_footer", Scope::branch, text("")},
        {Pref::storeLogo, "store_logo", Scope::branch, text("")},
        {Pref::webadminBaseCurrency, "webadmin_base_currency", Scope::branch, toText(standard.baseCurrency)},
        {Pref::webadminExchangeRate, "webadmin_exchange_rate", Scope::branch, standard.exchangeRate},
        {Pref::customBaseCurrency, "custom_base_currency", Scope::branch, toText(standard.baseCurrency)},
        {Pref::customExchangeRate, "custom_exchange_rate", Scope::branch, standard.exchangeRate},

        {Pref::currencyPosition, "currency_position", Scope::branch, standard.base.position.text()},
        {Pref::currencyThousandSeparator, "currency_thousand_separator", Scope::branch,
         standard.base.thousandSeparator},
        {Pref::currencyDecimalSeparator, "currency_decimal_separator", Scope::branch, standard.base.decimalSeparator},
        {Pref::khrCurrencySymbol, "khr_currency_symbol", Scope::branch, standard.khr.symbol},
        {Pref::khrCurrencyCode, "khr_currency_code", Scope::branch, standard.khr.code},
        {Pref::khrCurrencyPosition, "khr_currency_position", Scope::branch, standard.khr.position.text()},
        {Pref::khrCurrencyDecimalPlaces, "khr_currency_decimal_places", Scope::branch,
         whole(standard.khr.decimalPlaces)},
        {Pref::khrCurrencyThousandSeparator, "khr_currency_thousand_separator", Scope::branch,
         standard.khr.thousandSeparator},
        {Pref::khrCurrencyDecimalSeparator, "khr_currency_decimal_separator", Scope::branch,
         standard.khr.decimalSeparator},
        {Pref::usdCurrencySymbol, "usd_currency_symbol", Scope::branch, standard.usd.symbol},
        {Pref::usdCurrencyCode, "usd_currency_code", Scope::branch, standard.usd.code},
        {Pref::usdCurrencyPosition, "usd_currency_position", Scope::branch, standard.usd.position.text()},
        {Pref::usdCurrencyDecimalPlaces, "usd_currency_decimal_places", Scope::branch,
         whole(standard.usd.decimalPlaces)},
        {Pref::usdCurrencyThousandSeparator, "usd_currency_thousand_separator", Scope::branch,
         standard.usd.thousandSeparator},
        {Pref::usdCurrencyDecimalSeparator, "usd_currency_decimal_separator", Scope::branch,
         standard.usd.decimalSeparator},

        {Pref::khqrMerchantId, "khqr_merchant_id", Scope::branch, text(""), &TS::khqrMerchantId},
        {Pref::khqrMerchantName, "khqr_merchant_name", Scope::branch, text(""), &TS::khqrMerchantName},
        {Pref::dineInWebOrderBaseUrl,
         "dineInWebOrderBaseUrl",
         Scope::branch,
         text(""),
         {},
         nullptr,
         "dineInWebOrderBaseUrl"},
        {Pref::abaMerchantId, "aba_merchant_id", Scope::branch, text(""), &TS::abaMerchantId},
        {Pref::abaPublicKey, "aba_public_key", Scope::branch, text("")}, // sealed: load() opens it
        {Pref::abaApiUrl, "aba_api_url", Scope::branch, text(kPlainUrl), &TS::abaApiUrl, nullptr, "abaApiUrl"},
        {Pref::abaFirstName, "aba_first_name", Scope::branch, text(""), &TS::abaFirstName},
        {Pref::abaLastName, "aba_last_name", Scope::branch, text(""), &TS::abaLastName},
        {Pref::abaEmail, "aba_email", Scope::branch, text(""), &TS::abaEmail},
        {Pref::abaPhone, "aba_phone", Scope::branch, text(""), &TS::abaPhone},
        {Pref::abaPurchaseType, "aba_purchase_type", Scope::branch, text("purchase"), &TS::abaPurchaseType},
        {Pref::abaPaymentOption, "aba_payment_option", Scope::branch, text("abapay_khqr"), &TS::abaPaymentOption},
        {Pref::abaCallbackUrl, "aba_callback_url", Scope::branch, text(""), &TS::abaCallbackUrl},
        {Pref::abaReturnDeeplink, "aba_return_deeplink", Scope::branch, text(""), &TS::abaReturnDeeplink},
        {Pref::abaCustomFields, "aba_custom_fields", Scope::branch, text(""), &TS::abaCustomFields},
        {Pref::abaReturnParams, "aba_return_params", Scope::branch, text(""), &TS::abaReturnParams},
        {Pref::abaPayout, "aba_payout", Scope::branch, text(""), &TS::abaPayout},
        {Pref::abaLifetime, "aba_lifetime", Scope::branch, whole(6), &TS::abaLifetime},
        {Pref::abaQrImageTemplate, "aba_qr_image_template", Scope::branch, text("template3_color"),
         &TS::abaQrImageTemplate},

        {Pref::printerServiceUrl, "printer_service_url", Scope::global, text(""), &TS::printerServiceUrl},
        {Pref::printerName, "printer_name", Scope::global, text("H10 Built-in Thermal"), &TS::printerName},
        {Pref::printerPaperWidth, "printer_paper_width", Scope::global, whole(58), &TS::printerPaperWidth},
        {Pref::printerAutoPrint, "printer_auto_print", Scope::global, false, &TS::printerAutoPrint},
        {Pref::printerConnectionType, "printer_connection_type", Scope::global, text("H10"),
         &TS::printerConnectionType},
        {Pref::printerIpAddress, "printer_ip_address", Scope::global, text(""), &TS::printerIpAddress},
        {Pref::printerPort, "printer_port", Scope::global, whole(9100), &TS::printerPort},
        {Pref::printerUsbDevice, "printer_usb_device", Scope::global, text(""), &TS::printerUsbDevice},
        {Pref::printerBluetoothDevice, "printer_bluetooth_device", Scope::global, text(""),
         &TS::printerBluetoothDevice},
        {Pref::scannerConnectionType, "scanner_connection_type", Scope::global, text("Keyboard Emulation"),
         &TS::scannerConnectionType},
        // Written with the configuration; nothing here reads it.
        {Pref::scannerBroadcastAction, "scanner_broadcast_action", Scope::global, text("com.kirralo.scan")},
        // One list per terminal under the plain key; see loadPrinterLocationConfigs().
        {Pref::printerLocationConfigs, "printer_location_configs", Scope::global, text("")},
        {Pref::labelPrinterLanguage, "label_printer_language", Scope::global, text("TSPL"), &TS::labelPrinterLanguage},
        {Pref::labelPrinterWidth, "label_printer_width", Scope::global, 50.0, &TS::labelPrinterWidth},
        {Pref::labelPrinterHeight, "label_printer_height", Scope::global, 30.0, &TS::labelPrinterHeight},
        {Pref::labelPrinterShiftX, "label_printer_shift_x", Scope::global, 0.0, &TS::labelPrinterShiftX},
        {Pref::orderTicketPrintLogo, "order_ticket_print_logo", Scope::branch, true, &TS::orderTicketPrintLogo},
        {Pref::orderTicketPrintLocationStoreName, "order_ticket_print_location_store_name", Scope::branch, true,
         &TS::orderTicketPrintLocationStoreName},
        {Pref::orderTicketPrintTitle, "order_ticket_print_title", Scope::branch, true, &TS::orderTicketPrintTitle},
        {Pref::printOrderWaitingNumber, "print_order_waiting_number", Scope::branch, false,
         &TS::printOrderWaitingNumber},
        // Layout records as JSON texts; empty or absent: the built-in layout. See loadLayouts().
        {Pref::kitchenOrderTemplate, "kitchen_order_template", Scope::branch, text("")},
        {Pref::receiptTemplate, "receipt_template", Scope::branch, text("")},
        {Pref::salesHistoryTemplate, "sales_history_template", Scope::branch, text("")},

        // The day's sequence is written under both the branch key and the plain key.
        {Pref::waitingNumberDate, "waiting_number_date", Scope::branch, text("")},
        {Pref::waitingNumberSeq, "waiting_number_seq", Scope::branch, whole(0)},
        {Pref::orderWaitingNumbersMap, "order_waiting_numbers_map", Scope::branch, text("")},
        {Pref::tableLayouts, "tamvel_table_layouts", Scope::global, text("")},
        {Pref::tableArrangementMode, "table_arrangement_mode", Scope::global, text("Auto")},
        {Pref::autoArrangeTablesPerRow, "auto_arrange_tables_per_row", Scope::global, whole(0)},
        {Pref::paymentMethodsCache, "pos_payment_methods_cache", Scope::global, text("")},
        // A JSON list of the card movements made here, each with its shift; see Shifts.
        {Pref::shiftCardMovements, "shift_card_movements", Scope::global, text("")},
    };
    return rows;
}

// Finds the row of a preference without searching. This relies on the Pref values running from 0
// without gaps and on each having exactly one row.
const Row& rowOf(Pref pref)
{
    // The table lists the names in declaration order; a lookup is an index.
    static const QList<const Row*> index = [] {
        // Sized by the number of rows, so a Pref value equal to or above that number has no slot.
        // The stored pointers stay valid because the table is a static that is not changed after
        // it is built.
        QList<const Row*> byPref(table().size(), nullptr);
        for (const Row& row : table())
            byPref[qsizetype(row.pref)] = &row;
        return byPref;
    }();
    const Row* row = index.value(qsizetype(pref), nullptr);
    Q_ASSERT(row);
    return *row;
}

} // namespace

// Gives every field a usable value without touching the store; stored values come in only with
// load(). Each default is worked out when its row is reached, so a derived one sees the fields set
// by the rows above it.
TerminalSettings::TerminalSettings(PreferenceStore& store, const ApiService& api, QObject* parent)
    : QObject(parent), m_store(store), m_api(api)
{
    for (const Row& row : table()) {
        const PreferenceValue value = defaultOf(row.pref);
        // A row without a field holds monostate, which matches none of the branches below, so it
        // is passed over. The std::get calls rely on the fallback having the type that belongs to
        // the field: text for a QString or a word, qint64 for an int.
        std::visit(
            [&](auto member) {
                using M = decltype(member);
                if constexpr (std::is_same_v<M, QString TS::*>)
                    this->*member = std::get<QString>(value);
                else if constexpr (std::is_same_v<M, bool TS::*>)
                    this->*member = std::get<bool>(value);
                else if constexpr (std::is_same_v<M, int TS::*>)
                    this->*member = int(std::get<qint64>(value));
                else if constexpr (std::is_same_v<M, double TS::*>)
                    this->*member = std::get<double>(value);
                else if constexpr (WordField<M>::value)
                    this->*member = WordField<M>::read(std::get<QString>(value));
            },
            row.field);
    }
    // Has to follow the loop, which has just set both fields to their table fallback.
    khqrMerchantId = InstallationSettings::text(QStringLiteral("khqrMerchantId"));
    khqrMerchantName = InstallationSettings::text(QStringLiteral("khqrMerchantName"));
    // The layout rows name no field, so the loop leaves these alone. They are the same built-in
    // layouts that loadLayouts() uses when nothing is stored.
    kitchenOrderTemplate = KitchenOrderTemplateConfig::photoStyle();
    receiptTemplate = ReceiptTemplateConfig::photoStyle();
    salesHistoryTemplate = SalesHistoryReportTemplateConfig::defaultPreset();
}

// The first source that applies wins: a derived rule, then the installation's value, then the
// fallback. abaApiUrl, for instance, takes the installation's "abaApiUrl" when set and the table's
// address otherwise. The result can change as fields change, since a derived rule reads the
// current object.
PreferenceValue TerminalSettings::defaultOf(Pref pref) const
{
    const Row& row = rowOf(pref);
    if (row.derived)
        return row.derived(*this);
    // Reads the fallback as text, so an installation key may stand only in a text row; with any
    // other kind std::get would throw.
    if (row.installationKey)
        return InstallationSettings::text(QLatin1String(row.installationKey), std::get<QString>(row.fallback));
    return row.fallback;
}

PreferenceStore::Kind TerminalSettings::kindOf(Pref pref)
{
    // The entries must stay in the order of PreferenceValue's alternatives, since the fallback's
    // index picks the kind. A fallback of 10.0 holds a double and has to land on Kind::real, and
    // whole(6) on Kind::whole.
    static constexpr Kind kinds[] = {Kind::text, Kind::whole, Kind::real, Kind::truth, Kind::textList};
    return kinds[rowOf(pref).fallback.index()];
}

TerminalSettings::Scope TerminalSettings::scopeOf(Pref pref) { return rowOf(pref).scope; }

// Worked out anew on each call, so reads and writes follow the API's current branch at once. The
// fields do not: they keep the former branch's values until load() runs again.
QString TerminalSettings::suffix() const { return PreferenceStore::branchSuffix(m_api.branchId()); }

// The key a single write goes to. Both branch scopes write under the suffixed key alone and leave
// the plain key as it was; a global setting such as tax_type has no suffix.
QString TerminalSettings::storedKey(Pref pref) const
{
    const Row& row = rowOf(pref);
    const QString key = QLatin1String(row.key);
    return row.scope == Scope::global ? key : key + suffix();
}

// The plain key without any suffix, whatever the scope. Callers that write under two keys, such as
// layoutWrites(), add the suffix themselves.
QString TerminalSettings::keyOf(Pref pref) { return QLatin1String(rowOf(pref).key); }

QString TerminalSettings::configAccessCode()
{
    return InstallationSettings::text(QStringLiteral("configAccessCode"), QStringLiteral("5862"));
}

// Runs one read and falls back both when nothing is stored and when the store raises
// PreferenceError, so one bad entry costs only its own value. Other exceptions pass through. With
// an optional as T, the fallback can be "none", which is how storedText() and storedWhole() use
// it.
template <class T, class Get>
T TerminalSettings::guarded(Pref pref, const T& fallback, Get get) const
{
    try {
        if (auto v = get())
            return T(*v);
    } catch (const PreferenceError& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error loading config settings: ") + error.text()
                + QStringLiteral("; the default of \"") + QLatin1String(rowOf(pref).key) + QStringLiteral("\" is used");
    }
    return fallback;
}

namespace {
// One typed read in the row's scope.
template <class T>
std::optional<T> readScoped(const PreferenceStore& store, const Row& row, const QString& suffix)
{
    // The type T picks the store's getter at compile time, and the row's scope picks the key at
    // run time. T must match the kind of the row's fallback.
    const QString key = QLatin1String(row.key);
    auto plain = [&](const QString& k) -> std::optional<T> {
        if constexpr (std::is_same_v<T, QString>)
            return store.getText(k);
        else if constexpr (std::is_same_v<T, bool>)
            return store.getBool(k);
        else if constexpr (std::is_same_v<T, qint64>)
            return store.getInt(k);
        else if constexpr (std::is_same_v<T, double>)
            return store.getReal(k);
        else
            return store.getTextList(k);
    };
    switch (row.scope) {
    case Scope::global: return plain(key);
    // A value under the plain key does not stand in here. The membership registration fee of one
    // branch is therefore not taken for another's; without its own entry a branch gets the
    // default.
    case Scope::branchOnly: return plain(key + suffix);
    case Scope::branch:
        // Lists have no branch getter here and would be read under the plain key. The two list
        // rows, roles and permissions, are global, so they take the first case instead.
        if constexpr (std::is_same_v<T, QString>)
            return store.getBranchText(key, suffix);
        else if constexpr (std::is_same_v<T, bool>)
            return store.getBranchBool(key, suffix);
        else if constexpr (std::is_same_v<T, qint64>)
            return store.getBranchInt(key, suffix);
        else if constexpr (std::is_same_v<T, double>)
            return store.getBranchReal(key, suffix);
        else
            return plain(key);
    }
    return std::nullopt;
}
} // namespace

// The default is worked out before the read, and std::get throws for a preference of another kind.
// That happens outside guarded(), so it is not turned into a fallback: the caller has to pick the
// reader that fits the row.
QString TerminalSettings::text(Pref pref) const
{
    return guarded(pref, std::get<QString>(defaultOf(pref)),
                   [&] { return readScoped<QString>(m_store, rowOf(pref), suffix()); });
}

bool TerminalSettings::flag(Pref pref) const
{
    return guarded(pref, std::get<bool>(defaultOf(pref)),
                   [&] { return readScoped<bool>(m_store, rowOf(pref), suffix()); });
}

// Read at the store's 64-bit width and narrowed at the end; storedWhole() answers the full width.
int TerminalSettings::whole(Pref pref) const
{
    return int(guarded(pref, std::get<qint64>(defaultOf(pref)),
                       [&] { return readScoped<qint64>(m_store, rowOf(pref), suffix()); }));
}

double TerminalSettings::real(Pref pref) const
{
    return guarded(pref, std::get<double>(defaultOf(pref)),
                   [&] { return readScoped<double>(m_store, rowOf(pref), suffix()); });
}

QStringList TerminalSettings::list(Pref pref) const
{
    return guarded(pref, std::get<QStringList>(defaultOf(pref)),
                   [&] { return readScoped<QStringList>(m_store, rowOf(pref), suffix()); });
}

// Unlike text(), this does not consult the default. A caller can thus tell a setting that was
// never stored from one stored with the default's value, and look elsewhere in the first case. An
// unreadable value also counts as none.
std::optional<QString> TerminalSettings::storedText(Pref pref) const
{
    return guarded<std::optional<QString>>(pref, std::nullopt,
                                           [&] { return readScoped<QString>(m_store, rowOf(pref), suffix()); });
}

std::optional<qint64> TerminalSettings::storedWhole(Pref pref) const
{
    return guarded<std::optional<qint64>>(pref, std::nullopt,
                                          [&] { return readScoped<qint64>(m_store, rowOf(pref), suffix()); });
}

// Changes the store only; the caller sets the field and emits changed(). The value must have the
// type of the row's fallback, or the typed readers would later meet a kind they do not expect.
// Errors from the store go on to the caller.
void TerminalSettings::write(Pref pref, const PreferenceValue& value)
{
    Q_ASSERT(value.index() == rowOf(pref).fallback.index());
    m_store.setValue(storedKey(pref), value);
}

// Turns preferences into stored keys and passes them on as one batch, so related changes are
// written together. An entry without a value is a removal and therefore has no kind to check.
void TerminalSettings::apply(const QList<Change>& changes)
{
    QList<QPair<QString, std::optional<PreferenceValue>>> keyed;
    for (const Change& change : changes) {
        Q_ASSERT(!change.value || change.value->index() == rowOf(change.pref).fallback.index());
        // The branch suffix is added here and not when the change was queued, so the batch belongs
        // to the branch that is current at this moment.
        keyed.append({storedKey(change.pref), change.value});
    }
    m_store.apply(keyed);
}

// Replaces the defaults with stored values and can be run again after a branch change. Row order
// counts here too: with a stored business type of retail and no stored service type or kitchen
// rule, businessType is filled first, so the defaults that follow are walk-in and false. It does
// not emit changed().
void TerminalSettings::load()
{
    for (const Row& row : table()) {
        std::visit(
            [&](auto member) {
                using M = decltype(member);
                // The same choice by member type as in the constructor, but through the guarded
                // readers: a setting that is absent or unreadable gets its default and the loop
                // goes on.
                if constexpr (std::is_same_v<M, QString TS::*>)
                    this->*member = text(row.pref);
                else if constexpr (std::is_same_v<M, bool TS::*>)
                    this->*member = flag(row.pref);
                else if constexpr (std::is_same_v<M, int TS::*>)
                    this->*member = whole(row.pref);
                else if constexpr (std::is_same_v<M, double TS::*>)
                    this->*member = real(row.pref);
                else if constexpr (WordField<M>::value)
                    this->*member = WordField<M>::read(text(row.pref));
            },
            row.field);
    }
    loadLayouts();

    // The key's row names no field because the stored text is sealed and must not land in
    // abaPublicKey as it is. The protector is made from the store's folder, the same one
    // readGateway() seals with; the two have to agree for the text to open.
    const auto plain = SecretProtector(m_store.folder()).unprotect(text(Pref::abaPublicKey));
    if (!plain)
        qCDebug(lcState).noquote() << QStringLiteral(
            "Error loading config settings: the stored gateway key cannot be opened");
    // A text that cannot be opened leaves the field empty, so the sealed form is not mistaken for
    // the key itself.
    abaPublicKey = plain.value_or(QString());

    loadPrinterLocationConfigs();
}

namespace {
// A layout preference as start-up reads it: the record to make current, if any.
template <class Record>
struct LoadedLayout {
    std::optional<Record> record;
};

// The branch key first, then the plain key. Nothing stored or an empty text gives the built-in
// layout, even when the plain key holds a record: an empty branch text is this branch's own
// choice. A text that does not read as the record, or a value that is no text, gives none, so
// the current record stays.
template <class Record>
LoadedLayout<Record> loadLayout(const PreferenceStore& store, const QString& key, const QString& suffix,
                                const Record& builtIn)
{
    std::optional<QString> text;
    // The error is caught here instead of going through guarded(), which would answer "none" for
    // it. None means "nothing stored" below and would bring in the built-in layout, whereas an
    // unreadable value must leave the current one in place.
    try {
        text = store.getBranchText(key, suffix);
    } catch (const PreferenceError& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error loading config settings: ") + error.text();
        return {};
    }
    if (!text || text->isEmpty())
        return {builtIn};
    const std::optional<Record> record = Record::fromJsonString(*text);
    if (!record)
        qCDebug(lcState).noquote() << QStringLiteral("Error loading config settings: the stored \"") + key
                + QStringLiteral("\" is not a layout; the current one stays");
    return {record};
}
} // namespace

void TerminalSettings::loadLayouts()
{
    // Taken once, so all three layouts are read for the same branch.
    const QString branch = suffix();
    const auto kitchen =
        loadLayout(m_store, keyOf(Pref::kitchenOrderTemplate), branch, KitchenOrderTemplateConfig::photoStyle());
    // Without a record, the current layout stays and the four flags keep what load() has just read
    // for them.
    if (kitchen.record) {
        kitchenOrderTemplate = *kitchen.record;
        // The layout is read after the four flags and wins over them, the built-in one too when none
        // is stored: printing reads the layout, so switches that disagreed would show what never prints.
        orderTicketPrintLogo = kitchen.record->showStoreLogo;
        orderTicketPrintLocationStoreName = kitchen.record->showStoreName;
        orderTicketPrintTitle = kitchen.record->showTicketTitle;
        printOrderWaitingNumber = kitchen.record->showQueueNumber;
    }
    if (const auto receipt =
            loadLayout(m_store, keyOf(Pref::receiptTemplate), branch, ReceiptTemplateConfig::photoStyle());
        receipt.record)
        receiptTemplate = *receipt.record;
    if (const auto report = loadLayout(m_store, keyOf(Pref::salesHistoryTemplate), branch,
                                       SalesHistoryReportTemplateConfig::defaultPreset());
        report.record)
        salesHistoryTemplate = *report.record;
}

// Only builds the pair of writes, so that a caller can add more before applying them. The branch
// key keeps this branch's layout, and the plain key serves any branch that has none of its own,
// which makes the last layout saved here the common one.
QList<QPair<QString, std::optional<PreferenceValue>>> TerminalSettings::layoutWrites(Pref pref,
                                                                                     const QString& json) const
{
    const QString key = keyOf(pref);
    return {{key + suffix(), PreferenceValue(json)}, {key, PreferenceValue(json)}};
}

// The field is set before the write. If the store raises, the new layout is still in use for this
// session and the error goes on to the caller, who also has to announce the change, since
// changed() is not emitted here.
void TerminalSettings::storeLayout(const ReceiptTemplateConfig& record)
{
    receiptTemplate = record;
    m_store.apply(layoutWrites(Pref::receiptTemplate, record.toJsonString()));
}

void TerminalSettings::storeLayout(const SalesHistoryReportTemplateConfig& record)
{
    salesHistoryTemplate = record;
    m_store.apply(layoutWrites(Pref::salesHistoryTemplate, record.toJsonString()));
}

// The four flags repeat what the layout says, so they are set from the record along with it. This
// is the saving side of the rule loadLayouts() follows, and a new flag shared with the layout has
// to be added in both places.
void TerminalSettings::storeLayout(const KitchenOrderTemplateConfig& record)
{
    kitchenOrderTemplate = record;
    orderTicketPrintLogo = record.showStoreLogo;
    orderTicketPrintLocationStoreName = record.showStoreName;
    orderTicketPrintTitle = record.showTicketTitle;
    printOrderWaitingNumber = record.showQueueNumber;

    // The record under both keys, then the flags under their branch keys and their plain keys.
    auto writes = layoutWrites(Pref::kitchenOrderTemplate, record.toJsonString());
    // Listed once and walked twice, so the branch keys and plain keys cannot drift apart. With the
    // two layout entries this gives 2 + 4 + 4 = 10 writes.
    const QList<QPair<Pref, bool>> flags{{Pref::orderTicketPrintLogo, record.showStoreLogo},
                                         {Pref::orderTicketPrintLocationStoreName, record.showStoreName},
                                         {Pref::orderTicketPrintTitle, record.showTicketTitle},
                                         {Pref::printOrderWaitingNumber, record.showQueueNumber}};
    for (const auto& [pref, value] : flags)
        writes.append({keyOf(pref) + suffix(), PreferenceValue(value)});
    for (const auto& [pref, value] : flags)
        writes.append({keyOf(pref), PreferenceValue(value)});
    // One call for all ten, so the layout and its flags are handed to the store together and not
    // in separate steps.
    m_store.apply(writes);
}

// Fills the printer list from its JSON text. The list in memory is replaced only by a text that
// parses; nothing stored, an empty text or a broken one leaves it as it is.
void TerminalSettings::loadPrinterLocationConfigs()
{
    // Written and first read under the plain key; a list kept per branch by an older terminal is
    // read only when the plain key holds none.
    const QString key = QLatin1String(rowOf(Pref::printerLocationConfigs).key);
    // The row is global, so text() would look at the plain key alone. The branch getter is called
    // directly to reach a list kept under a suffixed key.
    std::optional<QString> stored = guarded<std::optional<QString>>(
        Pref::printerLocationConfigs, std::nullopt, [&] { return m_store.getBranchText(key, suffix()); });
    const QString plain = text(Pref::printerLocationConfigs);
    // The stored kind is asked because text() answers the default for a missing key, which looks
    // the same as a stored empty text. If the plain key holds a text, even an empty one, it
    // replaces whatever the branch key gave; otherwise the branch's list stands.
    if (m_store.kindOf(key) == Kind::text)
        stored = plain;
    if (!stored || stored->isEmpty())
        return;
    try {
        // The right side is finished before the assignment, so an error in parsing or in reading
        // the records keeps the previous list whole.
        printerLocationConfigs =
            PrinterLocationConfig::listFromJson(nlohmann::ordered_json::parse(stored->toStdString()));
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error loading config settings: printer locations: ")
                + QString::fromUtf8(error.what());
    }
}

// The new list takes effect in memory first and stays there even when it cannot be stored. In that
// case the answer is false and changed() is not emitted, so the caller has to deal with the
// failure.
bool TerminalSettings::savePrinterLocationConfigs(const QList<PrinterLocationConfig>& configs)
{
    printerLocationConfigs = configs;
    // Wider than PreferenceError on purpose: dump() throws a JSON error of its own for text that
    // is not valid UTF-8.
    try {
        write(Pref::printerLocationConfigs, QString::fromStdString(PrinterLocationConfig::listToJson(configs).dump()));
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error saving printer location configs: ")
                + QString::fromUtf8(error.what());
        return false;
    }
    emit changed();
    return true;
}

// The switch holds for this session whether or not it can be stored. A failed write is only
// logged, and listeners are told in both cases.
void TerminalSettings::toggleTheme()
{
    isDarkMode = !isDarkMode;
    try {
        write(Pref::isDarkMode, isDarkMode);
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error saving theme preference: ")
                + QString::fromUtf8(error.what());
    }
    emit changed();
}

// Listeners are told before the write, so the interface changes language without depending on the
// store. False therefore means "not remembered for the next start", not "not changed". The code is
// taken as given, with no check against a list of languages.
bool TerminalSettings::setLanguage(const QString& code)
{
    selectedLanguage = code;
    emit changed();
    try {
        write(Pref::appLanguage, code);
        return true;
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error saving language preference: ")
                + QString::fromUtf8(error.what());
        return false;
    }
}

// Takes names for this session only: nothing joins the batch, which is why the reply can be const.
// An absent list keeps the current names, while an empty one clears them. These are separate from
// printerLocationConfigs, which is stored.
void TerminalSettings::readPrinterLocations(const SystemSettingsReply& reply)
{
    if (auto names = reply.texts("printerLocations"))
        printerLocations = *names;
}

// Takes the payment gateway's settings from the reply into the fields and queues them for storing.
// A value of the wrong kind raises and ends the run at that point: the settings above it are
// already in their fields and in the batch, those below it are not read. The caller decides when
// to flush.
void TerminalSettings::readGateway(SystemSettingsReply& reply)
{
    reply.read("abaMerchantId", abaMerchantId, Pref::abaMerchantId);
    // Done by hand because the field and the store need different texts: the field gets the key as
    // received, the batch its sealed form, which load() opens again. The read() overload would
    // queue the plain text.
    if (auto v = reply.text("abaPublicKey")) {
        abaPublicKey = *v;
        reply.change(Pref::abaPublicKey, SecretProtector(m_store.folder()).protect(*v));
    }
    reply.read("abaApiUrl", abaApiUrl, Pref::abaApiUrl);
    reply.read("abaFirstName", abaFirstName, Pref::abaFirstName);
    reply.read("abaLastName", abaLastName, Pref::abaLastName);
    reply.read("abaEmail", abaEmail, Pref::abaEmail);
    reply.read("abaPhone", abaPhone, Pref::abaPhone);
    reply.read("abaPurchaseType", abaPurchaseType, Pref::abaPurchaseType);
    reply.read("abaPaymentOption", abaPaymentOption, Pref::abaPaymentOption);
    reply.read("abaCallbackUrl", abaCallbackUrl, Pref::abaCallbackUrl);
    reply.read("abaReturnDeeplink", abaReturnDeeplink, Pref::abaReturnDeeplink);
    reply.read("abaCustomFields", abaCustomFields, Pref::abaCustomFields);
    reply.read("abaReturnParams", abaReturnParams, Pref::abaReturnParams);
    reply.read("abaPayout", abaPayout, Pref::abaPayout);
    // Uses the strict rule, so a lifetime of 6 is accepted and 6.0 raises.
    reply.read("abaLifetime", abaLifetime, Pref::abaLifetime);
    reply.read("abaQrImageTemplate", abaQrImageTemplate, Pref::abaQrImageTemplate);
}

// Does for the stock, tax and loyalty rules what readGateway() does for the gateway, with the same
// effect when a value is of the wrong kind. Settings missing from the reply keep their present
// values.
void TerminalSettings::readSaleRules(SystemSettingsReply& reply)
{
    reply.read("allowNegativeStock", allowNegativeStock, Pref::allowNegativeStock);
    reply.read("enableTax", enableTax, Pref::enableTax);
    reply.read("taxPercentage", taxPercentage, Pref::taxPercentage);
    // There is no read() overload for a word field. The text is stored just as it came and the
    // field is made with fromStored(), the conversion load() also uses, so the next start arrives
    // at the same tax type.
    if (auto v = reply.text("taxType")) {
        taxType = StoredWord<TaxType>::fromStored(*v);
        reply.change(Pref::taxType, *v);
    }
    reply.read("membershipRegistrationFee", membershipRegistrationFee, Pref::membershipRegistrationFee);
    reply.read("enableLoyaltyPoints", enableLoyaltyPoints, Pref::enableLoyaltyPoints);
    reply.read("loyaltySpendThreshold", loyaltySpendThreshold, Pref::loyaltySpendThreshold);
    // The looser rule lets a number with a fraction through: 1.5 would raise under the strict rule
    // used for abaLifetime, but here it passes the kind check and is made whole by JsonRead. The
    // field and the store both get that whole number.
    reply.read("loyaltyPointsEarned", loyaltyPointsEarned, Pref::loyaltyPointsEarned, JsonRead::Whole::cut);
    reply.read("pointRedemptionRate", pointRedemptionRate, Pref::pointRedemptionRate);
}
