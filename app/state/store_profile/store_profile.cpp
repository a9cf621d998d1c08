/*
 * Holds the store's profile and currency formats, and carries them between the stored settings,
 * the back office's reply and an editable copy. fill() builds the state from defaults or stored
 * values, while readStoreTexts() and readMoneyTexts() update the back office's side from a reply;
 * both routes need activate() afterwards to bring the active profile and the base format into
 * line. For editing, editable() produces a Settings value, applyOverride() and applyBusinessType()
 * adjust it without touching the store, and save() writes it to the settings first and to memory
 * second. The logo picture is fetched on its own by a coroutine.
 */
#include "state/store_profile/store_profile.h"

#include "models/business_type.h"
#include "models/currency_code.h"
#include "models/money_format.h"
#include "models/service_type.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "state/terminal_settings/system_settings_reply.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QLocale>
#include <QPointer>
#include <cmath>

using Pref = TerminalSettings::Pref;

// Starts from the declared defaults without reading stored values, so the profile is usable before
// load(). The service is kept by reference and must outlive this object.
StoreProfile::StoreProfile(const TerminalSettings& settings, ApiService& api, QObject* parent)
    : QObject(parent), m_api(api)
{
    fill(settings, false);
}

void StoreProfile::load(const TerminalSettings& settings) { fill(settings, true); }

void StoreProfile::fill(const TerminalSettings& s, bool stored)
{
    // These readers choose between the stored value and the declared default, so one body serves
    // both the constructor and load(). std::get has to name the type the default is declared with;
    // another type throws std::bad_variant_access.
    auto text = [&](Pref p) { return stored ? s.text(p) : std::get<QString>(s.defaultOf(p)); };
    auto whole = [&](Pref p) { return stored ? s.whole(p) : int(std::get<qint64>(s.defaultOf(p))); };
    auto real = [&](Pref p) { return stored ? s.real(p) : std::get<double>(s.defaultOf(p)); };
    // The back office's texts; older terminals kept them under plain keys.
    auto backOffice = [&](Pref key, Pref olderKey) {
        // A value found under the newer key is returned as it is; the older key answers only when
        // the newer one has none. With stored false the result is the older key's default, not the
        // newer key's.
        if (stored)
            if (auto v = s.storedText(key))
                return *v;
        return text(olderKey);
    };

    overrideStoreProfile =
        stored ? s.flag(Pref::overrideStoreProfile) : std::get<bool>(s.defaultOf(Pref::overrideStoreProfile));
    webadmin.storeName = backOffice(Pref::webadminStoreName, Pref::storeName);
    webadmin.storeAddress = backOffice(Pref::webadminStoreAddress, Pref::storeAddress);
    webadmin.storePhone = backOffice(Pref::webadminStorePhone, Pref::storePhone);
    webadmin.receiptFooter = backOffice(Pref::webadminReceiptFooter, Pref::receiptFooter);
    // The stored text is converted to a currency here, so activate() can compare it with
    // CurrencyCode::usd directly.
    webadmin.baseCurrency = baseCurrencyOf(text(Pref::webadminBaseCurrency));
    webadmin.exchangeRate = real(Pref::webadminExchangeRate);
    custom.storeName = text(Pref::customStoreName);
    custom.storeAddress = text(Pref::customStoreAddress);
    custom.storePhone = text(Pref::customStorePhone);
    custom.receiptFooter = text(Pref::customReceiptFooter);
    custom.baseCurrency = baseCurrencyOf(text(Pref::customBaseCurrency));
    custom.exchangeRate = real(Pref::customExchangeRate);

    // The values are given by position: symbol, code, position, decimals, thousand separator,
    // decimal separator. A change to the order of CurrencyFormat's fields must be made here and
    // for the dollar as well.
    khrFormat = {text(Pref::khrCurrencySymbol),
                 text(Pref::khrCurrencyCode),
                 storedCurrencyPosition(text(Pref::khrCurrencyPosition)),
                 whole(Pref::khrCurrencyDecimalPlaces),
                 text(Pref::khrCurrencyThousandSeparator),
                 text(Pref::khrCurrencyDecimalSeparator)};
    usdFormat = {text(Pref::usdCurrencySymbol),
                 text(Pref::usdCurrencyCode),
                 storedCurrencyPosition(text(Pref::usdCurrencyPosition)),
                 whole(Pref::usdCurrencyDecimalPlaces),
                 text(Pref::usdCurrencyThousandSeparator),
                 text(Pref::usdCurrencyDecimalSeparator)};
    // Only the position and separators of the base format come from settings; its code, symbol and
    // decimals are left to activate().
    baseFormat.position = storedCurrencyPosition(text(Pref::currencyPosition));
    baseFormat.thousandSeparator = text(Pref::currencyThousandSeparator);
    baseFormat.decimalSeparator = text(Pref::currencyDecimalSeparator);

    storeLogo = text(Pref::storeLogo);
    // Has to follow the assignments above, because it copies whichever profile the flag selects.
    activate();
}

