#pragma once

#include "models/printer_kind.h"
#include "printing/document_render_context.h"
#include "printing/item_label.h"
#include "printing/printer_location_config.h"
#include "printing/receipt_data.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

class Messenger;

// What routing reads of the terminal's state.
struct PrintRouteSettings {
    QList<PrinterLocationConfig> printerLocationConfigs;
    StoredWord<PrinterKind> printerConnectionType = PrinterKind::h10; // decides the default Cashier entry
    LabelContext labels;                                              // label settings, waiting-number switch, money
    DocumentRenderContext render;                                     // current layout records, language, money
    Messenger* messenger = nullptr;                                   // the host link's when null
};

// The one way a finished document goes to paper: a label for every unit of every item line on
// the Label Printer, then the document on the Cashier Printer, then the cash drawer after a
// document that printed.
class PrintRouter {
public:
    // True unless a label or the document failed. Adds "receiptTemplate" and "kitchenTemplate"
    // (the current records) to the document when it lacks them; the caller sees them afterwards,
    // so the document must outlive the call. Never raises.
    static QCoro::Task<bool> routePrintJobs(ReceiptData& document, PrintRouteSettings settings, bool isManual = false);

private:
    static QCoro::Task<bool> printLabels(const ReceiptData& document, const PrintRouteSettings& settings);
    static QCoro::Task<void> sendLabel(const PrinterLocationConfig& labelPrinter, QByteArray bytes,
                                       Messenger* messenger);
};
