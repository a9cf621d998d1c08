/*
 * Implements the printer backend on Win32: names are converted between UTF-8 and the wide API,
 * receipts go to the spooler as raw documents, and serial jobs go to a COM port in timed pieces.
 * No printer or port stays open between calls, so each print opens, writes and closes its own
 * handle.
 */
#ifdef _WIN32
#include "win_printer_backend.h"

#include <windows.h>
#include <winspool.h>

#include <algorithm>

namespace {
std::string toUtf8(const wchar_t* wide)
{
    if (!wide)
        return {};
    // A length of -1 makes the size include the closing null: "Till" gives 5 and is cut back to 4
    // below, and a size of 1 means empty text.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), size, nullptr, nullptr) == 0)
        return {};
    out.resize(static_cast<size_t>(size) - 1);
    return out;
}

std::wstring toWide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    // The explicit length leaves out a closing null and carries any null inside the text across,
    // which lets printRaw find and refuse it.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

// Closes the printer on every way out of printRaw; a null handle means nothing was opened.
class PrinterHandle {
public:
    ~PrinterHandle()
    {
        if (handle)
            ClosePrinter(handle);
    }
    HANDLE handle = nullptr;
};
} // namespace

WinPrinterBackend::WinPrinterBackend(unsigned long serialWriteTimeoutMs) : m_serialWriteTimeoutMs(serialWriteTimeoutMs)
{ }

std::vector<std::string> WinPrinterBackend::printerNames()
{
    std::vector<std::string> names;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD returned = 0;
    // This first call has no buffer and only asks how many bytes are needed.
    EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &returned);
    if (needed == 0)
        return names;
    // The buffer holds the name strings as well as the records pointing to them, so each name is
    // copied out before it is freed.
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(flags, nullptr, 2, buffer.data(), needed, &needed, &returned))
        return names;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i)
        if (info[i].pPrinterName)
            names.push_back(toUtf8(info[i].pPrinterName));
    return names;
}

std::vector<std::string> WinPrinterBackend::serialPorts()
{
    std::vector<std::string> ports;
    wchar_t target[512];
    // Looks each name up without opening the device, so a port in use is still listed. Counting
    // upwards puts COM2 before COM10, which sorting as text would not.
    for (int n = 1; n <= 256; ++n) {
        const std::wstring device = L"COM" + std::to_wstring(n);
        if (QueryDosDeviceW(device.c_str(), target, 512) != 0)
            ports.push_back("COM" + std::to_string(n));
    }
    return ports;
}

std::string WinPrinterBackend::defaultPrinterName()
{
    DWORD size = 0;
    // Asks for the size in characters, closing null included; zero means there is no default to
    // fetch.
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0)
        return {};
    std::wstring name(size, L'\0');
    if (!GetDefaultPrinterW(name.data(), &size))
        return {};
    return toUtf8(name.c_str());
}

// Tests the prefix only. "COMX" therefore goes the serial way and is then refused by writeSerial
// through isSerialDeviceName.
bool WinPrinterBackend::isSerialPortName(const std::string& port) const { return port.compare(0, 3, "COM") == 0; }

bool WinPrinterBackend::isSerialDeviceName(const std::string& port)
{
    // Four to six characters leave room for one to three digits. "COM01" fails here on its leading
    // zero, while "COM300" passes and fails the range check at the end.
    if (port.size() < 4 || port.size() > 6 || port.compare(0, 3, "COM") != 0 || port[3] == '0')
        return false;
    const std::string digits = port.substr(3);
    // Checked before stoi, which would throw on text without digits and would accept "1x" as 1.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int n = std::stoi(digits);
    return n >= 1 && n <= 256;
}

PrinterBackend::SpoolResult WinPrinterBackend::printRaw(const std::string& printerName, const std::string& data)
{
    std::wstring name = toWide(printerName);
    // A name with a NUL in it would reach the spooler cut short, naming another printer.
    if (name.empty() || name.find(L'\0') != std::wstring::npos)
        return SpoolResult::openFailed;
    PrinterHandle printer;
    if (!OpenPrinterW(name.data(), &printer.handle, nullptr)) {
        printer.handle = nullptr;
        return SpoolResult::openFailed;
    }
    // Writable arrays, because DOC_INFO_1W takes non-const pointers.
    wchar_t documentName[] = L"Tamvel Receipt";
    wchar_t dataType[] = L"RAW";
    DOC_INFO_1W doc{documentName, nullptr, dataType};
    if (StartDocPrinterW(printer.handle, 1, reinterpret_cast<LPBYTE>(&doc)) == 0)
        return SpoolResult::startDocFailed;
    StartPagePrinter(printer.handle);
    DWORD written = 0;
    const BOOL ok =
        WritePrinter(printer.handle, const_cast<char*>(data.data()), static_cast<DWORD>(data.size()), &written);
    // The page and document are ended even after a failed write, so the job is not left open in
    // the spooler.
    EndPagePrinter(printer.handle);
    EndDocPrinter(printer.handle);
    // A short write is a failure even if the call succeeded: 600 of 1000 bytes accepted gives
    // writeFailed.
    return ok && written == data.size() ? SpoolResult::printed : SpoolResult::writeFailed;
}

PrinterBackend::SerialResult WinPrinterBackend::writeSerial(const std::string& port, const std::string& data)
{
    // Only a COM port is opened: any other text after "\\.\" could name another device.
    if (!isSerialDeviceName(port))
        return SerialResult::openFailed;
    // The "\\.\" prefix is needed for COM10 and above, which do not open by their bare names.
    // Share mode 0 makes the open fail while another program holds the port.
    const std::wstring path = L"\\\\.\\" + toWide(port);
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return SerialResult::openFailed;

    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    // If the settings cannot be read, the job is written with those the port already has.
    if (GetCommState(handle, &dcb)) {
        dcb.BaudRate = CBR_9600;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        SetCommState(handle, &dcb);
    }

    // Written in pieces, each allowed the bound plus its time on the line (about 1 ms a byte at
    // 9600 baud), so a port that stops taking data ends the call instead of the window thread.
    COMMTIMEOUTS timeouts{};
    // Read first so that the read timeouts keep their values; only the two write fields change.
    GetCommTimeouts(handle, &timeouts);
    timeouts.WriteTotalTimeoutMultiplier = 2;
    timeouts.WriteTotalTimeoutConstant = m_serialWriteTimeoutMs;
    SetCommTimeouts(handle, &timeouts);

    // With the default bound, a full piece may take 2 * 512 + 10000 = 11024 ms, while sending it
    // at 9600 baud takes about 533 ms.
    const size_t piece = 512;
    bool ok = true;
    for (size_t done = 0; ok && done < data.size();) {
        const DWORD size = static_cast<DWORD>(std::min(piece, data.size() - done));
        DWORD written = 0;
        // A timed-out write can succeed with fewer bytes, so the count is compared too. 1200 bytes
        // go out as 512, 512 and 176; empty data skips the loop and counts as written.
        ok = WriteFile(handle, data.data() + done, size, &written, nullptr) && written == size;
        done += written;
    }
    // Drops the unsent bytes, so that closing the port does not wait for a device that has
    // stopped.
    if (!ok)
        PurgeComm(handle, PURGE_TXABORT | PURGE_TXCLEAR);
    CloseHandle(handle);
    return ok ? SerialResult::written : SerialResult::writeFailed;
}
#endif
