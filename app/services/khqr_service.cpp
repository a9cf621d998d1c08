/*
 * Builds and signs the requests for a payment QR code and for a transaction's status, sends them
 * and reads the replies. The static helpers hold no state: they derive the transaction number, the
 * amount, the request time, the bodies and the verdict on a reply. The two coroutines build a body
 * with a fresh request time and hand it to post(), which sends it, enforces the time and size
 * limits and returns the parsed object. The caller must keep the transaction number it passed to
 * generateAbaQr, since checkAbaTransaction identifies the payment by it.
 */
#include "services/khqr_service.h"

#include "models/currency_code.h"
#include "services/answer_limits.h"
#include "services/api_error.h"
#include "services/reply_summary.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/qr_code.h"

#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>
#include <stdexcept>

// A manager passed in stays the caller's and must outlive this object; one made here is a child
// and is destroyed with it.
KhqrService::KhqrService(QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent), m_network(manager ? manager : new QNetworkAccessManager(this))
{ }

QString KhqrService::generateAbaHash(const QString& key, const QString& message)
{
    // The message goes first and the key second; both are byte arrays, so swapping them would
    // still compile and give a wrong signature. The 64-byte digest becomes 88 Base64 characters.
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message.toUtf8(), key.toUtf8(), QCryptographicHash::Sha512).toBase64());
}

QString KhqrService::formatAbaTransactionId(const QString& source, const QDateTime& localNow)
{
    // Plain ASCII digits only, because QChar::isDigit would also let in digits of other scripts.
    QString digits;
    for (const QChar c : source) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok); // a number beyond 64 bits counts as 0
    QString tail = QString::number(ok ? number : 0);
    // Source "421" gives "0000421" and "12345678901" gives "5678901", so the number is 20
    // characters long: 3 for the prefix, 10 for the time, 7 here. A source without digits gives
    // seven zeros.
    tail = tail.size() < 7 ? tail.rightJustified(7, QLatin1Char('0')) : tail.right(7);
    return QStringLiteral("TXN") + localNow.toString(QStringLiteral("yyMMddHHmm")) + tail;
}

QString KhqrService::transactionSource(std::optional<int> orderId, qint64 nowMs, const QString& currency)
{
    const QString base = orderId ? QString::number(*orderId) : QString::number(nowMs);
    // The currency digit goes last so that it survives the cut to 7 digits in
    // formatAbaTransactionId. Order 42 gives "421" in dollars and "422" in riel, so its two codes
    // differ even within one minute.
    return base + (isText(currency, CurrencyCode::usd) ? QLatin1Char('1') : QLatin1Char('2'));
}

double KhqrService::amountIn(CurrencyCode currency, double total, CurrencyCode baseCurrency, double exchangeRate)
{
    if (currency == baseCurrency)
        return total;
    // The rate counts riel per unit of the other currency: at 4000, a total of 2.5 becomes 10000
    // riel, and 10000 riel divides back to 2.5 below.
    if (currency == CurrencyCode::khr)
        return total * exchangeRate;
    return total / exchangeRate;
}

QString KhqrService::requestTime(const QDateTime& instant)
{
    return DateHelper::toBusinessTime(instant).toString(QStringLiteral("yyyyMMddHHmmss"));
}

