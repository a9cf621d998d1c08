/*
 * Decides in one place which transport serves a printer kind for a given job, then sends either a
 * document or ready-made bytes that way. Documents go through PrintTransport, which renders them
 * and answers with a bool, while ready-made bytes go straight to the channel or socket and
 * failures there surface as exceptions. A kind that does not serve the job yields no transport,
 * and both senders then stop before sending anything.
 */
#include "printing/printer_dispatch.h"

#include "printing/printer_channel.h"
#include "printing/raw_tcp_sender.h"
#include "shell/log_service.h"

// The answer depends on the job as well as the kind. The usbSerial and network kinds serve labels
// and test prints alone, so a kitchen ticket sent to one of them gets none; the Bluetooth kinds
// refuse labels and membership receipts but take the rest. An unrecognised kind, passed as no
// value, also gets none.
PrinterTransport PrinterDispatch::transportFor(std::optional<PrinterKind> kind, PrintJob job)
{
    if (!kind)
        return PrinterTransport::none;
    const bool labelOrTest = job == PrintJob::label || job == PrintJob::testPrint;
    switch (*kind) {
    case PrinterKind::none: return PrinterTransport::none;
    case PrinterKind::h10:
    case PrinterKind::builtIn58mm: return PrinterTransport::builtIn;
    case PrinterKind::builtIn80mm: return PrinterTransport::usbSerial;
    case PrinterKind::network80mm: return PrinterTransport::network;
    case PrinterKind::bluetooth58mm:
    case PrinterKind::bluetooth80mm:
        return job == PrintJob::label || job == PrintJob::membershipReceipt ? PrinterTransport::none
                                                                            : PrinterTransport::bluetooth;
    case PrinterKind::usbSerial: return labelOrTest ? PrinterTransport::usbSerial : PrinterTransport::none;
    case PrinterKind::network: return labelOrTest ? PrinterTransport::network : PrinterTransport::none;
    }
    // Reached only by a value outside the listed kinds.
    return PrinterTransport::none;
}

// No value means that the printer does not serve this job and nothing was tried; false means that
// an attempt failed. The transport is taken by value so that a temporary passed by the caller
// lives on in this coroutine while its methods run.
QCoro::Task<std::optional<bool>> PrinterDispatch::printDocument(PrintTransport transport, ReceiptData document,
                                                                PrinterLocationConfig location, PrintJob job,
                                                                bool narrow)
{
    const bool isReceipt = job != PrintJob::kitchenTicket;
    // The flag can only narrow the paper: false leaves a 58 mm printer at 58 mm.
    const bool is58mm = narrow || location.is58mm();
    bool printed = false;
    switch (transportFor(location, job)) {
    case PrinterTransport::none: co_return std::nullopt;
    // Neither isReceipt nor is58mm is passed on here; printH10Receipt fixes the width and reads
    // the ticket flag from the document.
    case PrinterTransport::builtIn: printed = co_await transport.printH10Receipt(std::move(document)); break;
    case PrinterTransport::usbSerial:
        printed =
            co_await transport.printUsbSerialReceipt(std::move(document), location.usbSerialPort, isReceipt, is58mm);
        break;
    case PrinterTransport::network:
        printed = co_await transport.printNetworkReceipt(std::move(document), location.ipAddress, int(location.port),
                                                         isReceipt, is58mm);
        break;
    case PrinterTransport::bluetooth:
        printed = co_await transport.printBluetoothReceipt(std::move(document), location.bluetoothMacAddress, location,
                                                           is58mm, isReceipt);
        break;
    }
    co_return printed;
}

// False means only that no transport serves the job. Exceptions from the channel or the socket are
// not caught, so they skip the log line at the end and reach the caller, who has to handle them.
QCoro::Task<bool> PrinterDispatch::sendBytes(PrinterLocationConfig location, PrintJob job, QByteArray bytes,
                                             QString what)
{
    QString where;
    switch (transportFor(location, job)) {
    case PrinterTransport::none: co_return false;
    case PrinterTransport::builtIn:
        co_await PrinterChannel::printReceipt(bytes);
        where = QStringLiteral("built-in");
        break;
    case PrinterTransport::usbSerial:
        co_await PrinterChannel::printUsbSerial(location.usbSerialPort, bytes);
        where = QStringLiteral("USB");
        break;
    case PrinterTransport::network:
        co_await RawTcpSender::send(location.ipAddress, int(location.port), bytes,
                                    PrintTransport::timings().documentConnectTimeoutMs);
        where = QStringLiteral("network");
        break;
    case PrinterTransport::bluetooth:
        co_await PrinterChannel::printBluetooth(location.bluetoothMacAddress, bytes, location.chunkSize,
                                                location.chunkDelay);
        where = QStringLiteral("Bluetooth");
        break;
    }
    LogService::info(what + QStringLiteral(" printed to ") + where + QStringLiteral(" printer."));
    co_return true;
}
