#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QTimer;

// The local channel between the till and its customer display: one JSON text per line over a
// local socket. The till side never waits for the display: it writes and moves on, and when the
// display is not there (yet, or any more) it keeps trying in the background and hands over the
// newest text once it gets through. Nothing travels back.
namespace CustomerDisplayChannel {
// The channel's name: KIRRALO_CUSTOMER_DISPLAY_CHANNEL when set, else a socket in the user's
// runtime folder, so that test runs and a demo on the same machine keep apart.
QString name();
} // namespace CustomerDisplayChannel

class CustomerDisplaySender : public QObject {
    Q_OBJECT
public:
    explicit CustomerDisplaySender(QString channel, QObject* parent = nullptr);
    ~CustomerDisplaySender() override;

    // Starts connecting (again, after a drop) until the display answers.
    void start();
    bool isConnected() const;
    // Writes one message when connected; otherwise nothing is kept: ask again on connected().
    void send(const QByteArray& message);

    int retryIntervalMs = 1000;

signals:
    void connected();

private:
    void tryConnect();
    void scheduleRetry();

    QString m_channel;
    QLocalSocket* m_socket;
    QTimer* m_retry;
    bool m_started = false;
};

class CustomerDisplayReceiver : public QObject {
    Q_OBJECT
public:
    explicit CustomerDisplayReceiver(QString channel, QObject* parent = nullptr);

    // Takes the channel over, also from a listener that died without cleaning up. False when
    // it cannot listen; the reason is logged.
    bool listen();

signals:
    // One message as it came, without its line end.
    void messageReceived(QByteArray message);

private:
    void accept();

    QString m_channel;
    QLocalServer* m_server;
};
