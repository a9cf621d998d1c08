/*
 * Carries method calls to the host over one named channel and brings the replies back as values or
 * exceptions. The named methods mostly pack their arguments into a map and go through
 * invokeMethod, which encodes the call, suspends until the messenger's callback fires and decodes
 * the envelope. Callers see a PrinterChannelError whether the host refused, lacks the method or
 * sent an unreadable reply. There is no timeout here, so a call lasts until the host answers.
 */
#include "printing/printer_channel.h"

#include "channel_names.h"
#include "messenger.h"
#include "shell/host_link.h"
#include "standard_codec.h"

#include <coroutine>
#include <memory>

namespace {
QString channelName() { return QString::fromLatin1(ChannelNames::printer); }

// Awaits the messenger's one reply, which may come before send() returns (an in-process host)
// or later from the event loop.
class ReplyAwaiter {
public:
    ReplyAwaiter(Messenger* messenger, QByteArray message) : m_messenger(messenger), m_message(std::move(message)) { }

    // Not ready yet by design: the message is sent in await_suspend, which would be skipped if
    // this answered true.
    bool await_ready() const noexcept { return false; }

    // Handles both reply timings. If the callback runs inside send(), suspended is still false, so
    // it only stores the reply, and returning false lets the coroutine carry on. If it runs later,
    // suspended is true and the callback resumes the handle. Resuming from inside send() would let
    // the coroutine finish and destroy this awaiter while the function is still using it.
    bool await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        // The callback holds its own share of the state and never touches the awaiter, which is
        // gone once the coroutine moves on; a late second reply then still finds a valid done
        // flag.
        auto state = m_state;
        m_messenger->send(channelName(), m_message, [state](const QByteArray& reply) {
            if (state->done)
                return; // only the first reply counts
            state->done = true;
            state->reply = reply;
            if (state->suspended)
                state->handle.resume();
        });
        if (m_state->done)
            return false; // answered at once: carry on without suspending
        m_state->suspended = true;
        return true;
    }

    QByteArray await_resume() const { return m_state->reply; }

private:
    // The flags are plain bools without a lock, so the reply has to arrive on the thread that
    // called send().
    struct State {
        bool done = false;
        bool suspended = false;
        QByteArray reply;
        std::coroutine_handle<> handle;
    };
    Messenger* m_messenger;
    QByteArray m_message;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Builds the what() text. A platform error with code "E1" and message "no paper" reads "E1: no
// paper"; a missing method shows its message alone, and an unreadable reply gets the prefix below.
std::string errorText(PrinterChannelError::Kind kind, const QString& code, const QString& message)
{
    switch (kind) {
    case PrinterChannelError::Kind::platform: return (code + QStringLiteral(": ") + message).toStdString();
    case PrinterChannelError::Kind::notImplemented: return message.toStdString();
    case PrinterChannelError::Kind::badReply: break;
    }
    return (QStringLiteral("Unreadable reply from the host: ") + message).toStdString();
}
} // namespace

// The base class is initialised first, so errorText reads code and message before they are moved
// into the members.
PrinterChannelError::PrinterChannelError(Kind kind, QString code, QString message)
    : std::runtime_error(errorText(kind, code, message)), m_kind(kind), m_code(std::move(code)),
      m_message(std::move(message))
{ }

QCoro::Task<QVariant> PrinterChannel::invokeMethod(QString method, QVariant arguments, Messenger* messenger)
{
    if (!messenger)
        messenger = HostLink::messenger();
    // Built once for two cases that callers need not tell apart: no messenger at all, and a host
    // that answers that it lacks the method.
    const QString missing =
        QStringLiteral("No implementation found for method ") + method + QStringLiteral(" on channel ") + channelName();
    if (!messenger)
        throw PrinterChannelError(PrinterChannelError::Kind::notImplemented, {}, missing);

    const QByteArray message = StandardCodec::encodeMethodCall({method, arguments});
    const QByteArray answer = co_await ReplyAwaiter(messenger, message);

    MethodReply reply;
    try {
        // Decoding errors are translated, so that callers have one exception type to handle for a
        // bad answer. Encoding happens before this try and is not covered by it.
        reply = StandardCodec::decodeEnvelope(answer);
    } catch (const StandardCodecError& e) {
        throw PrinterChannelError(PrinterChannelError::Kind::badReply, {}, QString::fromUtf8(e.what()));
    }
    switch (reply.kind) {
    case MethodReply::Kind::success: co_return reply.result;
    case MethodReply::Kind::error:
        throw PrinterChannelError(PrinterChannelError::Kind::platform, reply.errorCode, reply.errorMessage.toString());
    case MethodReply::Kind::notImplemented: break;
    }
    throw PrinterChannelError(PrinterChannelError::Kind::notImplemented, {}, missing);
}

