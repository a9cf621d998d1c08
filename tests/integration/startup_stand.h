#pragma once

#include "integration_fixture.h"
#include "services/api_service.h"
#include "services/hub_connection.h"
#include "services/signalr_service.h"
#include "shell/installation_settings.h"
#include "state/pos_state.h"
#include "state/session/session.h"

#include <QList>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

// What the start-up programs stand on beside the kit: an installation that names the stand-in,
// a hub that tries again within moments, and terminals bound to the demo tenant's first branch.
// A test class takes it beside QObject.
class StartupStand {
protected:
    using Json = nlohmann::ordered_json;

    IntegrationFixture m_env;
    BackofficeFixture& m_backoffice = m_env.backoffice();

    // Before each case (init): the kit's own preparation, and the first time the installation.
    bool prepare()
    {
        if (!m_env.prepare())
            return false;
        if (!m_installationAimed) {
            InstallationSettings::setForTesting({{QStringLiteral("environment"), QStringLiteral("prod")},
                                                 {QStringLiteral("apiUrl"), m_backoffice.apiUrl()}});
            SignalRService::instance()->setTimings({50, 50}, 100);
            m_installationAimed = true;
        }
        return true;
    }

    // A terminal on the case's store folder, bound to the demo tenant's first branch.
    std::unique_ptr<PosState> boundState()
    {
        m_env.bindStore();
        return std::make_unique<PosState>(PosState::Options::quiet(m_env.storeDir()));
    }
    // A bound store aimed at the stand-in, signed in as a cashier of its own: the stand-in keeps
    // open shifts for the whole program, so each case opens them for a cashier of its own.
    std::unique_ptr<PosState> cashierState(const QString& cashierId)
    {
        auto state = boundState();
        m_backoffice.aim(state->api());
        state->session().cashierId = cashierId;
        return state;
    }
    QList<Json> requestsTo(const char* method, const QString& path)
    {
        QList<Json> found;
        for (const Json& entry : m_backoffice.settledJournal())
            if (entry["method"] == method && QString::fromStdString(entry["path"].get<std::string>()) == path)
                found.append(entry);
        return found;
    }

private:
    bool m_installationAimed = false;
};
