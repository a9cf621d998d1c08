#pragma once

#include "models/business_type.h"
#include "models/currency_code.h"
#include "models/currency_format.h"
#include "models/money_format.h"
#include "models/service_type.h"
#include "models/stored_word.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <optional>
#include <qcorotask.h>

class ApiService;
class SystemSettingsReply;
class TerminalSettings;

// What receipts and screens say about the store. Three profiles of the same shape: the one the
// back office sends, the terminal's own custom one, and the active one, a copy of whichever of
// the two overrideStoreProfile selects (activate() makes that copy; the settings load and the
// back-office settings read call it after changing either). Beside them the store logo and the
// formats of the base currency, riel and dollar, from which money() makes the MoneyFormat every
// amount shown or printed is written with. The base currency decides the base format's symbol
// and decimals (dollars: "$" and 2, anything else: "៛" and 0); its position and separators are the
// store's own.
class StoreProfile : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreProfile)
public:
    // One profile: the store's texts and its base currency with the rate of riel per dollar.
    struct Details {
        QString storeName;
        QString storeAddress;
        QString storePhone;
        QString receiptFooter;
        CurrencyCode baseCurrency = CurrencyCode::usd;
        double exchangeRate = 0;

        bool operator==(const Details&) const = default;
    };

    // Holds the declared defaults of the settings until load().
    StoreProfile(const TerminalSettings& settings, ApiService& api, QObject* parent = nullptr);

    Details active;                    // read this one
    Details webadmin;                  // as the back office sends it
    Details custom;                    // the terminal's own
    bool overrideStoreProfile = false; // the custom profile is the active one

    QString storeLogo; // its address as the back office gives it
    std::optional<QImage> storeLogoImage;

    CurrencyFormat baseFormat;
    CurrencyFormat khrFormat;
    CurrencyFormat usdFormat;

    // What the store profile screen edits and saves: the profile switches, the business and
    // its features, the custom store texts and currency. The four order-ticket switches are the
    // settings' own (Devices::updateOrderTicketSettings).
    struct Settings {
        bool overrideStoreProfile = false;
        StoredWord<BusinessType> businessType = BusinessType::restaurant;
        bool enablePrintOrderPass = false;
        bool enableMembershipCard = false;
        bool enableCardPaymentMethod = false;
        bool enableScaleLabelScanner = false;
        bool requireKitchenBeforeBillCheckout = false;
        StoredWord<ServiceType> defaultServiceType = ServiceType::dineIn;
        QString customStoreName;
        QString customStoreAddress;
        QString customStorePhone;
        QString customReceiptFooter;
        QString khqrMerchantId;
        QString khqrMerchantName;
        CurrencyCode baseCurrency = CurrencyCode::usd;
        double exchangeRate = 0;

        bool operator==(const Settings&) const = default;
    };

    // The screen's working copy as it opens: the custom texts while the override is on, else the
    // back office's; the active currency and rate; require-kitchen off for a retail store.
    Settings editable(const TerminalSettings& settings) const;
    // The override switched: off shows the back office's texts, on the custom ones (the back
    // office's where a custom one is empty). Currency and rate stay.
    void applyOverride(Settings& values, bool on) const;
    // A business type picked: it sets the default service type (dine-in for a restaurant,
    // walk-in otherwise) and require-kitchen (off for retail, on for restaurant and café; an
    // attendance station keeps it).
    static void applyBusinessType(Settings& values, const StoredWord<BusinessType>& businessType);
    // The rate typed in the screen, trimmed: a finite number of riel per dollar above zero, else
    // none.
    static std::optional<double> parseExchangeRate(const QString& text);
    // The rate as the screen shows it: the shortest text that reads back, "4000.0" for 4000.
    static QString exchangeRateText(double rate);
    // Writes the sixteen branch keys in one replacement of the preference file, then takes the
    // values, derives the active profile and notifies. False (logged) when the file could not be
    // written: then nothing changed.
    bool save(TerminalSettings& settings, const Settings& values);

    // Fills the three profiles, the logo address and the currency formats from the settings,
    // then activate().
    void load(const TerminalSettings& settings);

    // The back office's system settings this part holds, each read into the back office's
    // profile, the logo address or a currency format and into the reply's batch of changes;
    // raise on a value of the wrong kind. A reply without a logo clears the logo. The caller
    // activate()s once the whole reply is read.
    void readStoreTexts(SystemSettingsReply& reply);
    void readMoneyTexts(SystemSettingsReply& reply);

    // Copies the selected profile into `active` and sets the base format's code, symbol and
    // decimals from its currency. Does not notify.
    void activate();
    // The money texts of the active profile.
    MoneyFormat money() const;

    // Fetches the logo picture (5 s at most); a failure or another status than 200 leaves none.
    QCoro::Task<void> updateStoreLogoImage(QString address); // never raises

signals:
    void changed();

private:
    void fill(const TerminalSettings& settings, bool stored);

    ApiService& m_api;
};
