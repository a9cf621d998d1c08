#pragma once

#include "models/membership_card.h"

#include <QObject>
#include <QString>
#include <optional>

// Checkout: the tender of the order being paid. Today it holds the chosen payment method, which
// the order push and the move of a whole order write into the order; the payment flow adds its
// amounts, card and gateway state here as it is built. The cart's clear resets what belongs to
// one payment.
class Checkout : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString paymentMethod = QStringLiteral("Cash");
    // The checkout dialog is open; the sale screen's code reader keeps out of its typing.
    bool isCheckoutActive = false;
    // A customer's membership card recognised by a scan: the tender, with the holder's name and
    // the card number the payment shows.
    std::optional<MembershipCard> scannedMembershipCard;
    QString cardName;
    QString cardSuffix;

    void notify() { emit changed(); }

signals:
    void changed();
};
