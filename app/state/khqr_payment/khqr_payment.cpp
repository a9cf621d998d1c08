/*
 * Takes a QR payment from code to confirmation: it requests a code for the active order, polls the
 * gateway for that transaction and signals when it is paid. The code request and the poll run side
 * by side and share only the transaction id, so a failed code does not stop the poll. Replies
 * arrive after a suspension, when the object may be gone or the payment replaced; a weak pointer
 * guards the first case and two counters, one for code requests and one for poll runs, guard the
 * second.
 */
#include "state/khqr_payment/khqr_payment.h"

#include "models/payment_kind.h"
#include "services/khqr_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QTimer>

// The state object is the Qt parent of this one, and this one is the parent of the service, so
// each is deleted with its owner.
KhqrPayment::KhqrPayment(PosState& state, QNetworkAccessManager* network)
    : QObject(&state), m_state(state), m_service(new KhqrService(network, this))
{ }

KhqrPayment::~KhqrPayment() = default;

void KhqrPayment::setSelectedQrCurrency(CurrencyCode currency)
{
    selectedQrCurrency = currency;
    notify();
}

QString KhqrPayment::transactionIdFor(CurrencyCode currency) const
{
    // One clock reading feeds both the source text and the business time, so the two parts of the
    // id cannot disagree across a tick of the clock.
    const QDateTime now = DateHelper::nowUtc();
    const QString source =
        KhqrService::transactionSource(m_state.order().activeOrderId(), now.toMSecsSinceEpoch(), toText(currency));
    return KhqrService::formatAbaTransactionId(source, DateHelper::toBusinessTime(now));
}

double KhqrPayment::amountFor(CurrencyCode currency) const
{
    const auto& profile = m_state.profile().active;
    return KhqrService::amountIn(currency, m_state.order().total(), profile.baseCurrency, profile.exchangeRate);
}

GatewaySettings KhqrPayment::gatewaySettings() const
{
    const TerminalSettings& s = m_state.settings();
    // Values are matched by position, so this order must follow GatewaySettings; two swapped
    // strings would still compile.
    return {s.abaApiUrl,        s.abaMerchantId,  s.abaPublicKey,      s.abaFirstName,
            s.abaLastName,      s.abaEmail,       s.abaPhone,          s.abaPurchaseType,
            s.abaPaymentOption, s.abaCallbackUrl, s.abaReturnDeeplink, s.abaCustomFields,
            s.abaReturnParams,  s.abaPayout,      s.abaLifetime,       s.abaQrImageTemplate};
}

bool KhqrPayment::isQrTender() const { return m_state.checkout().paymentMethod() == PaymentKind::qr; }

// Arguments are taken by value because the coroutine outlives the call in startQrPayment.
QCoro::Task<void> KhqrPayment::fetchAbaQrCode(CurrencyCode currency, QString tranId, double amount)
{
    // Numbers this request, so that when the currency is switched quickly only the latest reply
    // fills the pane. The old code is cleared at once, so it cannot be scanned for the new
    // payment.
    const quint64 request = ++m_qrRequest;
    isLoadingAbaQr = true;
    abaQrString.reset();
    abaQrImage.reset();
    abaQrImageBytes.reset();
    lastQrError.clear();
    notify();

    const QPointer<KhqrPayment> self(this);
    QString error;
    // Results collect in locals and reach the members together after the checks below, so the pane
    // does not see a half-read reply.
    std::optional<QString> qrString;
    std::optional<QString> qrImage;
    std::optional<QByteArray> qrBytes;
    try {
        const QString code = toText(currency);
        const auto reply = co_await m_service->generateAbaQr(gatewaySettings(), code, amount, tranId);
        if (!KhqrService::isQrIssued(reply)) {
            QString message;
            if (reply.contains("status") && reply["status"].is_object() && reply["status"].contains("message")
                && reply["status"]["message"].is_string())
                message = QString::fromStdString(reply["status"]["message"].get<std::string>());
            error = QStringLiteral("Error generating ABA QR: ") + message;
        } else {
            if (reply.contains("qrString") && reply["qrString"].is_string())
                qrString = QString::fromStdString(reply["qrString"].get<std::string>());
            if (reply.contains("qrImage") && reply["qrImage"].is_string()) {
                qrImage = QString::fromStdString(reply["qrImage"].get<std::string>());
                qrBytes = KhqrService::decodeQrImage(*qrImage);
            }
        }
    } catch (const std::exception& e) {
        error = QStringLiteral("Exception generating ABA QR: ") + QString::fromUtf8(e.what());
        // An exception may come after some fields were read; dropping them keeps an error from
        // appearing beside a usable code.
        qrString.reset();
        qrImage.reset();
        qrBytes.reset();
    }
    // No member may be touched before this check, since the object can be destroyed while the
    // request is pending.
    if (!self)
        co_return;
    if (!error.isEmpty())
        qCDebug(lcNet).noquote() << error;
    // A newer request owns the pane now: this reply is only logged.
    if (request != m_qrRequest)
        co_return;
    abaQrString = qrString;
    abaQrImage = qrImage;
    abaQrImageBytes = qrBytes;
    lastQrError = error;
    isLoadingAbaQr = false;
    notify();
}

