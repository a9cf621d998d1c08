#include "state/settings_load/settings_load.h"

#include "shell/log_categories.h"
#include "state/load_problems/load_problems.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/system_settings_reply.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QPointer>
#include <stdexcept>

namespace {
using Json = nlohmann::ordered_json;

// The reply as logged: its shape, never its values (the gateway key and the store's own texts
// are no business of a log).
QString replySummary(const std::optional<Json>& reply)
{
    if (!reply)
        return QStringLiteral("null");
    if (!reply->is_object())
        return QStringLiteral("not a JSON object");
    return QStringLiteral("an object of %1 keys").arg(reply->size());
}
} // namespace

QCoro::Task<void> SettingsLoad::applySystemSettings(std::optional<Json> reply)
{
    qCDebug(lcState).noquote() << QStringLiteral("Settings fetched: ") + replySummary(reply);
    if (!reply)
        co_return;
    if (!reply->is_object())
        throw std::runtime_error("The settings reply is not a JSON object");
    TerminalSettings& settings = m_state.settings();
    StoreProfile& profile = m_state.profile();
    SystemSettingsReply read(*reply);
    settings.readPrinterLocations(read);

    m_state.preferences().open();
    // Every value read goes to its field and into one batch of preference changes; the batch is
    // written when the reply has been read, and also when a later key fails, so what was
    // applied before that key stays stored. The logo is fetched once its address is stored. A
    // preference file that cannot be written does not undo what was read: the fields hold it
    // for this session, and the cashier is told it was not saved.
    QString notSaved;
    const auto flush = [&] {
        if (const QString why = read.flushInto(settings); notSaved.isEmpty())
            notSaved = why;
    };
    QPointer<SettingsLoad> self(this); // a part of the store: it goes with the store
    try {
        profile.readStoreTexts(read);
        flush();
        co_await profile.updateStoreLogoImage(profile.storeLogo);
        if (!self)
            co_return;
        QString webOrderBaseUrl = m_state.tables().dineInWebOrderBaseUrl();
        read.read("dineInWebOrderBaseUrl", webOrderBaseUrl, TerminalSettings::Pref::dineInWebOrderBaseUrl);
        m_state.tables().takeSettings({.dineInWebOrderBaseUrl = webOrderBaseUrl});
        settings.readGateway(read);
        profile.readMoneyTexts(read);
        settings.readSaleRules(read);
    } catch (...) {
        flush();
        if (!notSaved.isEmpty())
            m_state.loadProblems().preferencesNotSaved(notSaved);
        throw;
    }
    flush();
    if (!notSaved.isEmpty())
        m_state.loadProblems().preferencesNotSaved(notSaved);
    profile.activate();
}
