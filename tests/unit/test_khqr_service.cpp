/*
 * Checks KhqrService from its parts to a whole exchange. The static functions come first: those
 * that make hashes, transaction ids, request bodies and addresses, then those that read a reply or
 * a QR picture. Times and ids are passed in as fixed values, so the expected hashes can be written
 * down. The last test alone creates a service object, runs it on a scripted network and waits for
 * its tasks while the log is captured.
 */
#include "log_capture.h"
#include "scripted_network.h"
#include "services/khqr_service.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QtTest>

// Lets a test table hold an optional order number. The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(std::optional<int>)

namespace test_khqr_service {

// The gateway requests as the gateway reads them: values, their order, and hashes computed
// independently (openssl dgst -sha512 -hmac KEY -binary | base64).
namespace {
using Json = nlohmann::ordered_json;

// get throws when the value is not text, so reading a field through this also checks that it was
// sent as text and not as a number.
QString str(const Json& v) { return QString::fromStdString(v.get<std::string>()); }

GatewaySettings demoSettings()
{
    GatewaySettings s;
    s.apiUrl = QStringLiteral("https://gw.example/api/payment-gateway/v1/payments/purchase");
    s.merchantId = QStringLiteral("ec000001");
    s.key = QStringLiteral("demo-key");
    // The blanks around the name are there to be trimmed: the request must carry Sok.
    s.firstName = QStringLiteral("  Sok ");
    s.lastName = QStringLiteral("   "); // blank: neither sent nor hashed as anything but ""
    s.purchaseType = QStringLiteral("purchase");
    s.paymentOption = QStringLiteral("abapay_khqr");
    s.lifetime = 6;
    s.qrImageTemplate = QStringLiteral("template3_color");
    return s;
}
} // namespace

class TestKhqrService : public QObject {
    Q_OBJECT

private slots:
    void hashOfKnownMessage()
    {
        // The key comes first and the message second. The 64 bytes of the hash make 88 base64
        // characters.
        QCOMPARE(
            KhqrService::generateAbaHash(QStringLiteral("key"), QStringLiteral("message")),
            QStringLiteral("5Hc4TXyiKd0UJuZLY+vy0269bX5mmmc1Qk5y6mwB0/i1brOcNtgjL1QnmZuNGj+c0RKPxp9NdbQ0IWgQ+jZ+mA=="));
    }

    void transactionId_data()
    {
        QTest::addColumn<std::optional<int>>("orderId");
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("expected");
        // After the date and time, 2503031407, come seven digits: order 80517 followed by 1 for
        // dollars is 805171, filled up with a zero to 0805171.
        QTest::newRow("order, dollars") << std::optional<int>(80517) << qint64(0) << "USD"
                                        << "TXN25030314070805171";
        // Riel adds a 2, which gives 1234567892; that is too long, so its last seven digits,
        // 4567892, are kept.
        QTest::newRow("nine-digit order, riel") << std::optional<int>(123456789) << qint64(0) << "KHR"
                                                << "TXN25030314074567892";
        // Without an order the milliseconds take its place: 1740985620123 with a 1 behind it ends
        // in 6201231.
        QTest::newRow("no order: the moment") << std::optional<int>() << qint64(1740985620123) << "USD"
                                              << "TXN25030314076201231";
    }
    void transactionId()
    {
        QFETCH(std::optional<int>, orderId);
        QFETCH(qint64, nowMs);
        QFETCH(QString, currency);
        QFETCH(QString, expected);
        // The 42 seconds do not appear in the id, which stops at the minute.
        const QDateTime local(QDate(2025, 3, 3), QTime(14, 7, 42));
        const QString id =
            KhqrService::formatAbaTransactionId(KhqrService::transactionSource(orderId, nowMs, currency), local);
        QCOMPARE(id, expected);
        QVERIFY(QRegularExpression(QStringLiteral("^TXN\\d{17}$")).match(id).hasMatch());
    }

    void transactionIdOfOddSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("tail");
        QTest::newRow("no digits") << "abc"
                                   << "0000000";
        // A number that does not fit gives zeros, not its last seven nines.
        QTest::newRow("beyond 64 bits") << "99999999999999999999999"
                                        << "0000000";
        // The letters are dropped and the digits joined, so a1b2c3 reads as 123.
        QTest::newRow("digits among letters") << "a1b2c3"
                                              << "0000123";
        QTest::newRow("leading zeros read as a number") << "000042"
                                                        << "0000042";
    }
    void transactionIdOfOddSources()
    {
        QFETCH(QString, source);
        QFETCH(QString, tail);
        // Date and time parts are filled up to two digits, so 2 January 2025, 3:04 becomes
        // 2501020304.
        QCOMPARE(KhqrService::formatAbaTransactionId(source, QDateTime(QDate(2025, 1, 2), QTime(3, 4))),
                 QStringLiteral("TXN2501020304") + tail);
    }