void StoreProfile::activate()
{
    // This is a copy, so later edits to custom or webadmin don't show in active, nor in what
    // money() returns, until this runs again.
    active = overrideStoreProfile ? custom : webadmin;
    baseFormat.code = toText(active.baseCurrency);
    const bool dollar = active.baseCurrency == CurrencyCode::usd;
    baseFormat.symbol = dollar ? QStringLiteral("$") : QStringLiteral("\u17DB");
    baseFormat.decimalPlaces = dollar ? 2 : 0;
}

MoneyFormat StoreProfile::money() const
{
    // The result is a snapshot by value: a MoneyFormat handed out earlier keeps its old rate and
    // formats after the profile changes.
    MoneyFormat money;
    money.baseCurrency = active.baseCurrency;
    money.exchangeRate = active.exchangeRate;
    money.base = baseFormat;
    money.khr = khrFormat;
    money.usd = usdFormat;
    return money;
}

// The address is taken by value so that it lives in the coroutine's frame and not in the caller's.
QCoro::Task<void> StoreProfile::updateStoreLogoImage(QString address)
{
    if (address.isEmpty()) {
        storeLogoImage.reset();
        co_return;
    }
    // Tells after the co_await whether this object still exists; no member may be used before that
    // check.
    QPointer<StoreProfile> self(this);
    try {
        const QString resolved = m_api.resolveImageUrl(address);
        const ApiBytes reply = co_await m_api.fetchBytes(resolved);
        if (!self)
            co_return;
        // Any other status drops the previous picture too, so a logo that is no longer served
        // doesn't linger.
        if (reply.status != 200) {
            storeLogoImage.reset();
            co_return;
        }
        QImage image;
        // Undecodable bytes join the path of a failed fetch: the handler below logs them and
        // clears the picture.
        if (!image.loadFromData(reply.body))
            throw std::runtime_error("The logo is not a picture");
        storeLogoImage = image;
        qCDebug(lcState).noquote() << QStringLiteral("Successfully pre-loaded store logo image: ") + resolved;
    } catch (const std::exception& error) {
        // A failed fetch can also resume after the object is gone, so the check is repeated before
        // the reset.
        if (!self)
            co_return;
        qCDebug(lcState).noquote() << QStringLiteral("Error loading store logo image: ")
                + QString::fromUtf8(error.what());
        storeLogoImage.reset();
    }
}

// Builds the starting values for an edit. The texts come from the selected profile, so with the
// override off the custom fields carry the back office's texts; currency and rate come from the
// active profile.
StoreProfile::Settings StoreProfile::editable(const TerminalSettings& s) const
{
    const Details& texts = overrideStoreProfile ? custom : webadmin;
    Settings v;
    v.overrideStoreProfile = overrideStoreProfile;
    v.businessType = s.businessType;
    v.enablePrintOrderPass = s.enablePrintOrderPass;
    v.enableMembershipCard = s.enableMembershipCard;
    v.enableCardPaymentMethod = s.enableCardPaymentMethod;
    v.enableScaleLabelScanner = s.enableScaleLabelScanner;
    // Retail never shows the kitchen step as required, even when the stored flag is on;
    // applyBusinessType() keeps the same rule when the type is changed.
    v.requireKitchenBeforeBillCheckout = s.requireKitchenBeforeBillCheckout && s.businessType != BusinessType::retail;
    v.defaultServiceType = s.defaultServiceType;
    v.customStoreName = texts.storeName;
    v.customStoreAddress = texts.storeAddress;
    v.customStorePhone = texts.storePhone;
    v.customReceiptFooter = texts.receiptFooter;
    v.khqrMerchantId = s.khqrMerchantId;
    v.khqrMerchantName = s.khqrMerchantName;
    v.baseCurrency = active.baseCurrency;
    v.exchangeRate = active.exchangeRate;
    return v;
}

// Refills the four texts in v from the stored profiles, replacing whatever was typed there;
// currency and rate stay as they are. Nothing in the store changes until save().
void StoreProfile::applyOverride(Settings& v, bool on) const
{
    v.overrideStoreProfile = on;
    // An empty custom text falls back to the back office's. With the override on, an own name
    // "Shop A" is kept, while an empty own phone gives the back office's phone; with it off, the
    // back office's texts are taken throughout.
    auto pick = [on](const QString& own, const QString& backOffice) { return on && !own.isEmpty() ? own : backOffice; };
    v.customStoreName = pick(custom.storeName, webadmin.storeName);
    v.customStoreAddress = pick(custom.storeAddress, webadmin.storeAddress);
    v.customStorePhone = pick(custom.storePhone, webadmin.storePhone);
    v.customReceiptFooter = pick(custom.receiptFooter, webadmin.receiptFooter);
}

