/*
 * Keeps the store's texts, logo and currency formats in memory and turns them into the MoneyFormat
 * that amounts are written with. The constructor and load() both go through fill(), which sets
 * both source profiles and the formats and ends in activate(), where the selected profile is
 * copied into the active one. money() then combines that copy with the three formats, so a change
 * to a source profile has no effect on amounts until activate() runs again. The logo picture comes
 * separately, through a coroutine that must allow for the object being destroyed while it waits.
 */
#include "state/store_profile.h"

#include "models/currency_code.h"
#include "models/money_format.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "state/terminal_settings.h"

#include <QPointer>

using Pref = TerminalSettings::Pref;

// The service is held by reference, so it must outlive this object.
StoreProfile::StoreProfile(const TerminalSettings& settings, ApiService& api, QObject* parent)
    : QObject(parent), m_api(api)
{
    fill(settings, false);
}

void StoreProfile::load(const TerminalSettings& settings) { fill(settings, true); }

void StoreProfile::fill(const TerminalSettings& s, bool stored)
{
    // Each reader takes either the stored value or the declared default. std::get must name the
    // type the default is declared with, since a mismatch throws std::bad_variant_access.
    auto text = [&](Pref p) { return stored ? s.text(p) : std::get<QString>(s.defaultOf(p)); };
    auto whole = [&](Pref p) { return stored ? s.whole(p) : int(std::get<qint64>(s.defaultOf(p))); };
    auto real = [&](Pref p) { return stored ? s.real(p) : std::get<double>(s.defaultOf(p)); };
    // The back office's texts; older terminals kept them under plain keys.
    auto backOffice = [&](Pref key, Pref olderKey) {
        // A value present under the newer key wins; the older key is asked only when there is
        // none. Before load() the older key's default is used.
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
    webadmin.baseCurrency = text(Pref::webadminBaseCurrency);
    webadmin.exchangeRate = real(Pref::webadminExchangeRate);
    custom.storeName = text(Pref::customStoreName);
    custom.storeAddress = text(Pref::customStoreAddress);
    custom.storePhone = text(Pref::customStorePhone);
    custom.receiptFooter = text(Pref::customReceiptFooter);
    custom.baseCurrency = text(Pref::customBaseCurrency);
    custom.exchangeRate = real(Pref::customExchangeRate);

    khrFormat = {text(Pref::khrCurrencySymbol),          text(Pref::khrCurrencyCode),
                 text(Pref::khrCurrencyPosition),        whole(Pref::khrCurrencyDecimalPlaces),
                 text(Pref::khrCurrencyThousandSeparator), text(Pref::khrCurrencyDecimalSeparator)};
    usdFormat = {text(Pref::usdCurrencySymbol),          text(Pref::usdCurrencyCode),
                 text(Pref::usdCurrencyPosition),        whole(Pref::usdCurrencyDecimalPlaces),
                 text(Pref::usdCurrencyThousandSeparator), text(Pref::usdCurrencyDecimalSeparator)};
    baseFormat.position = text(Pref::currencyPosition);
    baseFormat.thousandSeparator = text(Pref::currencyThousandSeparator);
    baseFormat.decimalSeparator = text(Pref::currencyDecimalSeparator);

    storeLogo = text(Pref::storeLogo);
    // Must come last: it reads the flag and both profiles, and completes baseFormat with the code,
    // symbol and decimals not set above.
    activate();
}

void StoreProfile::activate()
{
    active = overrideStoreProfile ? custom : webadmin;
    baseFormat.code = active.baseCurrency;
    const bool dollar = isText(active.baseCurrency, CurrencyCode::usd);
    baseFormat.symbol = dollar ? QStringLiteral("$") : QStringLiteral("\u17DB");
    baseFormat.decimalPlaces = dollar ? 2 : 0;
}

MoneyFormat StoreProfile::money() const
{
    MoneyFormat money;
    money.baseCurrency = active.baseCurrency;
    money.exchangeRate = active.exchangeRate;
    money.base = baseFormat;
    money.khr = khrFormat;
    money.usd = usdFormat;
    return money;
}

QCoro::Task<void> StoreProfile::updateStoreLogoImage(QString address)
{
    if (address.isEmpty()) {
        storeLogoImage.reset();
        co_return;
    }
    // The object may be destroyed during the fetch, so members are touched after the co_await only
    // once this pointer is found still set.
    QPointer<StoreProfile> self(this);
    try {
        const QString resolved = m_api.resolveImageUrl(address);
        const ApiBytes reply = co_await m_api.fetchBytes(resolved);
        if (!self)
            co_return;
        if (reply.status != 200) {
            storeLogoImage.reset();
            co_return;
        }
        QImage image;
        // Bytes that don't decode are thrown to the handler below, which logs the error and drops
        // the old picture.
        if (!image.loadFromData(reply.body))
            throw std::runtime_error("The logo is not a picture");
        storeLogoImage = image;
        qCDebug(lcState).noquote() << QStringLiteral("Successfully pre-loaded store logo image: ") + resolved;
    } catch (const std::exception& error) {
        // The exception may come from the awaited fetch, after the object has gone.
        if (!self)
            co_return;
        qCDebug(lcState).noquote() << QStringLiteral("Error loading store logo image: ")
                + QString::fromUtf8(error.what());
        storeLogoImage.reset();
    }
}
