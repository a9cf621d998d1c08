#pragma once

#include <QObject>
#include <QString>

// Checkout: the tender of the order being paid. Today it holds the chosen payment method, which
// the order push and the move of a whole order write into the order; the payment flow adds its
// amounts, card and gateway state here as it is built. The cart's clear resets what belongs to
// one payment.
class Checkout : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString paymentMethod = QStringLiteral("Cash");

    void notify() { emit changed(); }

signals:
    void changed();
};
