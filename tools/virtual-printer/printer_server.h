#pragma once

#include <QHash>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// Accepts print jobs on a loopback port: everything one connection sends, until it closes, is
// one job. Each finished job is decoded and written to the output folder.
class PrinterServer : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterServer)
public:
    explicit PrinterServer(QString outputDir, QObject* parent = nullptr);
    // Listens on 127.0.0.1 (port 0 picks a free one); false with errorString() on failure.
    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

private:
    void accept();
    void finish(QTcpSocket* socket);
    int nextJobNumber() const;

    QTcpServer m_server;
    QString m_outputDir;
    QHash<QTcpSocket*, QByteArray> m_jobs;
    int m_lastJob = 0;
};
