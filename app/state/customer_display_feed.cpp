/*
 * Sends the customer display a snapshot when the store changes, when a display connects and when
 * the thank-you starts or ends. The paid sale is kept here, and its flag falls either when the
 * timer runs out or when a store change finds lines in the cart. The paid values are stored even
 * while no display is connected.
 */
#include "state/customer_display_feed.h"

#include "services/customer_display_channel.h"
#include "state/active_order.h"
#include "state/checkout.h"
#include "state/pos_state.h"

#include <QTimer>

CustomerDisplayFeed::CustomerDisplayFeed(PosState& state, CustomerDisplaySender* sender, QObject* parent)
    : QObject(parent),
      m_state(state),
      m_sender(sender ? sender : new CustomerDisplaySender(CustomerDisplayChannel::name(), this)),
      m_thankYou(new QTimer(this))
{
    m_thankYou->setSingleShot(true);
    connect(m_thankYou, &QTimer::timeout, this, &CustomerDisplayFeed::endPaymentSuccess);
    connect(m_sender, &CustomerDisplaySender::connected, this, [this] { update(); });
}

void CustomerDisplayFeed::start()
{
    // A second start() must not connect again, or each store change would send the snapshot twice.
    if (!m_following) {
        m_following = true;
        connect(&m_state, &PosState::changed, this, &CustomerDisplayFeed::storeChanged);
        connect(&m_state.order(), &ActiveOrder::salePaid, this, [this](double total, const QString& tender) {
            paymentSucceeded(total, tender, m_state.checkout().selectedQrCurrency);
        });
    }
    m_sender->start();
    update();
}

nlohmann::ordered_json CustomerDisplayFeed::snapshot() const { return CustomerDisplaySnapshot::build(m_state, m_paid); }

void CustomerDisplayFeed::update(std::optional<double> paidAmount, std::optional<QString> paidPaymentMethod,
                                 std::optional<QString> paidQrCurrency)
{
    if (paidAmount)
        m_paid.paidAmount = *paidAmount;
    if (paidPaymentMethod)
        m_paid.paidPaymentMethod = *paidPaymentMethod;
    if (paidQrCurrency)
        m_paid.paidQrCurrency = *paidQrCurrency;
    // Nobody to show it to: the display that connects later is sent the state of that moment.
    if (!m_sender->isConnected())
        return;
    m_sender->send(QByteArray::fromStdString(snapshot().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
}

void CustomerDisplayFeed::paymentSucceeded(double amount, const QString& paymentMethod, const QString& qrCurrency)
{
    // The flag is set before update() so that the snapshot sent there already shows the sale as
    // paid.
    m_paid.isPaymentSuccess = true;
    update(amount, paymentMethod, qrCurrency);
    // Starting a running timer restarts it, so a second sale gets the full time.
    m_thankYou->start(thankYouMs);
}

void CustomerDisplayFeed::endPaymentSuccess()
{
    m_thankYou->stop();
    if (!m_paid.isPaymentSuccess)
        return;
    m_paid.isPaymentSuccess = false;
    update();
}

void CustomerDisplayFeed::storeChanged()
{
    // The flag is cleared here rather than through endPaymentSuccess(), which would send a
    // snapshot of its own before the one below. The paid cart must be empty by the next store
    // change, or that change ends the thank-you.
    if (m_paid.isPaymentSuccess && !m_state.order().items.isEmpty()) {
        m_paid.isPaymentSuccess = false;
        m_thankYou->stop();
    }
    update();
}
