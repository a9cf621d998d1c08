#include "state/pos_state.h"

#include "models/money_rounding.h"

namespace {
// Digits of the whole part grouped by three from the right; a leading minus stays in front.
QString groupThousands(const QString& whole, const QString& separator)
{
    if (separator.isEmpty() || separator == QLatin1String("None"))
        return whole;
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
    const int lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    grouped += digits.left(lead);
    for (int i = lead; i < digits.size(); i += 3)
        grouped += separator + digits.mid(i, 3);
    return whole.left(start) + grouped + whole.mid(end);
}

QString formatMoney(double amount, int decimals, const QString& symbol, const QString& position,
                    const QString& thousandSeparator, const QString& decimalSeparator)
{
    const QString fixed = QString::fromStdString(moneyFixedText(amount, decimals));
    const int point = fixed.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? fixed : fixed.left(point);
    const QString fraction = point < 0 ? QString() : fixed.mid(point + 1);

    QString number = groupThousands(whole, thousandSeparator);
    if (decimals > 0 && !fraction.isEmpty())
        number += decimalSeparator + fraction;
    if (position.toLower() == QLatin1String("suffix"))
        return number + QLatin1Char(' ') + symbol;
    return symbol + number;
}
} // namespace

double PosState::roundToBaseCurrency(double value) const { return roundMoney(value, decimalPlaces); }

QString PosState::formatPrice(double amount) const
{
    return formatMoney(amount, decimalPlaces, currencySymbol, currencyPosition, thousandSeparator, decimalSeparator);
}

QString PosState::formatSecondaryPrice(double amount) const
{
    if (baseCurrency == QLatin1String("USD"))
        return formatMoney(amount, khrDecimalPlaces, khrCurrencySymbol, khrCurrencyPosition, khrThousandSeparator,
                           khrDecimalSeparator);
    return formatMoney(amount, usdDecimalPlaces, usdCurrencySymbol, usdCurrencyPosition, usdThousandSeparator,
                       usdDecimalSeparator);
}

QString PosState::formatPriceForCurrency(const QString& code, double amount) const
{
    if (code == baseCurrency)
        return formatPrice(amount);
    if (code == QLatin1String("KHR"))
        return formatSecondaryPrice(amount * exchangeRate);
    return formatSecondaryPrice(exchangeRate > 0 ? amount / exchangeRate : amount);
}

QString PosState::formatDualPrice(double amount) const
{
    const QString base = formatPrice(amount);
    if (exchangeRate <= 0)
        return base;
    const double secondary = baseCurrency == QLatin1String("USD") ? amount * exchangeRate : amount / exchangeRate;
    return base + QStringLiteral(" / ") + formatSecondaryPrice(secondary);
}

QString PosState::modifierText(const CartItemModifier& modifier) const
{
    if (modifier.price == 0)
        return modifier.name;
    return modifier.name + QStringLiteral(" (+") + formatPrice(modifier.price) + QLatin1Char(')');
}
