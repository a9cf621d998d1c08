#pragma once

#include "state/customer_display_snapshot.h"

#include <QObject>
#include <optional>

class CustomerDisplaySender;
class PosState;
class QTimer;

// The till's side of the customer display: after every change of the store it builds the
// snapshot and hands it to the channel. The snapshot is only built while a display listens;
// one that connects later gets the current state at once.
class CustomerDisplayFeed : public QObject {
    Q_OBJECT
public:
    // `sender` none: the channel of CustomerDisplayChannel::name().
    explicit CustomerDisplayFeed(PosState& state, CustomerDisplaySender* sender = nullptr, QObject* parent = nullptr);

    // Opens the channel and follows the store from now on.
    void start();

    // Stores each value given, then sends the snapshot.
    void update(std::optional<double> paidAmount = std::nullopt, std::optional<QString> paidPaymentMethod = std::nullopt,
                std::optional<QString> paidQrCurrency = std::nullopt);
    // A sale was paid: the thank-you view shows its amount and tender until the cart holds a
    // line again or `thankYouMs` has passed.
    void paymentSucceeded(double amount, const QString& paymentMethod, const QString& qrCurrency);
    void endPaymentSuccess();

    const CustomerDisplaySnapshot::PaidSale& paidSale() const { return m_paid; }
    nlohmann::ordered_json snapshot() const;
    CustomerDisplaySender& sender() { return *m_sender; }

    int thankYouMs = 5000;

private:
    void storeChanged();

    PosState& m_state;
    CustomerDisplaySender* m_sender;
    QTimer* m_thankYou;
    CustomerDisplaySnapshot::PaidSale m_paid;
    bool m_following = false;
};
