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

    // Read by the sale's completion; the tender entry sets them.
    double cashReceived = 0;      // in the base currency
    QString transactionRef;       // a tender's slip or transfer number
    QString approvalCode;         // card terminal's approval
    QString qrRef;                // the gateway's transaction id of a KHQR sale
    QString selectedQrCurrency;   // "USD" or "KHR"
    // The membership payment of the sale: set just before completion, cleared by the cart clear;
    // the balance is set once more to the card's new balance after the charge.
    std::optional<QString> membershipCardNumber;
    std::optional<double> membershipOldBalance;
    std::optional<double> membershipPaidAmount;
    std::optional<double> membershipBalance;
    void setMembershipCardPayment(const QString& cardNumber, double balanceAfter, double balanceBefore, double paid)
    {
        membershipCardNumber = cardNumber;
        membershipBalance = balanceAfter;
        membershipOldBalance = balanceBefore;
        membershipPaidAmount = paid;
    }
    void clearMembershipCardPayment()
    {
        membershipCardNumber.reset();
        membershipOldBalance.reset();
        membershipPaidAmount.reset();
        membershipBalance.reset();
    }

    void notify() { emit changed(); }

signals:
    void changed();
};