    void rielCodeRequest()
    {
        // A base-dollar sale of 2.35 at 4000 riel per dollar.
        const double amount = KhqrService::amountIn(CurrencyCode::khr, 2.35, CurrencyCode::usd, 4000);
        // The currency goes in as lower-case khr and must come out as KHR. The amount is 2.35
        // times 4000, which is 9400.
        const Json body =
            KhqrService::qrRequestBody(demoSettings(), QStringLiteral("khr"), amount,
                                       QStringLiteral("TXN25030314070805172"), QStringLiteral("20250303140700"));
        QStringList keys;
        for (const auto& [key, value] : body.items())
            keys << QString::fromStdString(key);
        // There is no last_name between first_name and purchase_type, because the setting is
        // blank. The order is part of the check.
        QCOMPARE(keys,
                 QStringList({"req_time", "merchant_id", "tran_id", "amount", "items", "first_name", "purchase_type",
                              "payment_option", "currency", "lifetime", "qr_image_template", "hash"}));
        // Riel are written without decimals, where dollars get two.
        QCOMPARE(str(body["amount"]), QStringLiteral("9400"));
        // The items travel as base64 of compact JSON, and inside it the price is a number,
        // although the amount field is text.
        QCOMPARE(QByteArray::fromBase64(str(body["items"]).toLatin1()),
                 QByteArray(R"([{"name":"POS Order","quantity":1,"price":9400}])"));
        QCOMPARE(str(body["first_name"]), QStringLiteral("Sok"));
        QCOMPARE(str(body["currency"]), QStringLiteral("KHR"));
        QVERIFY(body["lifetime"].is_number_integer());
        QCOMPARE(
            str(body["hash"]),
            QStringLiteral("ILHPGHhcrNwMmPovDem9s8SynVRncXc8X6Tpq8ysU9plMKxhy2siO0iaE0MpvKAcWUm7rj5F648gJRvsk6RSVw=="));
    }

