#pragma once

#include "models/currency_code.h"
#include "models/payment_kind.h"
#include "models/stored_word.h"

#include <QString>
#include <nlohmann/json.hpp>

class PosState;

// What the customer-facing display is told about the sale, as one JSON object rebuilt from the
// store at every call. The thank-you view outlives the cart it was paid for, so the paid sale's
// amount, tender and QR currency are carried beside the store rather than read from it.
struct CustomerDisplaySnapshot {
    struct PaidSale {
        bool isPaymentSuccess = false;
        double paidAmount = 0;
        StoredWord<PaymentKind> paidPaymentMethod = PaymentKind::cash;
        CurrencyCode paidQrCurrency = CurrencyCode::usd;
    };

    // The 46 members in the order the display reads them; line objects of 7 members each.
    static nlohmann::ordered_json build(const PosState& state, const PaidSale& paid);
};
