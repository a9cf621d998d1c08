/*
 * Signs a cashier in by PIN and out again, keeping the fields in memory and the stored preferences
 * in step. Sign-in checks the whole reply, writes the preferences in one batch, sets the fields,
 * then fetches the permissions and loads the initial data. Sign-out clears the fields first and
 * writes the preferences after, and it reports its errors to the console instead of throwing.
 */
#include "state/pos_state.h"

#include "services/api_service.h"
#include "state/active_order.h"
#include "state/preference_store.h"
#include "state/shifts.h"
#include "state/state_console.h"

#include <QPointer>

namespace {
using Json = nlohmann::ordered_json;

QString textOrEmpty(const Json& reply, const char* key)
{
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

QString elementText(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

const QString kPlaceholderCashier = QStringLiteral("Brisvel_Cashier_1");
} // namespace

QCoro::Task<bool> PosState::loginPinUser(QString pin)
{
    // This object can be destroyed while a call is awaited, so self is tested after a wait before
    // a member is touched.
    QPointer<PosState> self(this);
    try {
        const Json reply = co_await ApiService::loginPin(pin);
        if (!self)
            co_return false;

        // Read the whole reply before anything changes, so a reply of the wrong shape leaves the
        // store exactly as it was.
        if (!reply.is_object())
            throw std::runtime_error("The sign-in reply is not a JSON object");
        QString user = QStringLiteral("Unknown");
        if (const auto it = reply.find("username"); it != reply.end() && !it->is_null()) {
            if (!it->is_string())
                throw std::runtime_error("The sign-in reply's username is not a text");
            user = QString::fromStdString(it->get<std::string>());
        }
        // Trimming drops the joining space when a part is missing: an empty first name and "Lee"
        // give "Lee". Two missing parts give an empty text, which falls back to the user name.
        QString fullName = (textOrEmpty(reply, "firstName") + QLatin1Char(' ') + textOrEmpty(reply, "lastName")).trimmed();
        if (fullName.isEmpty())
            fullName = user;
        QStringList newRoles;
        if (const auto it = reply.find("roles"); it != reply.end() && !it->is_null()) {
            if (!it->is_array())
                throw std::runtime_error("The sign-in reply's roles are not a list");
            for (const Json& role : *it)
                newRoles << elementText(role);
        }

        // The signed-in state is stored whole or not at all; only then does the store change.
        m_preferences->open();
        // The write comes before the fields are set, so if it throws they still hold the earlier
        // state. Permissions start out empty here and are fetched below.
        m_preferences->apply({
            {QStringLiteral("is_logged_in"), PreferenceValue(true)},
            {QStringLiteral("cashier_id"), PreferenceValue(user)},
            {QStringLiteral("logged_in_user_full_name"), PreferenceValue(fullName)},
            {QStringLiteral("current_user_roles"), PreferenceValue(newRoles)},
            {QStringLiteral("current_user_permissions"), PreferenceValue(QStringList())},
        });
        isLoggedIn = true;
        cashierId = user;
        loggedInUserFullName = fullName;
        roles = newRoles;
        permissions.clear();
        permissionsLoaded = false;

        co_await fetchCurrentUserPermissions();
        if (!self)
            co_return false;
        // The answer of the load is not used: sign-in counts as done even when it is false. No
        // test of self follows, as no member is touched after this.
        co_await loadInitialData();
        co_return true;
    } catch (const std::exception& error) {
        stateConsole(QStringLiteral("PIN Login failed: ") + QString::fromUtf8(error.what()));
        throw;
    }
}

QCoro::Task<void> PosState::logoutUser()
{
    QPointer<PosState> self(this);
    try {
        m_preferences->open();
        // Memory is cleared before the write, so a write that fails still leaves these fields
        // signed out.
        isLoggedIn = false;
        loggedInUserFullName.clear();
        cashierId = kPlaceholderCashier;
        roles.clear();
        shifts().activeShift.reset();
        m_preferences->apply({
            {QStringLiteral("is_logged_in"), PreferenceValue(false)},
            {QStringLiteral("cashier_id"), PreferenceValue(kPlaceholderCashier)},
            {QStringLiteral("logged_in_user_full_name"), PreferenceValue(QString())},
            {QStringLiteral("current_user_roles"), PreferenceValue(QStringList())},
        });
        order().clearCart();
        if (!self)
            co_return;
        notify();
    } catch (const std::exception& error) {
        stateConsole(QStringLiteral("Error logging out: ") + QString::fromUtf8(error.what()));
        if (self)
            notify(); // the store is signed out in memory either way
    }
}
