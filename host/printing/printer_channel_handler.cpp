/*
 * Answers the printer channel: registerOn connects handle to the messenger, and handle decodes a
 * call, picks the method and returns the encoded reply. Listing and printing meet in one value:
 * what listPorts offers as "value" is what print expects back as "port". The backend is held by
 * reference and must outlive the handler.
 */
#include "printer_channel_handler.h"

#include "channel_names.h"
#include "messenger.h"
#include "printer_backend.h"
#include "standard_codec.h"

#include <QVariantMap>

namespace {
QByteArray error(const char* code, const QString& message)
{
    return StandardCodec::encodeErrorEnvelope(QString::fromLatin1(code), message);
}
} // namespace

PrinterChannelHandler::PrinterChannelHandler(PrinterBackend& backend, MinimizeWindow minimizeWindow)
    : m_backend(backend), m_minimizeWindow(std::move(minimizeWindow))
{ }

void PrinterChannelHandler::registerOn(Messenger& messenger)
{
    // The lambda keeps a bare this, so the handler must exist for as long as the messenger can
    // deliver messages to it.
    messenger.setHandler(QString::fromLatin1(ChannelNames::printer),
                         [this](const QByteArray& message, const Messenger::Reply& reply) {
                             // The call is carried out even when the sender wants no reply, so a
                             // print job still goes out.
                             const QByteArray answer = handle(message);
                             if (reply)
                                 reply(answer);
                         });
}

QByteArray PrinterChannelHandler::handle(const QByteArray& message)
{
    // The block covers the work as well as the decoding: a std::exception thrown while listing or
    // printing also ends as the empty reply.
    try {
        const MethodCall call = StandardCodec::decodeMethodCall(message);
        if (call.method == QLatin1String("getUsbSerialPorts"))
            return listPorts();
        if (call.method == QLatin1String("printUsbSerial") || call.method == QLatin1String("printReceipt"))
            return print(call.arguments);
        if (call.method == QLatin1String("minimizeApp")) {
            // An unset callback counts as having no window.
            if (m_minimizeWindow && m_minimizeWindow())
                return StandardCodec::encodeSuccessEnvelope(true);
            return error("NO_WINDOW", QStringLiteral("HWND is null"));
        }
        return {};
    } catch (const std::exception&) {
        // Not a method call this channel can read: answered like an unknown method.
        return {};
    }
}

QByteArray PrinterChannelHandler::listPorts()
{
    QVariantList entries;
    for (const std::string& name : m_backend.printerNames()) {
        // An empty value sent back as "port" would mean the default printer, so a nameless entry
        // is not offered.
        if (name.empty())
            continue;
        const QString text = QString::fromStdString(name);
        entries.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("[Printer] ") + text},
                                   {QStringLiteral("value"), text}});
    }
    // Serial ports follow the printers. "/dev/ttyUSB0" is shown as "[Serial] /dev/ttyUSB0", while
    // its value stays the bare port text that print can use.
    for (const std::string& port : m_backend.serialPorts()) {
        const QString text = QString::fromStdString(port);
        entries.append(
            QVariantMap{{QStringLiteral("name"), QStringLiteral("[Serial] ") + text}, {QStringLiteral("value"), text}});
    }
    return StandardCodec::encodeSuccessEnvelope(entries);
}

QByteArray PrinterChannelHandler::print(const QVariant& arguments)
{
    // The type is compared exactly, because toMap would turn anything else into an empty map. A
    // call without arguments is refused here too.
    if (arguments.metaType().id() != QMetaType::QVariantMap)
        return error("INVALID_ARGUMENTS", QStringLiteral("Arguments must be a map"));
    const QVariantMap map = arguments.toMap();

    const QVariant portValue = map.value(QStringLiteral("port"));
    // A port that is missing or not a string becomes empty, which selects the default printer
    // further down: the number 3 is not read as a port name.
    const QString port = portValue.metaType().id() == QMetaType::QString ? portValue.toString() : QString();

    // "bytes" wins when present, even when it holds the wrong type.
    const QVariant payload =
        map.contains(QStringLiteral("bytes")) ? map.value(QStringLiteral("bytes")) : map.value(QStringLiteral("data"));
    // Only a byte array is taken. Text is refused rather than converted, since a conversion could
    // change the bytes sent to the printer.
    if (payload.metaType().id() != QMetaType::QByteArray || payload.toByteArray().isEmpty())
        return error("INVALID_ARGUMENTS", QStringLiteral("Print bytes data is empty"));
    const QByteArray bytes = payload.toByteArray();
    // Copied by length, so zero bytes inside the job are kept.
    const std::string data(bytes.constData(), size_t(bytes.size()));
    const std::string portName = port.toStdString();

    // A port that looks serial never falls back to a printer queue: if it cannot be opened or
    // written, the call ends with an error.
    if (!port.isEmpty() && m_backend.isSerialPortName(portName)) {
        // Each result has its own case and there is no default, so a compiler can warn when a new
        // result is added. writeFailed leaves the switch for the return below it.
        switch (m_backend.writeSerial(portName, data)) {
        case PrinterBackend::SerialResult::written: return StandardCodec::encodeSuccessEnvelope(true);
        case PrinterBackend::SerialResult::openFailed:
            return error("PORT_OPEN_FAILED", QStringLiteral("Could not open serial port ") + port);
        case PrinterBackend::SerialResult::writeFailed: break;
        }
        return error("PRINT_FAILED", QStringLiteral("Failed writing to serial port ") + port);
    }

    // The default is looked up for each job, so a change of default printer takes effect on the
    // next print.
    const std::string printer = port.isEmpty() ? m_backend.defaultPrinterName() : portName;
    if (printer.empty())
        return error("NO_PRINTER", QStringLiteral("No Windows printer specified or found"));
    switch (m_backend.printRaw(printer, data)) {
    case PrinterBackend::SpoolResult::printed: return StandardCodec::encodeSuccessEnvelope(true);
    case PrinterBackend::SpoolResult::openFailed:
        return error("OPEN_PRINTER_FAILED", QStringLiteral("Could not open Windows printer: ") + port);
    case PrinterBackend::SpoolResult::startDocFailed:
        return error("START_DOC_FAILED", QStringLiteral("StartDocPrinter failed"));
    case PrinterBackend::SpoolResult::writeFailed: break;
    }
    return error("WRITE_PRINTER_FAILED", QStringLiteral("WritePrinter failed"));
}
