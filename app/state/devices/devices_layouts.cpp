// The three print layouts: saving them per branch and plain, and their test prints.
#include "state/devices/devices.h"

#include "models/paper_width.h"
#include "printing/kitchen_order_template_config.h"
#include "printing/print_transport.h"
#include "printing/printer_dispatch.h"
#include "printing/printer_location_config.h"
#include "printing/receipt_template_config.h"
#include "printing/sales_history_report_template_config.h"
#include "shell/log_service.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/shifts/shifts.h"
#include "state/terminal_settings/terminal_settings.h"

namespace {
using Json = nlohmann::ordered_json;

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// Opens the store, then makes the record current and writes it (TerminalSettings::storeLayout).
// A store that cannot be opened changes nothing; a failed write keeps the new record in memory.
template <class Record>
bool saveLayout(PosState& state, const Record& record, const char* failure)
{
    try {
        state.preferences().open();
        state.settings().storeLayout(record);
    } catch (const std::exception& error) {
        LogService::error(QString::fromLatin1(failure) + errorText(error), errorText(error));
        return false;
    }
    state.settings().notify();
    return true;
}

bool printsSomewhere(const PrinterLocationConfig& location) { return location.kind() != PrinterKind::none; }

// The location a layout's test print goes to: the first that prints and that `preferred` takes,
// else the first that prints; none when nothing prints.
template <class Preferred>
std::optional<PrinterLocationConfig> testPrintLocation(const QList<PrinterLocationConfig>& locations,
                                                       Preferred preferred)
{
    for (const PrinterLocationConfig& location : locations)
        if (printsSomewhere(location) && preferred(location))
            return location;
    for (const PrinterLocationConfig& location : locations)
        if (printsSomewhere(location))
            return location;
    return std::nullopt;
}

bool isCashierPrinter(const PrinterLocationConfig& location)
{
    return location.locationName == QLatin1String(PrinterLocationConfig::cashierPrinterName);
}

// Sends a sample document the way every document goes; without a location it goes to the
// built-in printer. False when the location's kind prints nowhere for this job.
QCoro::Task<bool> printSample(const PosState& state, Json document, std::optional<PrinterLocationConfig> location,
                              PrintJob job, bool narrow)
{
    if (!location) {
        location.emplace();
        location->connectionType = PrinterKind::h10;
    }
    const PrintTransport transport(PrintContexts::render(state));
    const std::optional<bool> printed =
        co_await PrinterDispatch::printDocument(transport, std::move(document), *location, job, narrow);
    if (!printed)
        LogService::warn(QStringLiteral("Test print: nothing prints on '") + location->connectionType.text()
                         + QStringLiteral("' at ") + location->locationName);
    co_return printed.value_or(false);
}

} // namespace

QCoro::Task<bool> Devices::updateReceiptTemplate(ReceiptTemplateConfig config)
{
    co_return saveLayout(m_state, config, "Error saving receipt template: ");
}

QCoro::Task<bool> Devices::updateKitchenOrderTemplate(KitchenOrderTemplateConfig config)
{
    co_return saveLayout(m_state, config, "Error saving kitchen order template: ");
}

QCoro::Task<bool> Devices::updateSalesHistoryTemplate(SalesHistoryReportTemplateConfig config)
{
    co_return saveLayout(m_state, config, "Error saving sales history template: ");
}

QCoro::Task<bool> Devices::testPrintReceiptTemplate(ReceiptTemplateConfig config)
{
    const auto location = testPrintLocation(m_state.settings().printerLocationConfigs, isCashierPrinter);
    const bool narrow = isNarrowPaper(config.paperWidth, false);
    co_return co_await printSample(m_state, layoutSampleReceipt(config), location, PrintJob::receipt, narrow);
}

QCoro::Task<bool> Devices::testPrintKitchenTemplate(KitchenOrderTemplateConfig config)
{
    // The Label Printer is a station like any other here.
    const auto location = testPrintLocation(m_state.settings().printerLocationConfigs,
                                            [](const PrinterLocationConfig& l) { return !isCashierPrinter(l); });
    // As the station prints every ticket: the record's paper does not narrow it.
    co_return co_await printSample(m_state, layoutSampleKitchenTicket(config), location, PrintJob::kitchenTicket,
                                   false);
}

QCoro::Task<bool> Devices::testPrintSalesHistoryTemplate(SalesHistoryReportTemplateConfig config)
{
    HistorySample sample = layoutSampleHistoryReport();
    // The report print prints nothing, and raises nothing, on a kind it does not print to (a
    // label printer): the test print says so rather than claim a page came out.
    PrinterLocationConfig cashier = PrintContexts::cashierPrinter(m_state);
    if (cashier.kind() != PrinterKind::none
        && PrinterDispatch::transportFor(cashier, PrintJob::receipt) == PrinterTransport::none) {
        LogService::error(QStringLiteral("Test print sales history failed: the Cashier Printer (")
                          + cashier.connectionType.text() + QStringLiteral(") does not print reports"));
        co_return false;
    }
    try {
        co_await m_state.shifts().printSalesHistoryReport(sample.language, std::move(sample.orders), sample.period,
                                                          config, std::move(sample.context));
    } catch (const std::exception& error) {
        LogService::error(QStringLiteral("Test print sales history failed: ") + errorText(error), errorText(error));
        co_return false;
    }
    co_return true;
}
