/*
 * Reads a membership card from JSON, writes it back, and decides whether it may be used. Reading
 * tolerates numbers sent as text and customer details either nested under "customer" or on the
 * card itself. Dates are held on the business clock after reading, so writing and the expiry check
 * both convert them back to instants.
 */
#include "models/membership_card.h"

#include "models/json_read.h"
#include "models/json_write.h"
#include "shell/date_helper.h"

namespace {
// False only for JSON false or the text "false" exactly.
bool activeFlag(const nlohmann::ordered_json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // Anything else counts as active: null, 0 and "False" all give true.
    return !(value.is_string() && value.get_ref<const std::string&>() == "false");
}
} // namespace

MembershipCard MembershipCard::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "MembershipCard");
    MembershipCard c;
    c.id = JsonRead::wholeOrText(j, {"id"}).value_or(0);
    c.cardNumber = JsonRead::anyText(j, {"cardNumber"}).value_or(QString());
    c.cardChip = JsonRead::anyText(j, {"cardChip"});
    c.customerId = JsonRead::wholeOrText(j, {"customerId"}).value_or(0);

    const auto customerIt = j.find("customer");
    // A "customer" that is null or not an object is treated as missing and is no error.
    const nlohmann::ordered_json* customer = customerIt != j.end() && customerIt->is_object() ? &*customerIt : nullptr;
    if (customer) {
        c.customerName = JsonRead::anyText(*customer, {"name", "customerName"});
        c.phoneNumber = JsonRead::anyText(*customer, {"phone", "customerPhone", "phoneNumber"});
    }
    // The card's own keys are only a fallback. A nested name that is present but empty still
    // counts as found and is kept.
    if (!c.customerName)
        c.customerName = JsonRead::anyText(j, {"customerName", "name"});
    if (!c.phoneNumber)
        c.phoneNumber = JsonRead::anyText(j, {"customerPhone", "phone", "phoneNumber"});

    // Accepts 12.5 or "12.5" and reads other text as 0, but a balance beyond JsonRead::largestReal
    // throws and the card is not read.
    c.balance = JsonRead::realOrText(j, {"balance"}).value_or(0);
    if (const std::optional<QString> status = JsonRead::anyText(j, {"status"}))
        c.status = StoredWord<CardStatus>::fromStored(*status);

    // The key's presence decides, even holding null; the card's own key has the last word.
    if (customer) {
        // Uses the object's own find, because JsonRead::find would skip a null.
        const auto it = customer->find("isActive");
        if (it != customer->end())
            c.isCustomerActive = activeFlag(*it);
    }
    if (const auto it = j.find("isCustomerActive"); it != j.end())
        c.isCustomerActive = activeFlag(*it);

    c.issuedAt = JsonRead::businessDate(j, {"issuedAt"}, false);
    c.lastUsedAt = JsonRead::businessDate(j, {"lastUsedAt"}, false);
    c.expiresAt = JsonRead::businessDate(j, {"expiresAt"}, false);
    return c;
}

// The customer's name, phone and active flag are not written, so a card read back from this text
// lacks them.
nlohmann::ordered_json MembershipCard::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = id;
    j["cardNumber"] = JsonWrite::text(cardNumber);
    j["cardChip"] = JsonWrite::text(cardChip);
    j["customerId"] = customerId;
    j["balance"] = balance;
    j["status"] = JsonWrite::text(status.text());
    j["issuedAt"] = JsonWrite::businessInstant(issuedAt);
    j["lastUsedAt"] = JsonWrite::businessInstant(lastUsedAt);
    j["expiresAt"] = JsonWrite::businessInstant(expiresAt);
    return j;
}

bool MembershipCard::isExpired() const
{
    // A card without an expiry date never expires, and one is still valid at the exact instant of
    // expiry. The business time is converted first so that both sides of the comparison are true
    // instants.
    return expiresAt && DateHelper::fromBusinessTime(*expiresAt) < DateHelper::nowUtc();
}

// Expiry is compared with the clock on every call, so the answer can change while the card's
// fields stay the same.
bool MembershipCard::canTransact() const { return status == CardStatus::active && isCustomerActive && !isExpired(); }
