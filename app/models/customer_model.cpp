/*
 * Turns a customer's JSON object into a record and back. Reading hands the nested group and
 * membership card to their own types, and the card also takes the customer's active state. Writing
 * covers the group but not the card, so a customer with a card does not read back equal from its
 * own output.
 */
#include "models/customer_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

CustomerModel CustomerModel::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "CustomerModel");
    CustomerModel c;
    c.id = JsonRead::wholeOrText(j, {"id"}).value_or(0);
    c.code = JsonRead::anyText(j, {"code"}).value_or(QString());
    c.name = JsonRead::anyText(j, {"name"}).value_or(QString());
    c.phone = JsonRead::anyText(j, {"phone"}).value_or(QString());
    c.email = JsonRead::anyText(j, {"email"}).value_or(QString());
    c.address = JsonRead::anyText(j, {"address"}).value_or(QString());
    c.gender = JsonRead::anyText(j, {"gender"}).value_or(QStringLiteral("Other"));
    // Stays empty when no id is read, so a customer without a group differs from one whose group
    // id is 0. It is not compared with the id inside customerGroup.
    c.customerGroupId = JsonRead::wholeOrText(j, {"customerGroupId"});
    if (const auto* group = JsonRead::find(j, {"customerGroup"}); group && group->is_object())
        c.customerGroup = CustomerGroupModel::fromJson(*group);
    c.loyaltyPoints = JsonRead::wholeOrText(j, {"loyaltyPoints"}).value_or(0);
    c.totalSpent = JsonRead::realOrText(j, {"totalSpent"}).value_or(0);
    c.totalOrders = JsonRead::wholeOrText(j, {"totalOrders"}).value_or(0);
    c.notes = JsonRead::anyText(j, {"notes"}).value_or(QString());
    // The reverse of the group's rule: only a text form of exactly "false" makes the customer
    // inactive, so "no" still means active.
    if (const auto* active = JsonRead::find(j, {"isActive"}))
        c.isActive = active->is_boolean() ? active->get<bool>() : JsonRead::textForm(*active) != QLatin1String("false");
    // Must come after isActive is settled, because that value is put into the card. The change is
    // made on a copy since the snapshot passed in is const.
    if (const auto* card = JsonRead::find(j, {"membershipCard"}); card && card->is_object()) {
        nlohmann::ordered_json copy = *card;
        copy["isCustomerActive"] = c.isActive;
        c.membershipCard = MembershipCard::fromJson(copy);
    }
    return c;
}

nlohmann::ordered_json CustomerModel::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = id;
    j["code"] = JsonWrite::text(code);
    j["name"] = JsonWrite::text(name);
    j["phone"] = JsonWrite::text(phone);
    j["email"] = JsonWrite::text(email);
    j["address"] = JsonWrite::text(address);
    j["gender"] = JsonWrite::text(gender);
    j["customerGroupId"] = JsonWrite::whole(customerGroupId);
    // A default-constructed JSON value is null, so the key is written even without a group.
    j["customerGroup"] = customerGroup ? customerGroup->toJson() : nlohmann::ordered_json();
    j["loyaltyPoints"] = loyaltyPoints;
    j["totalSpent"] = totalSpent;
    j["totalOrders"] = totalOrders;
    j["notes"] = JsonWrite::text(notes);
    j["isActive"] = isActive;
    return j;
}
