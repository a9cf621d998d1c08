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
// The channel's name: KIRRALO_CUSTOMER_DISPLAY_CHANNEL when set, else a socket in a folder only
// this user may enter (the user's runtime folder, else the terminal's data folder), so that no
// other account can take the name first or read the till's sale, and test runs and a demo on the
// same machine keep apart.
QString name();
// The longest message either side passes; a display that is sent a longer line drops that
// connection rather than buffering without end.
inline constexpr qsizetype maxMessageBytes = 1 << 20;
} // namespace CustomerDisplayChannel

class CustomerDisplaySender : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerDisplaySender)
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
    Q_DISABLE_COPY_MOVE(CustomerDisplayReceiver)
public:
    explicit CustomerDisplayReceiver(QString channel, QObject* parent = nullptr);

    // Takes the channel over, also from a listener that died without cleaning up. False when
    // it cannot listen; the reason is logged.
    // The socket only this user may open; when the name is a path, its folder is made private
    // first (and refused when it belongs to another account).
    bool listen();

    qsizetype maxLineBytes = CustomerDisplayChannel::maxMessageBytes;

signals:
    // One message as it came, without its line end.
    void messageReceived(QByteArray message);

private:
    void accept();
    void readLines(QLocalSocket* socket);

    QString m_channel;
    QLocalServer* m_server;
};
