/*
 * Binds the terminal to a tenant and releases it again. verifyClientCodeOnly() looks a code up and
 * leaves the tenant's address in the API client, where fetchBranches() uses it and
 * finalizeOnboarding() reads it back to store it with the code and the branch. The address is not
 * passed as a parameter, so the check must come before the other two. A reset clears the code and
 * reuses the sign-out path.
 */
#include "state/session/session.h"

#include "state/pos_state.h"

#include "models/json_read.h"
#include "services/api_service.h"
#include "shell/environment_config.h"
#include "shell/log_categories.h"
#include "state/preference_store/preference_store.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QPointer>

using Pref = TerminalSettings::Pref;

QCoro::Task<Session::ClientCodeCheck> Session::verifyClientCodeOnly(QString code)
{
    // " abc " is looked up as "ABC". finalizeOnboarding() normalizes the same way, so the code
    // stored is the code that was checked.
    const QString asked = code.trimmed().toUpper();
    // A dot segment names no entry of the directory (the client refuses to send it).
    if (asked == QLatin1String(".") || asked == QLatin1String(".."))
        co_return ClientCodeCheck::unknown;
    std::optional<nlohmann::ordered_json> record;
    try {
        record = co_await m_state.api().lookupClient(asked);
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        qCDebug(lcState).noquote() << QStringLiteral("Error verifying client code only: ") + text;
        if (text.contains(QLatin1String("TOO_MANY_REQUESTS")))
            throw;
        co_return ClientCodeCheck::unreadable;
    }
    if (!record || !record->is_object())
        co_return ClientCodeCheck::unknown;
    const nlohmann::ordered_json* index = nullptr;
    // The first spelling that holds a value wins, and null counts as missing: a null "clientIndex"
    // beside a "ClientIndex" of 3 gives 3. With neither, the index stays 0 and the code is still
    // known.
    for (const char* key : {"clientIndex", "ClientIndex"}) {
        const auto it = record->find(key);
        if (it != record->end() && !it->is_null()) {
            index = &*it;
            break;
        }
    }
    int clientIndex = 0;
    if (index) {
        // An index that is present but unreadable ends the check before the client is pointed at
        // another address.
        const std::optional<int> read = JsonRead::checkedNumber<int>(*index);
        if (!read) {
            qCDebug(lcState).noquote() << QStringLiteral(
                "Error verifying client code only: The client index is not a whole number");
            co_return ClientCodeCheck::unknown;
        }
        clientIndex = *read;
    }
    m_state.api().setBaseUrl(m_state.api().normalizeUrl(EnvironmentConfig::getApiUrlForClientIndex(clientIndex)));
    co_return ClientCodeCheck::known;
}

QCoro::Task<QList<Session::Json>> Session::fetchBranches() { co_return co_await m_state.api().fetchBranches(); }

QCoro::Task<ActionResult> Session::finalizeOnboarding(QString code, QString branchId)
{
    QPointer<Session> self(this);
    const QString normalized = code.trimmed().toUpper();
    // The binding is stored first and whole; when that fails nothing moves on and the
    // onboarding screen shows the reason.
    try {
        m_state.preferences().open();
        m_state.settings().apply({
            {Pref::clientCode, PreferenceValue(normalized)},
            {Pref::apiBaseUrl, PreferenceValue(m_state.api().baseUrl())},
            {Pref::branchId, PreferenceValue(branchId)},
        });
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error finalizing onboarding: ") + QString::fromUtf8(error.what());
        co_return ActionResult::failure(QString::fromUtf8(error.what()));
    }

    // Set before changed() is emitted, so that listeners reading the state find it loading.
    m_state.isLoading = true;
    clientCode = normalized;
    m_state.api().setBranchId(branchId);
    emit changed();
    // A terminal bound anew keeps its one hub link, which must now serve the new branch.
    m_state.rejoinHub();

    co_await m_state.loadInitialData();
    // The binding was stored before the wait, so the result is a success even if the session has
    // gone; m_state may no longer be reached through it.
    if (!self)
        co_return ActionResult::success();
    m_state.isLoading = false;
    emit changed();
    co_return ActionResult::success();
}

QCoro::Task<void> Session::resetClientCode()
{
    // Cleared before _signOut() emits its signals, so receivers already see the terminal without a
    // code. The three binding values go into the same apply() as the signed-out employee.
    clientCode.clear();
    _signOut(QStringLiteral("Error resetting client code: "),
             {
                 {Pref::clientCode, std::nullopt},
                 {Pref::apiBaseUrl, std::nullopt},
                 {Pref::branchId, std::nullopt},
             });
    co_return;
}
