#pragma once

#include "state/checkout/checkout.h"

// A checkout planted as a test needs it: a tender, amounts, references or a card as the dialog
// and the scans would leave them, without going through them. The terminal itself changes the
// checkout only through its operations.
class CheckoutSeed {
public:
    explicit CheckoutSeed(Checkout& checkout)
        : paymentMethod(checkout.m_paymentMethod), isCheckoutActive(checkout.m_isCheckoutActive),
          scannedMembershipCard(checkout.m_scannedMembershipCard), paidSale(checkout.m_paidSale),
          cashReceived(checkout.m_cashReceived), cardName(checkout.m_cardName), cardSuffix(checkout.m_cardSuffix),
          approvalCode(checkout.m_approvalCode), qrRef(checkout.m_qrRef), transactionRef(checkout.m_transactionRef)
    { }

    StoredWord<PaymentKind>& paymentMethod;
    bool& isCheckoutActive;
    std::optional<MembershipCard>& scannedMembershipCard;
    std::optional<Checkout::PaidSale>& paidSale;
    double& cashReceived; // in the base currency
    QString& cardName;
    QString& cardSuffix;
    QString& approvalCode;
    QString& qrRef;
    QString& transactionRef;
};

namespace kit {
inline CheckoutSeed seed(Checkout& checkout) { return CheckoutSeed(checkout); }
} // namespace kit
