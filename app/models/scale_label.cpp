#include "models/scale_label.h"

namespace {
std::optional<qint64> parseWhole(QStringView text)
{
    bool negative = false;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    int base = 10;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        const int digit = c.isDigit() ? c.digitValue() : base == 16 && QStringLiteral("abcdef").contains(c.toLower())
                                                              ? 10 + (c.toLower().unicode() - 'a')
                                                              : -1;
        if (digit < 0 || digit >= base || c.unicode() > 127)
            return std::nullopt;
        value = value * base + digit;
    }
    return negative ? -value : value;
}
} // namespace

std::optional<ScaleLabel> ScaleLabel::parse(const QString& text)
{
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            compact.append(c);
    if (compact.size() != 12)
        return std::nullopt;
    const std::optional<qint64> grams = parseWhole(QStringView(compact).mid(6, 5));
    if (!grams)
        return std::nullopt;
    return ScaleLabel{compact.left(6), double(*grams) / 1000.0};
}
