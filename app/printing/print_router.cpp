/*
 * Takes a document through labels, the cashier's printer and the cash drawer, strictly in that
 * order, each step awaited before the next starts. Missing layout records are filled in first,
 * because the same document object feeds the later steps. A failed label is remembered in the
 * result but does not hold back the document, whereas the drawer is reached only after a document
 * that printed. Exceptions raised while printing are logged here and turned into false.
 */
#include "printing/print_router.h"

#include "models/payment_kind.h"
#include "printing/cash_drawer.h"
#include "printing/print_transport.h"
#include "printing/printer_channel.h"
#include "printing/printer_dispatch.h"
#include "printing/raw_tcp_sender.h"
#include "shell/log_service.h"

#include <QCoroTimer>
#include <chrono>
#include <stdexcept>

namespace {
const QString kCancelMark = QStringLiteral("[CANCEL]");

// A key holding null counts as missing, so a caller's explicit null is also replaced by the
// current record.
bool isAbsent(const ReceiptData& document, const char* key)
{
    return !document.contains(key) || document.at(key).is_null();
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }
} // namespace

QCoro::Task<bool> PrintRouter::routePrintJobs(ReceiptData& document, PrintRouteSettings settings, bool isManual)
{
    try {
        if (document.is_null())
            document = ReceiptData::object();
        if (isAbsent(document, "receiptTemplate"))
            document["receiptTemplate"] = settings.render.receiptTemplate.toJson();
        if (isAbsent(document, "kitchenTemplate"))
            document["kitchenTemplate"] = settings.render.kitchenTemplate.toJson();
    } catch (const std::exception& e) {
        LogService::error(QStringLiteral("Cannot route a document that is not a map: ") + errorText(e), errorText(e));
        co_return false;
    }

    // Kept as the answer for the case where the document itself is not due or prints nowhere; a
    // label failure still shows in it after the document has printed.
    bool result = co_await printLabels(document, settings);

    const PrinterLocationConfig cashier =
        PrinterLocationConfig::resolveCashierPrinter(settings.printerLocationConfigs, settings.printerConnectionType);
    // An unpaid bill never prints by itself: it needs isManual. Other documents go out when the
    // cashier entry has autoPrintAfterClickPaid set, or when isManual is true.
    const bool isBill = isText(ReceiptDataReader::text(document, "paymentMethod"), PaymentKind::unpaidBill);
    if (!((!isBill && cashier.autoPrintAfterClickPaid) || isManual))
        co_return result;

    try {
        // The answer has three states: no value means that nothing was attempted and the label
        // result stands, false means a failed attempt, and true goes on to the drawer.
        const std::optional<bool> printed = co_await PrinterDispatch::printDocument(
            PrintTransport(settings.render, settings.messenger), document, cashier, PrintJob::receipt);
        if (!printed)
            co_return result; // the Cashier Printer prints nowhere
        // A network document that did not go out fails like every other kind: no drawer.
        if (!*printed)
            co_return false;
        // Bills and receipts have separate drawer switches. An exception from opening the drawer
        // is caught below too, so false can also follow a document that did print.
        if ((isBill && cashier.openCashOnPrintBill) || (!isBill && cashier.openCashOnPrintReceipt))
            co_await CashDrawer::openCashDrawer(cashier, settings.messenger);
    } catch (const std::exception& e) {
        LogService::error(QStringLiteral("Error printing document: ") + errorText(e), errorText(e));
        result = false;
    }
    co_return result;
}

