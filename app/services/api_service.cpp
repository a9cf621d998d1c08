#include "services/api_service.h"
#include "services/network_reply.h"
#include "services/reply_summary.h"

#include "models/json_read.h"
#include "shell/back_office_watch.h"
#include "shell/environment_config.h"
#include "shell/installation_settings.h"
#include "shell/log_categories.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcoronetworkreply.h>

namespace {
QNetworkRequest plainRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    // No cookie is kept or sent: every call stands alone.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

QString lowerTrimmedHost(const QUrl& url) { return url.host().toLower(); }
} // namespace

// ---------------------------------------------------------------------------------------------
// Where and as whom

ApiService::ApiService(QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent), m_network(manager ? manager : new QNetworkAccessManager(this))
{ }

ApiService::~ApiService() { BackOfficeWatch::instance()->withdraw(this); }

void ApiService::setTimeouts(const Timeouts& timeouts)
{
    m_timeouts = timeouts;
    BackOfficeWatch::instance()->publishRequestLimit(this, timeouts.requestMs);
}

QString ApiService::baseUrl() const
{
    if (!m_baseUrl)
        m_baseUrl = normalizeUrl(EnvironmentConfig::defaultApiBaseUrl());
    return *m_baseUrl;
}

void ApiService::setBaseUrl(const QString& address) { m_baseUrl = normalizeUrl(address); }

QString ApiService::apiRoot() const
{
    QString root = baseUrl().trimmed();
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (root.endsWith(QLatin1String("/api")))
        root.chop(4);
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

QString ApiService::normalizeUrl(const QString& address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return text;
    if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://")))
        text.prepend(QStringLiteral("http://"));
    const QUrl url(text);
    if (url.isValid() && url.scheme() == QLatin1String("https")) {
        const QString host = lowerTrimmedHost(url);
        const bool local = host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1")
            || host.startsWith(QLatin1String("192.168.")) || host.startsWith(QLatin1String("10."))
            || _isPrivate172(host) || url.port() == 5000;
        if (local)
            text = QStringLiteral("http://") + text.mid(8);
    }
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    if (text.toLower().endsWith(QLatin1String("/api")))
        return text;
    return text + QStringLiteral("/api");
}

bool ApiService::_isPrivate172(const QString& host)
{
    const QStringList pieces = host.split(QLatin1Char('.'));
    if (pieces.size() < 2 || pieces.at(0) != QLatin1String("172"))
        return false;
    bool ok = false;
    const int second = pieces.at(1).toInt(&ok);
    return ok && second >= 16 && second <= 31;
}

QString ApiService::resolveImageUrl(const QString& pathOrUrl) const
{
    QString text = pathOrUrl.trimmed();
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (text.isEmpty() || text.toLower() == QLatin1String("null"))
        return {};
    const QString root = apiRoot();
    const qsizetype images = text.indexOf(QLatin1String("/images/"));
    if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://"))) {
        if (images >= 0)
            return root + text.mid(images);
        if (text.startsWith(QLatin1String("images/")))
            return root + QLatin1Char('/') + text;
        if (text.startsWith(QLatin1Char('/')))
            return root + text;
        return root + QLatin1Char('/') + text;
    }
    const QUrl url(text);
    if (!url.isValid() || images < 0)
        return text;
    const QString host = lowerTrimmedHost(url);
    const bool ours = host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1")
        || host.startsWith(QLatin1String("192.168.")) || host.startsWith(QLatin1String("10."))
        || host.contains(QLatin1String("kirralocloud")) || host.contains(QLatin1String("tamvel"))
        || host == lowerTrimmedHost(QUrl(root));
    return ours ? root + text.mid(images) : text;
}

QHash<QString, QString> ApiService::_headers(const QHash<QString, QString>& extra) const
{
    QHash<QString, QString> headers = extra;
    if (m_branchId) {
        for (auto it = headers.begin(); it != headers.end();) {
            if (it.key().compare(QLatin1String("X-Branch-Id"), Qt::CaseInsensitive) == 0)
                it = headers.erase(it);
            else
                ++it;
        }
        headers.insert(QStringLiteral("X-Branch-Id"), *m_branchId);
    }
    return headers;
}

