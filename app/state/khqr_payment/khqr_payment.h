#pragma once

#include "models/currency_code.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class KhqrService;
class PosState;
class QNetworkAccessManager;
class QTimer;
struct GatewaySettings;

// The KHQR tender: the code the gateway issued for the order being paid, and the poll that
// watches that code's transaction until it is paid. The screens show the code state and listen
// to abaPaid() to complete the sale; nothing here completes a sale itself.
//
// The poll reports a transaction paid at most once: it stops before it tells anyone, and a
// status reply that arrives after the poll stopped or moved to another transaction is dropped,
// however the requests overlap (they are not awaited one after the other).
class KhqrPayment : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KhqrPayment)
public:
    // The gateway client goes through `network` (none: a manager of its own).
    explicit KhqrPayment(PosState& state, QNetworkAccessManager* network = nullptr);
    ~KhqrPayment() override;

    KhqrService& service() { return *m_service; }

    // The code shown for the current request; emptied when a new request starts.
    bool isLoadingAbaQr = false;
    std::optional<QString> abaQrString;
    std::optional<QString> abaQrImage;         // the gateway's picture text as sent
    std::optional<QByteArray> abaQrImageBytes; // that picture decoded
    CurrencyCode selectedQrCurrency = CurrencyCode::usd;
    QString qrRef; // the transaction number of the paid code
    // Why the last code request failed ("Error generating ABA QR: ..." or "Exception generating
    // ABA QR: ..."); empty after a success. The pane shows `failed_load_qr` when there is no code.
    QString lastQrError;

    // Ticks of the poll; shorter in tests.
    int pollIntervalMs = 5000;
    static constexpr int pollLimitMinutes = 6;

    void setSelectedQrCurrency(CurrencyCode currency);

    // The transaction number for a code in `currency` now: from the open order's id, or from
    // the moment when there is none.
    QString transactionIdFor(CurrencyCode currency) const;
    // The sale's total expressed in `currency`.
    double amountFor(CurrencyCode currency) const;

    // Asks the gateway for a code and keeps it; never raises. When requests overlap, the code of
    // the newest request is kept whatever order the replies arrive in.
    QCoro::Task<void> fetchAbaQrCode(CurrencyCode currency, QString tranId, double amount);

    // A fresh code in `currency` and a fresh poll for it: the currency becomes the selected one,
    // the running poll stops, the code request starts without being awaited. Gives the new
    // transaction number.
    QString startQrPayment(CurrencyCode currency);

    // Replaces any running poll with one for `tranId`, counted from now.
    void startAbaPolling(const QString& tranId);
    void stopAbaPolling();
    // The status of `tranId` asked once more, outside the poll, for a cashier who completes the
    // sale by hand: true only when the gateway says paid. A paid answer stops the poll of that
    // transaction, so the poll cannot report it as well, and keeps the number as qrRef; abaPaid
    // is not emitted, the caller completes the sale. A failed request answers false.
    QCoro::Task<bool> confirmPaid(QString tranId);
    bool isPolling() const;
    QString pollingTranId() const { return m_pollTranId; }

    void notify() { emit changed(); }

signals:
    void changed();
    // The gateway reported `tranId` paid; the poll has already stopped and qrRef holds it.
    void abaPaid(QString tranId);
    // The poll reached its time limit without a payment and stopped.
    void pollExpired(QString tranId);
    // A status request failed; the poll goes on.
    void pollFailed(QString error);
    // The gateway answered a status request of the running poll: not paid yet.
    void pollAnswered(QString tranId);

private:
    QCoro::Task<void> tick(QString tranId, quint64 run);
    bool isQrTender() const;
    GatewaySettings gatewaySettings() const;

    PosState& m_state;
    KhqrService* m_service;
    QPointer<QTimer> m_timer;
    QString m_pollTranId;
    QDateTime m_pollStart;
    quint64 m_pollRun = 0;   // the running poll's number: replies of older polls are dropped
    quint64 m_qrRequest = 0; // the newest code request's number
};