KhqrService::Json KhqrService::qrRequestBody(const GatewaySettings& s, const QString& currency, double amount,
                                             const QString& tranId, const QString& reqTime)
{
    const QString code = currency.toUpper();
    const bool riel = isRiel(code);
    // Riel has no decimals, other currencies two: 4100 gives "4100" and 2.5 gives "2.50".
    // QString::number ignores the locale, so the separator is always a point.
    const QString amountText = QString::number(amount, 'f', riel ? 0 : 2);
    Json item = Json::object();
    item["name"] = "POS Order";
    item["quantity"] = 1;
    if (riel) {
        bool ok = false;
        const qint64 whole = amountText.toLongLong(&ok);
        // The price is taken from the rounded text so that it agrees with "amount"; llround serves
        // only when that text does not fit 64 bits.
        item["price"] = ok ? whole : static_cast<qint64>(std::llround(amount));
    } else {
        item["price"] = amountText.toDouble();
    }
    // The items travel as Base64 of a JSON array with this single entry, and the hash covers the
    // Base64 text, not the JSON.
    const QString items = QString::fromLatin1(QByteArray::fromStdString(Json::array({item}).dump()).toBase64());

    // Every value goes into the hash in the order sent; a left-out optional one as empty text.
    Json body = Json::object();
    QString message;
    // Writes a field and extends the signed text in one step, so the order of the calls below is
    // the order of the signature. Moving, adding or dropping a call changes the hash.
    const auto put = [&](const char* key, const QString& value) {
        body[key] = value.toStdString();
        message += value;
    };
    const auto putOptional = [&](const char* key, const QString& value) {
        // A blank value is left out of both the body and the hash; any other is sent and signed in
        // its trimmed form.
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty())
            put(key, trimmed);
    };
    put("req_time", reqTime);
    put("merchant_id", s.merchantId);
    put("tran_id", tranId);
    put("amount", amountText);
    put("items", items);
    putOptional("first_name", s.firstName);
    putOptional("last_name", s.lastName);
    putOptional("email", s.email);
    putOptional("phone", s.phone);
    putOptional("purchase_type", s.purchaseType);
    putOptional("payment_option", s.paymentOption);
    putOptional("callback_url", s.callbackUrl);
    putOptional("return_deeplink", s.returnDeeplink);
    put("currency", code);
    putOptional("custom_fields", s.customFields);
    putOptional("return_params", s.returnParams);
    putOptional("payout", s.payout);
    // Sent as a JSON number, so it bypasses put(); its decimal digits must join the hash at
    // exactly this position.
    body["lifetime"] = s.lifetime;
    message += QString::number(s.lifetime);
    putOptional("qr_image_template", s.qrImageTemplate);
    // Comes last, once the message holds every value; the hash itself is not part of it.
    body["hash"] = generateAbaHash(s.key, message).toStdString();
    return body;
}

KhqrService::Json KhqrService::statusRequestBody(const QString& merchantId, const QString& key, const QString& tranId,
                                                 const QString& reqTime)
{
    Json body = Json::object();
    body["req_time"] = reqTime.toStdString();
    body["merchant_id"] = merchantId.trimmed().toStdString();
    body["tran_id"] = tranId.trimmed().toStdString();
    // The values are joined without separators, trimmed just as they are sent, so the signature
    // matches the body.
    body["hash"] = generateAbaHash(key.trimmed(), reqTime + merchantId.trimmed() + tranId.trimmed()).toStdString();
    return body;
}

QString KhqrService::statusUrl(const QString& apiUrl)
{
    static const QString target = QStringLiteral("/payments/check-transaction-2");
    QString url = apiUrl;
    for (const QLatin1String from : {QLatin1String("/payments/purchase"), QLatin1String("/payments/generate-qr")}) {
        // Only the matched part is replaced, so host, leading path and any query stay. An address
        // with neither path is returned unchanged.
        if (const auto at = url.indexOf(from); at >= 0)
            return url.replace(at, from.size(), target);
    }
    return url;
}

bool KhqrService::isQrIssued(const Json& reply)
{
    // The order matters: operator[] on a const object requires the key to exist, so contains()
    // must come first.
    if (!reply.is_object() || !reply.contains("status") || !reply["status"].is_object())
        return false;
    // A missing code becomes null, which is neither string nor number and so counts as not issued.
    const Json& code = reply["status"].value("code", Json());
    return (code.is_string() && code.get<std::string>() == "0") || (code.is_number() && code.get<double>() == 0);
}

bool KhqrService::isPaid(const Json& reply)
{
    if (!reply.is_object() || !reply.contains("status") || !reply["status"].is_object() || !reply.contains("data")
        || !reply["data"].is_object())
        return false;
    // Here the accepted text is "00", while isQrIssued takes "0"; a numeric 0 passes in both.
    const Json& code = reply["status"].value("code", Json());
    const bool accepted =
        (code.is_string() && code.get<std::string>() == "00") || (code.is_number() && code.get<double>() == 0);
    if (!accepted)
        return false;
    // An accepted reply only means the query worked; the payment's own state is in "data". Either
    // an approving status text or a status code of 0 is enough.
    const Json& data = reply["data"];
    const Json& status = data.value("payment_status", Json());
    if (status.is_string() && (status.get<std::string>() == "APPROVED" || status.get<std::string>() == "PAID"))
        return true;
    const Json& statusCode = data.value("payment_status_code", Json());
    return (statusCode.is_number() && statusCode.get<double>() == 0)
        || (statusCode.is_string() && statusCode.get<std::string>() == "0");
}

