#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

// The virtual printer (tools/virtual-printer) started for one test: on a free loopback port,
// writing its jobs into a temporary folder. Jobs are numbered from 1 in the order they ended;
// the fixture's own barrier jobs are left out of the count and of the numbering.
class VirtualPrinterFixture {
public:
    using Json = nlohmann::ordered_json;

    VirtualPrinterFixture() = default;
    ~VirtualPrinterFixture();
    VirtualPrinterFixture(const VirtualPrinterFixture&) = delete;
    VirtualPrinterFixture& operator=(const VirtualPrinterFixture&) = delete;

    // Starts the program named by KIRRALO_VIRTUAL_PRINTER; false with a reason when it cannot.
    bool start(QString* error);
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    quint16 port() const { return m_port; }
    QString directory() const { return m_dir.path(); }

    // How many jobs are complete (their summary written).
    int jobCount() const;
    // Waits, running the event loop, until at least count jobs are complete.
    bool waitForJobs(int count, int timeoutMs = 10000) const;
    // The count once every job that ended before this call is written: sends a barrier job of
    // its own and waits for it (the printer writes jobs one at a time, in the order they end).
    // -1 when the barrier does not arrive.
    int settledJobCount(int timeoutMs = 10000);
    // Job n's summary, its bytes as received, and the path of its picture.
    Json summary(int number) const;
    QByteArray bytes(int number) const;
    QString picturePath(int number) const;

private:
    QString base(int number) const;
    int fileCount() const;

    QList<int> m_barrierFiles; // ascending file numbers of the barrier jobs
    int m_barriers = 0;

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
