#pragma once

#include "models/currency_format.h"
#include "models/money_format.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <optional>
#include <qcorotask.h>

class ApiService;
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
public:
    // One profile: the store's texts and its base currency with the rate of riel per dollar.
    struct Details {
        QString storeName;
        QString storeAddress;
        QString storePhone;
        QString receiptFooter;
        QString baseCurrency;
        double exchangeRate = 0;

        bool operator==(const Details&) const = default;
    };

    // Holds the declared defaults of the settings until load().
    StoreProfile(const TerminalSettings& settings, ApiService& api, QObject* parent = nullptr);

    Details active;   // read this one
    Details webadmin; // as the back office sends it
    Details custom;   // the terminal's own
    bool overrideStoreProfile = false; // the custom profile is the active one

    QString storeLogo; // its address as the back office gives it
    std::optional<QImage> storeLogoImage;

    CurrencyFormat baseFormat;
    CurrencyFormat khrFormat;
    CurrencyFormat usdFormat;

    // Fills the three profiles, the logo address and the currency formats from the settings,
    // then activate().
    void load(const TerminalSettings& settings);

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