// Sets the defaults that go with a business type, overwriting an earlier choice of service type. A
// restaurant gets dine-in and everything else walk-in. The kitchen step goes off for retail and on
// for restaurant and cafe; for any other word it keeps its value.
void StoreProfile::applyBusinessType(Settings& v, const StoredWord<BusinessType>& businessType)
{
    v.businessType = businessType;
    const auto type = businessType.value();
    v.defaultServiceType = type == BusinessType::restaurant ? ServiceType::dineIn : ServiceType::walkIn;
    if (type == BusinessType::retail)
        v.requireKitchenBeforeBillCheckout = false;
    else if (type == BusinessType::restaurant || type == BusinessType::cafe)
        v.requireKitchenBeforeBillCheckout = true;
}

std::optional<double> StoreProfile::parseExchangeRate(const QString& text)
{
    QLocale plain = QLocale::c();
    // Without this option "4,100" would be read as 4100; with it, grouped input is refused. The C
    // locale makes the point the decimal sign whatever the system's language.
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double rate = plain.toDouble(text.trimmed(), &ok);
    // NaN compares false with <= 0, so the finite test is needed beside the range test. Zero and
    // negative rates are refused, leaving callers with a positive number or nothing.
    if (!ok || !std::isfinite(rate) || rate <= 0)
        return std::nullopt;
    return rate;
}

