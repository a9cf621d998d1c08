// The printer setup's side of the store: label settings, the location list, the order-ticket
// switches and the test receipt.
#include "state/devices/devices.h"

#include "l10n/app_localizations.h"
#include "printing/print_transport.h"
#include "printing/printer_dispatch.h"
#include "printing/printer_location_config.h"
#include "shell/log_categories.h"
#include "shell/log_service.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/print_contexts.h"
#include "state/receipt_document_builder.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QDateTime>

namespace {
using Pref = TerminalSettings::Pref;

// Failures here go to the debug category only. noquote keeps Qt from wrapping the joined text in
// quotation marks.
void logFailure(const char* line, const std::exception& error)
{
    qCDebug(lcState).noquote() << QString::fromLatin1(line) + QString::fromUtf8(error.what());
}

// The label settings go under their plain keys only: one label printer per terminal.
bool writeLabelKeys(TerminalSettings& settings, const QList<TerminalSettings::Change>& changes, const char* failure)
{
    // The caller has already put the new value in the settings object, so this covers only the
    // write. When apply throws, that value stays in memory, notify is skipped and the caller gets
    // false.
    try {
        settings.apply(changes);
    } catch (const std::exception& error) {
        logFailure(failure, error);
        return false;
    }
    // Reached only after apply has returned, so a change is announced once it has been written.
    settings.notify();
    return true;
}

// The two kinds for which printTestReceiptForConfig demands an IP address. Other kinds, including
// words that match no known kind, pass without one.
bool isNetworkKind(const StoredWord<PrinterKind>& kind)
{
    return kind == PrinterKind::network80mm || kind == PrinterKind::network;
}
} // namespace

QCoro::Task<bool> Devices::updateLabelPrinterLanguage(StoredWord<LabelLanguage> language)
{
    // Memory is changed first and the key is written second. The stored form is the word's own
    // text.
    m_state.settings().labelPrinterLanguage = language;
    co_return writeLabelKeys(m_state.settings(), {{Pref::labelPrinterLanguage, PreferenceValue(language.text())}},
                             "Error saving label printer language: ");
}

QCoro::Task<bool> Devices::updateLabelSize(double width, double height)
{
    m_state.settings().labelPrinterWidth = width;
    m_state.settings().labelPrinterHeight = height;
    // Width and height travel in one apply call, so both keys belong to a single change list and
    // share one failure message.
    co_return writeLabelKeys(
        m_state.settings(),
        {{Pref::labelPrinterWidth, PreferenceValue(width)}, {Pref::labelPrinterHeight, PreferenceValue(height)}},
        "Error saving label size settings: ");
}

QCoro::Task<bool> Devices::updateLabelShiftX(double shift)
{
    m_state.settings().labelPrinterShiftX = shift;
    co_return writeLabelKeys(m_state.settings(), {{Pref::labelPrinterShiftX, PreferenceValue(shift)}},
                             "Error saving label shift settings: ");
}

// Returns the translated reason why an entry cannot be saved, or an empty string when it can;
// savePrinterLocationConfigs relies on that empty string as its pass mark. The connection kind is
// not consulted, so an entry that uses no network still needs a port from 1 to 65535. Port 0 and
// port 65536 are both refused.
QString Devices::printerLocationProblem(const PrinterLocationConfig& config)
{
    if (config.port < 1 || config.port > 65535)
        return ::tr(QStringLiteral("printer_port_range"));
    // Zero is accepted for both values; only negative ones are refused.
    if (config.chunkSize < 0 || config.chunkDelay < 0)
        return ::tr(QStringLiteral("printer_value_not_negative"));
    return {};
}

