/*
 * Copies a settings reply into the live terminal settings and store profile, and into the stored
 * preferences. The helpers look a key up, check its JSON type and answer an empty optional when it
 * is absent or null, which leaves the current value alone; a wrong type throws.
 * applySystemSettings sets fields as it reads them and gathers the preference changes to write
 * them together. The profile is activated only after the whole reply has been read and stored.
 */
#include "state/pos_state.h"

#include "models/json_read.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "state/preference_store.h"
#include "state/secret_protector.h"
#include "state/store_profile.h"
#include "state/tables.h"
#include "state/terminal_settings.h"

namespace {
using Json = nlohmann::ordered_json;
using Pref = TerminalSettings::Pref;

// The value under the camel-case key, else under the PascalCase one; null counts as absent.
const Json* present(const Json& reply, const char* key, bool pascal)
{
    // The pointer answered leads into reply, so it is valid only while reply lives unchanged. The
    // camel-case key wins when both spellings hold a value; a null there still lets the PascalCase
    // one be tried.
    auto it = reply.find(key);
    if (it != reply.end() && !it->is_null())
        return &*it;
    if (!pascal)
        return nullptr;
    std::string upper = key;
    // Only the first letter differs, so "taxType" becomes "TaxType". The cast matters because
    // toupper is undefined for a negative char.
    upper[0] = char(std::toupper(static_cast<unsigned char>(upper[0])));
    it = reply.find(upper);
    if (it != reply.end() && !it->is_null())
        return &*it;
    return nullptr;
}

[[noreturn]] void wrongType(const char* key, const char* wanted, const Json& value)
{
    // The message carries the key and the JSON type but not the value, for example: Setting
    // "taxPercentage" must be a number, got string.
    throw std::runtime_error(std::string("Setting \"") + key + "\" must be " + wanted + ", got " + value.type_name());
}

// An empty text counts as present, so it overwrites the current value; only an absent or null key
// leaves that alone.
std::optional<QString> textOf(const Json& reply, const char* key, bool pascal = true)
{
    const Json* v = present(reply, key, pascal);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        wrongType(key, "a text", *v);
    return QString::fromStdString(v->get<std::string>());
}

std::optional<qint64> wholeOf(const Json& reply, const char* key)
{
    const Json* v = present(reply, key, true);
    if (!v)
        return std::nullopt;
    if (!v->is_number_integer())
        wrongType(key, "a whole number", *v);
    return JsonRead::number<qint64>(*v, key);
}

std::optional<int> intOf(const Json& reply, const char* key, JsonRead::Whole rule = JsonRead::Whole::integer)
{
    const Json* v = present(reply, key, true);
    if (!v)
        return std::nullopt;
    // With Whole::integer a value written as 3.0 is refused. With another rule any JSON number
    // passes here, and JsonRead::number makes the int by that rule.
    if (rule == JsonRead::Whole::integer ? !v->is_number_integer() : !v->is_number())
        wrongType(key, rule == JsonRead::Whole::integer ? "a whole number" : "a number", *v);
    return JsonRead::number<int>(*v, key, rule);
}

std::optional<double> numberOf(const Json& reply, const char* key)
{
    const Json* v = present(reply, key, true);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        wrongType(key, "a number", *v);
    return JsonRead::number<double>(*v, key); // a rate or an amount no till holds is refused
}

std::optional<bool> flagOf(const Json& reply, const char* key)
{
    const Json* v = present(reply, key, true);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        wrongType(key, "a truth value", *v);
    return v->get<bool>();
}

// The reply as logged: the gateway key is never written anywhere.
QString loggableReply(const std::optional<Json>& reply)
{
    if (!reply)
        return QStringLiteral("null");
    // The key is erased from a copy, since the caller still reads it from the reply. Both
    // spellings go because present accepts either.
    Json copy = *reply;
    if (copy.is_object()) {
        copy.erase("abaPublicKey");
        copy.erase("AbaPublicKey");
    }
    return QString::fromStdString(copy.dump());
}
} // namespace

