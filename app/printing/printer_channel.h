#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class Messenger;

// A failed call on the printer channel: the host's error reply (its code and message), a method
// the host does not implement, or a reply that could not be read.
class PrinterChannelError : public std::runtime_error {
public:
    enum class Kind { platform, notImplemented, badReply };

    PrinterChannelError(Kind kind, QString code, QString message);
    Kind kind() const { return m_kind; }
    QString code() const { return m_code; }
    QString message() const { return m_message; }

private:
    Kind m_kind;
    QString m_code;
    QString m_message;
};

// One entry of the host's printer and port list: "[Printer] NAME" or "[Serial] PORT", and the
// value a printer location stores as its port.
struct PrinterPortEntry {
    QString name;
    QString value;
};

// The app's end of the printer channel. Each call waits for the host's one reply; an error reply
// or a missing method raises PrinterChannelError. The messenger is the host link's unless given.
class PrinterChannel {
public:
    static QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments, Messenger* messenger = nullptr);

    // {"data": bytes}: the host prints to its default printer.
    static QCoro::Task<QVariant> printReceipt(QByteArray data, Messenger* messenger = nullptr);
    // {"port": port, "bytes": bytes}: a serial device, or a printer by name.
    static QCoro::Task<QVariant> printUsbSerial(QString port, QByteArray bytes, Messenger* messenger = nullptr);
    // {"address", "bytes", "chunkSize", "chunkDelay"}: served only by handheld hosts.
    static QCoro::Task<QVariant> printBluetooth(QString address, QByteArray bytes, qint64 chunkSize, qint64 chunkDelay,
                                                Messenger* messenger = nullptr);
    // The host's printers, then its serial ports.
    static QCoro::Task<QList<PrinterPortEntry>> getUsbSerialPorts(Messenger* messenger = nullptr);
    // A device list method ("getUsbSerialPorts", "getBluetoothDevices"): its entries, or
    // std::nullopt when the host answered something other than a list.
    static QCoro::Task<std::optional<QList<PrinterPortEntry>>> getDeviceList(QString method,
                                                                             Messenger* messenger = nullptr);
    static QCoro::Task<void> minimizeApp(Messenger* messenger = nullptr);

    // A reply as the log writes it: true, false, null, a number or a text.
    static QString describe(const QVariant& reply);
};
