/*
 * Carries messages one way between two processes over a local socket, each message ended by a line
 * feed. On the sending side a single-shot timer and the socket's state changes drive each other:
 * falling back to unconnected arms the timer, and its timeout tries again. The receiving side
 * opens the server, gives each accepted socket its own read handler and emits a signal per
 * complete line. Both sides need the same channel name and a running event loop, since signals
 * drive the retries and the reading.
 */
#include "services/customer_display_channel.h"

#include "shell/installation_settings.h"
#include "shell/log_categories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
// On Unix Qt reports the User bits next to the Owner bits for the current user's own files, so
// both sets are needed for the comparison in makePrivate() to match.
constexpr QFile::Permissions ownerOnly =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;

// The folder exists, belongs to this user and is closed to everyone else; false otherwise.
bool makePrivate(const QString& folder, QString* why)
{
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("cannot create ") + folder;
        return false;
    }
#ifdef Q_OS_UNIX
    // mkpath() also succeeds on a folder that was already there, so its owner has to be checked
    // separately.
    if (QFileInfo(folder).ownerId() != ::getuid()) {
        *why = folder + QStringLiteral(" belongs to another account");
        return false;
    }
#endif
    if (QFile::permissions(folder) != ownerOnly && !QFile::setPermissions(folder, ownerOnly)) {
        *why = QStringLiteral("cannot close ") + folder + QStringLiteral(" to other accounts");
        return false;
    }
    return true;
}
} // namespace

QString CustomerDisplayChannel::name()
{
    const QString configured = qEnvironmentVariable("KIRRALO_CUSTOMER_DISPLAY_CHANNEL");
    if (!configured.isEmpty())
        return configured;
    const QString base = QStringLiteral("kirralo-customer-display");
#ifdef Q_OS_WIN
    return base; // a named pipe, restricted to the user when it is opened
#else
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // With XDG_RUNTIME_DIR set to /run/user/1000 this gives
    // /run/user/1000/kirralo-customer-display, an absolute path, so listen() also closes the
    // folder.
    return QDir(runtime.isEmpty() ? InstallationSettings::dataFolder() : runtime).filePath(base);
#endif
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
    // abort() on a live socket changes its state, which would arm the retry timer in the middle of
    // destruction, so the connections are cut first.
    m_socket->disconnect(this);
    m_socket->abort();
}

void CustomerDisplaySender::start()
{
    // Set before the attempt, because scheduleRetry() ignores a failure until this flag is true.
    m_started = true;
    if (m_socket->state() == QLocalSocket::UnconnectedState)
        tryConnect();
}

bool CustomerDisplaySender::isConnected() const { return m_socket->state() == QLocalSocket::ConnectedState; }

void CustomerDisplaySender::send(const QByteArray& message)
{
    if (!isConnected())
        return;
    if (message.size() > CustomerDisplayChannel::maxMessageBytes) {
        qCWarning(lcUi).noquote()
            << QStringLiteral("Customer display message of %1 bytes not sent").arg(message.size());
        return;
    }
    // A line feed inside the message would split it in two at the receiver.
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
    // A timer already running is left alone, so repeated state changes do not push the next
    // attempt back.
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
    QString why;
    if (QDir::isAbsolutePath(m_channel) && !makePrivate(QFileInfo(m_channel).absolutePath(), &why)) {
        qCWarning(lcUi).noquote() << QStringLiteral("Customer display channel not open: ") + why;
        return false;
    }
    // On Unix a socket file left by a dead process would make listen() fail with the address in
    // use.
    QLocalServer::removeServer(m_channel);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(m_channel))
        return true;
    qCWarning(lcUi).noquote() << QStringLiteral("Customer display channel not open: ") + m_server->errorString();
    return false;
}

void CustomerDisplayReceiver::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLines(socket); });
    }
}

void CustomerDisplayReceiver::readLines(QLocalSocket* socket)
{
    const auto drop = [this, socket] {
        qCWarning(lcUi).noquote()
            << QStringLiteral("Customer display channel: a line beyond %1 bytes, connection dropped").arg(maxLineBytes);
        socket->abort();
    };
    // From "a\nb\nc" this emits "a" and "b"; "c" stays buffered until its line feed arrives.
    while (socket->canReadLine()) {
        QByteArray line = socket->readLine();
        line.chop(1);
        if (line.size() > maxLineBytes)
            return drop();
        emit messageReceived(line);
    }
    // An unfinished line is measured too, or it could grow without ever reaching the check above.
    if (socket->bytesAvailable() > maxLineBytes)
        drop();
}
