/*
 * Answers the payment calls and the test control from one map in memory, m_gatewayTransactions. A
 * purchase checks merchant, hash and id in that order, stores a transaction and returns a QR
 * payload for it. Each accepted status request adds a check to its transaction and lets
 * gatewayPaid decide whether it is paid. The control route changes the thresholds in m_gateway or
 * the transactions themselves, which shows at the next status request. A wrong merchant, hash or
 * id is reported by a code inside the JSON status.
 */
#include "backoffice_server.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>

// The payment gateway stand-in under "/payway": the code request and the status request of the
// KHQR gateway, each refused unless its hash is the HMAC-SHA512 (Base64) of its values keyed
// with the demo merchant's key. A transaction is paid after a delay, after a number of status
// requests, or when a test says so (/__control/gateway).

namespace {
const QString kGatewayPrefix = QStringLiteral("/payway/api/payment-gateway/v1/payments");

QString field(const Json& body, const char* key)
{
    if (!body.contains(key))
        return {};
    const Json& v = body[key];
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    return QString::fromStdString(v.dump());
}

QString hashOf(const QString& key, const QString& message)
{
    // hash takes the message first and the key second. The 64 raw bytes are encoded, not their hex
    // form, which gives 88 characters.
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message.toUtf8(), key.toUtf8(), QCryptographicHash::Sha512).toBase64());
}

Json status(const char* code, const QString& message, const QString& tranId)
{
    // Wrapped under "status" so that a refusal can be returned as it is and a purchase can add its
    // fields beside it.
    Json s = Json::object();
    s["code"] = code;
    s["message"] = message.toStdString();
    s["tran_id"] = tranId.toStdString();
    return Json{{"status", s}};
}

