/*
 * Renders a document to bytes and hands them to one of four transports, catching exceptions so
 * that callers get a plain bool. Rendering comes before sending in each method, so a document that
 * cannot be drawn fails before anything reaches the printer. Success means something different by
 * route: network and built-in count the absence of an exception, while USB/serial and Bluetooth
 * need the host to answer true. The timings are shared by the whole process and also serve senders
 * outside this class.
 */
#include "printing/print_transport.h"

#include "printing/document_renderer.h"
#include "printing/printer_channel.h"
#include "printing/raw_tcp_sender.h"
#include "shell/log_service.h"

#include <QCoroTimer>
#include <chrono>

namespace {
// Read again at each use, so a change applies to the next connect or pause, even within a print
// already under way.
PrintTimings g_timings;

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }
} // namespace

PrintTimings PrintTransport::timings() { return g_timings; }

void PrintTransport::setTimingsForTesting(const PrintTimings& timings) { g_timings = timings; }

void PrintTransport::resetTimings() { g_timings = PrintTimings(); }

// The context is moved in and kept as this object's own, while the messenger is a bare pointer
// that this class never deletes.
PrintTransport::PrintTransport(DocumentRenderContext context, Messenger* messenger)
    : m_context(std::move(context)), m_messenger(messenger)
{ }

// The parameters are taken by value because a coroutine keeps its own copies across each co_await,
// when a caller's temporaries may already be gone.
QCoro::Task<bool> PrintTransport::printNetworkReceipt(ReceiptData document, QString address, int port, bool isReceipt,
                                                      bool is58mm) const
{
    try {
        // The trimmed text is what gets connected to and logged, so stray spaces around a stored
        // address do no harm, and an address of spaces alone is skipped as empty.
        address = address.trimmed();
        if (address.isEmpty()) {
            LogService::warn(QStringLiteral("Network print skipped: IP address is empty."));
            co_return false;
        }
        const QString where = address + QLatin1Char(':') + QString::number(port);
        LogService::info(QStringLiteral("Connecting to Network Printer: ") + where);
        const QByteArray bytes = DocumentRenderer::generateReceiptBytes(document, is58mm, isReceipt, m_context);
        LogService::info(QStringLiteral("Sending %1 bytes to Network Printer at ").arg(bytes.size()) + where);
        co_await RawTcpSender::send(address, port, bytes, g_timings.documentConnectTimeoutMs);
        LogService::info(QStringLiteral("Network receipt print job sent successfully to ") + where);
        // The task finishes only after this pause, 1500 ms by default, so whatever the caller
        // awaits next, such as the router opening the drawer, starts after it. A failed send goes
        // straight to the catch without waiting.
        co_await QCoro::sleepFor(std::chrono::milliseconds(g_timings.afterDocumentWaitMs));
        co_return true;
    } catch (const std::exception& e) {
        LogService::error(QStringLiteral("Error network printing: ") + errorText(e), errorText(e));
    }
    co_return false;
}

QCoro::Task<bool> PrintTransport::printUsbSerialReceipt(ReceiptData document, QString port, bool isReceipt,
                                                        bool is58mm) const
{
    try {
        LogService::info(QStringLiteral("Generating receipt bytes for USB/Serial on port: ") + port);
        const QByteArray bytes = DocumentRenderer::generateReceiptBytes(document, is58mm, isReceipt, m_context);
        LogService::info(QStringLiteral("Invoking printUsbSerial channel: %1 bytes").arg(bytes.size()));
        const QVariant reply = co_await PrinterChannel::printUsbSerial(port, bytes, m_messenger);
        LogService::info(QStringLiteral("USB/Serial print result: ") + PrinterChannel::describe(reply));
        // A reply that is null, a number or a text counts as not printed; only a boolean true
        // confirms the job.
        co_return reply.metaType().id() == QMetaType::Bool&& reply.toBool();
    } catch (const std::exception& e) {
        LogService::error(QStringLiteral("Error usb serial printing: ") + errorText(e), errorText(e));
    }
    co_return false;
}

QCoro::Task<bool> PrintTransport::printH10Receipt(ReceiptData document) const
{
    try {
        LogService::info(QStringLiteral("H10 print: rendering receipt to bitmap bytes for full Khmer Unicode support"));
        // This route has no isReceipt parameter, so the layout is decided by the document itself:
        // "isTicket" true passes isReceipt as false.
        const bool isTicket = ReceiptDataReader::flag(document, "isTicket");
        const QByteArray bytes = DocumentRenderer::generateReceiptBytes(document, true, !isTicket, m_context);
        // The host's reply value is not looked at; an error reply or a missing method arrives as
        // an exception and gives false.
        co_await PrinterChannel::printReceipt(bytes, m_messenger);
        co_return true;
    } catch (const std::exception& e) {
        LogService::error(QStringLiteral("Error calling H10 native printer channel: ") + errorText(e), errorText(e));
    }
    co_return false;
}

QCoro::Task<bool> PrintTransport::printBluetoothReceipt(ReceiptData document, QString address,
                                                        PrinterLocationConfig location, bool is58mm,
                                                        bool isReceipt) const
{
    try {
        if (address.trimmed().isEmpty()) {
            LogService::warn(QStringLiteral("Bluetooth print skipped: MAC address is empty."));
            co_return false;
        }
        LogService::info(
            QStringLiteral("Generating receipt bytes for Bluetooth printer (%1): blankSpace=%2, autoCut=%3")
                .arg(address)
                .arg(location.blankSpaceSize)
                .arg(location.autoCut ? QStringLiteral("true") : QStringLiteral("false")));
        // Of the four routes, this is the one that passes job options to the renderer, taking
        // blank lines and cutting from the printer location. The others call it without options.
        DocumentJobOptions options;
        options.blankSpaceLines = location.blankSpaceSize;
        options.autoCut = location.autoCut;
        const QByteArray bytes =
            DocumentRenderer::generateReceiptBytes(document, is58mm, isReceipt, m_context, options);
        LogService::info(
            QStringLiteral("Invoking printBluetooth channel: %1 bytes to %2 (chunkSize: %3, chunkDelay: %4 ms)")
                .arg(bytes.size())
                .arg(address)
                .arg(location.chunkSize)
                .arg(location.chunkDelay));
        // The chunk size and delay are passed on to the host together with the complete byte
        // array; no splitting happens here.
        const QVariant reply = co_await PrinterChannel::printBluetooth(address, bytes, location.chunkSize,
                                                                       location.chunkDelay, m_messenger);
        LogService::info(QStringLiteral("Bluetooth print result: ") + PrinterChannel::describe(reply));
        co_return reply.metaType().id() == QMetaType::Bool&& reply.toBool();
    } catch (const std::exception& e) {
        LogService::error(QStringLiteral("Error bluetooth printing: ") + errorText(e), errorText(e));
    }
    co_return false;
}
