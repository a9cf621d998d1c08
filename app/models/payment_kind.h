#pragma once

#include "models/domain_word.h"

// The "paymentMethod" of an order or printed document that the terminal acts on: the built-in
// tenders (the membership card among them), and the two markers of documents that record no
// payment. Any other text (a custom tender's key) is std::nullopt.
enum class PaymentKind { cash, qr, card, membershipCard, unpaidBill, orderPass };

template <>
struct DomainWord<PaymentKind> {
    static constexpr std::array<std::pair<PaymentKind, std::string_view>, 6> texts{{
        {PaymentKind::cash, "Cash"},
        {PaymentKind::qr, "QR"},
        {PaymentKind::card, "Card"},
        {PaymentKind::membershipCard, "MembershipCard"},
        {PaymentKind::unpaidBill, "UNPAID BILL"},
        {PaymentKind::orderPass, "ORDER PASS"},
    }};
};