std::optional<QByteArray> KhqrService::decodeQrImage(const QString& imageText)
{
    if (imageText.isEmpty())
        return std::nullopt;
    static const QRegularExpression prefix(QStringLiteral("data:image\\/[a-zA-Z]+;base64,"));
    QString text = imageText;
    if (const auto match = prefix.match(text); match.hasMatch())
        text.remove(match.capturedStart(), match.capturedLength());
    // Aborting on errors makes a stray character fail the whole decode instead of being skipped,
    // which would yield a corrupt picture.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw std::invalid_argument("FormatException: the QR picture is not Base64");
    return *decoded;
}

QImage KhqrService::drawQr(const QString& text, int moduleSize)
{
    const auto modules = QrCode::modules(text);
    if (modules.isEmpty())
        return {};
    constexpr int margin = 4; // the quiet zone a reader needs around the symbol
    const int n = int(modules.size());
    // The margin counts on both sides: 21 modules at 8 pixels give (21 + 8) * 8 = 232 pixels.
    const int side = (n + 2 * margin) * moduleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            if (modules[row][col])
                painter.fillRect((col + margin) * moduleSize, (row + margin) * moduleSize, moduleSize, moduleSize,
                                 Qt::black);
        }
    }
    return image;
}

// The arguments come by value because the coroutine suspends: its frame must own them until the
// reply arrives.
QCoro::Task<KhqrService::Json> KhqrService::generateAbaQr(GatewaySettings settings, QString currency, double amount,
                                                          QString tranId)
{
    const Json body = qrRequestBody(settings, currency, amount, tranId, requestTime(DateHelper::nowUtc()));
    const QString url = settings.apiUrl;
    co_return co_await post(url, body, qrTimeoutMs, "GENERATION", "Failed to generate ABA QR");
}

QCoro::Task<KhqrService::Json> KhqrService::checkAbaTransaction(QString apiUrl, QString merchantId, QString key,
                                                                QString tranId)
{
    const Json body = statusRequestBody(merchantId, key, tranId, requestTime(DateHelper::nowUtc()));
    const QString url = statusUrl(apiUrl);
    co_return co_await post(url, body, statusTimeoutMs, "POLLING", "Failed to check ABA transaction");
}

// The banner and failure pointers are not copied before the first suspension, so they must outlive
// the call; both callers pass string literals.
QCoro::Task<KhqrService::Json> KhqrService::post(QString url, Json body, int timeoutMs, const char* banner,
                                                 const char* failure)
{
    const QString kind = QString::fromLatin1(banner);
    const QByteArray payload = QByteArray::fromStdString(body.dump());
    // The request and its answer carry the merchant, the amount, the signature and the QR text:
    // the log says only how they went.
    qCDebug(lcNet).noquote() << QStringLiteral("ABA KHQR ") + kind + QStringLiteral(": POST ")
            + QUrl(url).path(QUrl::FullyEncoded) + QStringLiteral(", ") + QString::number(payload.size())
            + QStringLiteral(" bytes sent");
    try {
        // An unusable address is refused here, before anything is sent.
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid() || parsed.host().isEmpty())
            throw std::invalid_argument("Invalid URL: " + url.toStdString());
        // sendRequest gives the POST a body that cannot be rewound, so Qt does not repeat the
        // request by itself when a connection drops.
        QNetworkRequest request(parsed);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // A code or a payment's status is a few hundred bytes: an answer past a record's limit is
        // stopped as it arrives, as the back office's are.
        const ApiBytes reply = co_await finishReply(sendRequest(*m_network, request, "POST", payload), timeoutMs,
                                                    AnswerLimits::recordBytes);
        qCDebug(lcNet).noquote() << QStringLiteral("ABA KHQR %1: ").arg(kind)
                + replySummary("POST", url, reply.status, reply.body.size(),
                               reply.headers.value(QStringLiteral("content-type")));
        // The reason names the status alone: it is logged and shown, and the body may be a page
        // of HTML or echo what was sent.
        if (reply.status != 200)
            throw std::runtime_error(
                QStringLiteral("%1: Status %2").arg(QString::fromLatin1(failure)).arg(reply.status).toStdString());
        // Malformed JSON raises nlohmann's parse error, which takes the same path through the
        // catch below.
        Json decoded = Json::parse(reply.body.toStdString());
        if (!decoded.is_object())
            throw std::runtime_error("FormatException: the gateway's reply is not an object");
        co_return decoded;
    } catch (const std::exception& e) {
        qCDebug(lcNet).noquote() << QStringLiteral("ABA KHQR %1 failed: ").arg(kind) + QString::fromUtf8(e.what());
        // A bare throw keeps the original exception type, so the caller can still tell a time-out
        // from a refused status.
        throw;
    }
}
