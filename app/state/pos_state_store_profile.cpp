#include "state/pos_state.h"

#include "models/currency_decimals.h"
#include "services/api_service.h"
#include "state/preference_store.h"
#include "state/secret_protector.h"
#include "state/state_console.h"
#include "state/tables.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <qcoronetworkreply.h>

namespace {
using Json = nlohmann::ordered_json;
using Changes = QList<QPair<QString, std::optional<PreferenceValue>>>;

// The value under the camel-case key, else under the PascalCase one; null counts as absent.
const Json* present(const Json& reply, const char* key, bool pascal)
{
    auto it = reply.find(key);
    if (it != reply.end() && !it->is_null())
        return &*it;
    if (!pascal)
        return nullptr;
    std::string upper = key;
    upper[0] = char(std::toupper(static_cast<unsigned char>(upper[0])));
    it = reply.find(upper);
    if (it != reply.end() && !it->is_null())
        return &*it;
    return nullptr;
}

[[noreturn]] void wrongType(const char* key, const char* wanted, const Json& value)
{
    throw std::runtime_error(std::string("Setting \"") + key + "\" must be " + wanted + ", got " + value.type_name());
}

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
    return v->get<qint64>();
}

std::optional<double> numberOf(const Json& reply, const char* key)
{
    const Json* v = present(reply, key, true);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        wrongType(key, "a number", *v);
    return v->get<double>();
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
    Json copy = *reply;
    if (copy.is_object()) {
        copy.erase("abaPublicKey");
        copy.erase("AbaPublicKey");
    }
    return QString::fromStdString(copy.dump());
}
} // namespace

void PosState::_updateActiveStoreProfile()
{
    if (overrideStoreProfile) {
        storeName = customStoreName;
        storeAddress = customStoreAddress;
        storePhone = customStorePhone;
        receiptFooter = customReceiptFooter;
        baseCurrency = customBaseCurrency;
        exchangeRate = customExchangeRate;
    } else {
        storeName = webadminStoreName;
        storeAddress = webadminStoreAddress;
        storePhone = webadminStorePhone;
        receiptFooter = webadminReceiptFooter;
        baseCurrency = webadminBaseCurrency;
        exchangeRate = webadminExchangeRate;
    }
    currencyCode = baseCurrency;
    const bool dollar = baseCurrency == QLatin1String("USD");
    currencySymbol = dollar ? QStringLiteral("$") : QStringLiteral("\u17DB");
    decimalPlaces = dollar ? 2 : 0;
    activeDecimalPlaces = decimalPlaces;
}

QCoro::Task<void> PosState::updateStoreLogoImage(QString address)
{
    if (address.isEmpty()) {
        storeLogoImage.reset();
        co_return;
    }
    QPointer<PosState> self(this);
    try {
        const QString resolved = ApiService::resolveImageUrl(address);
        const QUrl url(resolved, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty())
            throw std::runtime_error("Invalid logo address: " + resolved.toStdString());
        QNetworkRequest request(url);
        request.setTransferTimeout(m_logoTimeoutMs);
        std::unique_ptr<QNetworkReply> reply(m_network->get(request));
        co_await qCoro(reply.get()).waitForFinished();
        if (!self)
            co_return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError && status == 0)
            throw std::runtime_error(reply->errorString().toStdString());
        if (status != 200) {
            storeLogoImage.reset();
            co_return;
        }
        QImage image;
        if (!image.loadFromData(reply->readAll()))
            throw std::runtime_error("The logo is not a picture");
        storeLogoImage = image;
        stateConsole(QStringLiteral("Successfully pre-loaded store logo image: ") + resolved);
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        stateConsole(QStringLiteral("Error loading store logo image: ") + QString::fromUtf8(error.what()));
        storeLogoImage.reset();
    }
}

