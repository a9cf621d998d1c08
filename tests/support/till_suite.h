#pragma once

#include "builders.h"
#include "integration_fixture.h"
#include "services/rfid_nfc_service.h"
#include "shell/app_fonts.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"
#include "toast_watch.h"

#include <QLocale>
#include <QString>

// What the programs that drive the till's dialogs against the stand-in back office share: the
// kit (with the printers the options ask for; each case that needs the stand-in prepares it, which
// starts it the first time), and the set-up each program and each case repeats.
struct TillSuite {
    explicit TillSuite(IntegrationOptions options = {}) : env(std::move(options)) { }

    // Once per program (initTestCase): the bundled fonts, English number formats and notices that
    // leave at once.
    static void setUp()
    {
        AppFonts::registerBundledFonts();
        QLocale::setDefault(QLocale(QLocale::English));
        ToastService::instance()->setLeaveDurationForTesting(0);
    }
    // Before each case (init): no card reader listening and no notice left by the case before.
    static void reset()
    {
        RfidNfcService::instance()->resetForTesting();
        clearToasts();
    }

    // The till's sales go to the stand-in as cashier E001; its receipts to the first virtual
    // printer, or to a port nothing listens on.
    void sellThrough(PosState& state, bool printerUp = true)
    {
        env.backoffice().aim(state.api());
        state.session().cashierId = QStringLiteral("E001");
        state.settings().printerLocationConfigs = {
            kit::networkPrinter(QStringLiteral("Cashier Printer"), printerUp ? env.printer().port() : 1)};
    }

    // A signed-in cashier whose role was loaded without the rights a supervisor holds.
    static void signInCashierWithoutRights(Session& session)
    {
        session.isLoggedIn = true;
        session.cashierId = QStringLiteral("1");
        session.roles = {QStringLiteral("cashier")};
        session.permissions = {QStringLiteral("access_pos")};
        session.permissionsLoaded = true;
    }

    IntegrationFixture env;
};
