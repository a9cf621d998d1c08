/*
 * Reads and writes checkout tenders as JSON and supplies the built-in ones. Reading goes field by
 * field with a default for what is missing, and truth values pass through yesFlag so that text
 * works as well as JSON booleans. The built-in list is made in code, without going through JSON.
 */
#include "models/payment_method.h"

#include "models/json_read.h"
#include "models/json_write.h"

namespace {
// JSON true, or any value whose text form is "true" in any letter case.
bool yesFlag(const nlohmann::ordered_json& j, JsonKeys keys)
{
    const auto* value = JsonRead::find(j, keys);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    // Text such as "True" counts as yes; "yes" does not, nor does an absent key above.
    return JsonRead::textForm(*value).toLower() == QLatin1String("true");
}
} // namespace

PaymentMethod PaymentMethod::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "PaymentMethod");
    PaymentMethod m;
    m.id = JsonRead::wholeOrText(j, {"id"}).value_or(0);
    m.name = JsonRead::anyText(j, {"name"}).value_or(QString());
    m.code = JsonRead::anyText(j, {"code"}).value_or(QString());
    m.type = JsonRead::anyText(j, {"type"}).value_or(QStringLiteral("Custom"));
    m.icon = JsonRead::anyText(j, {"icon"});
    m.colorHex = JsonRead::anyText(j, {"colorHex"});
    m.openCashDrawer = yesFlag(j, {"openCashDrawer"});
    m.requireReference = yesFlag(j, {"requireReference"});
    // yesFlag reads an absent key as false, but a tender without this key must count as active, so
    // presence is checked first.
    m.isActive = JsonRead::find(j, {"isActive"}) ? yesFlag(j, {"isActive"}) : true;
    m.displayOrder = JsonRead::wholeOrText(j, {"displayOrder"}).value_or(0);
    m.isSystem = yesFlag(j, {"isSystem"});
    // Going through the text form lets 3 and "3" both name branch 3. An absent key leaves branchId
    // empty instead of 0, which would read as a branch number.
    if (const auto* branch = JsonRead::find(j, {"branchId"}))
        m.branchId = JsonRead::parseWhole(JsonRead::textForm(*branch));
    m.note = JsonRead::anyText(j, {"note"});
    m.accountNumber = JsonRead::anyText(j, {"accountNumber"});
    m.accountName = JsonRead::anyText(j, {"accountName"});
    m.qrImagePath = JsonRead::anyText(j, {"qrImagePath"});
    return m;
}

nlohmann::ordered_json PaymentMethod::toJson() const
{
    // A field added to the struct has to be added both here and in fromJson. Otherwise a cached
    // tender loses it on reading back and no longer equals the one written, as operator== compares
    // all fields.
    nlohmann::ordered_json j;
    j["id"] = id;
    j["name"] = JsonWrite::text(name);
    j["code"] = JsonWrite::text(code);
    j["type"] = JsonWrite::text(type);
    j["icon"] = JsonWrite::text(icon);
    j["colorHex"] = JsonWrite::text(colorHex);
    j["openCashDrawer"] = openCashDrawer;
    j["requireReference"] = requireReference;
    j["isActive"] = isActive;
    j["displayOrder"] = displayOrder;
    j["isSystem"] = isSystem;
    j["branchId"] = JsonWrite::whole(branchId);
    j["note"] = JsonWrite::text(note);
    j["accountNumber"] = JsonWrite::text(accountNumber);
    j["accountName"] = JsonWrite::text(accountName);
    j["qrImagePath"] = JsonWrite::text(qrImagePath);
    return j;
}

const QList<PaymentMethod>& PaymentMethod::builtInMethods()
{
    // Built on the first call and shared by later ones, which is why callers get a const
    // reference.
    static const QList<PaymentMethod> methods = [] {
        // Sets what the built-in tenders have in common: active, marked as system, no reference
        // required, and shown in order of id. Of the flags, only the cash drawer differs between
        // them.
        auto make = [](int id, const char* name, const char* code, const char* type, const char* icon,
                       const char* color, bool drawer) {
            PaymentMethod m;
            m.id = id;
            m.name = QString::fromUtf8(name);
            m.code = QString::fromUtf8(code);
            m.type = QString::fromUtf8(type);
            m.icon = QString::fromUtf8(icon);
            m.colorHex = QString::fromUtf8(color);
            m.openCashDrawer = drawer;
            m.requireReference = false;
            m.isActive = true;
            m.displayOrder = id;
            m.isSystem = true;
            return m;
        };
        // The type words are the same texts that PaymentKind stores. The names also resolve
        // through paymentKindNamed, "ABA KHQR" and "Membership Card" by way of its aliases, so a
        // name changed here needs a matching alias or it will name no kind. Only cash opens the
        // drawer.
        return QList<PaymentMethod>{
            make(1, "Cash", "CASH", "Cash", "wallet", "#10b981", true),
            make(2, "ABA KHQR", "KHQR", "QR", "qrcode", "#005f73", false),
            make(3, "Card", "CARD", "Card", "credit-card", "#1890ff", false),
            make(4, "Membership Card", "MEMBER", "MembershipCard", "idcard", "#722ed1", false),
        };
    }();
    return methods;
}