QCoro::Task<void> PosState::_applySystemSettings(std::optional<Json> reply)
{
    stateConsole(QStringLiteral("API FETCHED SETTINGS: ") + loggableReply(reply));
    if (!reply)
        co_return;
    if (!reply->is_object())
        throw std::runtime_error("The settings reply is not a JSON object");
    const Json& r = *reply;

    if (const Json* v = present(r, "printerLocations", false)) {
        if (!v->is_array())
            wrongType("printerLocations", "a list of texts", *v);
        QStringList names;
        for (const Json& e : *v) {
            if (!e.is_string())
                wrongType("printerLocations", "a list of texts", e);
            names << QString::fromStdString(e.get<std::string>());
        }
        printerLocations = names;
    }

    m_preferences->open();
    const QString suffix = branchSuffix();
    // Every value read goes to its field and into one batch of preference changes; the batch is
    // written when the reply has been read, and also when a later key fails, so what was
    // applied before that key stays stored.
    Changes changes;
    auto branchWrite = [&](const char* key, PreferenceValue value) {
        changes.append({QLatin1String(key) + suffix, std::move(value)});
    };
    auto globalWrite = [&](const char* key, PreferenceValue value) { changes.append({QLatin1String(key), std::move(value)}); };
    auto flush = [&] {
        if (!changes.isEmpty())
            m_preferences->apply(changes);
        changes.clear();
    };

    try {
        auto text = [&](const char* replyKey, QString& field, const char* prefKey, bool pascal = true) {
            if (auto v = textOf(r, replyKey, pascal)) {
                field = *v;
                branchWrite(prefKey, *v);
            }
        };
        text("storeName", webadminStoreName, "webadmin_store_name", false);
        text("storeAddress", webadminStoreAddress, "webadmin_store_address", false);
        text("storePhone", webadminStorePhone, "webadmin_store_phone", false);
        text("receiptFooter", webadminReceiptFooter, "webadmin_receipt_footer", false);

        if (auto v = textOf(r, "storeLogo")) {
            storeLogo = *v;
            branchWrite("store_logo", *v);
        } else {
            storeLogo.clear();
            changes.append({QStringLiteral("store_logo") + suffix, std::nullopt});
        }
        flush();
        co_await updateStoreLogoImage(storeLogo);

        text("dineInWebOrderBaseUrl", tables().dineInWebOrderBaseUrl, "dineInWebOrderBaseUrl");

        text("abaMerchantId", abaMerchantId, "aba_merchant_id");
        if (auto v = textOf(r, "abaPublicKey")) {
            abaPublicKey = *v;
            branchWrite("aba_public_key", SecretProtector(m_preferences->folder()).protect(*v));
        }
        text("abaApiUrl", abaApiUrl, "aba_api_url");
        text("abaFirstName", abaFirstName, "aba_first_name");
        text("abaLastName", abaLastName, "aba_last_name");
        text("abaEmail", abaEmail, "aba_email");
        text("abaPhone", abaPhone, "aba_phone");
        text("abaPurchaseType", abaPurchaseType, "aba_purchase_type");
        text("abaPaymentOption", abaPaymentOption, "aba_payment_option");
        text("abaCallbackUrl", abaCallbackUrl, "aba_callback_url");
        text("abaReturnDeeplink", abaReturnDeeplink, "aba_return_deeplink");
        text("abaCustomFields", abaCustomFields, "aba_custom_fields");
        text("abaReturnParams", abaReturnParams, "aba_return_params");
        text("abaPayout", abaPayout, "aba_payout");
        if (auto v = wholeOf(r, "abaLifetime")) {
            abaLifetime = int(*v);
            branchWrite("aba_lifetime", *v);
        }
        text("abaQrImageTemplate", abaQrImageTemplate, "aba_qr_image_template");

        text("baseCurrency", webadminBaseCurrency, "webadmin_base_currency");
        if (auto v = numberOf(r, "exchangeRate")) {
            webadminExchangeRate = *v;
            branchWrite("webadmin_exchange_rate", *v);
        }
        // Symbol, code and decimals follow from the base currency (below); only their kinds count.
        textOf(r, "currencySymbol");
        textOf(r, "currencyCode");
        wholeOf(r, "decimalPlaces");
        text("currencyPosition", currencyPosition, "currency_position");
        text("thousandSeparator", thousandSeparator, "currency_thousand_separator");
        text("decimalSeparator", decimalSeparator, "currency_decimal_separator");

        auto whole = [&](const char* replyKey, int& field, const char* prefKey) {
            if (auto v = wholeOf(r, replyKey)) {
                field = int(*v);
                branchWrite(prefKey, *v);
            }
        };
        text("khrCurrencySymbol", khrCurrencySymbol, "khr_currency_symbol");
        text("usdCurrencySymbol", usdCurrencySymbol, "usd_currency_symbol");
        text("usdCurrencyCode", usdCurrencyCode, "usd_currency_code");
        text("usdCurrencyPosition", usdCurrencyPosition, "usd_currency_position");
        whole("usdDecimalPlaces", usdDecimalPlaces, "usd_currency_decimal_places");
        text("usdThousandSeparator", usdThousandSeparator, "usd_currency_thousand_separator");
        text("usdDecimalSeparator", usdDecimalSeparator, "usd_currency_decimal_separator");
        text("khrCurrencyCode", khrCurrencyCode, "khr_currency_code");
        text("khrCurrencyPosition", khrCurrencyPosition, "khr_currency_position");
        whole("khrDecimalPlaces", khrDecimalPlaces, "khr_currency_decimal_places");
        text("khrThousandSeparator", khrThousandSeparator, "khr_currency_thousand_separator");
        text("khrDecimalSeparator", khrDecimalSeparator, "khr_currency_decimal_separator");

        if (auto v = flagOf(r, "allowNegativeStock")) {
            allowNegativeStock = *v;
            branchWrite("allow_negative_stock", *v);
        }
        if (auto v = flagOf(r, "enableTax")) {
            enableTax = *v;
            globalWrite("enable_tax", *v);
        }
        if (auto v = numberOf(r, "taxPercentage")) {
            taxPercentage = *v;
            globalWrite("tax_percentage", *v);
        }
        if (auto v = textOf(r, "taxType")) {
            taxType = *v;
            globalWrite("tax_type", *v);
        }
        auto number = [&](const char* replyKey, double& field, const char* prefKey) {
            if (auto v = numberOf(r, replyKey)) {
                field = *v;
                branchWrite(prefKey, *v);
            }
        };
        number("membershipRegistrationFee", membershipRegistrationFee, "membership_registration_fee");
        if (auto v = flagOf(r, "enableLoyaltyPoints")) {
            enableLoyaltyPoints = *v;
            branchWrite("enable_loyalty_points", *v);
        }
        number("loyaltySpendThreshold", loyaltySpendThreshold, "loyalty_spend_threshold");
        if (auto v = numberOf(r, "loyaltyPointsEarned")) {
            loyaltyPointsEarned = int(std::trunc(*v));
            branchWrite("loyalty_points_earned", qint64(loyaltyPointsEarned));
        }
        number("pointRedemptionRate", pointRedemptionRate, "point_redemption_rate");
    } catch (...) {
        flush();
        throw;
    }
    flush();
    _updateActiveStoreProfile();
}
