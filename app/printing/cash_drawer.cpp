#include "printing/cash_drawer.h"

#include "printing/escpos_builder.h"
#include "printing/print_transport.h"
#include "printing/printer_channel.h"
#include "printing/raw_tcp_sender.h"

#include <cstdio>

QByteArray CashDrawer::pulseSequence()
{
    EscPosBuilder b;
    QByteArray bytes;
    for (int round = 0; round < 2; ++round) {
        bytes.append(b.drawerPulse(0, 250, 250));
        bytes.append(b.drawerPulse(1, 250, 250));
    }
    bytes.append(b.realtimeDrawerPulse(0, 8));
    bytes.append(b.realtimeDrawerPulse(1, 8));
    return bytes;
}

QCoro::Task<void> CashDrawer::openCashDrawer(PrinterLocationConfig cashier, Messenger* messenger)
{
    const QString& kind = cashier.connectionType;
    try {
        const QByteArray bytes = pulseSequence();
        if (kind == QLatin1String("Built-In POS 58mm") || kind == QLatin1String("H10")) {
            co_await PrinterChannel::printReceipt(bytes, messenger);
        } else if (kind == QLatin1String("Built-In POS 80mm")) {
            co_await PrinterChannel::printUsbSerial(cashier.usbSerialPort, bytes, messenger);
        } else if (kind == QLatin1String("Network POS 80mm")) {
            co_await RawTcpSender::send(cashier.ipAddress, int(cashier.port), bytes,
                                        PrintTransport::timings().drawerConnectTimeoutMs);
        } else if (kind == QLatin1String("Bluetooth Printer 58mm") || kind == QLatin1String("Bluetooth Printer 80mm")) {
            co_await PrinterChannel::printBluetooth(cashier.bluetoothMacAddress, bytes, cashier.chunkSize,
                                                    cashier.chunkDelay, messenger);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error opening cash drawer: %s\n", e.what());
    }
}
