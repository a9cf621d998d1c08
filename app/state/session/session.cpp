/*
 * Moves the terminal between signed in and signed out, and restores the binding and the employee
 * from the preference store. A PIN sign-in goes from the server's reply, through a check of its
 * shape, into the store and only then into the members; the permissions and the initial load
 * follow. Sign-out goes the other way round: memory is cleared first, so a store that fails cannot
 * keep the cashier signed in there. Both directions advance m_signIns, against which late answers
 * are matched.
 */
#include "state/session/session.h"

#include "state/pos_state.h"

#include "services/api_service.h"
#include "shell/environment_config.h"
#include "shell/log_categories.h"
#include "state/load_problems/load_problems.h"
#include "state/preference_store/preference_store.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QDir>

#include <QPointer>

namespace {
using Json = nlohmann::ordered_json;

// A missing key and a JSON null both give an empty text. Another value that is not a string gives
// its JSON text, so the number 42 becomes "42" instead of raising.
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

} // namespace

using Pref = TerminalSettings::Pref;

Session::Session(PosState& state) : m_state(state)
{
    cashierId = state.settings().defaultText(Pref::cashierId);
    // A lockout still running in that file is taken up right here. The changed() it emits reaches
    // nobody yet, so whoever connects later must read the state first.
    m_supervisorLockout.persistTo(
        QDir(state.preferences().folder()).filePath(QStringLiteral("supervisor_lockout.json")));
}

void Session::forgetEmployee()
{
    // Makes every SignIn handed out earlier stale, even when the same cashier comes back: asked in
    // number 3, the sign-out makes it 4 and the next sign-in 5.
    ++m_signIns;
    isLoggedIn = false;
    loggedInUserFullName.clear();
    cashierId = m_state.settings().defaultText(Pref::cashierId);
    roles.clear();
}

void Session::loadBinding()
{
    TerminalSettings& settings = m_state.settings();
    const PreferenceStore& prefs = settings.store();
    const bool dev = EnvironmentConfig::isDev();
    clientCode = settings.text(Pref::clientCode);
    if (dev && clientCode.isEmpty()) {
        clientCode = QStringLiteral("DEV");
        settings.write(Pref::clientCode, clientCode);
    }

    const QString storedUrl = settings.text(Pref::apiBaseUrl);
    // The kind tells a stored text from none: a stored empty address is used as it stands, and
    // only a missing or differently typed one gives way to the environment's.
    const bool hasUrl = prefs.kindOf(settings.storedKey(Pref::apiBaseUrl)) == PreferenceStore::Kind::text;
    ApiService& api = m_state.api();
    api.setBaseUrl(hasUrl ? storedUrl : EnvironmentConfig::defaultApiBaseUrl());

    // The same distinction for the branch: nullopt when no text is stored, an empty text when an
    // empty one is. The development default below treats both as unset.
    const bool hasBranch = prefs.kindOf(settings.storedKey(Pref::branchId)) == PreferenceStore::Kind::text;
    api.setBranchId(hasBranch ? std::optional<QString>(settings.text(Pref::branchId)) : std::nullopt);
    if (dev && (!api.branchId() || api.branchId()->isEmpty())) {
        api.setBranchId(QStringLiteral("1"));
        settings.write(Pref::branchId, *api.branchId());
    }
}

void Session::loadEmployee()
{
    const TerminalSettings& settings = m_state.settings();
    isLoggedIn = settings.flag(Pref::isLoggedIn);
    cashierId = settings.text(Pref::cashierId);
    loggedInUserFullName = settings.text(Pref::loggedInUserFullName);
    roles = settings.list(Pref::currentUserRoles);
    permissions = settings.list(Pref::currentUserPermissions);
}

QCoro::Task<bool> Session::loginPinUser(QString pin)
{
    // The session may be destroyed while a request is awaited, so this is tested after each wait
    // before a member is touched.
    QPointer<Session> self(this);
    // A sign-in stores a dozen values (the cashier, the permissions, the settings and caches the
    // load reads): memory takes each at once and the file follows in one write, off the window's
    // thread, when the sign-in ends.
    PreferenceStore::Burst burst = m_state.preferences().holdWrites();
    try {
        const Json reply = co_await m_state.api().loginPin(pin);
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
        // Trimming covers a missing part: "Ana" without a last name gives "Ana " and then "Ana".
        // With both missing only the space is left, which trims to empty, and the user name serves
        // instead.
        QString fullName =
            (textOrEmpty(reply, "firstName") + QLatin1Char(' ') + textOrEmpty(reply, "lastName")).trimmed();
        if (fullName.isEmpty())
            fullName = user;
        QStringList newRoles;
        if (const auto it = reply.find("roles"); it != reply.end() && !it->is_null()) {
            if (!it->is_array())
                throw std::runtime_error("The sign-in reply's roles are not a list");
            for (const Json& role : *it)
                newRoles << elementText(role);
        }

        // The signed-in state is taken whole or not at all; only then does the store change.
        m_state.preferences().open();
        // If this raises, the members below are still untouched. The permissions are stored empty
        // because the previous employee's must not pass to the new one.
        m_state.settings().apply({
            {Pref::isLoggedIn, PreferenceValue(true)},
            {Pref::cashierId, PreferenceValue(user)},
            {Pref::loggedInUserFullName, PreferenceValue(fullName)},
            {Pref::currentUserRoles, PreferenceValue(newRoles)},
            {Pref::currentUserPermissions, PreferenceValue(QStringList())},
        });
        ++m_signIns;
        isLoggedIn = true;
        cashierId = user;
        loggedInUserFullName = fullName;
        roles = newRoles;
        permissions.clear();
        // Until a table is read, hasPermission() answers from the built-in lists of the new roles.
        permissionsLoaded = false;

        // Must come after the roles are set, since it gathers the permissions by them.
        co_await fetchCurrentUserPermissions();
        if (!self)
            co_return false;
        co_await m_state.loadInitialData();
        // The sign-in does not wait for the file: it returns true while the write may still be
        // running, and a failure is reported later. Passing the session as context drops the
        // callback if the session is gone by then.
        if (self)
            burst.end().then(this, [this](const QString& why) {
                if (!why.isEmpty())
                    m_state.loadProblems().preferencesNotSaved(why);
            });
        co_return true;
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("PIN Login failed: ") + QString::fromUtf8(error.what());
        throw;
    }
}

QCoro::Task<void> Session::logoutUser()
{
    _signOut(QStringLiteral("Error logging out: "), {});
    co_return;
}

void Session::_signOut(const QString& failure, const QList<TerminalSettings::Change>& alsoForget)
{
    QPointer<Session> self(this);
    forgetEmployee();
    // Emitted after the employee is forgotten, so receivers that read the session already find
    // nobody signed in.
    emit signedOut();
    try {
        m_state.preferences().open();
        QList<TerminalSettings::Change> changes = alsoForget;
        // The cashierId stored here is already the placeholder that forgetEmployee() put in place.
        // Appending to alsoForget lets both sets of changes go into one apply().
        changes += {
            {Pref::isLoggedIn, PreferenceValue(false)},
            {Pref::cashierId, PreferenceValue(cashierId)},
            {Pref::loggedInUserFullName, PreferenceValue(QString())},
            {Pref::currentUserRoles, PreferenceValue(QStringList())},
        };
        m_state.settings().apply(changes);
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << failure + QString::fromUtf8(error.what());
    }
    if (self)
        emit changed(); // signed out in memory even when the store could not be written
}
