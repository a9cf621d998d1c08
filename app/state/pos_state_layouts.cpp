// The three print layouts: saving them per branch and plain, and their test prints.
#include "state/pos_state.h"

#include "printing/kitchen_order_template_config.h"
#include "printing/receipt_template_config.h"
#include "printing/sales_history_report_template_config.h"
#include "shell/log_categories.h"
#include "state/terminal_settings.h"

namespace {
using Pref = TerminalSettings::Pref;

// `line` must be Latin-1 text and bring its own separator, since the error text follows it
// directly.
void logFailure(const char* line, const std::exception& error)
{
    qCDebug(lcState).noquote() << QString::fromLatin1(line) + QString::fromUtf8(error.what());
}
} // namespace

// The layout is in use in memory as soon as this runs; the result tells whether it was also
// stored. The config is taken by value, so the coroutine owns its copy.
QCoro::Task<bool> PosState::updateReceiptTemplate(ReceiptTemplateConfig config)
{
    settings().receiptTemplate = config;
    try {
        const QString json = config.toJsonString();
        // Both keys go into one apply() call with the same text: the stored key for this branch
        // and the plain one.
        settings().store().apply({{settings().storedKey(Pref::receiptTemplate), json},
                                  {TerminalSettings::keyOf(Pref::receiptTemplate), json}});
    } catch (const std::exception& e) {
        logFailure("Error saving receipt template: ", e);
        co_return false;
    }
    // Sent on the settings part, whose signal the store forwards as its own changed(). A failed
    // save returns before this and sends nothing.
    emit settings().changed();
    co_return true;
}

QCoro::Task<bool> PosState::updateKitchenOrderTemplate(KitchenOrderTemplateConfig config)
{
    Q_UNUSED(config);
    co_return false; // not stored yet
}

// Follows the same steps as updateReceiptTemplate(): memory first, then both keys, and the signal
// only after the text was stored.
QCoro::Task<bool> PosState::updateSalesHistoryTemplate(SalesHistoryReportTemplateConfig config)
{
    settings().salesHistoryTemplate = config;
    try {
        const QString json = config.toJsonString();
        settings().store().apply({{settings().storedKey(Pref::salesHistoryTemplate), json},
                                  {TerminalSettings::keyOf(Pref::salesHistoryTemplate), json}});
    } catch (const std::exception& e) {
        logFailure("Error saving sales history template: ", e);
        co_return false;
    }
    emit settings().changed();
    co_return true;
}

QCoro::Task<bool> PosState::testPrintReceiptTemplate(ReceiptTemplateConfig)
{
    co_return false;
}

QCoro::Task<bool> PosState::testPrintKitchenTemplate(KitchenOrderTemplateConfig)
{
    co_return false;
}

QCoro::Task<bool> PosState::testPrintSalesHistoryTemplate(SalesHistoryReportTemplateConfig)
{
    co_return false;
}
