#pragma once

#include "models/cart_item.h"
#include "printing/kitchen_order_template_config.h"
#include "printing/printer_location_config.h"
#include "printing/receipt_template_config.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <coroutine>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>

class ActiveOrder;
class Catalogue;
class Checkout;
class Devices;
class Membership;
class NotificationCenter;
class PreferenceStore;
class QNetworkAccessManager;
class QTemporaryDir;
class Shifts;
class TableLayoutStore;
class Tables;

// The one central store of the terminal. Screens receive it by reference, read its fields and
// change them only through its operations; every change that must be shown ends in one
// changed() signal ("notify"). It owns its parts (order(), tables(), catalogue() ...), each a
// QObject with its own changed() forwarded into this one; a part's header is included only
// where that part is used. Its own operations live in one file per family (pos_state_*.cpp).
class PosState : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // How a store is made. The application's store starts the start-up load and the
    // notification poll; a store for a test or a tool starts neither unless asked.
    struct Options {
        bool startLoading = false;
        bool startNotificationPolling = false;
        // Folder of the preference file; empty: the installation's "dataDir", else the
        // platform's application data folder.
        QString dataDir;
        // Preferences in a temporary folder that goes with the store (previews and widget tests).
        bool scratchPreferences = false;

        static Options application() { return {true, true, {}, false}; }
        static Options quiet(const QString& dataDir = {}) { return {false, false, dataDir, false}; }
        static Options scratch() { return {false, false, {}, true}; }
    };

    // The outcome of an operation whose screen shows a reason when it fails.
    struct ActionResult {
        bool ok = false;
        QString error; // empty when ok

        static ActionResult success() { return {true, {}}; }
        static ActionResult failure(const QString& error) { return {false, error}; }
    };

    explicit PosState(QObject* parent = nullptr); // Options::scratch(): defaults only, nothing kept
    explicit PosState(const Options& options, QObject* parent = nullptr);
    ~PosState() override;

    // The branch number of the category filter and the tender read: ApiService::branchId as a
    // whole number, 1 when absent or not one.
    static int branchNumber();
    // "_" + ApiService::branchId, "_1" when there is none.
    static QString branchSuffix();

    PreferenceStore& preferences() const { return *m_preferences; }

    // The parts; each one's changed() is forwarded into this store's changed().
    ActiveOrder& order() { return *m_order; }
    const ActiveOrder& order() const { return *m_order; }
    Catalogue& catalogue() { return *m_catalogue; }
    const Catalogue& catalogue() const { return *m_catalogue; }
    Tables& tables() { return *m_tables; }
    const Tables& tables() const { return *m_tables; }
    TableLayoutStore& tableLayouts() { return *m_tableLayouts; }
    const TableLayoutStore& tableLayouts() const { return *m_tableLayouts; }
    NotificationCenter& notifications() { return *m_notifications; }
    const NotificationCenter& notifications() const { return *m_notifications; }
    Checkout& checkout() { return *m_checkout; }
    const Checkout& checkout() const { return *m_checkout; }
    Shifts& shifts() { return *m_shifts; }
    const Shifts& shifts() const { return *m_shifts; }
    Membership& membership() { return *m_membership; }
    const Membership& membership() const { return *m_membership; }
    Devices& devices() { return *m_devices; }
    const Devices& devices() const { return *m_devices; }

    // ------------------------------------------------------------------------------------
    // Fields, by domain. Defaults are the values of a store fresh from the constructor.
    // ------------------------------------------------------------------------------------

    // Sign-in and start-up
    QString clientCode;
    bool isLoggedIn = false;
    QString cashierId = QStringLiteral("Brisvel_Cashier_1");
    QString loggedInUserFullName;
    QStringList roles;
    QStringList permissions;
    bool permissionsLoaded = false;
    bool isLoading = true;
    QString selectedLanguage = QStringLiteral("kh");
    bool isDarkMode = false;
    QString businessType = QStringLiteral("RESTURANT");
    QString defaultServiceType = QStringLiteral("Dine-in");

    // Loyalty: what one redeemed point is worth (a branch setting)
    double pointRedemptionRate = 0.01;

    // Order hub link
    bool signalRListenerStarted = false; // for this store; the hub itself starts once per process

    // Store profile
    QString storeName = QStringLiteral("KIRRALO");
    QString storeAddress;
    QString storePhone;
    QString receiptFooter;
    QString storeLogo;
    std::optional<QImage> storeLogoImage;
    bool overrideStoreProfile = false;
    QString webadminStoreName = QStringLiteral("KIRRALO");
    QString webadminStoreAddress;
    QString webadminStorePhone;
    QString webadminReceiptFooter;
    QString customStoreName;
    QString customStoreAddress;
    QString customStorePhone;
    QString customReceiptFooter;

    // Feature switches, tax, loyalty and stock
    bool enablePrintOrderPass = false;
    bool enableMembershipCard = true;
    bool enableCardPaymentMethod = false;
    bool enableScaleLabelScanner = false;
    bool requireKitchenBeforeBillCheckout = false;
    bool allowNegativeStock = false;
    bool enableTax = true;
    double taxPercentage = 10.0;
    QString taxType = QStringLiteral("Exclusive");
    double membershipRegistrationFee = 0.0;
    bool enableLoyaltyPoints = true;
    double loyaltySpendThreshold = 100.0;
    int loyaltyPointsEarned = 1;

    // Currency and money texts
    QString baseCurrency = QStringLiteral("USD");
    double exchangeRate = 4000.0;
    QString webadminBaseCurrency = QStringLiteral("USD");
    double webadminExchangeRate = 4000.0;
    QString customBaseCurrency = QStringLiteral("USD");
    double customExchangeRate = 4000.0;
    QString currencySymbol = QStringLiteral("$");
    QString currencyCode = QStringLiteral("USD");
    QString currencyPosition = QStringLiteral("Prefix");
    int decimalPlaces = 2;
    QString thousandSeparator = QStringLiteral(",");
    QString decimalSeparator = QStringLiteral(".");
    QString khrCurrencySymbol = QStringLiteral("\u17DB");
    QString khrCurrencyCode = QStringLiteral("KHR");
    QString khrCurrencyPosition = QStringLiteral("Suffix");
    int khrDecimalPlaces = 0;
    QString khrThousandSeparator = QStringLiteral(",");
    QString khrDecimalSeparator = QStringLiteral(".");
    QString usdCurrencySymbol = QStringLiteral("$");
    QString usdCurrencyCode = QStringLiteral("USD");
    QString usdCurrencyPosition = QStringLiteral("Prefix");
    int usdDecimalPlaces = 2;
    QString usdThousandSeparator = QStringLiteral(",");
    QString usdDecimalSeparator = QStringLiteral(".");

    // Bank QR and payment gateway
    QString khqrMerchantId;   // installation "khqrMerchantId" until the settings load
    QString khqrMerchantName; // installation "khqrMerchantName" until the settings load
    QString abaMerchantId;
    QString abaPublicKey; // a secret: never logged, stored only in protected form
    QString abaApiUrl;    // installation "abaApiUrl"
    QString abaFirstName;
    QString abaLastName;
    QString abaEmail;
    QString abaPhone;
    QString abaPurchaseType = QStringLiteral("purchase");
    QString abaPaymentOption = QStringLiteral("abapay_khqr");
    QString abaCallbackUrl;
    QString abaReturnDeeplink;
    QString abaCustomFields;
    QString abaReturnParams;
    QString abaPayout;
    int abaLifetime = 6;
    QString abaQrImageTemplate = QStringLiteral("template3_color");

    // Printing, label printer and scanner
    QList<PrinterLocationConfig> printerLocationConfigs;
    QStringList printerLocations;
    QString labelPrinterLanguage = QStringLiteral("TSPL");
    double labelPrinterWidth = 50.0;
    double labelPrinterHeight = 30.0;
    double labelPrinterShiftX = 0.0;
    bool orderTicketPrintLogo = true;
    bool orderTicketPrintLocationStoreName = true;
    bool orderTicketPrintTitle = true;
    bool printOrderWaitingNumber = false;
    QString printerServiceUrl;
    QString printerName = QStringLiteral("H10 Built-in Thermal");
    int printerPaperWidth = 58;
    bool printerAutoPrint = false;
    QString printerConnectionType = QStringLiteral("H10");
    QString printerIpAddress;
    int printerPort = 9100;
    QString printerUsbDevice;
    QString printerBluetoothDevice;
    QString scannerConnectionType = QStringLiteral("Keyboard Emulation");
    QString scannerBroadcastAction = QStringLiteral("com.kirralo.scan");

    // Layout records (the sales-history report layout joins them with its record type)
    KitchenOrderTemplateConfig kitchenOrderTemplate;
    ReceiptTemplateConfig receiptTemplate;

    // ------------------------------------------------------------------------------------
    // Store, theme and language (pos_state.cpp)
    // ------------------------------------------------------------------------------------
    void notify() { emit changed(); }

    void toggleTheme(); // never raises; notifies whether or not the value was stored
    // Switches, notifies, then stores; false (logged) when storing failed.
    bool setLanguage(const QString& code);

    // ------------------------------------------------------------------------------------
    // Start-up load and reload (pos_state_loading.cpp)
    // ------------------------------------------------------------------------------------
    // The full load; false when no client code is stored or a step failed. Asked for while a
    // load runs, it waits for that one, runs once more after it and answers its own result
    // (several such requests share that one further run).
    QCoro::Task<bool> loadInitialData();
    QCoro::Task<void> refreshMenuData(); // never raises
    bool isLoadRunning() const { return m_loadRunning; }
    // Whether this process has started the order hub link (once, at the end of a first load).
    static bool isHubStartedInProcess();

    // ------------------------------------------------------------------------------------
    // Local and back-office settings (pos_state_settings.cpp, pos_state_store_profile.cpp)
    // ------------------------------------------------------------------------------------
    QCoro::Task<void> loadConfigSettings(); // never raises
    void _updateActiveStoreProfile();
    QCoro::Task<void> updateStoreLogoImage(QString address); // never raises
    // The hidden configuration dialog's save: stores the values, points the back-office client
    // at the address and reloads. An empty address is refused with an error text.
    QCoro::Task<ActionResult> saveConfigSettings(QString apiBaseUrl, bool autoPrint, QString bluetoothDevice,
                                                 QString connectionType, QString ipAddress, QString printerName,
                                                 int port, QString usbDevice, int paperWidth,
                                                 QString printerServiceUrl, QString scannerConnectionType);
    // The configuration access code (installation "configAccessCode", "5862" when unset).
    static QString configAccessCode();
    // The gateway's purchase address until the settings say otherwise (installation "abaApiUrl").
    static QString gatewayPurchaseUrl();
    // One list per terminal, stored under "printer_location_configs"; notifies.
    void savePrinterLocationConfigs(const QList<PrinterLocationConfig>& configs);

    // ------------------------------------------------------------------------------------
    // Print routing, printer transports, cash drawer and labels (pos_state_printing.cpp)
    // ------------------------------------------------------------------------------------
    // Labels for every unit on the Label Printer, the document on the Cashier Printer, then the
    // drawer after a printed document. True unless a label or the document failed; adds the
    // current layout records to the document when it lacks them. Never raises.
    QCoro::Task<bool> routePrintJobs(Json& document, bool isManual = false);
    // The four transports: render, send, log, answer true or false; never raise.
    QCoro::Task<bool> printNetworkReceipt(Json document, QString address, int port, bool isReceipt,
                                          bool is58mm = false);
    QCoro::Task<bool> printUsbSerialReceipt(Json document, QString port, bool isReceipt, bool is58mm = false);
    QCoro::Task<bool> printH10Receipt(Json document);
    QCoro::Task<bool> printBluetoothReceipt(Json document, QString address, PrinterLocationConfig location,
                                            bool is58mm, bool isReceipt);
    // The drawer pulse to the Cashier Printer; a failure is only a console line.
    QCoro::Task<void> openCashDrawer();
    // The job for one label: unit `unit` of `quantity`, in the label settings' language.
    QByteArray generateLabelBytes(const Json& item, int unit, int quantity, const Json& document) const;

    // ------------------------------------------------------------------------------------
    // PIN sign-in and sign-out (pos_state_signin.cpp)
    // ------------------------------------------------------------------------------------
    // True once signed in and reloaded; every failure is raised (ApiError text
    // "TOO_MANY_REQUESTS" for a rate-limit refusal) and leaves the store signed out as it was.
    QCoro::Task<bool> loginPinUser(QString pin);
    QCoro::Task<void> logoutUser(); // never raises

    // ------------------------------------------------------------------------------------
    // Roles, permissions and supervisor approval (pos_state_permissions.cpp)
    // ------------------------------------------------------------------------------------
    QCoro::Task<void> fetchCurrentUserPermissions(); // never raises
    bool hasPermission(const QString& name) const;
    bool isAdmin() const;
    bool isManager() const;
    bool isSupervisor() const;
    bool isCashier() const;
    QCoro::Task<bool> verifySupervisorPin(QString pin); // never raises
    // The supervisor override code (installation "supervisorOverrideCode", "7391" when unset).
    static QString supervisorOverrideCode();
    static const QStringList& supervisorPermissions();
    static const QStringList& cashierPermissions();

    // ------------------------------------------------------------------------------------
    // Tenant onboarding (pos_state_onboarding.cpp)
    // ------------------------------------------------------------------------------------
    // True when the directory knows the code; the back-office client then points at the
    // tenant. Raises only the directory's "TOO_MANY_REQUESTS".
    QCoro::Task<bool> verifyClientCodeOnly(QString code);
    // Stores the binding (client code, address, branch) and runs the start-up load. When the
    // binding cannot be stored nothing moves on: the result carries the error text and the
    // onboarding screen stays.
    QCoro::Task<ActionResult> finalizeOnboarding(QString code, QString branchId);
    QCoro::Task<void> resetClientCode(); // never raises

    // ------------------------------------------------------------------------------------
    // Bills, reprints and membership receipts (pos_state_bill.cpp)
    // ------------------------------------------------------------------------------------
    // A past order's receipt again, through routing as a manual print. Never raises; an order
    // holding a value of the wrong type prints nothing.
    QCoro::Task<void> reprintOrderReceipt(Json order);
    // Straight to the Cashier Printer's transport: no labels, no drawer. Never raises.
    QCoro::Task<void> printMembershipReceipt(QString activityType, QString cardNumber, QString customerName,
                                             QString customerPhone, std::optional<QString> notes, double amount,
                                             double balanceAfter, double balanceBefore, QString paymentMethod,
                                             std::optional<QString> referenceNo = std::nullopt);

    // ------------------------------------------------------------------------------------
    // Money (pos_state_money.cpp)
    // ------------------------------------------------------------------------------------
    double roundToBaseCurrency(double value) const;

    // Money texts: every amount shown or printed goes through these.
    QString formatPrice(double amount) const;          // base currency
    QString formatSecondaryPrice(double amount) const; // an amount already in the other currency
    QString formatPriceForCurrency(const QString& currencyCode, double amount) const;
    QString formatDualPrice(double amount) const;      // "$2,500.50 / 10,002,000 ៛"
    // A chosen modifier as kitchen tickets and receipts show it: "Cheese (+$0.50)".
    QString modifierText(const CartItemModifier& modifier) const;

