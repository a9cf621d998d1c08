#pragma once

#include "backoffice_fixture.h"
#include "printing/print_transport.h"
#include "state/preference_store/preference_store.h"
#include "virtual_printer_fixture.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// A connect limit that still lets a loaded machine answer, and short pauses after jobs.
PrintTimings shortPrintTimings();

struct IntegrationOptions {
    bool backoffice = true;
    QStringList backofficeArguments{}; // beside the port and data folder, e.g. a longer demo menu
    int printers = 0;
    bool gateway = false; // each case starts with a payment gateway that knows no transaction
    PrintTimings timings = shortPrintTimings();
};

// What an integration program stands on: the stand-in back office on a free loopback port,
// virtual network printers, print timings short enough not to wait for real seconds, and for each
// test case a back office without orders, scripts or journal and a fresh preference-store folder.
class IntegrationFixture {
public:
    using Options = IntegrationOptions;

    explicit IntegrationFixture(Options options = {});
    ~IntegrationFixture(); // puts the print timings back
    IntegrationFixture(const IntegrationFixture&) = delete;
    IntegrationFixture& operator=(const IntegrationFixture&) = delete;

    // Once per program (initTestCase): starts what the options name; false with a reason. Each
    // store's back-office client is pointed at the stand-in with backoffice().aim(state.api()).
    bool start(QString* error);
    // Before each test case (init); starts the kit first when initTestCase did not, with the
    // reason in the log when it cannot. The printers are settled too, so that a case that reads a
    // printer's job count before it acts does not count the jobs of the case before landing late.
    // False when a step failed.
    bool prepare(const QString& branch = QStringLiteral("1"));

    // After each test case (cleanup, last): fails the case when the stand-in took an order back
    // from paid or voided during it, unless the case allowed it (backoffice().allowReopen()).
    void verifyNothingReopened();

    BackofficeFixture& backoffice() { return m_backoffice; }
    VirtualPrinterFixture& printer(int index = 0) { return *m_printers.at(size_t(index)); }
    // This test case's preference-store folder.
    QString storeDir() const { return m_store ? m_store->path() : QString(); }
    // Binds that folder to the stand-in's demo tenant and `branch`, as onboarding leaves a
    // terminal; `more` preferences are written beside.
    void bindStore(const QList<QPair<QString, std::optional<PreferenceValue>>>& more = {},
                   const QString& branch = QStringLiteral("1"));

private:
    Options m_options;
    bool m_startTried = false;
    bool m_reopenChecked = true; // the guard has read the stand-in since the last prepare()
    BackofficeFixture m_backoffice;
    std::vector<std::unique_ptr<VirtualPrinterFixture>> m_printers;
    std::unique_ptr<QTemporaryDir> m_store;
};
