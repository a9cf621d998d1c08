#pragma once

#include "printing/printer_location_config.h"

#include <QByteArray>
#include <qcoro/qcorotask.h>

class Messenger;

// The cash drawer hangs off the Cashier Printer and opens on a pulse command sent to it.
class CashDrawer {
public:
    // 30 bytes, sent whole each time: ESC p on pin 2 and pin 5 (250/250), twice, then the
    // real-time DLE DC4 pulse on pin 2 and pin 5 (time 8). No initialise, feed or cut.
    static QByteArray pulseSequence();

    // Sends the sequence by the location's kind ("None" and unknown kinds send nothing). Host
    // replies are ignored; any failure becomes one console line "Error opening cash drawer: ..."
    // and the call ends normally. messenger: the host link's when null.
    static QCoro::Task<void> openCashDrawer(PrinterLocationConfig cashierPrinter, Messenger* messenger = nullptr);
};
