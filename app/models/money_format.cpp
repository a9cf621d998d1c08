/*
 * Writes amounts as money text. The price methods choose a currency format, convert through
 * exchangeRate where the amount is not yet in that currency, and end in write, which rounds,
 * groups the thousands and places the symbol. Nothing is stored between calls beyond the formats
 * and rate that standard or the caller has set.
 */
#include "models/money_format.h"

#include "models/money_rounding.h"

namespace {
// Digits of the whole part grouped by three from the right; a leading minus stays in front.
QString groupThousands(const QString& whole, const QString& separator)
{
    // The word "None" as a separator turns grouping off just as an empty one does.
    if (separator.isEmpty() || separator == QLatin1String("None"))
        return whole;
    // Only the first run of digits is grouped, so a minus before it is kept apart. "NaN" and
    // "Infinity" hold no digits and come back unchanged.
    int start = 0;
    while (start < whole.size() && !whole.at(start).isDigit())
        ++start;
    int end = start;
    while (end < whole.size() && whole.at(end).isDigit())
        ++end;
    const QString digits = whole.mid(start, end - start);
    if (digits.size() <= 3)
        return whole;
    QString grouped;
    // The first group takes the one to three digits left over: "1234567" has 7, so lead is 1 and
    // the result "1,234,567". A multiple of three takes a full group, or the text would begin with
    // a separator.
    const int lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    grouped += digits.left(lead);
    for (int i = lead; i < digits.size(); i += 3)
        grouped += separator + digits.mid(i, 3);
    return whole.left(start) + grouped + whole.mid(end);
}

CurrencyFormat dollars(CurrencyPosition position)
{
    return {QStringLiteral("$"), QStringLiteral("USD"), position, 2, QStringLiteral(","), QStringLiteral(".")};
}

CurrencyFormat riel(CurrencyPosition position)
{
    return {QStringLiteral("\u17DB"), QStringLiteral("KHR"), position, 0, QStringLiteral(","), QStringLiteral(".")};
}
} // namespace

MoneyFormat MoneyFormat::standard(CurrencyCode baseCurrency, double exchangeRate)
{
    MoneyFormat money;
    money.baseCurrency = baseCurrency;
    money.exchangeRate = exchangeRate;
    const CurrencyPosition prefix = CurrencyPosition::prefix;
    money.base = baseCurrency == CurrencyCode::khr ? riel(prefix) : dollars(prefix);
    money.khr = riel(CurrencyPosition::suffix);
    money.usd = dollars(prefix);
    return money;
}

QString MoneyFormat::write(double amount, const CurrencyFormat& format)
{
    // Rounding comes before the split so that a carry reaches the whole part: 999.996 with 2
    // decimals is "1000.00" here and "1,000.00" once grouped.
    const QString fixed = QString::fromStdString(moneyFixedText(amount, format.decimalPlaces));
    const int point = fixed.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? fixed : fixed.left(point);
    const QString fraction = point < 0 ? QString() : fixed.mid(point + 1);

    QString number = groupThousands(whole, format.thousandSeparator);
    if (format.decimalPlaces > 0 && !fraction.isEmpty())
        number += format.decimalSeparator + fraction;
    if (format.position == CurrencyPosition::suffix)
        return number + QLatin1Char(' ') + format.symbol;
    return format.symbol + number;
}

QString MoneyFormat::formatPrice(double amount) const { return write(amount, base); }

QString MoneyFormat::formatSecondaryPrice(double amount) const
{
    // Picks the format only; an amount not yet converted would be shown under the wrong symbol.
    return write(amount, baseCurrency == CurrencyCode::usd ? khr : usd);
}

QString MoneyFormat::formatPriceForCurrency(CurrencyCode currency, double amount) const
{
    if (currency == baseCurrency)
        return formatPrice(amount);
    // The base currency has already returned above, so riel here is the other currency: 2.5 at a
    // rate of 4000 is written as 10,000 riel.
    if (currency == CurrencyCode::khr)
        return formatSecondaryPrice(amount * exchangeRate);
    // Riel to dollars divides, 10,000 at 4000 giving 2.50. The check keeps a zero rate out of the
    // division.
    return formatSecondaryPrice(exchangeRate > 0 ? amount / exchangeRate : amount);
}

QString MoneyFormat::formatDualPrice(double amount) const
{
    const QString baseText = formatPrice(amount);
    // Without a positive rate there is no second amount to show, and the division below relies on
    // this return.
    if (exchangeRate <= 0)
        return baseText;
    const double secondary = baseCurrency == CurrencyCode::usd ? amount * exchangeRate : amount / exchangeRate;
    return baseText + QStringLiteral(" / ") + formatSecondaryPrice(secondary);
}

QString MoneyFormat::modifierText(const CartItemModifier& modifier) const
{
    if (modifier.price == 0)
        return modifier.name;
    return modifier.name + QStringLiteral(" (+") + formatPrice(modifier.price) + QLatin1Char(')');
}
