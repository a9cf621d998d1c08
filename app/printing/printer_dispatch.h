#pragma once

#include "models/printer_kind.h"
#include "printing/print_transport.h"
#include "printing/printer_location_config.h"
#include "printing/receipt_data.h"

#include <optional>
#include <qcoro/qcorotask.h>

// The ways bytes reach a printer.
enum class PrinterTransport {
    none,      // prints nowhere
    builtIn,   // the host's "printReceipt": the built-in (H10) printer
    usbSerial, // the host's "printUsbSerial": a serial device or a printer by name
    network,   // raw TCP to the location's address and port
    bluetooth, // the host's "printBluetooth"
};

// What is printed. The jobs differ in which kinds reach a printer at all: labels and membership
// receipts never go to Bluetooth, and only labels and the test print know the Label Printer's
// "USB/SERIAL" and "NETWORK".
enum class PrintJob { receipt, kitchenTicket, label, cashDrawer, membershipReceipt, testPrint };

// The one printer-kind dispatch: every document, label and drawer pulse picks its transport here.
class PrinterDispatch {
public:
    // std::nullopt (an unknown text) prints nowhere.
    static PrinterTransport transportFor(std::optional<PrinterKind> kind, PrintJob job);
    static PrinterTransport transportFor(const PrinterLocationConfig& location, PrintJob job)
    {
        return transportFor(location.kind(), job);
    }

    // Renders a document (receipt, bill, kitchen ticket, membership receipt, test print) and sends
    // it on the location's transport: true or false as the transport answers, std::nullopt when
    // the location prints nowhere for this job. A kitchen ticket is laid out as one; every other
    // job as a customer receipt. `narrow` prints 58 mm wide also on a wider kind (a layout made
    // for narrow paper). Never raises (the transports log their own failures).
    static QCoro::Task<std::optional<bool>> printDocument(PrintTransport transport, ReceiptData document,
                                                          PrinterLocationConfig location, PrintJob job,
                                                          bool narrow = false);
    // Bytes already laid out (a report) sent as they are on the location's transport for `job`;
    // `what` names them in the log line of a send ("Close Shift Report printed to network
    // printer."). False, and nothing sent, when the location prints nowhere for the job. Raises
    // what the transport raises.
    static QCoro::Task<bool> sendBytes(PrinterLocationConfig location, PrintJob job, QByteArray bytes, QString what);
};
