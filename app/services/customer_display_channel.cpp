#include "services/customer_display_channel.h"

#include "shell/log_categories.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

QString CustomerDisplayChannel::name()
{
    const QString configured = qEnvironmentVariable("KIRRALO_CUSTOMER_DISPLAY_CHANNEL");
    if (!configured.isEmpty())
        return configured;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base = QStringLiteral("kirralo-customer-display");
    return runtime.isEmpty() ? base : QDir(runtime).filePath(base);
}

CustomerDisplaySender::CustomerDisplaySender(QString channel, QObject* parent)
    : QObject(parent), m_channel(std::move(channel)), m_socket(new QLocalSocket(this)), m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &CustomerDisplaySender::tryConnect);
    connect(m_socket, &QLocalSocket::connected, this, &CustomerDisplaySender::connected);
    // A refused attempt and a dropped display both end unconnected.
    connect(m_socket, &QLocalSocket::stateChanged, this, [this](QLocalSocket::LocalSocketState state) {
        if (state == QLocalSocket::UnconnectedState)
            scheduleRetry();
    });
}

CustomerDisplaySender::~CustomerDisplaySender()
{
    m_socket->disconnect(this);
    m_socket->abort();
}

void CustomerDisplaySender::start()
{
    m_started = true;
    if (m_socket->state() == QLocalSocket::UnconnectedState)
        tryConnect();
}

bool CustomerDisplaySender::isConnected() const { return m_socket->state() == QLocalSocket::ConnectedState; }

void CustomerDisplaySender::send(const QByteArray& message)
{
    if (!isConnected())
        return;
    m_socket->write(message);
    m_socket->write("\n", 1);
}

void CustomerDisplaySender::tryConnect()
{
    if (m_socket->state() != QLocalSocket::UnconnectedState)
        return;
    m_socket->connectToServer(m_channel, QIODevice::WriteOnly);
}

void CustomerDisplaySender::scheduleRetry()
{
    if (m_started && !m_retry->isActive())
        m_retry->start(retryIntervalMs);
}

CustomerDisplayReceiver::CustomerDisplayReceiver(QString channel, QObject* parent)
    : QObject(parent), m_channel(std::move(channel)), m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &CustomerDisplayReceiver::accept);
}

bool CustomerDisplayReceiver::listen()
{
    QLocalServer::removeServer(m_channel);
    if (m_server->listen(m_channel))
        return true;
    qCWarning(lcUi).noquote() << QStringLiteral("Customer display channel not open: ") + m_server->errorString();
    return false;
}

void CustomerDisplayReceiver::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                QByteArray line = socket->readLine();
                line.chop(1);
                emit messageReceived(line);
            }
        });
    }
}
