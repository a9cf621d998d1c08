#pragma once

#include "models/cart_item_modifier.h"
#include "models/currency_code.h"
#include "models/currency_format.h"

#include <QString>

// Every money text the terminal shows or prints: the base currency, the other one through the
// exchange rate, and the formats of the three currencies a store knows (its base currency as
// the profile sets it, riel and dollar). A plain value: the store profile makes one for the
// active profile, printing and tools receive one, and nothing in it calls back into the store.
// Amounts are rounded to the currency's decimals exactly as roundMoney rounds (ties away from
// zero on the binary value).
struct MoneyFormat {
    CurrencyCode baseCurrency = CurrencyCode::usd;
    double exchangeRate = 4000.0; // riel per dollar
    CurrencyFormat base;          // the base currency
    CurrencyFormat khr;           // riel when it is the other currency
    CurrencyFormat usd;           // dollars when they are the other currency

    // The built-in formats for a base currency: dollars as "$1,234.50", riel as "12,000 ៛" when
    // it is the other currency and "៛12,000" when it is the base.
    static MoneyFormat standard(CurrencyCode baseCurrency = CurrencyCode::usd, double exchangeRate = 4000.0);

    // Decimals of the base currency: what order amounts and line discounts round to.
    int decimals() const { return base.decimalPlaces; }

    QString formatPrice(double amount) const;          // base currency
    QString formatSecondaryPrice(double amount) const; // an amount already in the other currency
    // A base-currency amount written in the given currency, converted as needed.
    QString formatPriceForCurrency(CurrencyCode currency, double amount) const;
    QString formatDualPrice(double amount) const; // "$2,500.50 / 10,002,000 ៛"
    // A chosen modifier as kitchen tickets and receipts show it: "Cheese (+$0.50)".
    QString modifierText(const CartItemModifier& modifier) const;

    // One amount in one currency's format.
    static QString write(double amount, const CurrencyFormat& format);
};
