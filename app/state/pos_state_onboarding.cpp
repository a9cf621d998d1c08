/*
 * Binds the terminal to a client and a branch, and undoes that binding. Verifying a code points
 * ApiService at the client's address. Finalizing stores whatever address ApiService holds at that
 * moment, so verification has to come first. Resetting clears the binding and the login, in memory
 * and in the preferences.
 */
#include "state/pos_state.h"

#include "services/api_service.h"
#include "shell/environment_config.h"
#include "state/active_order.h"
#include "state/preference_store.h"
#include "state/shifts.h"
#include "state/state_console.h"

#include <QPointer>

// An unknown code and ordinary failures both give false. Only an error whose text contains
// TOO_MANY_REQUESTS is thrown on, so the caller can tell it from a wrong code.
QCoro::Task<bool> PosState::verifyClientCodeOnly(QString code)
{
    try {
        const std::optional<Json> record = co_await ApiService::lookupClient(code.trimmed().toUpper());
        if (!record || !record->is_object())
            co_return false;
        const Json* index = nullptr;
        // The first spelling with a non-null value wins: clientIndex null and ClientIndex 3 gives
        // 3. The pointer refers into record, which stays alive until the coroutine ends.
        for (const char* key : {"clientIndex", "ClientIndex"}) {
            const auto it = record->find(key);
            if (it != record->end() && !it->is_null()) {
                index = &*it;
                break;
            }
        }
        // A record with no index under either spelling uses index 0.
        int clientIndex = 0;
        if (index) {
            if (!index->is_number_integer())
                throw std::runtime_error("The client index is not a whole number");
            clientIndex = index->get<int>();
        }
        ApiService::setBaseUrl(ApiService::normalizeUrl(EnvironmentConfig::getApiUrlForClientIndex(clientIndex)));
        co_return true;
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        stateConsole(QStringLiteral("Error verifying client code only: ") + text);
        if (text.contains(QLatin1String("TOO_MANY_REQUESTS")))
            throw;
    }
    co_return false;
}

QCoro::Task<PosState::ActionResult> PosState::finalizeOnboarding(QString code, QString branchId)
{
    // The store can be destroyed while the load is awaited; the members are touched afterwards
    // only if this pointer is still set.
    QPointer<PosState> self(this);
    const QString normalized = code.trimmed().toUpper();
    // The binding is stored first and whole; when that fails nothing moves on and the
    // onboarding screen shows the reason.
    try {
        m_preferences->open();
        m_preferences->apply({
            {QStringLiteral("client_code"), PreferenceValue(normalized)},
            {QStringLiteral("api_base_url"), PreferenceValue(ApiService::baseUrl())},
            {QStringLiteral("branch_id"), PreferenceValue(branchId)},
        });
    } catch (const std::exception& error) {
        stateConsole(QStringLiteral("Error finalizing onboarding: ") + QString::fromUtf8(error.what()));
        co_return ActionResult::failure(QString::fromUtf8(error.what()));
    }

    isLoading = true;
    clientCode = normalized;
    // Set before the hub is joined again and the data is loaded, as both come after the switch to
    // the new branch.
    ApiService::branchId = branchId;
    notify();
    // A terminal bound anew keeps its one hub link, which must now serve the new branch.
    _rejoinHub();

    // The result of the load is not looked at: the binding is already stored, so onboarding counts
    // as done.
    co_await loadInitialData();
    if (!self)
        co_return ActionResult::success();
    isLoading = false;
    notify();
    co_return ActionResult::success();
}

QCoro::Task<void> PosState::resetClientCode()
{
    QPointer<PosState> self(this);
    try {
        // Memory is cleared before the preferences are written, so the user is logged out here
        // even when the write fails.
        clientCode.clear();
        isLoggedIn = false;
        loggedInUserFullName.clear();
        cashierId = QStringLiteral("Brisvel_Cashier_1");
        roles.clear();
        shifts().activeShift.reset();
        m_preferences->open();
        // The three binding keys are left without a value, while the login keys get the same
        // logged-out values as the members above.
        m_preferences->apply({
            {QStringLiteral("client_code"), std::nullopt},
            {QStringLiteral("api_base_url"), std::nullopt},
            {QStringLiteral("branch_id"), std::nullopt},
            {QStringLiteral("is_logged_in"), PreferenceValue(false)},
            {QStringLiteral("cashier_id"), PreferenceValue(QStringLiteral("Brisvel_Cashier_1"))},
            {QStringLiteral("logged_in_user_full_name"), PreferenceValue(QString())},
            {QStringLiteral("current_user_roles"), PreferenceValue(QStringList())},
        });
        order().clearCart();
        if (!self)
            co_return;
        notify();
    } catch (const std::exception& error) {
        stateConsole(QStringLiteral("Error resetting client code: ") + QString::fromUtf8(error.what()));
        if (self)
            notify();
    }
}
