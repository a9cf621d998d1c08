/*
 * Runs the virtual printer as a child process and reads what it received back from job files in a
 * temporary folder. start() learns the port from the child's standard output; settledJobCount()
 * sends a marker job to that port and records which file it became in m_barrierFiles. Counting and
 * file lookup both consult that list, so tests see only their own jobs, numbered without gaps.
 */
#include "virtual_printer_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

VirtualPrinterFixture::~VirtualPrinterFixture() { stop(); }

bool VirtualPrinterFixture::start(QString* error)
{
    const QString program = qEnvironmentVariable("KIRRALO_VIRTUAL_PRINTER");
    if (!QFile::exists(program)) {
        *error = QStringLiteral("virtual-printer not built (KIRRALO_VIRTUAL_PRINTER is '%1')").arg(program);
        return false;
    }
    m_process.setProgram(program);
    // Port 0 leaves the choice to the child, so the real port is known only from the line matched
    // below.
    m_process.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--out"), m_dir.path()});
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        *error = m_process.errorString();
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        m_process.waitForReadyRead(100);
        output += m_process.readAllStandardOutput();
        const auto m = listening.match(QString::fromUtf8(output));
        if (m.hasMatch()) {
            m_port = quint16(m.captured(1).toUInt());
            return true;
        }
        // Checked after the read, so a child that exits early ends the wait at once and its last
        // words still reach the error.
        if (m_process.state() != QProcess::Running)
            break;
    }
    *error = QStringLiteral("virtual-printer did not start: ") + QString::fromUtf8(output);
    stop();
    return false;
}

void VirtualPrinterFixture::stop()
{
    // Makes a second call harmless, as when the destructor follows an explicit stop().
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString VirtualPrinterFixture::base(int number) const
{
    // Steps over each barrier file at or before the candidate, which needs the list ascending.
    // With barriers in files 2 and 4, job 2 becomes file 3 and job 3 becomes file 5.
    int file = number;
    for (int barrier : m_barrierFiles)
        if (barrier <= file)
            ++file;
    return QDir(m_dir.path()).filePath(QStringLiteral("job-%1").arg(file, 4, 10, QLatin1Char('0')));
}

int VirtualPrinterFixture::fileCount() const
{
    return int(QDir(m_dir.path()).entryList({QStringLiteral("job-*.json")}, QDir::Files).size());
}

int VirtualPrinterFixture::jobCount() const { return fileCount() - int(m_barrierFiles.size()); }

int VirtualPrinterFixture::settledJobCount(int timeoutMs)
{
    // The running number makes each marker unique, so an earlier barrier's file cannot match.
    const QByteArray marker = QByteArrayLiteral("\x1b@barrier ") + QByteArray::number(++m_barriers) + '\n';
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket.waitForConnected(timeoutMs))
        return -1;
    socket.write(marker);
    socket.disconnectFromHost();
    // The socket may already be closed here, and waitForDisconnected() would then return false.
    if (socket.state() != QAbstractSocket::UnconnectedState && !socket.waitForDisconnected(timeoutMs))
        return -1;

    const auto fileBytes = [this](int file) {
        QFile bin(QDir(m_dir.path()).filePath(QStringLiteral("job-%1.bin").arg(file, 4, 10, QLatin1Char('0'))));
        return bin.open(QIODevice::ReadOnly) ? bin.readAll() : QByteArray();
    };
    // Resumes after the last known barrier and keeps its place between polls, so each file is
    // compared once per call.
    int next = m_barrierFiles.isEmpty() ? 1 : m_barrierFiles.last() + 1;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() <= timeoutMs) {
        // A job's summary is written last, so a counted file has its bytes.
        for (const int files = fileCount(); next <= files; ++next) {
            if (fileBytes(next) == marker) {
                m_barrierFiles.append(next);
                return jobCount();
            }
        }
        QTest::qWait(10);
    }
    return -1;
}

bool VirtualPrinterFixture::waitForJobs(int count, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (jobCount() < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

VirtualPrinterFixture::Json VirtualPrinterFixture::summary(int number) const
{
    QFile file(base(number) + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    // With exceptions off, malformed text yields a discarded value, while a file that cannot be
    // opened yields null.
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

QByteArray VirtualPrinterFixture::bytes(int number) const
{
    QFile file(base(number) + QStringLiteral(".bin"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString VirtualPrinterFixture::picturePath(int number) const { return base(number) + QStringLiteral(".png"); }