QString StoreProfile::exchangeRateText(double rate)
{
    // The shortest digits that read back as the same double, without an exponent: 4100 becomes
    // "4100" and then "4100.0" below, while 4050.5 stays "4050.5". parseExchangeRate() accepts
    // both forms.
    QString text = QLocale::c().toString(rate, 'f', QLocale::FloatingPointShortest);
    text.remove(QLatin1Char(','));
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

// Stores the edited values, then takes them into memory and notifies. The rate is stored as given,
// so it should already have passed parseExchangeRate(). On false, no field here or in settings has
// been assigned and changed() is not emitted.
bool StoreProfile::save(TerminalSettings& settings, const Settings& v)
{
    // One replacement of the file in the order of the keys: all sixteen or none, so the fields
    // below never run ahead of what is stored.
    const QList<TerminalSettings::Change> changes{
        {Pref::overrideStoreProfile, v.overrideStoreProfile},
        {Pref::businessType, v.businessType.text()},
        {Pref::enablePrintOrderPass, v.enablePrintOrderPass},
        {Pref::enableMembershipCard, v.enableMembershipCard},
        {Pref::enableCardPaymentMethod, v.enableCardPaymentMethod},
        {Pref::enableScaleLabelScanner, v.enableScaleLabelScanner},
        {Pref::requireKitchenBeforeBillCheckout, v.requireKitchenBeforeBillCheckout},
        {Pref::defaultServiceType, v.defaultServiceType.text()},
        {Pref::customStoreName, v.customStoreName},
        {Pref::customStoreAddress, v.customStoreAddress},
        {Pref::customStorePhone, v.customStorePhone},
        {Pref::customReceiptFooter, v.customReceiptFooter},
        {Pref::khqrMerchantId, v.khqrMerchantId},
        {Pref::khqrMerchantName, v.khqrMerchantName},
        {Pref::customBaseCurrency, toText(v.baseCurrency)},
        {Pref::customExchangeRate, v.exchangeRate},
    };
    try {
        // Opening is inside the try as well, so a store that can't be opened is reported as false,
        // like a failed write.
        settings.store().open();
        settings.apply(changes);
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error saving store profile settings: ")
                + QString::fromUtf8(error.what());
        return false;
    }
    overrideStoreProfile = v.overrideStoreProfile;
    settings.businessType = v.businessType;
    settings.enablePrintOrderPass = v.enablePrintOrderPass;
    settings.enableMembershipCard = v.enableMembershipCard;
    settings.enableCardPaymentMethod = v.enableCardPaymentMethod;
    settings.enableScaleLabelScanner = v.enableScaleLabelScanner;
    settings.requireKitchenBeforeBillCheckout = v.requireKitchenBeforeBillCheckout;
    settings.defaultServiceType = v.defaultServiceType;
    // The custom profile is replaced whether or not the override is on; the flag only decides
    // which profile activate() selects. The order must match the fields of Details.
    custom = {v.customStoreName,     v.customStoreAddress, v.customStorePhone,
              v.customReceiptFooter, v.baseCurrency,       v.exchangeRate};
    settings.khqrMerchantId = v.khqrMerchantId;
    settings.khqrMerchantName = v.khqrMerchantName;
    // Runs before the signal so that listeners already find the new active profile and base
    // format.
    activate();
    emit changed();
    return true;
}

// Takes the store's texts from a reply into the back office's profile, leaving custom alone. The
// active profile shows them only after activate().
void StoreProfile::readStoreTexts(SystemSettingsReply& reply)
{
    using Pref = TerminalSettings::Pref;
    reply.read("storeName", webadmin.storeName, Pref::webadminStoreName, false);
    reply.read("storeAddress", webadmin.storeAddress, Pref::webadminStoreAddress, false);
    reply.read("storePhone", webadmin.storePhone, Pref::webadminStorePhone, false);
    reply.read("receiptFooter", webadmin.receiptFooter, Pref::webadminReceiptFooter, false);
    if (auto v = reply.text("storeLogo")) {
        storeLogo = *v;
        reply.change(Pref::storeLogo, *v);
    } else {
        // A reply without a logo address clears the old one, both in memory and among the changes,
        // so a logo removed at the back office disappears here too.
        storeLogo.clear();
        reply.change(Pref::storeLogo, std::nullopt);
    }
}

namespace {
// A position as the reply sends it, kept as its word (any letter case) or as it came.
void readCurrencyPosition(SystemSettingsReply& reply, const char* key, CurrencyFormat& format,
                          TerminalSettings::Pref pref)
{
    // The read works on a plain text that starts as the current position, so if it leaves the text
    // alone the same position is converted back.
    QString text = format.position.text();
    reply.read(key, text, pref);
    format.position = storedCurrencyPosition(text);
}
} // namespace

void StoreProfile::readMoneyTexts(SystemSettingsReply& reply)
{
    using Pref = TerminalSettings::Pref;
    // The code is kept as the back office sent it; the profile reads its currency from it.
    if (const std::optional<QString> code = reply.text("baseCurrency")) {
        // Without a base currency in the reply the previous one stays. A new one reaches the base
        // format's code, symbol and decimals only through activate().
        webadmin.baseCurrency = baseCurrencyOf(*code);
        reply.change(Pref::webadminBaseCurrency, *code);
    }
    reply.read("exchangeRate", webadmin.exchangeRate, Pref::webadminExchangeRate);
    // Symbol, code and decimals follow from the base currency (activate()); only their kinds count.
    reply.text("currencySymbol");
    reply.text("currencyCode");
    reply.whole("decimalPlaces");
    // Position and separators go straight into baseFormat, because activate() doesn't set them and
    // neither profile holds them.
    readCurrencyPosition(reply, "currencyPosition", baseFormat, Pref::currencyPosition);
    reply.read("thousandSeparator", baseFormat.thousandSeparator, Pref::currencyThousandSeparator);
    reply.read("decimalSeparator", baseFormat.decimalSeparator, Pref::currencyDecimalSeparator);

    // Riel and dollar have formats of their own whichever is the base currency, so here symbol,
    // code and decimals are taken from the reply and not derived.
    reply.read("khrCurrencySymbol", khrFormat.symbol, Pref::khrCurrencySymbol);
    reply.read("usdCurrencySymbol", usdFormat.symbol, Pref::usdCurrencySymbol);
    reply.read("usdCurrencyCode", usdFormat.code, Pref::usdCurrencyCode);
    readCurrencyPosition(reply, "usdCurrencyPosition", usdFormat, Pref::usdCurrencyPosition);
    reply.read("usdDecimalPlaces", usdFormat.decimalPlaces, Pref::usdCurrencyDecimalPlaces);
    reply.read("usdThousandSeparator", usdFormat.thousandSeparator, Pref::usdCurrencyThousandSeparator);
    reply.read("usdDecimalSeparator", usdFormat.decimalSeparator, Pref::usdCurrencyDecimalSeparator);
    reply.read("khrCurrencyCode", khrFormat.code, Pref::khrCurrencyCode);
    readCurrencyPosition(reply, "khrCurrencyPosition", khrFormat, Pref::khrCurrencyPosition);
    reply.read("khrDecimalPlaces", khrFormat.decimalPlaces, Pref::khrCurrencyDecimalPlaces);
    reply.read("khrThousandSeparator", khrFormat.thousandSeparator, Pref::khrCurrencyThousandSeparator);
    reply.read("khrDecimalSeparator", khrFormat.decimalSeparator, Pref::khrCurrencyDecimalSeparator);
}