QCoro::Task<void> PosState::applySystemSettings(std::optional<Json> reply)
{
    qCDebug(lcState).noquote() << QStringLiteral("API FETCHED SETTINGS: ") + loggableReply(reply);
    if (!reply)
        co_return;
    if (!reply->is_object())
        throw std::runtime_error("The settings reply is not a JSON object");
    // reply is a by-value parameter and so lives in the coroutine frame; r stays valid across the
    // co_await below.
    const Json& r = *reply;
    TerminalSettings& settings = *m_settings;
    StoreProfile& profile = *m_profile;

    if (const Json* v = present(r, "printerLocations", false)) {
        if (!v->is_array())
            wrongType("printerLocations", "a list of texts", *v);
        // Names are gathered aside, so a bad element throws with the old list intact. This runs
        // before the batch exists and adds no preference change.
        QStringList names;
        for (const Json& e : *v) {
            if (!e.is_string())
                wrongType("printerLocations", "a list of texts", e);
            names << QString::fromStdString(e.get<std::string>());
        }
        settings.printerLocations = names;
    }

    m_preferences->open();
    // Every value read goes to its field and into one batch of preference changes; the batch is
    // written when the reply has been read, and also when a later key fails, so what was
    // applied before that key stays stored.
    QList<TerminalSettings::Change> changes;
    // The list is cleared only after apply returns. If the flush ahead of the logo update throws,
    // the catch block finds the batch still there and tries it once more.
    auto flush = [&] {
        if (!changes.isEmpty())
            settings.apply(changes);
        changes.clear();
    };

    try {
        auto text = [&](const char* replyKey, QString& field, Pref pref, bool pascal = true) {
            if (auto v = textOf(r, replyKey, pascal)) {
                field = *v;
                changes.append({pref, *v});
            }
        };
        // These four are looked up in camel case only, so "StoreName" is ignored.
        text("storeName", profile.webadmin.storeName, Pref::webadminStoreName, false);
        text("storeAddress", profile.webadmin.storeAddress, Pref::webadminStoreAddress, false);
        text("storePhone", profile.webadmin.storePhone, Pref::webadminStorePhone, false);
        text("receiptFooter", profile.webadmin.receiptFooter, Pref::webadminReceiptFooter, false);

        // Unlike the other keys, an absent or null logo is a change in itself: the field is
        // emptied and the change carries std::nullopt in place of a text.
        if (auto v = textOf(r, "storeLogo")) {
            profile.storeLogo = *v;
            changes.append({Pref::storeLogo, *v});
        } else {
            profile.storeLogo.clear();
            changes.append({Pref::storeLogo, std::nullopt});
        }
        // What has been read so far is stored before the wait, so it does not depend on how the
        // logo update ends.
        flush();
        co_await profile.updateStoreLogoImage(profile.storeLogo);

        text("dineInWebOrderBaseUrl", tables().dineInWebOrderBaseUrl, Pref::dineInWebOrderBaseUrl);

        text("abaMerchantId", settings.abaMerchantId, Pref::abaMerchantId);
        if (auto v = textOf(r, "abaPublicKey")) {
            settings.abaPublicKey = *v;
            // Memory holds the key as received; the preference gets only the form that
            // SecretProtector makes of it.
            changes.append({Pref::abaPublicKey, SecretProtector(m_preferences->folder()).protect(*v)});
        }
        text("abaApiUrl", settings.abaApiUrl, Pref::abaApiUrl);
        text("abaFirstName", settings.abaFirstName, Pref::abaFirstName);
        text("abaLastName", settings.abaLastName, Pref::abaLastName);
        text("abaEmail", settings.abaEmail, Pref::abaEmail);
        text("abaPhone", settings.abaPhone, Pref::abaPhone);
        text("abaPurchaseType", settings.abaPurchaseType, Pref::abaPurchaseType);
        text("abaPaymentOption", settings.abaPaymentOption, Pref::abaPaymentOption);
        text("abaCallbackUrl", settings.abaCallbackUrl, Pref::abaCallbackUrl);
        text("abaReturnDeeplink", settings.abaReturnDeeplink, Pref::abaReturnDeeplink);
        text("abaCustomFields", settings.abaCustomFields, Pref::abaCustomFields);
        text("abaReturnParams", settings.abaReturnParams, Pref::abaReturnParams);
        text("abaPayout", settings.abaPayout, Pref::abaPayout);
        if (auto v = intOf(r, "abaLifetime")) {
            settings.abaLifetime = *v;
            // PreferenceValue has qint64 for whole numbers and no int, hence the cast.
            changes.append({Pref::abaLifetime, qint64(*v)});
        }
        text("abaQrImageTemplate", settings.abaQrImageTemplate, Pref::abaQrImageTemplate);

        text("baseCurrency", profile.webadmin.baseCurrency, Pref::webadminBaseCurrency);
        if (auto v = numberOf(r, "exchangeRate")) {
            profile.webadmin.exchangeRate = *v;
            changes.append({Pref::webadminExchangeRate, *v});
        }
        // Symbol, code and decimals follow from the base currency (below); only their kinds count.
        textOf(r, "currencySymbol");
        textOf(r, "currencyCode");
        // The results are dropped; a wrong type still throws and ends the read here.
        wholeOf(r, "decimalPlaces");
        text("currencyPosition", profile.baseFormat.position, Pref::currencyPosition);
        text("thousandSeparator", profile.baseFormat.thousandSeparator, Pref::currencyThousandSeparator);
        text("decimalSeparator", profile.baseFormat.decimalSeparator, Pref::currencyDecimalSeparator);

        auto whole = [&](const char* replyKey, int& field, Pref pref) {
            if (auto v = intOf(r, replyKey)) {
                field = *v;
                changes.append({pref, qint64(*v)});
            }
        };
        text("khrCurrencySymbol", profile.khrFormat.symbol, Pref::khrCurrencySymbol);
        text("usdCurrencySymbol", profile.usdFormat.symbol, Pref::usdCurrencySymbol);
        text("usdCurrencyCode", profile.usdFormat.code, Pref::usdCurrencyCode);
        text("usdCurrencyPosition", profile.usdFormat.position, Pref::usdCurrencyPosition);
        whole("usdDecimalPlaces", profile.usdFormat.decimalPlaces, Pref::usdCurrencyDecimalPlaces);
        text("usdThousandSeparator", profile.usdFormat.thousandSeparator, Pref::usdCurrencyThousandSeparator);
        text("usdDecimalSeparator", profile.usdFormat.decimalSeparator, Pref::usdCurrencyDecimalSeparator);
        text("khrCurrencyCode", profile.khrFormat.code, Pref::khrCurrencyCode);
        text("khrCurrencyPosition", profile.khrFormat.position, Pref::khrCurrencyPosition);
        whole("khrDecimalPlaces", profile.khrFormat.decimalPlaces, Pref::khrCurrencyDecimalPlaces);
        text("khrThousandSeparator", profile.khrFormat.thousandSeparator, Pref::khrCurrencyThousandSeparator);
        text("khrDecimalSeparator", profile.khrFormat.decimalSeparator, Pref::khrCurrencyDecimalSeparator);

        if (auto v = flagOf(r, "allowNegativeStock")) {
            settings.allowNegativeStock = *v;
            changes.append({Pref::allowNegativeStock, *v});
        }
        if (auto v = flagOf(r, "enableTax")) {
            settings.enableTax = *v;
            changes.append({Pref::enableTax, *v});
        }
        if (auto v = numberOf(r, "taxPercentage")) {
            settings.taxPercentage = *v;
            changes.append({Pref::taxPercentage, *v});
        }
        if (auto v = textOf(r, "taxType")) {
            // The field takes the parsed TaxType while the preference keeps the reply's own text,
            // so the word is stored as received.
            settings.taxType = StoredWord<TaxType>::fromStored(*v);
            changes.append({Pref::taxType, *v});
        }
        auto number = [&](const char* replyKey, double& field, Pref pref) {
            if (auto v = numberOf(r, replyKey)) {
                field = *v;
                changes.append({pref, *v});
            }
        };
        number("membershipRegistrationFee", settings.membershipRegistrationFee, Pref::membershipRegistrationFee);
        if (auto v = flagOf(r, "enableLoyaltyPoints")) {
            settings.enableLoyaltyPoints = *v;
            changes.append({Pref::enableLoyaltyPoints, *v});
        }
        number("loyaltySpendThreshold", settings.loyaltySpendThreshold, Pref::loyaltySpendThreshold);
        // Whole::cut lets a fraction such as 1.5 through the type check, where the default rule
        // would throw. The preference takes the int now in the field, not the number as received.
        if (auto v = intOf(r, "loyaltyPointsEarned", JsonRead::Whole::cut)) {
            settings.loyaltyPointsEarned = *v;
            changes.append({Pref::loyaltyPointsEarned, qint64(settings.loyaltyPointsEarned)});
        }
        number("pointRedemptionRate", settings.pointRedemptionRate, Pref::pointRedemptionRate);
    } catch (...) {
        // Fields set before the failing key are already live, so their changes are stored too
        // before the same exception goes on to the caller.
        flush();
        throw;
    }
    // Stands outside the try block, so a failed write here goes straight to the caller without a
    // second attempt, and activate is then not reached.
    flush();
    profile.activate();
}