QCoro::Task<bool> Devices::savePrinterLocationConfigs(QList<PrinterLocationConfig> configs)
{
    // The whole list is checked before anything is stored, so one bad entry refuses the save and
    // leaves the other entries unsaved too. The first problem found is the one logged, with its
    // location name, and later entries are not examined. An empty list passes straight on to the
    // settings.
    for (const PrinterLocationConfig& config : configs) {
        if (const QString problem = printerLocationProblem(config); !problem.isEmpty()) {
            qCDebug(lcState).noquote() << QStringLiteral("Error saving printer location configs: ")
                    + config.locationName + QStringLiteral(": ") + problem;
            co_return false;
        }
    }
    co_return m_state.settings().savePrinterLocationConfigs(configs);
}

// Turns four switches into a patch on the current kitchen layout and stores the result as a full
// record, so fields outside the patch keep their present values.
QCoro::Task<bool> Devices::updateOrderTicketSettings(bool logo, bool locationStoreName, bool title, bool waitingNumber)
{
    TerminalSettings& s = m_state.settings();
    // The store is opened before the record is touched: if opening throws, neither memory nor the
    // file has changed. The second try block below covers the write itself.
    try {
        m_state.preferences().open();
    } catch (const std::exception& error) {
        logFailure("Error saving order ticket settings: ", error);
        co_return false;
    }
    KitchenOrderTemplatePatch patch;
    patch.showStoreLogo = logo;
    patch.showStoreName = locationStoreName;
    patch.showTicketTitle = title;
    patch.showQueueNumber = waitingNumber;
    // The same keys, in the same order and in one replacement of the file, as the kitchen
    // layout's own save; the flags follow the record's switches, and the preset name stays.
    try {
        s.storeLayout(s.kitchenOrderTemplate.copyWith(patch));
    } catch (const std::exception& error) {
        logFailure("Error saving order ticket settings: ", error);
        co_return false;
    }
    s.notify();
    co_return true;
}

// Builds the receipt for a printer test from the entry being tested and a clock value passed in by
// the caller, so the same inputs and the same store state give the same document. Amounts are zero
// and the currency format is fixed here instead of being read from the store.
Devices::Json Devices::testReceiptDocument(const PrinterLocationConfig& config, qint64 nowMsSinceEpoch) const
{
    const QString storeName = m_state.profile().active.storeName;
    const QString now = QString::number(nowMsSinceEpoch);
    // The connection type is part of the item name, so the printed page shows which kind of
    // connection produced it.
    Json item{
        {"name", (QStringLiteral("Test Item 1 (") + config.connectionType.text() + QLatin1Char(')')).toStdString()},
        {"qty", 1},
        {"unitPrice", 0.0},
        {"total", 0.0}};
    // The order number drops the first seven digits of the millisecond clock: 1700000123456 gives
    // TEST-123456. The remaining six digits repeat after 1,000,000 ms, about 17 minutes, so the
    // number tells nearby tests apart but is not unique.
    return Json{
        {"storeName", storeName.isEmpty() ? std::string("KIRRALO SYSTEM") : storeName.toStdString()},
        {"orderNumber", (QStringLiteral("TEST-") + now.mid(7)).toStdString()},
        {"orderDate", ReceiptDocumentBuilder::isoUtc(QDateTime::fromMSecsSinceEpoch(nowMsSinceEpoch, Qt::UTC))},
        {"paymentMethod", "TEST PRINT"},
        {"serviceType", config.locationName.toStdString()},
        {"cashierId", "Admin"},
        {"subTotal", 0.0},
        {"discountAmount", 0.0},
        {"taxAmount", 0.0},
        {"totalAmount", 0.0},
        {"receiptItems", Json::array({item})},
        {"currencySymbol", "$"},
        {"currencyPosition", "Prefix"},
        {"currencyDecimalPlaces", 2},
        {"currencyThousandSeparator", ","},
        {"currencyDecimalSeparator", "."},
        {"isTicket", false},
        {"waitingNumber", m_state.tables().getCurrentWaitingNumber().toStdString()},
        {"printOrderWaitingNumber", m_state.settings().printOrderWaitingNumber},
    };
}