signals:
    void changed();

private:
    void initDefaults();
    QCoro::Task<bool> _runInitialLoad();
    QCoro::Task<void> _applySystemSettings(std::optional<Json> reply);
    void _initSignalRListener();
    void _rejoinHub();
    QCoro::Task<bool> _loadWithPendingRerun();

    std::unique_ptr<QTemporaryDir> m_scratchDir;
    std::unique_ptr<PreferenceStore> m_preferences;
    QNetworkAccessManager* m_network = nullptr;
    // The parts are children of this store; the tables come before the layouts that read them.
    ActiveOrder* m_order = nullptr;
    Catalogue* m_catalogue = nullptr;
    Tables* m_tables = nullptr;
    TableLayoutStore* m_tableLayouts = nullptr;
    NotificationCenter* m_notifications = nullptr;
    Checkout* m_checkout = nullptr;
    Shifts* m_shifts = nullptr;
    Membership* m_membership = nullptr;
    Devices* m_devices = nullptr;
    int m_logoTimeoutMs = 5000;
    // Start-up loads run one at a time; callers wait for the run (generation) that serves them.
    bool m_loadRunning = false;
    bool m_loadRerunRequested = false;
    int m_loadGeneration = 0;
    int m_loadFinishedGeneration = 0;
    QHash<int, bool> m_loadResults;
    struct LoadWait;
    QList<std::coroutine_handle<>> m_loadWaiting;
};
