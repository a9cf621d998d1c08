/*
 * Opens the drawer by building one fixed run of pulse bytes and handing it to the sender that
 * matches the cashier printer's transport. The switch awaits that single send, and a
 * std::exception from choosing the transport or sending ends in the console line.
 */
#include "printing/cash_drawer.h"

#include "printing/escpos_builder.h"
#include "printing/print_transport.h"
#include "printing/printer_channel.h"
#include "printing/printer_dispatch.h"
#include "printing/raw_tcp_sender.h"
#include "shell/log_categories.h"

QByteArray CashDrawer::pulseSequence()
{
    EscPosBuilder b;
    QByteArray bytes;
    // At five bytes a pulse, two rounds on two pins give 20 bytes, and the two real-time pulses
    // bring it to 30.
    for (int round = 0; round < 2; ++round) {
        bytes.append(b.drawerPulse(0, 250, 250));
        bytes.append(b.drawerPulse(1, 250, 250));
    }
    bytes.append(b.realtimeDrawerPulse(0, 8));
    bytes.append(b.realtimeDrawerPulse(1, 8));
    return bytes;
}

// The location is taken by value, so the coroutine keeps its own copy while suspended in a send;
// messenger is a plain pointer and must stay valid until the task ends.
QCoro::Task<void> CashDrawer::openCashDrawer(PrinterLocationConfig cashier, Messenger* messenger)
{
    try {
        const QByteArray bytes = pulseSequence();
        switch (PrinterDispatch::transportFor(cashier, PrintJob::cashDrawer)) {
        case PrinterTransport::builtIn: co_await PrinterChannel::printReceipt(bytes, messenger); break;
        case PrinterTransport::usbSerial:
            co_await PrinterChannel::printUsbSerial(cashier.usbSerialPort, bytes, messenger);
            break;
        case PrinterTransport::network:
            co_await RawTcpSender::send(cashier.ipAddress, int(cashier.port), bytes,
                                        PrintTransport::timings().drawerConnectTimeoutMs);
            break;
        case PrinterTransport::bluetooth:
            co_await PrinterChannel::printBluetooth(cashier.bluetoothMacAddress, bytes, cashier.chunkSize,
                                                    cashier.chunkDelay, messenger);
            break;
        case PrinterTransport::none: break;
        }
    } catch (const std::exception& e) {
        // A console line only: the drawer's failures stay out of the in-memory log.
        qCDebug(lcPrint).noquote() << QStringLiteral("Error opening cash drawer: ") + QString::fromUtf8(e.what());
    }
}
