/*
 * Builds the money formatters a receipt prints with, from a base currency and a riel-per-dollar
 * rate. Each closure keeps its own copy of the styles and rate it needs, so changing exchangeRate
 * or baseCurrency on the returned value later does not alter what they write. All of them end in
 * one writer that rounds, groups thousands and places the symbol.
 */
#include "printing/receipt_money_format.h"

#include "models/currency_code.h"
#include <QRegularExpression>

namespace {
struct CurrencyStyle {
    QString symbol;
    bool suffix;
    int decimals;
};

QString writeMoney(double amount, const CurrencyStyle& style)
{
    const QString fixed = QString::number(amount, 'f', style.decimals);
    QString whole = fixed.section(QLatin1Char('.'), 0, 0);
    const QString fraction = fixed.section(QLatin1Char('.'), 1, 1);
    // Matches one to three digits only where whole groups of three follow up to the last digit:
    // 1234567 becomes 1,234,567, while 123 stays as it is.
    static const QRegularExpression groups(QStringLiteral("(\\d{1,3})(?=(\\d{3})+(?!\\d))"));
    whole.replace(groups, QStringLiteral("\\1,"));
    QString number = whole;
    if (style.decimals > 0 && !fraction.isEmpty())
        number += QLatin1Char('.') + fraction;
    return style.suffix ? number + QLatin1Char(' ') + style.symbol : style.symbol + number;
}
} // namespace

ReceiptMoneyFormat ReceiptMoneyFormat::standard(const QString& base, double rate)
{
    const bool riel = isRiel(base);
    const CurrencyStyle baseStyle{riel ? QStringLiteral("៛") : QStringLiteral("$"), false, riel ? 0 : 2};
    const CurrencyStyle secondaryStyle = riel ? CurrencyStyle{QStringLiteral("$"), false, 2}
                                              : CurrencyStyle{QStringLiteral("៛"), true, 0};
    ReceiptMoneyFormat f;
    f.baseCurrency = base;
    f.exchangeRate = rate;
    f.formatPrice = [baseStyle](double amount) { return writeMoney(amount, baseStyle); };
    f.formatSecondaryPrice = [secondaryStyle](double amount) { return writeMoney(amount, secondaryStyle); };
    f.formatPriceForCurrency = [base, rate, baseStyle, secondaryStyle](const QString& currency, double amount) {
        if (currency == base)
            return writeMoney(amount, baseStyle);
        // The rate is riel per dollar, so a dollar base multiplies: 2.5 at 4000 gives "10,000 ៛".
        if (isRiel(currency))
            return writeMoney(amount * rate, secondaryStyle);
        return writeMoney(rate > 0 ? amount / rate : amount, secondaryStyle);
    };
    f.formatDualPrice = [riel, rate, baseStyle, secondaryStyle](double amount) {
        const QString baseText = writeMoney(amount, baseStyle);
        // Without a positive rate there is no second amount to write.
        if (rate <= 0)
            return baseText;
        return baseText + QStringLiteral(" / ") + writeMoney(riel ? amount / rate : amount * rate, secondaryStyle);
    };
    return f;
}
