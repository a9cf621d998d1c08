#pragma once

#include "printing/document_render_context.h"
#include "printing/printer_location_config.h"
#include "printing/receipt_data.h"

#include <QString>
#include <qcoro/qcorotask.h>

class Messenger;

// Time limits and pauses of the printer transports. Tests shorten them.
struct PrintTimings {
    int documentConnectTimeoutMs = 5000;
    int labelConnectTimeoutMs = 3000;
    int drawerConnectTimeoutMs = 3000;
    int afterDocumentWaitMs = 1500; // after a document sent to a network printer
    int afterLabelWaitMs = 500;     // after a label sent to a network printer
};

// The four ways a rendered document reaches a printer: raw TCP to a network printer, and the
// host's "printUsbSerial", "printReceipt" and "printBluetooth" channel methods. Each renders the
// document, sends it, logs every step and answers true or false; none raises.
class PrintTransport {
public:
    // context: the layout records, language and money formatters the document is drawn with.
    // messenger: the host link's when null.
    explicit PrintTransport(DocumentRenderContext context, Messenger* messenger = nullptr);

    QCoro::Task<bool> printNetworkReceipt(ReceiptData document, QString address, int port, bool isReceipt,
                                          bool is58mm = false) const;
    QCoro::Task<bool> printUsbSerialReceipt(ReceiptData document, QString port, bool isReceipt,
                                            bool is58mm = false) const;
    // Always 384 dots wide; a kitchen ticket ("isTicket") is laid out as one.
    QCoro::Task<bool> printH10Receipt(ReceiptData document) const;
    QCoro::Task<bool> printBluetoothReceipt(ReceiptData document, QString address, PrinterLocationConfig location,
                                            bool is58mm, bool isReceipt) const;

    const DocumentRenderContext& context() const { return m_context; }
    Messenger* messenger() const { return m_messenger; }

    static PrintTimings timings();
    static void setTimingsForTesting(const PrintTimings& timings);
    static void resetTimings();

private:
    DocumentRenderContext m_context;
    Messenger* m_messenger;
};