    void dollarItemPrice_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("amountText");
        QTest::addColumn<QByteArray>("items");
        QTest::newRow("2.35") << 2.35 << "2.35" << QByteArray(R"([{"name":"POS Order","quantity":1,"price":2.35}])");
        // The two forms differ: the amount text has two decimals, 12.50, while the price is a JSON
        // number and loses the last zero. The next row shows that a whole price still keeps one
        // decimal, 12.0.
        QTest::newRow("12.50") << 12.5 << "12.50" << QByteArray(R"([{"name":"POS Order","quantity":1,"price":12.5}])");
        QTest::newRow("12.00") << 12.0 << "12.00" << QByteArray(R"([{"name":"POS Order","quantity":1,"price":12.0}])");
    }
    void dollarItemPrice()
    {
        QFETCH(double, amount);
        QFETCH(QString, amountText);
        QFETCH(QByteArray, items);
        const Json body =
            KhqrService::qrRequestBody(demoSettings(), QStringLiteral("USD"), amount,
                                       QStringLiteral("TXN25030314070805171"), QStringLiteral("20250303140700"));
        QCOMPARE(str(body["amount"]), amountText);
        QCOMPARE(QByteArray::fromBase64(str(body["items"]).toLatin1()), items);
    }

    void statusRequest()
    {
        // The blanks around the merchant and behind the transaction id must not reach the body.
        const Json body =
            KhqrService::statusRequestBody(QStringLiteral(" ec000001 "), QStringLiteral("demo-key"),
                                           QStringLiteral("TXN25030314070805171 "), QStringLiteral("20250303140700"));
        // Comparing the whole text fixes the order of the fields and the absence of blanks along
        // with the values.
        QCOMPARE(
            QString::fromStdString(body.dump()),
            QStringLiteral(
                R"({"req_time":"20250303140700","merchant_id":"ec000001","tran_id":"TXN25030314070805171",)"
                R"("hash":"u8SmiXQnGVJQdPsNCh4hMjOtD5oc3LBIRRxHt5kO0cCWj58MpBTuU+X+ku+MG/zu86JRMCf3wcYe3Y8Wy11lsQ=="})"));
    }

    void statusUrl_data()
    {
        QTest::addColumn<QString>("apiUrl");
        QTest::addColumn<QString>("expected");
        // The last part of the purchase address is replaced; the rest of the path stays.
        QTest::newRow("purchase") << "https://gw/api/v1/payments/purchase"
                                  << "https://gw/api/v1/payments/check-transaction-2";
        QTest::newRow("generate-qr") << "https://gw/api/v1/payments/generate-qr"
                                     << "https://gw/api/v1/payments/check-transaction-2";
        // An address with neither ending is used as it is, with nothing appended.
        QTest::newRow("neither") << "https://gw/api/v1/status"
                                 << "https://gw/api/v1/status";
    }
    void statusUrl()
    {
        QFETCH(QString, apiUrl);
        QFETCH(QString, expected);
        QCOMPARE(KhqrService::statusUrl(apiUrl), expected);
    }

    void paidReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("paid");
        // Two things must hold: the request itself succeeded, and the data says the payment is
        // done, by a code of 0 or by the words APPROVED or PAID.
        QTest::newRow("00 and status code text 0")
            << QByteArray(R"({"status":{"code":"00"},"data":{"payment_status_code":"0"}})") << true;
        QTest::newRow("number 0 and APPROVED")
            << QByteArray(R"({"status":{"code":0},"data":{"payment_status":"APPROVED"}})") << true;
        QTest::newRow("PAID") << QByteArray(R"({"status":{"code":"00"},"data":{"payment_status":"PAID"}})") << true;
        // For the request's own code, the number 0 and the text 00 count as success but the text 0
        // does not, so this reply is unpaid even though its payment code is 0.
        QTest::newRow("code text 0 is not 00")
            << QByteArray(R"({"status":{"code":"0"},"data":{"payment_status_code":0}})") << false;
        // The code 00 means only that the question was answered; the payment itself is still open.
        QTest::newRow("pending") << QByteArray(
            R"({"status":{"code":"00"},"data":{"payment_status":"PENDING","payment_status_code":2}})")
                                 << false;
        QTest::newRow("no data") << QByteArray(R"({"status":{"code":"00"}})") << false;
    }
    void paidReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, paid);
        QCOMPARE(KhqrService::isPaid(Json::parse(reply.toStdString())), paid);
    }

    void qrPicture()
    {
        // These six bytes are no complete picture, and none is needed: the function undoes the
        // base64 after the data prefix and returns the bytes.
        const QByteArray png("\x89PNG\r\n");
        QCOMPARE(
            *KhqrService::decodeQrImage(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64())),
            png);
        // No text and bad text are told apart: the first gives an empty optional, the second
        // throws.
        QVERIFY(!KhqrService::decodeQrImage(QString()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, KhqrService::decodeQrImage(QStringLiteral("not*base64")));

        // Each module is drawn 4 pixels wide and the quiet zone is four modules deep, so the first
        // dark module starts at pixel 16 in both directions.
        const QImage code = KhqrService::drawQr(QStringLiteral("00020101021229"), 4);
        QVERIFY(!code.isNull());
        QCOMPARE(code.width(), code.height());
        QCOMPARE(code.pixelColor(0, 0), QColor(Qt::white));         // the quiet zone
        QCOMPARE(code.pixelColor(4 * 4, 4 * 4), QColor(Qt::black)); // a finder pattern's corner
    }

    // The gateway's exchanges are logged by path, status, size and type: neither what was sent
    // (merchant, amount, signature) nor what came back (an error page, a QR text) reaches the
    // log, nor the reason a refusal gives.
    void exchangesAreLoggedWithoutTheirBodies()
    {
        // Declared before the service, which holds a pointer to it, so it is destroyed after the
        // service.
        ScriptedNetwork network;
        ScriptedNetwork::Answer page;
        page.status = 502;
        page.headers = {{"Content-Type", "text/html"}};
        // The page is 45 bytes long, the size expected in the log line below. The mark 5d2b makes
        // any trace of the page easy to find.
        page.body = "<!DOCTYPE html><html>Gateway down 5d2b</html>";
        network.answer(page);
        // Answers are used in the order they are queued, so this one serves the second request.
        // Its code is the text 0, which is accepted when a QR code is issued, unlike in the paid
        // check.
        network.answer(ScriptedNetwork::json(200, R"({"status":{"code":"0"},"qrString":"000201QR-TEXT-8e4f"})"));
        KhqrService service(&network);
        const GatewaySettings settings = demoSettings();
        QString reason;
        QString logged;
        {
            const LogCapture capture;
            try {
                // The 502 has to arrive as an exception. If none came, reason would stay empty and
                // the check for 502 below would fail.
                awaitTask(service.generateAbaQr(settings, QStringLiteral("USD"), 12.5, QStringLiteral("TRAN-77")));
            } catch (const std::exception& error) {
                reason = QString::fromUtf8(error.what());
            }
            const Json issued =
                awaitTask(service.generateAbaQr(settings, QStringLiteral("USD"), 12.5, QStringLiteral("TRAN-77")));
            QCOMPARE(str(issued["qrString"]), QStringLiteral("000201QR-TEXT-8e4f"));
            // The text is taken while the capture still exists, since it ends with this block.
            logged = capture.text();
        }
        QVERIFY2(reason.contains(QLatin1String("502")) && !reason.contains(QLatin1String("5d2b")), qPrintable(reason));
        QVERIFY2(logged.contains(QLatin1String("/api/payment-gateway/v1/payments/purchase: 502, 45 bytes, text/html")),
                 qPrintable(logged));
        // These words come from the settings, the arguments, the request's field names and both
        // replies, so a logged body in either direction would show at least one of them.
        for (const char* said : {"DOCTYPE", "5d2b", "QR-TEXT", "ec000001", "TRAN-77", "12.5", "demo-key", "hash"})
            QVERIFY2(!logged.contains(QLatin1String(said)), said);
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestKhqrService)
} // namespace test_khqr_service
#include "test_khqr_service.moc"