namespace {
// The media type in lower case and the charset a Content-Type names (empty when it names none).
std::pair<QString, QString> typeAndCharset(const QString& contentType)
{
    const QStringList parts = contentType.split(QLatin1Char(';'));
    const QString mime = parts.value(0).trimmed().toLower();
    QString charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString param = parts.at(i).trimmed();
        const qsizetype eq = param.indexOf(QLatin1Char('='));
        if (eq > 0 && param.left(eq).trimmed().compare(QLatin1String("charset"), Qt::CaseInsensitive) == 0) {
            charset = param.mid(eq + 1).trimmed();
            if (charset.size() >= 2 && charset.startsWith(QLatin1Char('"')) && charset.endsWith(QLatin1Char('"')))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    return {mime, charset};
}
} // namespace

QString ApiService::decodeBody(const QByteArray& bytes, const QString& contentType)
{
    const auto [mime, charset] = typeAndCharset(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
        return QString::fromLatin1(bytes);
    }
    if (mime == QLatin1String("application/json"))
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

bool ApiService::isUtf8Body(const QString& contentType)
{
    const auto [mime, charset] = typeAndCharset(contentType);
    if (!charset.isEmpty())
        return QStringConverter::encodingForName(charset.toLatin1().constData()) == QStringConverter::Utf8;
    return mime == QLatin1String("application/json");
}

QString ApiService::encodeComponent(const QString& text)
{
    // encodeURIComponent's set: letters, digits and - _ . ! ~ * ' ( ) stay as they are.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

QString ApiService::isoUtc(const QDateTime& moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString ApiService::_segment(const QString& value, const char* what)
{
    if (value == QLatin1String(".") || value == QLatin1String(".."))
        throw ApiError(QStringLiteral("Invalid %1 \"%2\": a dot segment would change the request path")
                           .arg(QLatin1String(what), value));
    return encodeComponent(value);
}

QString ApiService::_url(const QString& path) const { return baseUrl() + path; }

// ---------------------------------------------------------------------------------------------
// Failures

bool ApiService::isNetworkFailure(const std::exception& error)
{
    if (dynamic_cast<const NetworkError*>(&error))
        return true;
    const QString text = QString::fromUtf8(error.what());
    for (const char* marker :
         {"TlsHandshakeError", "SocketError", "TimeoutError", "Connection refused", "Failed host lookup",
          "Network is unreachable", "Software caused connection abort", "Connection reset by peer"}) {
        if (text.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

void ApiService::_handleNetworkFailure(const std::exception& error) noexcept
{
    try {
        if (isNetworkFailure(error))
            emit networkFailure();
    } catch (...) {
        // A receiver must not change what the caller sees.
    }
}

const QList<PaymentMethod>& ApiService::defaultPaymentMethods() { return PaymentMethod::builtInMethods(); }
const QList<NotePreset>& ApiService::defaultNotePresets() { return NotePreset::builtInPresets(); }

// ---------------------------------------------------------------------------------------------
// Transports

AnswerLimit ApiService::_limitFor(const QByteArray& verb, const QString& url) const
{
    const QString base = baseUrl();
    if (!url.startsWith(base))
        return AnswerLimits::record();
    QString path = url.mid(base.size());
    if (const qsizetype query = path.indexOf(QLatin1Char('?')); query >= 0)
        path.truncate(query);
    return AnswerLimits::of(verb, path);
}

QCoro::Task<ApiBytes> ApiService::_exchange(QByteArray verb, QString url, QHash<QString, QString> headers,
                                            std::optional<QByteArray> body, int timeoutMs, AnswerLimit limit)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        throw std::invalid_argument("Invalid URL: " + url.toStdString());
    QNetworkRequest request = plainRequest(parsed);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        QByteArray value = it.value().toUtf8();
        if (value.isNull())
            value = QByteArray("", 0); // an empty value is still sent
        request.setRawHeader(it.key().toUtf8(), value);
    }
    QNetworkReply* reply = sendRequest(*m_network, request, verb, body.value_or(QByteArray()));
    const BackOfficeWatch::Exchange atWork;
    try {
        co_return co_await finishReply(reply, timeoutMs, limit.bytes);
    } catch (const ReplyOverLimit& over) {
        qCWarning(lcApi).noquote() << QStringLiteral("Stopped the answer to %1 %2 at %3 bytes: its limit is %4")
                                          .arg(QString::fromLatin1(verb), parsed.path())
                                          .arg(over.seenBytes())
                                          .arg(over.limitBytes());
    }
    // A write may have been applied whatever its answer: an unreadable answer is an unknown outcome.
    if (verb != "GET")
        throw NetworkError(NetworkError::Kind::httpClient,
                           QStringLiteral("the answer passed its limit of %1 bytes").arg(limit.bytes));
    throw AnswerTooLarge(QLatin1String(limit.what), limit.bytes);
}

QCoro::Task<ApiReply> ApiService::_send(QByteArray verb, QString url, QHash<QString, QString> headers,
                                        std::optional<QByteArray> body, int timeoutMs, ReplyText text)
{
    const AnswerLimit limit = _limitFor(verb, url);
    const ApiBytes raw =
        co_await _exchange(std::move(verb), std::move(url), std::move(headers), std::move(body), timeoutMs, limit);
    const QString type = raw.headers.value(QStringLiteral("content-type"));
    const bool utf8 = isUtf8Body(type);
    if (text == ReplyText::okBytes && utf8 && raw.status >= 200 && raw.status < 300)
        co_return ApiReply{raw.status, raw.headers, QString(), raw.body, limit};
    ApiReply reply{raw.status, raw.headers, decodeBody(raw.body, type), {}, limit};
    if (utf8)
        reply.utf8 = raw.body;
    co_return reply;
}

QCoro::Task<ApiReply> ApiService::_transport(QByteArray verb, QString url, QHash<QString, QString> headers,
                                             std::optional<QByteArray> body, ReplyText text)
{
    try {
        co_return co_await _send(verb, url, _headers(headers), body, m_timeouts.requestMs, text);
    } catch (const std::exception& error) {
        _handleNetworkFailure(error);
        throw;
    }
}

QCoro::Task<ApiReply> ApiService::_get(QString url) { return _transport("GET", std::move(url), {}, std::nullopt); }

QCoro::Task<ApiReply> ApiService::_getList(QString url)
{
    return _transport("GET", std::move(url), {}, std::nullopt, ReplyText::okBytes);
}

QCoro::Task<ApiReply> ApiService::_post(QString url, QHash<QString, QString> headers, std::optional<QByteArray> body,
                                        ReplyText text)
{
    return _transport("POST", std::move(url), std::move(headers), std::move(body), text);
}

QCoro::Task<ApiReply> ApiService::_put(QString url, QHash<QString, QString> headers, std::optional<QByteArray> body,
                                       ReplyText text)
{
    return _transport("PUT", std::move(url), std::move(headers), std::move(body), text);
}

QCoro::Task<ApiReply> ApiService::_delete(QString url)
{
    return _transport("DELETE", std::move(url), {}, std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Reading replies

ApiService::Json ApiService::_parse(const QString& body)
{
    const std::string text = body.toStdString();
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // Where the reading stopped helps whoever reads the log; the parser's own words quote the
        // reply's text, which is no log's business. The cashier sees the plain reason.
        qCWarning(lcApi).noquote() << QStringLiteral("The reply is not JSON: unreadable at byte %1 of %2")
                                          .arg(qulonglong(e.byte))
                                          .arg(qulonglong(text.size()));
    } catch (const nlohmann::json::exception& e) {
        qCWarning(lcApi).noquote()
            << QStringLiteral("The reply is not JSON (error %1, %2 bytes)").arg(e.id).arg(qulonglong(text.size()));
    }
    throw RecordError("The back office sent a reply the terminal cannot read");
}

// A reply kept in its bytes is decoded only where its text is wanted after all.
static QString replyTextOf(const ApiReply& reply)
{
    return reply.body.isNull() && !reply.utf8.isNull() ? QString::fromUtf8(reply.utf8) : reply.body;
}

ApiService::Json ApiService::_replyJson(const ApiReply& reply)
{
    if (reply.utf8.isNull())
        return _parse(reply.body);
    try {
        return Json::parse(reply.utf8.cbegin(), reply.utf8.cend());
    } catch (const nlohmann::json::exception&) {
        // Bytes that are not sound UTF-8 read as their decoded text does (replacement characters),
        // and a reply that is no JSON is named by the ordinary reading.
        return _parse(replyTextOf(reply));
    }
}

ApiService::Json ApiService::_replyObject(const ApiReply& reply)
{
    Json value = _replyJson(reply);
    if (!value.is_object())
        throw RecordError("The reply is not a JSON object");
    return value;
}

ApiService::Json ApiService::_object(const QString& body)
{
    Json value = _parse(body);
    if (!value.is_object())
        throw RecordError("The reply is not a JSON object");
    return value;
}

ApiService::Json ApiService::_objectArray(const QString& body)
{
    Json value = _parse(body);
    if (!value.is_array())
        throw RecordError("The reply is not a JSON array");
    for (const Json& item : value) {
        if (!item.is_object())
            throw RecordError("The reply's list holds an element that is not a JSON object");
    }
    return value;
}

QList<ApiService::Json> ApiService::_objects(const QString& body)
{
    Json value = _objectArray(body);
    QList<Json> out;
    out.reserve(qsizetype(value.size()));
    for (Json& item : value)
        out.append(std::move(item));
    return out;
}

bool ApiService::_streamList(const ApiReply& reply, const std::function<void(const Json&)>& each,
                             const JsonObjectStream::Pass& pass)
{
    const QByteArray bytes = reply.utf8.isNull() ? reply.body.toUtf8() : reply.utf8;
    JsonObjectStream::Bound bound{reply.limit.elementBytes};
    if (JsonObjectStream::read(std::string_view(bytes.constData(), std::size_t(bytes.size())), each, pass, bound))
        return true;
    if (bound.exceeded) {
        qCWarning(lcApi).noquote() << QStringLiteral("A list of %1 holds an element over %2 bytes; the list is refused")
                                          .arg(QLatin1String(reply.limit.what))
                                          .arg(qulonglong(bound.elementBytes));
        throw AnswerTooLarge(QLatin1String(reply.limit.what), qint64(bound.elementBytes));
    }
    return false;
}

void ApiService::_skipRecord(const Json& item, const std::exception& error, RecordSkips& skips)
{
    ++skips.count;
    const std::optional<QString> id = JsonRead::anyText(item, {"id", "Id"});
    qCWarning(lcApi).noquote() << QStringLiteral("Skipped an unreadable record (id %1): %2")
                                      .arg(id.value_or(QStringLiteral("none")), QString::fromUtf8(error.what()));
}

void ApiService::RecordSkips::log(qsizetype kept) const
{
    if (count > 0)
        qCWarning(lcApi).noquote()
            << QStringLiteral("Skipped %1 unreadable record(s) of a list; %2 kept").arg(count).arg(kept);
}

QString ApiService::_messageOr(const QString& body, const QString& fallback)
{
    return JsonRead::anyText(_object(body), {"message"}).value_or(fallback);
}

QString ApiService::_refusal(const QString& sentence, const ApiReply& reply)
{
    const QString reason = replyReason(replyTextOf(reply));
    const QString status = QStringLiteral(" (HTTP %1)").arg(reply.status);
    return reason.isEmpty() ? sentence + status : sentence + QStringLiteral(": ") + reason + status;
}

QHash<QString, QString> ApiService::_jsonHeaders()
{
    return {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

QByteArray ApiService::_dump(const Json& value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// ---------------------------------------------------------------------------------------------
// Pictures and the client directory

QCoro::Task<QString> ApiService::uploadImageBytes(QByteArray bytes, QString fileName, QString contentType)
{
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    // The name is written as a browser writes it: quotes and line breaks escaped.
    QString quoted = fileName;
    quoted.replace(QLatin1Char('"'), QStringLiteral("%22"))
        .replace(QLatin1Char('\r'), QStringLiteral("%0D"))
        .replace(QLatin1Char('\n'), QStringLiteral("%0A"));
    part.setRawHeader("Content-Disposition", "form-data; name=\"file\"; filename=\"" + quoted.toUtf8() + '"');
    // A type is one token, so a line break in it cannot add a header of its own.
    QByteArray type = contentType.trimmed().toLatin1();
    if (type.isEmpty() || type.contains('\r') || type.contains('\n'))
        type = "application/octet-stream";
    part.setRawHeader("Content-Type", type);
    part.setBody(bytes);
    form->append(part);

    const QUrl url(_url(QStringLiteral("/images/upload")), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        delete form;
        throw std::invalid_argument("Invalid URL: " + url.toString().toStdString());
    }
    // No header of our own: no branch, and the form names its own Content-Type.
    QNetworkReply* reply = m_network->post(plainRequest(url), form);
    form->setParent(reply);
    const BackOfficeWatch::Exchange atWork;
    ApiBytes raw;
    try {
        raw = co_await finishReply(reply, m_timeouts.uploadMs, AnswerLimits::recordBytes);
    } catch (const ReplyOverLimit& over) {
        throw NetworkError(NetworkError::Kind::httpClient, QString::fromUtf8(over.what()));
    }
    const ApiReply answer{raw.status, raw.headers,
                          decodeBody(raw.body, raw.headers.value(QStringLiteral("content-type")))};
    if (answer.status != 200 && answer.status != 201)
        throw ApiError(_refusal(QStringLiteral("Failed to upload image"), answer));
    const Json reply_ = _object(answer.body);
    const QString address = JsonRead::anyText(reply_, {"url", "Url"}).value_or(QString());
    co_return address;
}

QCoro::Task<std::optional<ApiService::Json>> ApiService::_lookupAttempt(QString url, int timeoutMs)
{
    // The key is an installation setting; it is sent, never logged.
    const QHash<QString, QString> headers{
        {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
        {QStringLiteral("X-Api-Key"),
         InstallationSettings::text(QStringLiteral("clientDirectoryApiKey"),
                                    QStringLiteral("e07f13c9a2d45b68f1e0c3a7d92b6058"))}};
    const ApiReply reply = co_await _send("GET", url, headers, std::nullopt, timeoutMs);
    if (reply.status == 200)
        co_return _object(reply.body);
    if (reply.status == 429)
        throw ApiError(QStringLiteral("TOO_MANY_REQUESTS"));
    // A failing directory has not said that it does not know the code.
    if (reply.status >= 500)
        throw ApiError(QStringLiteral("The client directory failed (HTTP %1)").arg(reply.status));
    co_return std::nullopt;
}

QCoro::Task<std::optional<ApiService::Json>> ApiService::lookupClient(QString clientCode)
{
    if (EnvironmentConfig::isDev())
        co_return Json{{"clientIndex", 0}, {"clientCode", clientCode.toStdString()}, {"isDevMode", true}};
    _segment(clientCode, "client code");
    const auto url = EnvironmentConfig::clientLookupUrl(clientCode);
    if (!url)
        co_return std::nullopt;
    try {
        co_return co_await _lookupAttempt(*url, m_timeouts.requestMs);
    } catch (const ApiError&) {
        throw; // the directory answered (its rate limit, its own failure): asking again changes nothing
    } catch (const std::exception& error) {
        _handleNetworkFailure(error);
    }
    // A second failure is raised, not read as "unknown code": behind a captive portal or a broken
    // directory a valid code must not be called wrong.
    try {
        co_return co_await _lookupAttempt(*url, m_timeouts.lookupRetryMs);
    } catch (const std::exception& error) {
        _handleNetworkFailure(error);
        throw;
    }
}

QCoro::Task<ApiBytes> ApiService::fetchBytes(QString address)
{
    co_return co_await _exchange("GET", std::move(address), {}, std::nullopt, m_timeouts.downloadMs,
                                 AnswerLimits::picture());
}
