#pragma once

#include <QString>
#include <stdexcept>

// An error raised by the back-office client itself: a refused status, a refused sign-in, the
// client directory's rate limit. Its text form is "Exception: " followed by the message; screens
// show the message (the text with every "Exception: " removed).
class ApiError : public std::runtime_error {
public:
    explicit ApiError(const QString& message)
        : std::runtime_error(("Exception: " + message).toStdString()), m_message(message)
    { }
    const QString& message() const { return m_message; }
    QString text() const { return QString::fromUtf8(what()); }

private:
    QString m_message;
};

// A read's answer longer than the most the terminal takes of it (see AnswerLimits): stopped as it
// arrived, nothing of it read. "The back office's answer was too large: floors and tables"; the
// name after the colon is the translation table's English, so the cashier reads it in their
// language. A write's answer that long is no refusal: it is an unknown outcome (NetworkError).
class AnswerTooLarge : public ApiError {
public:
    static constexpr const char* sentence = "The back office's answer was too large";
    AnswerTooLarge(const QString& what, qint64 limitBytes)
        : ApiError(QLatin1String(sentence) + QStringLiteral(": ") + what), m_limitBytes(limitBytes)
    { }
    qint64 limitBytes() const { return m_limitBytes; }

private:
    qint64 m_limitBytes = 0;
};

// The exchange itself failed: no connection, a failed name lookup, a TLS handshake, a broken or
// malformed reply, or the time limit. Its text form names the kind, then Qt's description.
class NetworkError : public std::runtime_error {
public:
    enum class Kind { socket, timeout, httpClient, tlsHandshake };

    // `unsent`: the request never reached the back office (a refused connection, an unknown
    // host), so nothing of it was applied; any other failure may come after it was.
    NetworkError(Kind kind, const QString& description, bool unsent = false)
        : std::runtime_error((kindName(kind) + QStringLiteral(": ") + description).toStdString()), m_kind(kind),
          m_unsent(unsent)
    { }
    Kind kind() const { return m_kind; }
    bool unsent() const { return m_unsent; }

    static QString kindName(Kind kind)
    {
        switch (kind) {
        case Kind::socket: return QStringLiteral("SocketError");
        case Kind::timeout: return QStringLiteral("TimeoutError");
        case Kind::httpClient: return QStringLiteral("HttpClientError");
        case Kind::tlsHandshake: return QStringLiteral("TlsHandshakeError");
        }
        return {};
    }

private:
    Kind m_kind;
    bool m_unsent = false;
};

// Whether a failed request certainly changed nothing at the back office: it refused it, or the
// request never reached it. Any other failure is an unknown outcome.
inline bool nothingApplied(const std::exception& error)
{
    if (dynamic_cast<const ApiError*>(&error))
        return true;
    const auto* network = dynamic_cast<const NetworkError*>(&error);
    return network && network->unsent();
}

// Whether the back office may still apply a request whose answer never came: only one still at
// work there when this end stopped waiting. A reset or closed connection, or an answer that broke
// off, ended the exchange at that end too: what it applied is there to be read back.
inline bool mayLandLater(const std::exception& error)
{
    const auto* network = dynamic_cast<const NetworkError*>(&error);
    return network && network->kind() == NetworkError::Kind::timeout;
}
