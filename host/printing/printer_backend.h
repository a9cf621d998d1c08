#pragma once

#include <string>
#include <vector>

// What the printer channel needs of the operating system: the spooler's printers, the serial
// devices, and one raw write to either. Plain C++ without Qt, so that the Windows backend can be
// built and checked on its own.
class PrinterBackend {
public:
    enum class SpoolResult { printed, openFailed, startDocFailed, writeFailed };
    enum class SerialResult { written, openFailed, writeFailed };

    virtual ~PrinterBackend() = default;

    // Printer names in the spooler's order (UTF-8).
    virtual std::vector<std::string> printerNames() = 0;
    // Serial devices as the user picks them ("COM3", "/dev/ttyUSB0"), in ascending order.
    virtual std::vector<std::string> serialPorts() = 0;
    // Empty when there is no default printer.
    virtual std::string defaultPrinterName() = 0;
    // Whether a port text names a serial device rather than a printer ("COM..." on Windows).
    virtual bool isSerialPortName(const std::string& port) const = 0;

    // One raw job holding exactly `data`. Anything short of every byte accepted is writeFailed.
    virtual SpoolResult printRaw(const std::string& printerName, const std::string& data) = 0;
    // The whole payload at 9600 baud, 8 data bits, no parity, one stop bit, within a bounded
    // time. A port that does not name a serial device is openFailed and never opened.
    virtual SerialResult writeSerial(const std::string& port, const std::string& data) = 0;
};
