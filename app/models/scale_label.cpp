#include "models/scale_label.h"

std::optional<ScaleLabel> ScaleLabel::parse(const QString& text)
{
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            compact.append(c);
    if (compact.size() != 12)
        return std::nullopt;
    // Five decimal digits and nothing else: a sign or "0x" is no scale's weight, and a label
    // that weighs nothing would be taken and then add nothing.
    int grams = 0;
    for (const QChar c : QStringView(compact).mid(6, 5)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        grams = grams * 10 + (c.unicode() - '0');
    }
    if (grams == 0)
        return std::nullopt;
    return ScaleLabel{compact.left(6), double(grams) / 1000.0};
}
