/*
 * Exercises the printer channel from the calling side down to real kernel and CUPS interfaces.
 * Calls go through PrinterChannel or PrintTransport over a shared LocalMessenger to a
 * PrinterChannelHandler, which works on a PosixPrinterBackend. The set-up order matters: the
 * virtual printer must listen before the CUPS queue is pointed at its port, and the device folder
 * is filled before the backend is built on it. If the scheduler cannot be brought up, the cases
 * that need it are skipped with the reason, while the pseudo-terminal cases still run.
 */
#include "messenger.h"
#include "posix_printer_backend.h"
#include "printer_channel_handler.h"
#include "printing/document_renderer.h"
#include "printing/print_transport.h"
#include "printing/printer_channel.h"
#include "task_wait.h"
#include "test_registry.h"
#include "virtual_printer_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace test_printer_spooler {

namespace {
using Json = nlohmann::ordered_json;
const QString kQueue = QStringLiteral("kirralo-receipts");
// The port name as callers pass it. The set-up links the pseudo-terminal as ttyUSB9 in the
// backend's own device folder, so the folder part of this name and the place of the file differ.
const QString kSerialPort = QStringLiteral("/dev/ttyUSB9");

// One line of 1 × 2.5 = 2.5, equal to totalAmount. The store name mixes Khmer and accented Latin,
// so the byte comparisons cover text outside ASCII too.
Json receipt()
{
    return Json{{"storeName", "កាហ្វេ មេគង្គ Mekong Café"},
                {"orderNumber", "INV-000125"},
                {"orderDate", "2026-01-05T02:30:00Z"},
                {"paymentMethod", "Cash"},
                {"totalAmount", 2.5},
                {"receiptItems", {{{"name", "Latte"}, {"qty", 1}, {"unitPrice", 2.5}, {"total", 2.5}}}}};
}

// Given a list of folders, findExecutable searches those and not PATH. That finds cupsd and
// lpadmin in the sbin folders even when an ordinary user's PATH leaves them out. The result is
// empty when the tool is absent.
QString findTool(const QString& name)
{
    return QStandardPaths::findExecutable(
        name,
        {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

// Reads a pseudo-terminal's master side on a thread of its own, since the host's write on the
// other side runs to its end before it returns.
class PtyReader {
public:
    PtyReader(int fd, qsizetype expected)
        : m_thread([this, fd, expected] {
              char chunk[4096];
              while (!m_stop && m_data.size() < expected) {
                  pollfd p{fd, POLLIN, 0};
                  // Waits at most 50 ms at a time, so a set m_stop is noticed soon even when no
                  // more bytes come. A blocking read here could leave finish() stuck in join().
                  if (::poll(&p, 1, 50) <= 0)
                      continue;
                  const ssize_t n = ::read(fd, chunk, sizeof chunk);
                  if (n <= 0)
                      break;
                  m_data.append(chunk, n);
              }
              // Set after the last append. finish() watches this flag but touches m_data only
              // after joining the thread, which is why m_data needs no lock.
              m_finished = true;
          })
    { }
    ~PtyReader() { finish(); }

    // Everything read once the expected amount arrived, or after 10 s.
    QByteArray finish()
    {
        // After the first call the thread is no longer joinable, so the destructor's second call
        // returns at once.
        if (m_thread.joinable()) {
            QElapsedTimer timer;
            timer.start();
            while (!m_finished && timer.elapsed() < 10000)
                QThread::msleep(10);
            m_stop = true;
            m_thread.join();
        }
        return m_data;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    QByteArray m_data;
    // Must stay the last member: members are initialised in declaration order, and the thread uses
    // the three above as soon as the constructor starts it.
    std::thread m_thread;
};
} // namespace

// The host's printer channel on this platform, end to end: a CUPS queue started by the test
// delivers a receipt to the virtual printer byte for byte, and a pseudo-terminal stands in for
// a serial printer.
class TestPrinterSpooler : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    VirtualPrinterFixture m_printer;
    QProcess m_cupsd;
    QString m_cupsProblem; // why the CUPS tests are skipped, empty when CUPS runs
    // -1 marks a descriptor that was never opened, which the clean-up leaves alone.
    int m_ptyMaster = -1;
    // Kept open for the whole run. On Linux, reading the master fails once the last slave
    // descriptor is closed, and the line settings are read back through this one after the backend
    // has finished.
    int m_ptySlave = -1;
    std::unique_ptr<PosixPrinterBackend> m_backend;
    std::unique_ptr<PrinterChannelHandler> m_handler;
    LocalMessenger m_messenger;

    QString devices() const { return m_root.filePath(QStringLiteral("dev")); }

    // Returns true only for a normal exit with code 0 within 15 s; a program that cannot start,
    // crashes or runs too long gives false. The output holds stdout and stderr together and is
    // filled in either way, so callers can quote it in their error text.
    bool run(const QString& program, const QStringList& arguments, QString* output)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        const bool finished = p.waitForFinished(15000);
        *output = QString::fromUtf8(p.readAll());
        return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString cupsLog() const
    {
        QFile log(m_root.filePath(QStringLiteral("cups/error_log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        const QByteArray all = log.readAll();
        // Keeps the last 1500 bytes, where the newest entries are, so that a failure message stays
        // readable.
        return QString::fromUtf8(all.right(1500));
    }

    // Our own scheduler: its files in the temporary folder, listening only on a local socket.
    QString startCups()
    {
        // An empty return value means the queue is ready. Other text is the reason, which the
        // set-up stores in m_cupsProblem.
        const QString cupsd = findTool(QStringLiteral("cupsd"));
        const QString lpadmin = findTool(QStringLiteral("lpadmin"));
        const QString lpstat = findTool(QStringLiteral("lpstat"));
        if (cupsd.isEmpty() || lpadmin.isEmpty() || lpstat.isEmpty())
            return QStringLiteral("cupsd, lpadmin or lpstat is not installed (Debian package cups)");

        const QString root = m_root.filePath(QStringLiteral("cups"));
        // mkpath also creates the cups folder itself, without which neither configuration file
        // below could be opened for writing.
        for (const char* sub : {"spool", "spool/tmp", "cache", "state", "ppd"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        const QString socket = root + QStringLiteral("/cups.sock");
        QFile conf(root + QStringLiteral("/cupsd.conf"));
        QFile files(root + QStringLiteral("/cups-files.conf"));
        if (!conf.open(QIODevice::WriteOnly) || !files.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the scheduler's configuration");
        // The policy's Limit All section asks for no authentication, so lpadmin can add a queue
        // without a password prompt.
        conf.write(QStringLiteral("LogLevel info\nListen %1\nDefaultAuthType None\nWebInterface No\nBrowsing Off\n"
                                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                       .arg(socket)
                       .toUtf8());
        // A single arg() call replaces each %1 in the text, so the folders and logs named with it
        // lie under the same root.
        files.write(QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                                   "TempDir %1/spool/tmp\nErrorLog %1/error_log\nAccessLog %1/access_log\n"
                                   "PageLog %1/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n")
                        .arg(root)
                        .toUtf8());
        // Closing flushes Qt's write buffer; cupsd could otherwise read empty or partial files.
        conf.close();
        files.close();

        // libcups and the tools started below find the scheduler through this.
        qputenv("CUPS_SERVER", socket.toUtf8());
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // With -f the scheduler stays in the foreground as our child process. If it went to the
        // background, state() would report it as ended and terminate() could not reach it.
        m_cupsd.start(
            cupsd,
            {QStringLiteral("-f"), QStringLiteral("-c"), conf.fileName(), QStringLiteral("-s"), files.fileName()});
        // This only tells that the process was launched, not that it accepts requests yet; the
        // loop below waits for that.
        if (!m_cupsd.waitForStarted(5000))
            return QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();

        QString output;
        QElapsedTimer timer;
        timer.start();
        // The exit code alone is not trusted to mean readiness, so the text is checked as well:
        // "is not running" does not contain "is running". The 10 s limit is looked at after a
        // failed probe, and a scheduler that has died ends the wait without using it up.
        while (!run(lpstat, {QStringLiteral("-r")}, &output) || !output.contains(QStringLiteral("is running"))) {
            if (m_cupsd.state() != QProcess::Running || timer.elapsed() > 10000)
                return QStringLiteral("cupsd is not answering: ") + QString::fromUtf8(m_cupsd.readAll()) + cupsLog();
            QTest::qWait(100);
        }
        const QString device = QStringLiteral("socket://127.0.0.1:%1").arg(m_printer.port());
        // After -p, the -E option enables the queue and lets it accept jobs. Placed before -p it
        // would ask for an encrypted connection instead.
        if (!run(lpadmin, {QStringLiteral("-p"), kQueue, QStringLiteral("-E"), QStringLiteral("-v"), device}, &output))
            return QStringLiteral("lpadmin could not add the queue: ") + output;
        // The default-queue case names no queue when it prints, so it depends on this step.
        if (!run(lpadmin, {QStringLiteral("-d"), kQueue}, &output))
            return QStringLiteral("lpadmin could not make the queue the default: ") + output;
        return {};
    }

    // Takes a function rather than a task, so that an error thrown while the call is being made is
    // caught just like one thrown while it is awaited. Exceptions of other types pass through to
    // the caller. Code and message are compared exactly, so a change of wording breaks the cases
    // that use this.
    void verifyError(const std::function<QCoro::Task<QVariant>()>& call, const QString& code, const QString& message)
    {
        try {
            awaitTask(call());
            QFAIL("expected an error reply");
        } catch (const PrinterChannelError& e) {
            QCOMPARE(e.code(), code);
            QCOMPARE(e.message(), message);
        }
    }

    // A file that cannot be opened reads as empty, the same as an empty file.
    QByteArray fileContent(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // The scheduler's helpers run as another user and must reach the spool folder.
        QFile::setPermissions(m_root.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                  | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                  | QFileDevice::ExeOther);
        QString error;
        // Comes before startCups(), which writes this printer's port into the queue's device
        // address.
        QVERIFY2(m_printer.start(&error), qPrintable(error));
        m_cupsProblem = startCups();
        if (!m_cupsProblem.isEmpty())
            qWarning("CUPS tests will be skipped: %s", qPrintable(m_cupsProblem));

        // A pseudo-terminal linked under a serial device's name in the backend's device folder.
        QVERIFY(::openpty(&m_ptyMaster, &m_ptySlave, nullptr, nullptr, nullptr) == 0);
        QVERIFY(QDir().mkpath(devices()));
        QVERIFY(QFile::link(QString::fromLocal8Bit(::ttyname(m_ptySlave)), devices() + QStringLiteral("/ttyUSB9")));
        // A regular file whose name looks like a serial device. The listing must leave it out, and
        // a print to it must be refused with its content unchanged.
        QFile plain(devices() + QStringLiteral("/ttyACM3"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("not a device\n");
        plain.close();

        PosixPrinterBackend::Options options;
        options.deviceDirectory = devices().toStdString();
        // Short, so that the case with a stalled device ends quickly.
        options.serialWriteTimeoutMs = 300;
        m_backend = std::make_unique<PosixPrinterBackend>(options);
        m_handler = std::make_unique<PrinterChannelHandler>(*m_backend, [] { return false; });
        m_handler->registerOn(m_messenger);
    }

    void cleanupTestCase()
    {
        // Goes first, while the backend it was built on and the messenger it is registered with
        // both still exist.
        m_handler.reset();
        // Asks cupsd to end and forces it after 5 s, so that it no longer uses the temporary
        // folder when that is removed with this object.
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(5000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(5000);
            }
        }
        if (m_ptyMaster >= 0)
            ::close(m_ptyMaster);
        if (m_ptySlave >= 0)
            ::close(m_ptySlave);
    }

    void receiptThroughTheDefaultQueue()
    {
        if (!m_cupsProblem.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no CUPS scheduler: ") + m_cupsProblem));
        const PrintTransport transport(DocumentRenderContext(), &m_messenger);
        // Jobs are numbered from 1 across the whole run. With 0 jobs so far the receipt is job 1,
        // with 1 it is job 2, so the case does not depend on which others ran before it.
        const int before = m_printer.jobCount();
        const Json document = receipt();
        QVERIFY(awaitTask(transport.printH10Receipt(document)));
        // The job travels through the scheduler's spool before it reaches the printer, hence the
        // wait of up to 20 s. The log is added because the cause of a lost job would be found
        // there.
        QVERIFY2(m_printer.waitForJobs(before + 1, 20000), qPrintable(cupsLog()));
        QCOMPARE(m_printer.bytes(before + 1),
                 DocumentRenderer::generateReceiptBytes(document, true, true, DocumentRenderContext()));
    }

    void receiptThroughANamedQueue()
    {
        if (!m_cupsProblem.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no CUPS scheduler: ") + m_cupsProblem));
        const PrintTransport transport(DocumentRenderContext(), &m_messenger);
        const int before = m_printer.jobCount();
        const Json document = receipt();
        QVERIFY(awaitTask(transport.printUsbSerialReceipt(document, kQueue, true)));
        QVERIFY2(m_printer.waitForJobs(before + 1, 20000), qPrintable(cupsLog()));
        // The first flag is false here and true in the default-queue case. The expected bytes must
        // be generated with the same flags as the transport method uses, or the comparison fails.
        QCOMPARE(m_printer.bytes(before + 1),
                 DocumentRenderer::generateReceiptBytes(document, false, true, DocumentRenderContext()));
    }

    void unknownQueueDoesNotOpen()
    {
        if (!m_cupsProblem.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no CUPS scheduler: ") + m_cupsProblem));
        // The expected text says "Windows printer" on this platform as well.
        verifyError(
            [this] { return PrinterChannel::printUsbSerial(QStringLiteral("no-such-queue"), "x", &m_messenger); },
            QStringLiteral("OPEN_PRINTER_FAILED"), QStringLiteral("Could not open Windows printer: no-such-queue"));
    }

    void listsQueuesAndSerialDevices()
    {
        const QList<PrinterPortEntry> entries = awaitTask(PrinterChannel::getUsbSerialPorts(&m_messenger));
        QStringList names;
        for (const PrinterPortEntry& e : entries)
            names << e.name + QLatin1Char('=') + e.value;
        QVERIFY2(names.contains(QStringLiteral("[Serial] /dev/ttyUSB9=/dev/ttyUSB9")), qPrintable(names.join(", ")));
        // A plain file under a serial device's name is no serial device.
        QVERIFY(!names.contains(QStringLiteral("[Serial] /dev/ttyACM3=/dev/ttyACM3")));
        // The queue must come ahead of the serial devices in the list. Calling first() needs a
        // list that is not empty, which the check for ttyUSB9 above has already shown.
        if (m_cupsProblem.isEmpty())
            QVERIFY2(names.first() == QStringLiteral("[Printer] ") + kQueue + QLatin1Char('=') + kQueue,
                     qPrintable(names.join(", ")));
    }

    void serialDeviceGetsEveryByte()
    {
        const QByteArray bytes = DocumentRenderer::generateReceiptBytes(receipt(), true, true, DocumentRenderContext());
        // Must be running before the print starts. Without a reader the terminal's buffer would
        // fill and the write would run into the backend's timeout.
        PtyReader reader(m_ptyMaster, bytes.size());
        const QVariant reply = awaitTask(PrinterChannel::printUsbSerial(kSerialPort, bytes, &m_messenger));
        QCOMPARE(reply, QVariant(true));
        QCOMPARE(reader.finish(), bytes);

        // The line was set to 9600 baud, 8 data bits, no parity, one stop bit, bytes unchanged.
        termios tio{};
        // Line settings belong to the terminal and not to a descriptor, so our own slave
        // descriptor shows what the backend set through its own.
        QCOMPARE(::tcgetattr(m_ptySlave, &tio), 0);
        QCOMPARE(::cfgetospeed(&tio), speed_t(B9600));
        QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(tio.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
        // With output processing on, a terminal may turn each 0x0A into 0x0D 0x0A, which would
        // damage binary printer data.
        QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));
    }

    void stalledDeviceEndsTheCall()
    {
        // Nobody reads the other side: the terminal's buffer fills and the write stops moving.
        const QByteArray bytes(4 * 1024 * 1024, '\x55');
        // The 4 × 1024 × 1024 = 4,194,304 bytes are far more than a terminal buffers, so the write
        // cannot complete and the 300 ms timeout given to the backend has to end it.
        verifyError([&] { return PrinterChannel::printUsbSerial(kSerialPort, bytes, &m_messenger); },
                    QStringLiteral("PRINT_FAILED"), QStringLiteral("Failed writing to serial port ") + kSerialPort);
        ::tcflush(m_ptyMaster, TCIOFLUSH);
    }

    void portInUseDoesNotOpen()
    {
        // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
        const int fd = ::open(qPrintable(devices() + QStringLiteral("/ttyUSB9")), O_RDWR | O_NOCTTY);
        QVERIFY(fd >= 0);
        // flock ties the lock to this open file description. The backend's separate open therefore
        // meets it as a foreign lock, although both are in one process. Closing the descriptor
        // releases it for later cases.
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        verifyError([&] { return PrinterChannel::printUsbSerial(kSerialPort, "x", &m_messenger); },
                    QStringLiteral("PORT_OPEN_FAILED"), QStringLiteral("Could not open serial port ") + kSerialPort);
        ::close(fd);
    }

    void onlySerialDevicesAreOpened_data()
    {
        // The first rows are names that must be refused by their form: one starts with a valid
        // name and then climbs out, another only adds a blank, so matching a prefix is not enough.
        // The last two are well formed and fail on what the device folder holds, a plain file and
        // nothing at all.
        QTest::addColumn<QString>("port");
        QTest::newRow("climbing out of /dev") << "/dev/ttyUSB9/../../../etc/hostname";
        QTest::newRow("the controlling terminal") << "/dev/tty";
        QTest::newRow("a virtual console") << "/dev/tty1";
        QTest::newRow("another kind of device") << "/dev/ttyX9";
        QTest::newRow("no number") << "/dev/ttyUSB";
        QTest::newRow("trailing blank") << "/dev/ttyUSB9 ";
        QTest::newRow("a plain file under a device's name") << "/dev/ttyACM3";
        QTest::newRow("no such device") << "/dev/ttyS77";
    }

    void onlySerialDevicesAreOpened()
    {
        QFETCH(QString, port);
        // Taken before the call and compared after it, which shows that a refused port has been
        // neither truncated nor written to. The error must also repeat the port exactly as given,
        // trailing blank included.
        const QByteArray plainBefore = fileContent(devices() + QStringLiteral("/ttyACM3"));
        verifyError([&] { return PrinterChannel::printUsbSerial(port, "written?", &m_messenger); },
                    QStringLiteral("PORT_OPEN_FAILED"), QStringLiteral("Could not open serial port ") + port);
        QCOMPARE(fileContent(devices() + QStringLiteral("/ttyACM3")), plainBefore);
    }
};

KIRRALO_TEST_MAIN(TestPrinterSpooler)
} // namespace test_printer_spooler
#include "test_printer_spooler.moc"
