#pragma once

#include "models/payment_kind.h"

#include <QString>
#include <optional>
#include <string>

// The tender of a sale as the terminal holds it: a system tender by its kind, any other tender of
// the back office by its name. Its text (the kind's word or the name) is the "paymentMethod" of
// an order and is read or written only there; a name that is a kind's word is that kind.
class TenderKey {
public:
    TenderKey() = default; // cash
    TenderKey(PaymentKind kind) : m_kind(kind) { }
    static TenderKey fromText(const QString& text)
    {
        TenderKey key;
        key.m_kind = ::fromText<PaymentKind>(text);
        if (!key.m_kind)
            key.m_name = text;
        return key;
    }

    // The kind of a system tender; std::nullopt for another tender, which is known by name().
    std::optional<PaymentKind> kind() const { return m_kind; }
    bool is(PaymentKind kind) const { return m_kind == kind; }
    const QString& name() const { return m_name; }
    QString text() const { return m_kind ? toText(*m_kind) : m_name; }
    std::string toStdString() const { return text().toStdString(); }

    bool operator==(const TenderKey&) const = default;

private:
    std::optional<PaymentKind> m_kind = PaymentKind::cash;
    QString m_name;
};
