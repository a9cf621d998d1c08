#pragma once

#include "models/domain_word.h"

// The "paymentMethod" of an order or printed document that the terminal acts on: the built-in
// tenders (the membership card among them), and the two markers of documents that record no
// payment. Any other text (a custom tender's key) is std::nullopt.
//
// A new built-in tender is one enumerator here: every place that acts on the tender decides by a
// switch without a default, so the compiler names each place that must learn it.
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

// True for the kinds a sale is paid with; false for the markers of documents without payment.
constexpr bool isTender(PaymentKind kind)
{
    switch (kind) {
    case PaymentKind::cash:
    case PaymentKind::qr:
    case PaymentKind::card:
    case PaymentKind::membershipCard: return true;
    case PaymentKind::unpaidBill:
    case PaymentKind::orderPass: return false;
    }
    return false;
}

// The other names a tender goes by in typed keys and stored orders: the gateway's brand for the
// QR tender and the built-in names of the membership card.
struct PaymentKindAlias {
    PaymentKind kind;
    std::string_view text;
};
inline constexpr std::array<PaymentKindAlias, 4> paymentKindAliases{{
    {PaymentKind::qr, "KHQR"},
    {PaymentKind::qr, "ABA KHQR"},
    {PaymentKind::membershipCard, "Member Card"},
    {PaymentKind::membershipCard, "Membership Card"},
}};

// The tender kind a key names, letter case and surrounding blanks aside: its own word or one of
// its other names. std::nullopt for any other tender's name.
inline std::optional<PaymentKind> paymentKindNamed(QStringView key)
{
    const QStringView k = key.trimmed();
    if (const std::optional<PaymentKind> kind = fromText<PaymentKind>(k, Qt::CaseInsensitive))
        return kind;
    for (const PaymentKindAlias& alias : paymentKindAliases)
        if (k.compare(QLatin1String(alias.text.data(), qsizetype(alias.text.size())), Qt::CaseInsensitive) == 0)
            return alias.kind;
    return std::nullopt;
}
