#pragma once

// Windows printers through the print spooler and serial ports COM1 to COM256. Plain Win32, no
// Qt, so that it can be compile-checked with a cross compiler.
#ifdef _WIN32
#include "../printing/printer_backend.h"

class WinPrinterBackend : public PrinterBackend {
public:
    // A port that takes no data for this many milliseconds ends the write as failed.
    explicit WinPrinterBackend(unsigned long serialWriteTimeoutMs = 10000);

    std::vector<std::string> printerNames() override;
    std::vector<std::string> serialPorts() override;
    std::string defaultPrinterName() override;
    bool isSerialPortName(const std::string& port) const override;
    SpoolResult printRaw(const std::string& printerName, const std::string& data) override;
    SerialResult writeSerial(const std::string& port, const std::string& data) override;

    // True for "COM1" to "COM256" exactly (no leading zeros, nothing after the number).
    static bool isSerialDeviceName(const std::string& port);

private:
    unsigned long m_serialWriteTimeoutMs;
};
#endif
