#pragma once

#include <QString>

// How one currency's amounts are written: "$1,234.50" or "12,000 ៛".
struct CurrencyFormat {
    QString symbol;
    QString code;
    QString position; // "Prefix" or "Suffix" (any case)
    int decimalPlaces = 2;
    QString thousandSeparator; // empty or "None": no grouping
    QString decimalSeparator;

    bool operator==(const CurrencyFormat&) const = default;
};
