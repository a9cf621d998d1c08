#pragma once

#include "models/currency_position.h"

#include <QString>

// How one currency's amounts are written: "$1,234.50" or "12,000 ៛".
struct CurrencyFormat {
    QString symbol;
    QString code;
    StoredWord<CurrencyPosition> position = CurrencyPosition::prefix; // an unknown word is a prefix
    int decimalPlaces = 2;
    QString thousandSeparator; // empty or "None": no grouping
    QString decimalSeparator;

    bool operator==(const CurrencyFormat&) const = default;
};
