#pragma once

#include "models/business_type.h"
#include "models/label_language.h"
#include "models/service_type.h"
#include "models/stored_word.h"
#include "models/tax_type.h"
#include "printing/kitchen_order_template_config.h"
#include "printing/printer_location_config.h"
#include "printing/receipt_template_config.h"
#include "printing/sales_history_report_template_config.h"
#include "state/preference_store/preference_store.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class ApiService;
class SystemSettingsReply;

// Every preference of the terminal, declared once in one table (terminal_settings.cpp): its
// key, its kind, its default and its scope. A global preference lives under its key; a branch
// preference is written under key + "_" + branch and read from there first, then from the plain
// key an older terminal may have left; a branch-only one is read under the suffixed key alone.
// Reads never raise: an absent key gives the declared default, a value of another kind is logged
// and gives the default for that key only. Writes go through PreferenceStore and raise
// PreferenceError, so callers decide what a failed write means for them.
//
// The part also holds the values that are the terminal's own settings (language, theme, feature
// switches, tax, loyalty rules, gateway and bank QR, printers, labels, scanner, layout records);
// load() fills them from the store, and a fresh object holds the declared defaults. Other parts
// keep their own values (the store profile, the session, the order side) and read theirs through
// the same table with text(), flag() and the rest. No preference key or default is written
// anywhere else.
class TerminalSettings : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminalSettings)
public:
    enum class Scope { global, branch, branchOnly };

    // The preferences by name; the table gives each its key, kind, default and scope.
    enum class Pref {
        // interface
        appLanguage,
        isDarkMode,
        // binding and signed-in employee
        clientCode,
        apiBaseUrl,
        branchId,
        isLoggedIn,
        cashierId,
        loggedInUserFullName,
        currentUserRoles,
        currentUserPermissions,
        // business and feature switches
        businessType,
        defaultServiceType,
        enablePrintOrderPass,
        enableMembershipCard,
        enableCardPaymentMethod,
        enableScaleLabelScanner,
        requireKitchenBeforeBillCheckout,
        allowNegativeStock,
        // tax and loyalty
        enableTax,
        taxPercentage,
        taxType,
        membershipRegistrationFee,
        enableLoyaltyPoints,
        loyaltySpendThreshold,
        loyaltyPointsEarned,
        pointRedemptionRate,
        // store profile
        overrideStoreProfile,
        webadminStoreName,
        webadminStoreAddress,
        webadminStorePhone,
        webadminReceiptFooter,
        storeName,
        storeAddress,
        storePhone,
        receiptFooter,
        customStoreName,
        customStoreAddress,
        customStorePhone,
        customReceiptFooter,
        storeLogo,
        webadminBaseCurrency,
        webadminExchangeRate,
        customBaseCurrency,
        customExchangeRate,
        // money texts
        currencyPosition,
        currencyThousandSeparator,
        currencyDecimalSeparator,
        khrCurrencySymbol,
        khrCurrencyCode,
        khrCurrencyPosition,
        khrCurrencyDecimalPlaces,
        khrCurrencyThousandSeparator,
        khrCurrencyDecimalSeparator,
        usdCurrencySymbol,
        usdCurrencyCode,
        usdCurrencyPosition,
        usdCurrencyDecimalPlaces,
        usdCurrencyThousandSeparator,
        usdCurrencyDecimalSeparator,
        // bank QR and payment gateway
        khqrMerchantId,
        khqrMerchantName,
        dineInWebOrderBaseUrl,
        abaMerchantId,
        abaPublicKey,
        abaApiUrl,
        abaFirstName,
        abaLastName,
        abaEmail,
        abaPhone,
        abaPurchaseType,
        abaPaymentOption,
        abaCallbackUrl,
        abaReturnDeeplink,
        abaCustomFields,
        abaReturnParams,
        abaPayout,
        abaLifetime,
        abaQrImageTemplate,
        // printers, labels, scanner and layout records
        printerServiceUrl,
        printerName,
        printerPaperWidth,
        printerAutoPrint,
        printerConnectionType,
        printerIpAddress,
        printerPort,
        printerUsbDevice,
        printerBluetoothDevice,
        scannerConnectionType,
        scannerBroadcastAction,
        printerLocationConfigs,
        labelPrinterLanguage,
        labelPrinterWidth,
        labelPrinterHeight,
        labelPrinterShiftX,
        orderTicketPrintLogo,
        orderTicketPrintLocationStoreName,
        orderTicketPrintTitle,
        printOrderWaitingNumber,
        kitchenOrderTemplate,
        receiptTemplate,
        salesHistoryTemplate,
        // waiting numbers, table layouts and the tender cache
        waitingNumberDate,
        waitingNumberSeq,
        orderWaitingNumbersMap,
        tableLayouts,
        tableArrangementMode,
        autoArrangeTablesPerRow,
        paymentMethodsCache,
        // card movements this terminal made, by shift
        shiftCardMovements,
    };

    struct Change {
        Pref pref;
        std::optional<PreferenceValue> value; // none: remove
    };

    // The client gives the branch that branch preferences are read and written under.
    TerminalSettings(PreferenceStore& store, const ApiService& api, QObject* parent = nullptr);

    PreferenceStore& store() const { return m_store; }

    // The declared default (for a default that follows another setting, the one it takes with
    // this object's values).
    PreferenceValue defaultOf(Pref pref) const;
    QString defaultText(Pref pref) const { return std::get<QString>(defaultOf(pref)); }
    static PreferenceStore::Kind kindOf(Pref pref);
    static Scope scopeOf(Pref pref);
    // The key a write goes to: branch preferences carry the branch bound now.
    QString storedKey(Pref pref) const;
    // The key itself, without a branch (for a part that writes both keys of a branch preference).
    static QString keyOf(Pref pref);

    // Reads as the scope says; see above for absent values and values of another kind.
    QString text(Pref pref) const;
    bool flag(Pref pref) const;
    int whole(Pref pref) const;
    double real(Pref pref) const;
    QStringList list(Pref pref) const;
    // A text, or none when nothing (or a value of another kind) is stored.
    std::optional<QString> storedText(Pref pref) const;
    std::optional<qint64> storedWhole(Pref pref) const;

    void write(Pref pref, const PreferenceValue& value);
    // Several changes in one replacement of the file: all of them or none.
    void apply(const QList<Change>& changes);

    // Fills this object's values from the store (the store must be open).
    void load();
    // The back office's system settings this part holds, each read into its field and the
    // reply's batch of changes; raise on a value of the wrong kind. The location names the back
    // office knows (a list of texts, changed in memory only); the payment gateway (its key
    // stored in protected form); negative stock, tax and loyalty.
    void readPrinterLocations(const SystemSettingsReply& reply);
    void readGateway(SystemSettingsReply& reply);
    void readSaleRules(SystemSettingsReply& reply);
    // The layout records. Each makes the record current and writes its JSON text, taken once,
    // under the branch key and then the plain key, in one replacement of the file, so the two
    // keys never hold different records. The kitchen record brings the four order-ticket flags
    // along, set from its switches and written after it, branch keys first. Nothing here
    // suspends, so saves on the event loop never interleave: the later one wins in memory and
    // on disk. A failed write raises PreferenceError and leaves the file as it was; the new
    // values stay in memory.
    void storeLayout(const ReceiptTemplateConfig& record);
    void storeLayout(const KitchenOrderTemplateConfig& record);
    void storeLayout(const SalesHistoryReportTemplateConfig& record);
    // One list per terminal, for every branch. The list is taken either way; true and a
    // notification once it is written, false and a console line when the write failed.
    bool savePrinterLocationConfigs(const QList<PrinterLocationConfig>& configs);
    void notify() { emit changed(); }
    void toggleTheme(); // never raises; notifies whether or not the value was stored
    // Switches, notifies, then stores; false (logged) when storing failed.
    bool setLanguage(const QString& code);
    // The configuration access code (installation "configAccessCode", "5862" when unset).
    static QString configAccessCode();

    QString selectedLanguage;
    bool isDarkMode = false;

    // Domain words as stored: a text this terminal does not know is kept and written back.
    StoredWord<BusinessType> businessType = BusinessType::restaurant;
    StoredWord<ServiceType> defaultServiceType = ServiceType::dineIn;
    bool enablePrintOrderPass = false;
    bool enableMembershipCard = false;
    bool enableCardPaymentMethod = false;
    bool enableScaleLabelScanner = false;
    bool requireKitchenBeforeBillCheckout = false;
    bool allowNegativeStock = false;

    bool enableTax = false;
    double taxPercentage = 0;
    StoredWord<TaxType> taxType = TaxType::exclusive; // any text but "Inclusive" is exclusive
    double membershipRegistrationFee = 0;
    bool enableLoyaltyPoints = false;
    double loyaltySpendThreshold = 0;
    int loyaltyPointsEarned = 0;
    double pointRedemptionRate = 0.01; // what one redeemed point is worth

    QString khqrMerchantId;   // the installation's "khqrMerchantId" until the first load
    QString khqrMerchantName; // the installation's "khqrMerchantName" until the first load
    QString abaMerchantId;
    QString abaPublicKey; // a secret: never logged, stored only in protected form
    QString abaApiUrl;
    QString abaFirstName;
    QString abaLastName;
    QString abaEmail;
    QString abaPhone;
    QString abaPurchaseType;
    QString abaPaymentOption;
    QString abaCallbackUrl;
    QString abaReturnDeeplink;
    QString abaCustomFields;
    QString abaReturnParams;
    QString abaPayout;
    int abaLifetime = 0;
    QString abaQrImageTemplate;

    QList<PrinterLocationConfig> printerLocationConfigs;
    QStringList printerLocations;                                         // the location names the back office knows
    StoredWord<LabelLanguage> labelPrinterLanguage = LabelLanguage::tspl; // an unknown word is kept
    double labelPrinterWidth = 0;
    double labelPrinterHeight = 0;
    double labelPrinterShiftX = 0;
    bool orderTicketPrintLogo = false;
    bool orderTicketPrintLocationStoreName = false;
    bool orderTicketPrintTitle = false;
    bool printOrderWaitingNumber = false;
    QString printerServiceUrl;
    QString printerName;
    int printerPaperWidth = 0;
    bool printerAutoPrint = false;
    StoredWord<PrinterKind> printerConnectionType = PrinterKind::h10; // an unknown word is kept
    QString printerIpAddress;
    int printerPort = 0;
    QString printerUsbDevice;
    QString printerBluetoothDevice;
    QString scannerConnectionType;

    KitchenOrderTemplateConfig kitchenOrderTemplate;
    ReceiptTemplateConfig receiptTemplate;
    SalesHistoryReportTemplateConfig salesHistoryTemplate;

signals:
    void changed();

private:
    template <class T, class Get>
    T guarded(Pref pref, const T& fallback, Get get) const;
    void loadLayouts();
    // The branch key and the plain key of a layout preference, both holding `json`.
    QList<QPair<QString, std::optional<PreferenceValue>>> layoutWrites(Pref pref, const QString& json) const;
    void loadPrinterLocationConfigs();

    // "_" + the branch bound now.
    QString suffix() const;

    PreferenceStore& m_store;
    const ApiService& m_api;
};