QString KhqrPayment::startQrPayment(CurrencyCode currency)
{
    setSelectedQrCurrency(currency);
    stopAbaPolling();
    const QString tranId = transactionIdFor(currency);
    // A QCoro task starts running at the call, so the loading state is already set and announced
    // when polling begins.
    fetchAbaQrCode(currency, tranId, amountFor(currency)); // not awaited: the pane shows a spinner
    startAbaPolling(tranId);
    return tranId;
}

void KhqrPayment::startAbaPolling(const QString& tranId)
{
    stopAbaPolling();
    m_pollTranId = tranId;
    m_pollStart = DateHelper::nowUtc();
    // The timer carries this run number into each tick, and a later start or stop makes it stale.
    const quint64 run = ++m_pollRun;
    auto* timer = new QTimer(this);
    timer->setInterval(pollIntervalMs);
    connect(timer, &QTimer::timeout, this, [this, tranId, run] { tick(tranId, run); });
    m_timer = timer;
    timer->start();
}

bool KhqrPayment::isPolling() const { return m_timer != nullptr; }

void KhqrPayment::stopAbaPolling()
{
    if (m_timer) {
        m_timer->stop();
        // Deletion is deferred because tick can call this from the timer's own timeout signal.
        m_timer->deleteLater();
    }
    m_timer = nullptr;
    m_pollTranId.clear();
    // Stopping the timer does not recall a check already sent; the new number makes its reply
    // count as stale.
    ++m_pollRun;
}

QCoro::Task<void> KhqrPayment::tick(QString tranId, quint64 run)
{
    if (!isQrTender())
        co_return; // the poll waits, alive, until the tender is the code again or it is stopped
    // Whole minutes are compared, so 119 seconds count as 1. The clock keeps running while another
    // tender is selected, so the poll can expire on the first tick after the code is chosen again.
    if (m_pollStart.secsTo(DateHelper::nowUtc()) / 60 >= pollLimitMinutes) {
        stopAbaPolling();
        emit pollExpired(tranId);
        co_return;
    }
    const auto settings = gatewaySettings();
    const QPointer<KhqrPayment> self(this);
    bool paid = false;
    QString error;
    try {
        const auto reply =
            co_await m_service->checkAbaTransaction(settings.apiUrl, settings.merchantId, settings.key, tranId);
        paid = KhqrService::isPaid(reply);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (!error.isEmpty()) {
        qCDebug(lcNet).noquote() << QStringLiteral("Error polling ABA transaction status: ") + error;
        // A failed check leaves the timer running, and the next tick tries again.
        if (run == m_pollRun)
            emit pollFailed(error);
        co_return;
    }
    // A reply for a poll that has stopped, or for an older transaction, changes nothing.
    if (run != m_pollRun)
        co_return;
    if (!paid) {
        emit pollAnswered(tranId);
        co_return;
    }
    // Ticks do not wait for one another, so several checks may be pending. Stopping first makes
    // the others stale, and abaPaid is emitted once for this run.
    stopAbaPolling();
    qrRef = tranId;
    notify();
    emit abaPaid(tranId);
}

// Makes a single check on request, outside the timer. A failed check is logged and reported as not
// paid, and success is told through the return value without emitting abaPaid.
QCoro::Task<bool> KhqrPayment::confirmPaid(QString tranId)
{
    const auto settings = gatewaySettings();
    const QPointer<KhqrPayment> self(this);
    bool paid = false;
    try {
        const auto reply =
            co_await m_service->checkAbaTransaction(settings.apiUrl, settings.merchantId, settings.key, tranId);
        paid = KhqrService::isPaid(reply);
    } catch (const std::exception& e) {
        qCDebug(lcNet).noquote() << QStringLiteral("Error checking ABA transaction status: ")
                + QString::fromUtf8(e.what());
    }
    if (!self || !paid)
        co_return false;
    // Only a poll for this same transaction is stopped; one started since for another transaction
    // goes on.
    if (m_pollTranId == tranId)
        stopAbaPolling();
    qrRef = tranId;
    notify();
    co_return true;
}
