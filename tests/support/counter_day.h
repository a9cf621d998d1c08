#pragma once

#include "integration_fixture.h"
#include "printing/printer_location_config.h"
#include "shell/installation_settings.h"
#include "state/preference_store/preference_store.h"

#include <QList>

#include <nlohmann/json.hpp>

// A text field of a back-office record, empty when it holds no text.
inline QString recordText(const nlohmann::ordered_json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}
// An id as the back office writes it: a number, or a number in text.
inline int recordId(const nlohmann::ordered_json& value)
{
    return value.is_number() ? value.get<int>() : recordText(value).toInt();
}

// A day at the counter through the real root view: the terminal is installed against the stand-in
// (its addresses, the store's folder) and its printers were set up before the day.
inline void installCounterDay(IntegrationFixture& env, const QList<PrinterLocationConfig>& printers)
{
    BackofficeFixture& backoffice = env.backoffice();
    InstallationSettings::setForTesting(
        {{QStringLiteral("environment"), QStringLiteral("prod")},
         {QStringLiteral("clientDirectoryUrl"), backoffice.rootUrl() + QStringLiteral("/directory/api")},
         {QStringLiteral("tenantApiUrl"), backoffice.apiUrl()},
         {QStringLiteral("apiUrl"), backoffice.apiUrl()},
         {QStringLiteral("dataDir"), env.storeDir()}});
    PreferenceStore preferences(env.storeDir());
    preferences.open();
    preferences.setText(QStringLiteral("printer_location_configs"),
                        QString::fromStdString(PrinterLocationConfig::listToJson(printers).dump()));
}
