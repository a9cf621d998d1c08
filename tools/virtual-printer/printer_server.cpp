/*
 * Collects the bytes of each connection in m_jobs and turns them into one numbered job when the
 * socket disconnects. accept wires up a socket's signals; finish takes its buffer out, decodes it
 * and writes the raw bytes, then the picture and summary. listen must come first, since it creates
 * the folder and sets the number that finish counts on from.
 */
#include "printer_server.h"

#include "job_decoder.h"
#include "job_writer.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTextStream>

PrinterServer::PrinterServer(QString outputDir, QObject* parent) : QObject(parent), m_outputDir(std::move(outputDir))
{
    connect(&m_server, &QTcpServer::newConnection, this, &PrinterServer::accept);
}

bool PrinterServer::listen(quint16 port)
{
    QDir().mkpath(m_outputDir);
    // Numbering goes on after the jobs already in the folder, so a restart overwrites nothing.
    m_lastJob = nextJobNumber() - 1;
    return m_server.listen(QHostAddress::LocalHost, port);
}

int PrinterServer::nextJobNumber() const
{
    static const QRegularExpression name(QStringLiteral("^job-(\\d+)\\.json$"));
    int last = 0;
    for (const QString& file : QDir(m_outputDir).entryList({QStringLiteral("job-*.json")}, QDir::Files)) {
        const auto m = name.match(file);
        // The highest number counts, not the number of files: with job-0003.json and job-0007.json
        // the next is 8.
        if (m.hasMatch())
            last = std::max(last, m.captured(1).toInt());
    }
    return last + 1;
}

void PrinterServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_jobs.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { m_jobs[socket].append(socket->readAll()); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finish(socket); });
        // A short job can be over before its signals are connected; the disconnected lambda would
        // then never run.
        if (socket->state() != QAbstractSocket::ConnectedState)
            finish(socket);
    }
}

void PrinterServer::finish(QTcpSocket* socket)
{
    // take below removes the entry, so a second call for the same socket ends here and makes no
    // second job.
    if (!m_jobs.contains(socket))
        return;
    QByteArray bytes = m_jobs.take(socket);
    bytes.append(socket->readAll());
    // finish can run inside the socket's own signal, so deletion waits for the event loop.
    socket->deleteLater();

    QTextStream out(stdout);
    if (bytes.isEmpty()) {
        out << "empty connection, no job\n";
        out.flush();
        return;
    }
    const int number = ++m_lastJob;
    const DecodedJob job = JobDecoder::decodeJob(bytes);
    QString error;
    // The job's bytes as received, beside its picture, so that a test can compare them exactly.
    QSaveFile raw(QDir(m_outputDir).filePath(JobWriter::baseName(number) + QStringLiteral(".bin")));
    // QSaveFile puts the file in place only at commit, so a failed write leaves no partial .bin;
    // the picture and summary are then not attempted.
    const bool rawWritten = raw.open(QIODevice::WriteOnly) && raw.write(bytes) == bytes.size() && raw.commit();
    if (!rawWritten)
        error = QStringLiteral("cannot write ") + raw.fileName();
    if (rawWritten && JobWriter::write(job, m_outputDir, number, &error))
        out << "job " << number << ": " << bytes.size() << " bytes, " << job.language << ", "
            << QDir(m_outputDir).filePath(JobWriter::baseName(number)) << ".png\n";
    else
        out << "job " << number << ": " << error << "\n";
    out.flush();
}
