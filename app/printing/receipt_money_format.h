#pragma once

#include <QString>
#include <functional>

// The money texts a printed document needs. The terminal's own formatters (on PosState) are
// handed in here when they exist; standard() writes the built-in default settings: dollars as
// "$1,234.50", riel as "12,000 ៛" when secondary and "៛12,000" when base.
struct ReceiptMoneyFormat {
    QString baseCurrency = QStringLiteral("USD");
    double exchangeRate = 4000.0; // riel per dollar
    // An amount in the base currency, with its symbol.
    std::function<QString(double amount)> formatPrice;
    // An amount already in the secondary currency, with that currency's settings.
    std::function<QString(double amount)> formatSecondaryPrice;
    // A base-currency amount written in the named currency ("USD" or "KHR"), converted as needed.
    std::function<QString(const QString& currency, double amount)> formatPriceForCurrency;
    // The base text, " / " and the secondary text.
    std::function<QString(double amount)> formatDualPrice;

    static ReceiptMoneyFormat standard(const QString& baseCurrency = QStringLiteral("USD"),
                                       double exchangeRate = 4000.0);
};
