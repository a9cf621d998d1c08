/*
 * Turns one entry of a card's ledger from JSON into a MembershipTransaction and back. Both
 * directions use the same key names, so a key changed in one must change in the other. A number
 * that cannot be had becomes 0, while the optional texts may stay empty.
 */
#include "models/membership_transaction.h"

#include "models/json_read.h"
#include "models/json_write.h"

MembershipTransaction MembershipTransaction::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "MembershipTransaction");
    MembershipTransaction t;
    t.id = JsonRead::wholeOrText(j, {"id"}).value_or(0);
    // "top-up" loses its hyphen and matches "TopUp" in any letter case, so toJson writes the
    // standard word. A missing type is passed on as an empty word, which names no type and is kept
    // as such.
    t.transactionType = storedMembershipTransactionType(JsonRead::anyText(j, {"transactionType"}).value_or(QString()));
    t.amount = JsonRead::realOrText(j, {"amount"}).value_or(0);
    t.balanceBefore = JsonRead::realOrText(j, {"balanceBefore"}).value_or(0);
    t.balanceAfter = JsonRead::realOrText(j, {"balanceAfter"}).value_or(0);
    t.paymentMethod = JsonRead::anyText(j, {"paymentMethod"}).value_or(QStringLiteral("Cash"));
    t.referenceNo = JsonRead::anyText(j, {"referenceNo"});
    t.notes = JsonRead::anyText(j, {"notes"});
    t.operationBy = JsonRead::anyText(j, {"operationBy"});
    t.createdAt = JsonRead::businessDate(j, {"createdAt"}, false);
    return t;
}

nlohmann::ordered_json MembershipTransaction::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = id;
    j["transactionType"] = JsonWrite::text(transactionType.text());
    j["amount"] = amount;
    j["balanceBefore"] = balanceBefore;
    j["balanceAfter"] = balanceAfter;
    j["paymentMethod"] = JsonWrite::text(paymentMethod);
    j["referenceNo"] = JsonWrite::text(referenceNo);
    j["notes"] = JsonWrite::text(notes);
    j["operationBy"] = JsonWrite::text(operationBy);
    j["createdAt"] = JsonWrite::businessInstant(createdAt);
    return j;
}