QCoro::Task<QVariant> PrinterChannel::printReceipt(QByteArray data, Messenger* messenger)
{
    // Names are built before the await: g++ 12 cannot keep a QStringLiteral inside one.
    const QString method = QStringLiteral("printReceipt");
    QVariantMap arguments;
    arguments.insert(QStringLiteral("data"), data);
    co_return co_await invokeMethod(method, arguments, messenger);
}

QCoro::Task<QVariant> PrinterChannel::printUsbSerial(QString port, QByteArray bytes, Messenger* messenger)
{
    const QString method = QStringLiteral("printUsbSerial");
    QVariantMap arguments;
    arguments.insert(QStringLiteral("port"), port);
    arguments.insert(QStringLiteral("bytes"), bytes);
    co_return co_await invokeMethod(method, arguments, messenger);
}

QCoro::Task<QVariant> PrinterChannel::printBluetooth(QString address, QByteArray bytes, qint64 chunkSize,
                                                     qint64 chunkDelay, Messenger* messenger)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("address"), address);
    arguments.insert(QStringLiteral("bytes"), bytes);
    // Wrapped with fromValue so that the argument keeps its 64-bit integer type when it is
    // encoded.
    arguments.insert(QStringLiteral("chunkSize"), QVariant::fromValue(chunkSize));
    arguments.insert(QStringLiteral("chunkDelay"), QVariant::fromValue(chunkDelay));
    const QString method = QStringLiteral("printBluetooth");
    co_return co_await invokeMethod(method, arguments, messenger);
}

QCoro::Task<QList<PrinterPortEntry>> PrinterChannel::getUsbSerialPorts(Messenger* messenger)
{
    const QString method = QStringLiteral("getUsbSerialPorts");
    const std::optional<QList<PrinterPortEntry>> entries = co_await getDeviceList(method, messenger);
    // A reply that is not a list becomes an empty list here; callers that must tell the two apart
    // use getDeviceList.
    co_return entries.value_or(QList<PrinterPortEntry>());
}

QCoro::Task<std::optional<QList<PrinterPortEntry>>> PrinterChannel::getDeviceList(QString method, Messenger* messenger)
{
    const QVariant reply = co_await invokeMethod(method, QVariant(), messenger);
    // Tested by type so that "not a list" stays distinct from a list with no devices. A host error
    // is neither: it is raised by invokeMethod.
    if (reply.metaType().id() != QMetaType::QVariantList)
        co_return std::nullopt;
    QList<PrinterPortEntry> entries;
    // An entry that lacks "name" or "value" is still added, with empty text in that place.
    for (const QVariant& item : reply.toList()) {
        const QVariantMap map = item.toMap();
        entries.append({map.value(QStringLiteral("name")).toString(), map.value(QStringLiteral("value")).toString()});
    }
    co_return entries;
}

QCoro::Task<void> PrinterChannel::minimizeApp(Messenger* messenger)
{
    const QString method = QStringLiteral("minimizeApp");
    // The reply value is dropped, but a host error still reaches the caller as an exception.
    co_await invokeMethod(method, QVariant(), messenger);
}

QString PrinterChannel::describe(const QVariant& reply)
{
    if (!reply.isValid())
        return QStringLiteral("null");
    if (reply.metaType().id() == QMetaType::Bool)
        return reply.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Numbers and texts are written as they are; a reply with no text form, which the log could
    // not show, is named by its type instead.
    if (reply.canConvert<QString>())
        return reply.toString();
    return QString::fromLatin1(reply.typeName());
}