// CRC-16/CCITT-FALSE, the checksum that ends an EMV QR payload.
QString crc16(const QByteArray& data)
{
    quint16 crc = 0xFFFF;
    for (const char c : data) {
        // Each byte enters at the top of the register, high bit first, and 0x1021 is folded in
        // whenever a 1 is shifted out. The cast to quint8 keeps bytes above 0x7F from being
        // sign-extended.
        crc ^= quint16(quint8(c)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    // Padded to four digits, so 0xA3 gives "00A3"; the payload announces a length of 04 for it.
    return QStringLiteral("%1").arg(crc, 4, 16, QLatin1Char('0')).toUpper();
}

QString tlv(const QString& tag, const QString& value)
{
    // The length has two decimal digits, so a value may be at most 99 characters long. Tag 58 with
    // "KH" gives "5802KH".
    return tag + QStringLiteral("%1").arg(value.size(), 2, 10, QLatin1Char('0')) + value;
}

// A dynamic KHQR payload: EMV tags with the merchant, the currency, the amount, the transaction
// as the bill number, and the CRC.
QString khqrPayload(const QString& merchantId, const QString& currency, const QString& amount, const QString& tranId)
{
    // Tags 30, 62 and 99 hold tagged fields of their own, hence the nested calls. Merchant and
    // transaction ids are cut to 25 characters, and any currency but the exact text "KHR" is coded
    // as 840.
    QString text = tlv(QStringLiteral("00"), QStringLiteral("01")) + tlv(QStringLiteral("01"), QStringLiteral("12"))
        + tlv(QStringLiteral("30"),
              tlv(QStringLiteral("00"), QStringLiteral("abaakhppxxx@abaa"))
                  + tlv(QStringLiteral("01"), merchantId.left(25)))
        + tlv(QStringLiteral("52"), QStringLiteral("5999"))
        + tlv(QStringLiteral("53"), currency == QLatin1String("KHR") ? QStringLiteral("116") : QStringLiteral("840"))
        + tlv(QStringLiteral("54"), amount) + tlv(QStringLiteral("58"), QStringLiteral("KH"))
        + tlv(QStringLiteral("59"), QStringLiteral("KIRRALO DEMO CAFE"))
        + tlv(QStringLiteral("60"), QStringLiteral("PHNOM PENH"))
        + tlv(QStringLiteral("62"), tlv(QStringLiteral("01"), tranId.left(25)))
        + tlv(QStringLiteral("99"), tlv(QStringLiteral("00"), QString::number(QDateTime::currentMSecsSinceEpoch())))
        + QStringLiteral("6304");
    // The checksum also covers its own tag and length, so "6304" has to be in the text before
    // crc16 runs.
    return text + crc16(text.toLatin1());
}
} // namespace

void BackofficeServer::setGateway(const QString& merchantId, const QString& key, int paidAfterMs)
{
    // A negative paidAfterMs turns payment by delay off, and paidAfterChecks keeps its value.
    m_gateway.merchantId = merchantId;
    m_gateway.key = key;
    m_gateway.paidAfterMs = paidAfterMs;
}

bool BackofficeServer::gatewayPaid(GatewayTransaction& t) const
{
    // Paid is final: thresholds changed later do not take it back.
    if (t.paid)
        return true;
    // Either condition is enough on its own. 0 or less turns this one off; with 3, the third
    // status request is answered as paid.
    if (m_gateway.paidAfterChecks > 0 && t.checks >= m_gateway.paidAfterChecks)
        t.paid = true;
    // Here 0 is a working value that pays at the first status request; only a negative one turns
    // the delay off.
    if (m_gateway.paidAfterMs >= 0 && QDateTime::currentMSecsSinceEpoch() - t.createdMs >= m_gateway.paidAfterMs)
        t.paid = true;
    return t.paid;
}

void BackofficeServer::addGatewayRoutes()
{
    m_router.add(
        "POST", kGatewayPrefix + QStringLiteral("/purchase"), [this](const HttpRequest& request, const QStringList&) {
            // A body that cannot be parsed becomes null, which fails the object test and ends in
            // the same 400.
            const Json body = request.jsonBody().value_or(Json());
            if (!body.is_object())
                return HttpResponse::message(QStringLiteral("Invalid JSON"), 400);
            const QString tranId = field(body, "tran_id");
            if (field(body, "merchant_id") != m_gateway.merchantId)
                return HttpResponse::json(status("6", QStringLiteral("Invalid merchant profile."), tranId));
            // The hash covers these values in this order; a value not sent counts as empty.
            static const char* const signedKeys[] = {
                "req_time",         "merchant_id", "tran_id",       "amount",        "items",          "first_name",
                "last_name",        "email",       "phone",         "purchase_type", "payment_option", "callback_url",
                "return_deeplink",  "currency",    "custom_fields", "return_params", "payout",         "lifetime",
                "qr_image_template"};
            QString message;
            // The values are joined without a separator, so an amount of "5" and items of "x" add
            // "5x".
            for (const char* key : signedKeys)
                message += field(body, key);
            if (field(body, "hash") != hashOf(m_gateway.key, message))
                return HttpResponse::json(status("1", QStringLiteral("Wrong hash."), tranId));
            // Tested after the hash, so a refused request does not take up the id. An id stays
            // taken until the control route resets the gateway.
            if (tranId.isEmpty() || m_gatewayTransactions.contains(tranId))
                return HttpResponse::json(status("3", QStringLiteral("Duplicate or missing transaction id."), tranId));
            GatewayTransaction t;
            t.amount = field(body, "amount");
            t.currency = field(body, "currency");
            t.createdMs = QDateTime::currentMSecsSinceEpoch();
            m_gatewayTransactions.insert(tranId, t);
            Json reply = status("0", QStringLiteral("Success."), tranId);
            // The reply carries a number while the QR payload keeps the text as sent: "2.50" is
            // 2.5 here and "2.50" in tag 54.
            reply["amount"] = t.amount.toDouble();
            reply["currency"] = t.currency.toStdString();
            reply["qrString"] = khqrPayload(m_gateway.merchantId, t.currency, t.amount, tranId).toStdString();
            reply["qrImage"] = "";
            reply["abapay_deeplink"] = ("abamobilebank://ababank.com?type=payway&qrcode=" + tranId).toStdString();
            return HttpResponse::json(reply);
        });

    m_router.add("POST", kGatewayPrefix + QStringLiteral("/check-transaction-2"),
                 [this](const HttpRequest& request, const QStringList&) {
                     const Json body = request.jsonBody().value_or(Json());
                     if (!body.is_object())
                         return HttpResponse::message(QStringLiteral("Invalid JSON"), 400);
                     const QString tranId = field(body, "tran_id");
                     if (field(body, "merchant_id") != m_gateway.merchantId)
                         return HttpResponse::json(status("6", QStringLiteral("Invalid merchant profile."), tranId));
                     const QString expected =
                         hashOf(m_gateway.key, field(body, "req_time") + field(body, "merchant_id") + tranId);
                     if (field(body, "hash") != expected)
                         return HttpResponse::json(status("1", QStringLiteral("Wrong hash."), tranId));
                     const auto it = m_gatewayTransactions.find(tranId);
                     if (it == m_gatewayTransactions.end())
                         return HttpResponse::json(status("11", QStringLiteral("Transaction not found."), tranId));
                     // Counted before gatewayPaid looks, so with paidAfterChecks at 1 the first
                     // request already answers APPROVED. Requests refused above are not counted.
                     ++it->checks;
                     const bool paid = gatewayPaid(*it);
                     Json reply = Json::object();
                     Json data = Json::object();
                     data["payment_status_code"] = paid ? 0 : 2;
                     data["total_amount"] = it->amount.toDouble();
                     data["payment_currency"] = it->currency.toStdString();
                     data["payment_status"] = paid ? "APPROVED" : "PENDING";
                     reply["data"] = data;
                     // status() returns its object wrapped, and only the inner part belongs beside
                     // "data".
                     reply["status"] = status("00", QStringLiteral("Success!"), tranId)["status"];
                     return HttpResponse::json(reply);
                 });
}

// POST /__control/gateway {"paidAfterChecks"?, "paidAfterMs"? (-1: never)} sets when a
// transaction counts as paid; POST /__control/gateway/pay {"tran_id"} pays one now;
// POST /__control/gateway/reset forgets every transaction; GET
// /__control/gateway lists the transactions asked for.
HttpResponse BackofficeServer::gatewayControl(const HttpRequest& request)
{
    // The third segment, "pay" in /__control/gateway/pay; value gives an empty string when the
    // path ends before it.
    const QString action = request.segments.value(2);
    if (request.method == QLatin1String("GET") && action.isEmpty()) {
        Json list = Json::object();
        for (auto it = m_gatewayTransactions.cbegin(); it != m_gatewayTransactions.cend(); ++it) {
            // Shows the stored flag without calling gatewayPaid, so a delay that has run out
            // appears here only after the next status request.
            list[it.key().toStdString()] = Json{{"amount", it->amount.toStdString()},
                                                {"currency", it->currency.toStdString()},
                                                {"checks", it->checks},
                                                {"paid", it->paid}};
        }
        return HttpResponse::json(list);
    }
    if (request.method != QLatin1String("POST"))
        return HttpResponse::empty(404);
    const Json body = request.jsonBody().value_or(Json::object());
    if (action.isEmpty()) {
        // Each threshold changes only when sent as a whole number; anything else is ignored and
        // still answered with 204. Unpaid transactions already in the map follow the new values
        // too.
        if (body.contains("paidAfterChecks") && body["paidAfterChecks"].is_number_integer())
            m_gateway.paidAfterChecks = body["paidAfterChecks"].get<int>();
        if (body.contains("paidAfterMs") && body["paidAfterMs"].is_number_integer())
            m_gateway.paidAfterMs = body["paidAfterMs"].get<int>();
        return HttpResponse::empty(204);
    }
    if (action == QLatin1String("reset")) {
        // Afterwards the same transaction ids can be used again; the thresholds stay as set.
        m_gatewayTransactions.clear();
        return HttpResponse::empty(204);
    }
    if (action == QLatin1String("pay")) {
        const auto it = m_gatewayTransactions.find(field(body, "tran_id"));
        if (it == m_gatewayTransactions.end())
            return HttpResponse::message(QStringLiteral("Transaction not found"), 404);
        // gatewayPaid tests this flag first, so the payment holds even with both thresholds turned
        // off.
        it->paid = true;
        return HttpResponse::empty(204);
    }
    return HttpResponse::empty(404);
}
