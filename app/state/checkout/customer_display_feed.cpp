#include "state/checkout/customer_display_feed.h"

#include "services/customer_display_channel.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"

CustomerDisplayFeed::CustomerDisplayFeed(PosState& state, CustomerDisplaySender* sender, QObject* parent)
    : QObject(parent), m_state(state),
      m_sender(sender ? sender : new CustomerDisplaySender(CustomerDisplayChannel::name(), this))
{
    connect(m_sender, &CustomerDisplaySender::connected, this, [this] { update(); });
}

void CustomerDisplayFeed::start()
{
    if (!m_following) {
        m_following = true;
        connect(&m_state, &PosState::changed, this, &CustomerDisplayFeed::storeChanged);
    }
    m_sender->start();
    followPaidSale();
    update();
}

nlohmann::ordered_json CustomerDisplayFeed::snapshot() const { return CustomerDisplaySnapshot::build(m_state, m_paid); }

void CustomerDisplayFeed::update(std::optional<double> paidAmount,
                                 std::optional<StoredWord<PaymentKind>> paidPaymentMethod,
                                 std::optional<CurrencyCode> paidQrCurrency)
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
    m_sender->send(
        QByteArray::fromStdString(snapshot().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
}

void CustomerDisplayFeed::followPaidSale()
{
    const std::optional<Checkout::PaidSale>& paid = m_state.checkout().paidSale();
    m_paid.isPaymentSuccess = paid.has_value();
    if (paid) {
        m_paid.paidAmount = paid->amount;
        m_paid.paidPaymentMethod = paid->paymentMethod;
        m_paid.paidQrCurrency = paid->qrCurrency;
    }
}

void CustomerDisplayFeed::storeChanged()
{
    Checkout& checkout = m_state.checkout();
    // The next customer's first line ends the paid state, on the till and on the display alike;
    // the notice of that change brings this back here to send it.
    if (checkout.paidSale() && !m_state.order().items().isEmpty()) {
        checkout.endPaidSale();
        return;
    }
    followPaidSale();
    update();
}
