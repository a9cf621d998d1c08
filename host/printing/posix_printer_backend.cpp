#include "posix_printer_backend.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {
const char* const kDocumentName = "Tamvel Receipt";
const char* const kSerialKinds[] = {"ttyS", "ttyUSB", "ttyACM"};

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// "ttyUSB12" splits into the kind "ttyUSB" and 12; anything else gives an empty kind.
std::pair<std::string, long> splitDeviceName(const std::string& name)
{
    for (const char* kind : kSerialKinds) {
        const std::string prefix(kind);
        if (!startsWith(name, prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 6)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        return {prefix, std::stol(digits)};
    }
    return {{}, 0};
}

bool isCharacterDevice(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) { }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// 9600 baud, 8 data bits, no parity, one stop bit; other settings stay as the device had them,
// except output processing, which would turn every 0A of the job into 0D 0A.
void configureLine(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return; // written with the device's current settings
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_oflag &= ~OPOST;
    ::tcsetattr(fd, TCSANOW, &tio);
}
} // namespace

PosixPrinterBackend::PosixPrinterBackend() : PosixPrinterBackend(Options{}) { }

PosixPrinterBackend::PosixPrinterBackend(Options options) : m_options(std::move(options)) { }

std::vector<std::string> PosixPrinterBackend::printerNames()
{
    std::vector<std::string> names;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i)
        if (dests[i].name && !dests[i].instance)
            names.emplace_back(dests[i].name);
    cupsFreeDests(count, dests);
    return names;
}

std::string PosixPrinterBackend::defaultPrinterName()
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    std::string name = dest && dest->name ? dest->name : "";
    cupsFreeDests(dest ? 1 : 0, dest);
    return name;
}

std::vector<std::string> PosixPrinterBackend::serialPorts()
{
    std::vector<std::pair<std::pair<std::string, long>, std::string>> found;
    if (DIR* dir = ::opendir(m_options.deviceDirectory.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            const auto split = splitDeviceName(name);
            if (!split.first.empty() && isCharacterDevice(m_options.deviceDirectory + "/" + name))
                found.push_back({split, "/dev/" + name});
        }
        ::closedir(dir);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> ports;
    for (const auto& f : found)
        ports.push_back(f.second);
    return ports;
}

bool PosixPrinterBackend::isSerialPortName(const std::string& port) const { return startsWith(port, "/dev/tty"); }

std::string PosixPrinterBackend::serialDeviceName(const std::string& port)
{
    if (!startsWith(port, "/dev/"))
        return {};
    const std::string name = port.substr(5);
    return splitDeviceName(name).first.empty() ? std::string() : name;
}

PrinterBackend::SpoolResult PosixPrinterBackend::printRaw(const std::string& printerName, const std::string& data)
{
    // A name with a NUL in it would reach libcups cut short, naming another queue.
    if (printerName.empty() || printerName.find('\0') != std::string::npos)
        return SpoolResult::openFailed;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printerName.c_str(), nullptr);
    if (!dest)
        return SpoolResult::openFailed;
    cupsFreeDests(1, dest);

    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printerName.c_str(), kDocumentName, 0, nullptr);
    if (job <= 0)
        return SpoolResult::startDocFailed;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printerName.c_str(), job, kDocumentName, CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printerName.c_str(), job, 0);
        return SpoolResult::startDocFailed;
    }
    const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.data(), data.size()) == HTTP_STATUS_CONTINUE;
    const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, printerName.c_str()) == IPP_STATUS_OK;
    if (!written || !finished) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printerName.c_str(), job, 0);
        return SpoolResult::writeFailed;
    }
    return SpoolResult::printed;
}

PrinterBackend::SerialResult PosixPrinterBackend::writeSerial(const std::string& port, const std::string& data)
{
    const std::string name = serialDeviceName(port);
    if (name.empty())
        return SerialResult::openFailed;
    const std::string path = m_options.deviceDirectory + "/" + name;
    if (!isCharacterDevice(path))
        return SerialResult::openFailed;

    // Non-blocking, so that a device that stops taking data cannot hold the window thread.
    Fd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return SerialResult::openFailed;
    struct stat info { };
    if (::fstat(fd.get(), &info) != 0 || !S_ISCHR(info.st_mode))
        return SerialResult::openFailed;
    // Another program holding the port keeps it: the same answer as a port in use on Windows.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return SerialResult::openFailed;
    configureLine(fd.get());

    // The bound is on stalling, not on the whole job: a slow line may take longer than the bound
    // to send a large raster, but a device that takes nothing for that long has stopped.
    using Clock = std::chrono::steady_clock;
    const auto bound = std::chrono::milliseconds(m_options.serialWriteTimeoutMs);
    auto lastProgress = Clock::now();
    auto remainingMs = [&] {
        const auto left = bound - (Clock::now() - lastProgress);
        return int(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
    };
    auto giveUp = [&] {
        // Drop what the driver still holds, so closing does not wait for it either.
        ::tcflush(fd.get(), TCOFLUSH);
        return SerialResult::writeFailed;
    };

    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
        if (n > 0) {
            done += size_t(n);
            lastProgress = Clock::now();
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return giveUp();
        const int wait = remainingMs();
        if (wait == 0)
            return giveUp();
        pollfd p{fd.get(), POLLOUT, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno != EINTR)
            return giveUp();
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return giveUp();
    }

    // Wait for the driver to send it all, under the same bound.
    int lastQueued = -1;
    for (;;) {
        int queued = 0;
        if (::ioctl(fd.get(), TIOCOUTQ, &queued) != 0 || queued <= 0)
            break;
        if (lastQueued < 0 || queued < lastQueued) {
            lastQueued = queued;
            lastProgress = Clock::now();
        }
        if (remainingMs() == 0)
            return giveUp();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return SerialResult::written;
}
