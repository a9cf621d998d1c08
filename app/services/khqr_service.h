#pragma once

#include "models/currency_code.h"
#include "services/network_reply.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// The payment gateway as the terminal sees it: its address, the merchant, the key the requests
// are signed with, and the purchase details the code request carries.
struct GatewaySettings {
    QString apiUrl;
    QString merchantId;
    QString key; // the HMAC key only: never sent, never logged
    QString firstName;
    QString lastName;
    QString email;
    QString phone;
    QString purchaseType;
    QString paymentOption;
    QString callbackUrl;
    QString returnDeeplink;
    QString customFields;
    QString returnParams;
    QString payout;
    int lifetime = 6;
    QString qrImageTemplate;
};

// Client of the KHQR payment gateway: the code request and the status request, each signed with
// a Base64 HMAC-SHA512 of its values keyed with the merchant key. It keeps no state of a payment;
// the caller holds the transaction number. Requests go through one injectable network manager,
// so tests can answer them. Both requests raise on a status other than 200 (std::runtime_error)
// and on a time-out or network failure (NetworkError).
class KhqrService : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KhqrService)
public:
    using Json = nlohmann::ordered_json;

    explicit KhqrService(QNetworkAccessManager* manager = nullptr, QObject* parent = nullptr);

    int qrTimeoutMs = 15000;
    int statusTimeoutMs = 10000;

    // The decoded reply object of a code request for `amount` in `currency`.
    QCoro::Task<Json> generateAbaQr(GatewaySettings settings, QString currency, double amount, QString tranId);
    // The decoded reply object of the status of one transaction.
    QCoro::Task<Json> checkAbaTransaction(QString apiUrl, QString merchantId, QString key, QString tranId);

    // Standard Base64 (padding kept) of HMAC-SHA512(key, message) over the UTF-8 bytes.
    static QString generateAbaHash(const QString& key, const QString& message);
    // "TXN", the local minute as yyMMddHHmm, then the last 7 digits of the source's number.
    static QString formatAbaTransactionId(const QString& source, const QDateTime& localNow);
    // The source of a transaction number: the order's id, or the moment in milliseconds when
    // there is no order, then "1" for a dollar code and "2" for any other.
    static QString transactionSource(std::optional<int> orderId, qint64 nowMs, const QString& currency);
    // The amount of a code in `currency` for a total in the base currency.
    static double amountIn(CurrencyCode currency, double total, CurrencyCode baseCurrency, double exchangeRate);
    // yyyyMMddHHmmss of an instant in UTC+7.
    static QString requestTime(const QDateTime& instant);

    // The code request's body, with its hash, in the order the gateway reads it.
    static Json qrRequestBody(const GatewaySettings& settings, const QString& currency, double amount,
                              const QString& tranId, const QString& reqTime);
    static Json statusRequestBody(const QString& merchantId, const QString& key, const QString& tranId,
                                  const QString& reqTime);
    // The status address beside the purchase (or generate-qr) address.
    static QString statusUrl(const QString& apiUrl);

    // The code reply accepted the request ("status"."code" "0" or 0).
    static bool isQrIssued(const Json& reply);
    // The status reply says the transaction is paid.
    static bool isPaid(const Json& reply);
    // The picture of a code reply's "qrImage" (Base64, maybe behind a data-URL prefix); none when
    // there is no text. Raises std::invalid_argument when the text is not Base64.
    static std::optional<QByteArray> decodeQrImage(const QString& imageText);
    // The code drawn for the screen: black modules of moduleSize pixels inside a 4-module white
    // margin; a null image when the text cannot be encoded.
    static QImage drawQr(const QString& text, int moduleSize = 8);

private:
    QCoro::Task<Json> post(QString url, Json body, int timeoutMs, const char* banner, const char* failure);

    QNetworkAccessManager* m_network;
};
