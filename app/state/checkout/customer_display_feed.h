#pragma once

#include "state/customer_display_snapshot.h"

#include <QObject>
#include <optional>

class CustomerDisplaySender;
class PosState;

// The till's side of the customer display: after every change of the store it builds the
// snapshot and hands it to the channel. The snapshot is only built while a display listens;
// one that connects later gets the current state at once. The display's thank-you follows the
// till's paid state (Checkout::paidSale): it shows while the till shows the sale as paid, and
// the next customer's first line ends both.
class CustomerDisplayFeed : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerDisplayFeed)
public:
    // `sender` none: the channel of CustomerDisplayChannel::name().
    explicit CustomerDisplayFeed(PosState& state, CustomerDisplaySender* sender = nullptr, QObject* parent = nullptr);

    // Opens the channel and follows the store from now on.
    void start();

    // Stores each value given, then sends the snapshot.
    void update(std::optional<double> paidAmount = std::nullopt,
                std::optional<StoredWord<PaymentKind>> paidPaymentMethod = std::nullopt,
                std::optional<CurrencyCode> paidQrCurrency = std::nullopt);

    const CustomerDisplaySnapshot::PaidSale& paidSale() const { return m_paid; }
    nlohmann::ordered_json snapshot() const;
    CustomerDisplaySender& sender() { return *m_sender; }

private:
    void storeChanged();
    void followPaidSale();

    PosState& m_state;
    CustomerDisplaySender* m_sender;
    CustomerDisplaySnapshot::PaidSale m_paid;
    bool m_following = false;
};
