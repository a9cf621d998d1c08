#pragma once

#include "models/domain_word.h"
#include "models/stored_word.h"

// What a membership card's ledger entry did: the registration's first balance, a top-up, a
// withdrawal (always paid out in cash) or a sale paid with the card. Any other word the back
// office writes is kept as it came (StoredWord) and counts as none of them.
enum class MembershipTransactionType { registration, topUp, withdraw, payment };

template <>
struct DomainWord<MembershipTransactionType> {
    static constexpr std::array<std::pair<MembershipTransactionType, std::string_view>, 4> texts{{
        {MembershipTransactionType::registration, "Registration"},
        {MembershipTransactionType::topUp, "TopUp"},
        {MembershipTransactionType::withdraw, "Withdraw"},
        {MembershipTransactionType::payment, "Payment"},
    }};
};

// The type a ledger's or a document's word names, read as loosely as back offices write it: any
// letter case, without "-", "_" and blanks ("Top-Up" is a top-up), with the older names of a
// registration ("RegistrationFee", "Register") and of a withdrawal ("Withdrawal").
// std::nullopt for any other word.
inline std::optional<MembershipTransactionType> membershipTransactionTypeOf(QStringView text)
{
    QString word = text.toString();
    word.remove(QLatin1Char('-')).remove(QLatin1Char('_')).remove(QLatin1Char(' '));
    if (const std::optional<MembershipTransactionType> type =
            fromText<MembershipTransactionType>(word, Qt::CaseInsensitive))
        return type;
    static constexpr std::array<std::pair<MembershipTransactionType, std::string_view>, 3> olderNames{{
        {MembershipTransactionType::registration, "RegistrationFee"},
        {MembershipTransactionType::registration, "Register"},
        {MembershipTransactionType::withdraw, "Withdrawal"},
    }};
    for (const auto& [type, name] : olderNames)
        if (word.compare(QLatin1String(name.data(), qsizetype(name.size())), Qt::CaseInsensitive) == 0)
            return type;
    return std::nullopt;
}

// A ledger's word as kept: its type when it names one (loosely, as above), else the word as it came.
inline StoredWord<MembershipTransactionType> storedMembershipTransactionType(const QString& text)
{
    if (const std::optional<MembershipTransactionType> type = membershipTransactionTypeOf(text))
        return *type;
    return StoredWord<MembershipTransactionType>::fromStored(text);
}