// Both references point into the caller, so they stay valid only because routePrintJobs awaits
// this task before it returns. With no label printer set up the answer is true, since nothing
// failed.
QCoro::Task<bool> PrintRouter::printLabels(const ReceiptData& document, const PrintRouteSettings& settings)
{
    const PrinterLocationConfig labelPrinter =
        PrinterLocationConfig::resolveLabelPrinter(settings.printerLocationConfigs);
    const QString kind = labelPrinter.connectionType.text();
    if (labelPrinter.kind() == PrinterKind::none)
        co_return true;
    LogService::info(QStringLiteral("Label Printer route detected: ") + kind);

    bool ok = true;
    const ReceiptData items = ReceiptDataReader::list(document, "receiptItems");
    for (const ReceiptData& item : items) {
        if (!item.is_object())
            continue;
        const QString name = ReceiptDataReader::text(item, "name");
        // A cancelled line is recognised by its flag or by the mark at the start of its name;
        // either one is enough to leave out its labels.
        if (ReceiptDataReader::flag(item, "isCancelled") || name.startsWith(kCancelMark))
            continue;
        const int n = ItemLabel::labelCount(item);
        // A count of 3 gives labels 1/3, 2/3 and 3/3, and a count of 0 gives none. The try sits
        // inside the loop, so one failed label does not stop the units and items after it.
        for (int i = 1; i <= n; ++i) {
            const QString unit = QStringLiteral("'%1' (%2/%3)").arg(name).arg(i).arg(n);
            try {
                LogService::info(QStringLiteral("Generating label bytes for ") + unit
                                 + QStringLiteral(" with connection: ") + kind);
                const QByteArray bytes = ItemLabel::generateLabelBytes(item, i, n, document, settings.labels);
                LogService::info(QStringLiteral("Label bytes generated: %1 bytes").arg(bytes.size()));
                co_await sendLabel(labelPrinter, bytes, settings.messenger);
            } catch (const std::exception& e) {
                LogService::error(QStringLiteral("Failed to print label for ") + unit, errorText(e));
                ok = false;
            }
        }
    }
    co_return ok;
}

// Reports failure by throwing, which printLabels catches and counts for that unit; a normal return
// counts as success. The transport is chosen with the label job, which some printer kinds answer
// differently from a document.
QCoro::Task<void> PrintRouter::sendLabel(const PrinterLocationConfig& labelPrinter, QByteArray bytes,
                                         Messenger* messenger)
{
    switch (PrinterDispatch::transportFor(labelPrinter, PrintJob::label)) {
    case PrinterTransport::builtIn:
        LogService::info(QStringLiteral("Sending label print job to built-in printer channel"));
        co_await PrinterChannel::printReceipt(bytes, messenger);
        LogService::info(QStringLiteral("Built-in printer channel invoked for label"));
        break;
    case PrinterTransport::usbSerial: {
        LogService::info(QStringLiteral("Sending label print job to USB/Serial port: '") + labelPrinter.usbSerialPort
                         + QLatin1Char('\''));
        const QVariant reply = co_await PrinterChannel::printUsbSerial(labelPrinter.usbSerialPort, bytes, messenger);
        LogService::info(QStringLiteral("USB/Serial print call returned: ") + PrinterChannel::describe(reply));
        // The type is checked as well as the value, because toBool() alone would also accept
        // replies such as the number 1 or the text "true".
        if (!(reply.metaType().id() == QMetaType::Bool && reply.toBool())) {
            LogService::warn(QStringLiteral(
                "USB/Serial print returned non-true value. USB device might lack permission or be disconnected."));
            // A label the host did not confirm is not counted as printed.
            throw std::runtime_error("the host did not confirm the label ("
                                     + PrinterChannel::describe(reply).toStdString() + ")");
        }
        break;
    }
    case PrinterTransport::network: {
        const QString where = labelPrinter.ipAddress + QLatin1Char(':') + QString::number(labelPrinter.port);
        LogService::info(QStringLiteral("Connecting to network label printer at ") + where);
        auto connected = [] {
            LogService::info(QStringLiteral("Network label printer socket connected. Sending bytes..."));
        };
        co_await RawTcpSender::send(labelPrinter.ipAddress, int(labelPrinter.port), bytes,
                                    PrintTransport::timings().labelConnectTimeoutMs, connected);
        LogService::info(QStringLiteral("Network label print bytes sent successfully"));
        // Suspends this coroutine without blocking the event loop. As printLabels awaits each
        // label in turn, the pause, 500 ms by default, also separates consecutive labels.
        co_await QCoro::sleepFor(std::chrono::milliseconds(PrintTransport::timings().afterLabelWaitMs));
        break;
    }
    case PrinterTransport::bluetooth:
    case PrinterTransport::none: break; // the Bluetooth kinds and unknown ones print no labels
    }
}
