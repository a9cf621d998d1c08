#pragma once

// Nothing may be added to PosState but a new part (its class, its accessors and its member): an
// operation or a field goes into the part that owns its data, and a new subsystem is a new part.

#include "state/action_result.h"
#include "state/load_problems/load_problems.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>

class ActiveOrder;
class ApiService;
class Catalogue;
class Checkout;
class Devices;
class KhqrPayment;
class Membership;
class NotificationCenter;
class PendingWrites;
class PreferenceStore;
class SaleCompletion;
class SettingsLoad;
class StartupLoad;
class QTemporaryDir;
class Session;
class Shifts;
class StoreProfile;
class TableLayoutStore;
class Tables;
class TerminalSettings;
struct MoneyFormat;

// The one central store of the terminal. Screens receive it by reference, read its fields and
// change them only through its operations; every change that must be shown ends in one
// changed() signal ("notify"). It owns its parts (order(), tables(), catalogue() ...), each a
// QObject with its own changed() forwarded into this one and its files in a folder of its own
// (state/active_order/, state/tables/ ...); a part's header is included only where that part is
// used. Its own operations live in one file per family (pos_state_*.cpp).
class PosState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosState)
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

    using ActionResult = ::ActionResult;

    explicit PosState(QObject* parent = nullptr); // Options::scratch(): defaults only, nothing kept
    explicit PosState(const Options& options, QObject* parent = nullptr);
    ~PosState() override;

    // The branch number of the category filter and the tender read: the client's branch as a
    // whole number, 1 when absent or not one.
    int branchNumber() const;
    // "_" + the client's branch, "_1" when there is none.
    QString branchSuffix() const;

    PreferenceStore& preferences() const { return *m_preferences; }
    // The store's one client of the back office; its parts call the endpoints through it.
    ApiService& api() const { return *m_api; }

    // The parts, each with its own changed() forwarded into this store's.
    TerminalSettings& settings() const { return *m_settings; }
    StoreProfile& profile() const { return *m_profile; }
    // The active store profile's money texts: every amount shown or printed is written with them.
    MoneyFormat money() const;
    Session& session() const { return *m_session; }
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
    // What the start-up load could not read and the local files set aside, said once each.
    LoadProblems& loadProblems() { return *m_loadProblems; }
    const LoadProblems& loadProblems() const { return *m_loadProblems; }
    KhqrPayment& khqr() { return *m_khqr; }
    const KhqrPayment& khqr() const { return *m_khqr; }
    // Writes that may still land (held sales, card movements, order writes), on disk.
    PendingWrites& pendingWrites() { return *m_pendingWrites; }
    const PendingWrites& pendingWrites() const { return *m_pendingWrites; }
    // Paying the cart and the outbox of sales the back office has not settled yet.
    SaleCompletion& saleCompletion() { return *m_saleCompletion; }
    const SaleCompletion& saleCompletion() const { return *m_saleCompletion; }

    bool isLoading = true; // a start-up load runs; a fresh store counts as loading

    void notify() { emit changed(); }

    // --- Start-up load and reload (the startupLoad() part) ---
    // The part that reads the back office's data at start and again on request.
    StartupLoad& startupLoad() { return *m_startupLoad; }
    const StartupLoad& startupLoad() const { return *m_startupLoad; }
    // Forwarded to startupLoad(), for the screens and parts that reload.
    QCoro::Task<bool> loadInitialData();
    QCoro::Task<void> refreshMenuData(); // never raises
    void rejoinHub();

    // --- Local and back-office settings read, applied and stored (the settingsLoad() part) ---
    SettingsLoad& settingsLoad() { return *m_settingsLoad; }
    const SettingsLoad& settingsLoad() const { return *m_settingsLoad; }

    // --- Reprints (pos_state_bill.cpp) ---
    // A past order's receipt again, through routing as a manual print. Never raises; an order
    // holding a value of the wrong type prints nothing.
    QCoro::Task<void> reprintOrderReceipt(Json order);

    // --- Money (pos_state_money.cpp) ---
    double roundToBaseCurrency(double value) const;

signals:
    void changed();

private:
    std::unique_ptr<QTemporaryDir> m_scratchDir;
    std::unique_ptr<PreferenceStore> m_preferences;
    std::unique_ptr<ApiService> m_api;
    std::unique_ptr<TerminalSettings> m_settings;
    std::unique_ptr<StoreProfile> m_profile;
    std::unique_ptr<Session> m_session;
    // The parts are children of this store; the tables come before the layouts that read them,
    // and the sale completion before the order it pays, so that it goes first.
    PendingWrites* m_pendingWrites = nullptr;
    SaleCompletion* m_saleCompletion = nullptr;
    ActiveOrder* m_order = nullptr;
    Catalogue* m_catalogue = nullptr;
    Tables* m_tables = nullptr;
    TableLayoutStore* m_tableLayouts = nullptr;
    NotificationCenter* m_notifications = nullptr;
    Checkout* m_checkout = nullptr;
    Shifts* m_shifts = nullptr;
    Membership* m_membership = nullptr;
    Devices* m_devices = nullptr;
    KhqrPayment* m_khqr = nullptr;
    LoadProblems* m_loadProblems = nullptr;
    // Made after the load problems they note in; the start-up load calls the settings part.
    SettingsLoad* m_settingsLoad = nullptr;
    StartupLoad* m_startupLoad = nullptr;
};
