#pragma once

#include "printer_backend.h"

// This platform's printers: CUPS queues take raw jobs through libcups (the default destination
// when no printer is named), and serial devices are written through termios. A port is a serial
// device when it begins with "/dev/tty"; only /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM* followed
// by a number, existing as character devices, are ever opened.
class PosixPrinterBackend : public PrinterBackend {
public:
    struct Options {
        // Where the device nodes named by "/dev/<name>" are looked up. Tests point it at a
        // folder holding a link to a pseudo-terminal; the names accepted stay the same.
        std::string deviceDirectory = "/dev";
        // A device that takes no data for this long ends the write as failed.
        int serialWriteTimeoutMs = 10000;
    };

    PosixPrinterBackend();
    explicit PosixPrinterBackend(Options options);

    std::vector<std::string> printerNames() override;
    std::vector<std::string> serialPorts() override;
    std::string defaultPrinterName() override;
    bool isSerialPortName(const std::string& port) const override;
    SpoolResult printRaw(const std::string& printerName, const std::string& data) override;
    SerialResult writeSerial(const std::string& port, const std::string& data) override;

    // "ttyUSB0" for "/dev/ttyUSB0" when the port names an accepted kind of serial device, else
    // empty.
    static std::string serialDeviceName(const std::string& port);

private:
    Options m_options;
};
