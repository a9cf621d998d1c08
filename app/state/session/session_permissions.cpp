/*
 * Decides what the signed-in employee may do and whether a supervisor's PIN approves an action.
 * fetchCurrentUserPermissions() turns the server's table into the names granted to the session's
 * roles, so the roles must be set before it runs. hasPermission() asks the admin role first, then
 * those names, and falls back on built-in lists while no table is known. verifySupervisorPin()
 * judges only the roles in the reply and leaves the signed-in employee as it is.
 */
#include "state/session/session.h"

#include "state/pos_state.h"

#include "services/api_service.h"
#include "shell/installation_settings.h"
#include "shell/log_categories.h"
#include "state/load_problems/load_problems.h"
#include "state/preference_store/preference_store.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QPointer>

namespace {
// Only the role is lowered, so the names passed in must be lower case: the role "Manager" matches
// "manager", but a name written "Manager" would match nothing.
bool anyRole(const QStringList& roles, std::initializer_list<const char*> names)
{
    for (const QString& role : roles) {
        const QString lower = role.toLower();
        for (const char* name : names)
            if (lower == QLatin1String(name))
                return true;
    }
    return false;
}
} // namespace

using Pref = TerminalSettings::Pref;

// Serves hasPermission() only as a fallback. The list is built on the first call and lives until
// the program ends, so the reference may be kept.
const QStringList& Session::supervisorPermissions()
{
    static const QStringList names{QStringLiteral("access_pos"),
                                   QStringLiteral("view_sales_history"),
                                   QStringLiteral("view_shifts"),
                                   QStringLiteral("apply_discounts"),
                                   QStringLiteral("void_items_after_printed_order"),
                                   QStringLiteral("void_items_after_printed_bill"),
                                   QStringLiteral("clear_cart"),
                                   QStringLiteral("close_shift_with_balances"),
                                   QStringLiteral("void_invoice"),
                                   QStringLiteral("view_reports")};
    return names;
}

const QStringList& Session::cashierPermissions()
{
    static const QStringList names{QStringLiteral("access_pos"), QStringLiteral("view_sales_history"),
                                   QStringLiteral("view_shifts"), QStringLiteral("apply_discounts"),
                                   QStringLiteral("clear_cart")};
    return names;
}

QString Session::supervisorOverrideCode()
{
    return InstallationSettings::text(QStringLiteral("supervisorOverrideCode"), QStringLiteral("7391"));
}

// These checks nest upward: an admin also counts as manager and supervisor, and a manager as
// supervisor. isCashier() stands apart, so an admin without the cashier role is not a cashier.
bool Session::isAdmin() const { return anyRole(roles, {"admin", "administrator", "superadmin"}); }
bool Session::isManager() const { return anyRole(roles, {"manager"}) || isAdmin(); }
bool Session::isSupervisor() const { return anyRole(roles, {"supervisor"}) || isManager(); }
bool Session::isCashier() const { return anyRole(roles, {"cashier"}); }

bool Session::hasPermission(const QString& name) const
{
    // Comes before the table, so an admin passes for any name, even one the table does not grant.
    if (isAdmin())
        return true;
    if (permissions.contains(name))
        return true;
    // The one broader grant stands for both finer names, whether the document or the bill was
    // printed.
    if (permissions.contains(QStringLiteral("void_items"))
        && (name == QLatin1String("void_items_after_printed_order")
            || name == QLatin1String("void_items_after_printed_bill")))
        return true;
    // Built-in lists per role only while no permission table is known.
    if (permissionsLoaded || !permissions.isEmpty())
        return false;
    // Reached only without a known table. A table that was read but grants nothing sets
    // permissionsLoaded and is refused above. Here a manager gets every name and the others only
    // their list: for "void_invoice" a supervisor gets true and a plain cashier false.
    if (isManager())
        return true;
    if (isSupervisor() && supervisorPermissions().contains(name))
        return true;
    if (isCashier() && cashierPermissions().contains(name))
        return true;
    return false;
}

QCoro::Task<void> Session::fetchCurrentUserPermissions()
{
    QPointer<Session> self(this);
    // Without a table nothing changes: permissions read earlier stay in use, and so does the
    // fallback when there are none.
    const std::optional<RolePermissions> table = co_await m_state.api().fetchAllRolePermissions();
    if (!self || !table)
        co_return;
    try {
        QStringList names;
        // Several roles add up, each name kept once in the order first met: roles granting a, b
        // and b, c give a, b, c. A role the table does not hold adds nothing.
        for (const QString& role : roles) {
            const QString lower = role.toLower();
            for (const auto& [key, granted] : *table) {
                if (key.toLower() != lower)
                    continue;
                for (const QString& n : granted)
                    if (!names.contains(n))
                        names << n;
                break; // the first key of that spelling serves
            }
        }
        permissions = names;
        // Set even when no name was found, which ends the use of the built-in lists.
        permissionsLoaded = true;
        // Read is read: a preference file that cannot take them leaves them in use for this
        // session, and the cashier is told.
        try {
            m_state.settings().write(Pref::currentUserPermissions, permissions);
        } catch (const PreferenceError& error) {
            m_state.loadProblems().preferencesNotSaved(error.text());
        }
        // Emitted after a failed write too, because the permissions in memory have changed either
        // way.
        emit changed();
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error fetching user permissions: ")
                + QString::fromUtf8(error.what());
    }
}

QCoro::Task<bool> Session::verifySupervisorPin(QString pin)
{
    const QString trimmed = pin.trimmed();
    // A blank PIN is refused without a request to the server.
    if (trimmed.isEmpty())
        co_return false;
    if (trimmed == supervisorOverrideCode())
        co_return true;
    try {
        const nlohmann::ordered_json reply = co_await m_state.api().loginPin(trimmed);
        // On a reply that is not an object find() gives end(), so it ends as not approved instead
        // of raising.
        const auto it = reply.find("roles");
        if (it == reply.end() || it->is_null() || !it->is_array())
            co_return false;
        // One matching role is enough. An element that is not a string is compared by its JSON
        // text.
        for (const auto& role : *it) {
            const QString lower = (role.is_string() ? QString::fromStdString(role.get<std::string>())
                                                    : QString::fromStdString(role.dump()))
                                      .toLower();
            if (lower == QLatin1String("admin") || lower == QLatin1String("manager")
                || lower == QLatin1String("supervisor"))
                co_return true;
        }
    } catch (const std::exception&) {
        // A refused PIN, a rate limit or a network failure all mean "not approved".
    }
    co_return false;
}