// Prints with the entry as passed in, which need not be saved yet. It is taken by value because
// the coroutine still uses it after the await, when the caller's object may be gone.
QCoro::Task<ActionResult> Devices::printTestReceiptForConfig(PrinterLocationConfig config)
{
    // Whitespace counts as empty here. The check comes before the document is built, so the user
    // gets a specific message instead of the general print failure.
    if (isNetworkKind(config.connectionType) && config.ipAddress.trimmed().isEmpty())
        co_return ActionResult::failure(::tr(QStringLiteral("ip_address_required")));
    const QString failed =
        ::tr(QStringLiteral("test_print_failed")) + QStringLiteral(" (") + config.locationName + QLatin1Char(')');
    Json document = testReceiptDocument(config, QDateTime::currentMSecsSinceEpoch());
    const PrintTransport transport(PrintContexts::render(m_state));
    // The result has three states: no value means the connection type has no way to print this
    // job, false means the print was tried and failed, true means it succeeded. The first two give
    // the user the same message, but only the first logs a warning here.
    const std::optional<bool> printed =
        co_await PrinterDispatch::printDocument(transport, std::move(document), config, PrintJob::testPrint);
    if (!printed) {
        LogService::warn(QStringLiteral("Test print failed: Unknown connection type '") + config.connectionType.text()
                         + QLatin1Char('\''));
        co_return ActionResult::failure(failed);
    }
    if (!*printed)
        co_return ActionResult::failure(failed);
    co_return ActionResult::success();
}

// Gives the setup list its order: the label printer is always present and never stands after the
// cashier printer. Other names keep their relative order, and a label printer already ahead of the
// cashier printer stays where it is.
QStringList Devices::printerSetupNames(QStringList names)
{
    const QString label = QString::fromLatin1(PrinterLocationConfig::labelPrinterName);
    const QString cashier = QString::fromLatin1(PrinterLocationConfig::cashierPrinterName);
    const qsizetype labelAt = names.indexOf(label);
    const qsizetype cashierAt = names.indexOf(cashier);
    if (labelAt >= 0) {
        // The Label Printer is moved up only when the Cashier Printer stands before it.
        if (cashierAt >= 0 && cashierAt < labelAt) {
            // Removing the later element does not shift cashierAt, so the index is still right for
            // the insert. With kitchen, cashier, label the label leaves index 2 and goes in at 1,
            // giving kitchen, label, cashier.
            names.removeAt(labelAt);
            names.insert(cashierAt, label);
        }
    } else {
        // An absent label printer is added directly before the cashier printer, or at the front
        // when there is no cashier printer either.
        names.insert(cashierAt >= 0 ? cashierAt : 0, label);
    }
    return names;
}

// Joins the ordered names with the stored configurations. A name without a stored configuration
// still gets an entry, holding the defaults and that name, and a stored configuration whose name
// is not in the list is left out.
QList<PrinterLocationConfig> Devices::printerSetupEntries() const
{
    const QString label = QString::fromLatin1(PrinterLocationConfig::labelPrinterName);
    QList<PrinterLocationConfig> entries;
    for (const QString& name : printerSetupNames(m_state.settings().printerLocations)) {
        PrinterLocationConfig entry;
        entry.locationName = name;
        bool found = false;
        // The first stored configuration with the name wins; later duplicates are ignored.
        for (const PrinterLocationConfig& stored : m_state.settings().printerLocationConfigs) {
            if (stored.locationName == name) {
                entry = stored;
                found = true;
                break;
            }
        }
        // For the label printer the two 80 mm kinds are swapped for their plain counterparts,
        // built-in to USB serial and network 80 mm to network. Only the returned copy changes; the
        // stored configuration keeps its kind until the list is saved. An entry made from defaults
        // is not converted.
        if (found && name == label) {
            if (entry.kind() == PrinterKind::builtIn80mm)
                entry.connectionType = PrinterKind::usbSerial;
            else if (entry.kind() == PrinterKind::network80mm)
                entry.connectionType = PrinterKind::network;
        }
        entries.append(entry);
    }
    return entries;
}
