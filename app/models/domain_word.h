#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

// A domain word is an enum whose text form appears only where JSON or preferences are read or
// written. Each word's header specialises DomainWord<E> with `texts`: every value and its text,
// in the order the system lists them.
template <class E>
struct DomainWord;

// The text form of a value, as written to JSON and preferences.
template <class E>
QString toText(E value)
{
    for (const auto& [v, text] : DomainWord<E>::texts)
        if (v == value)
            return QString::fromUtf8(text.data(), qsizetype(text.size()));
    return {};
}

// The value a text names, compared exactly (letter case included) unless told otherwise;
// std::nullopt for any other text. Each caller decides what an unknown text means.
template <class E>
std::optional<E> fromText(QStringView text, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    // Words are read for every cart line on every change: the exact comparison, which looks at
    // the lengths first, spares the general one.
    for (const auto& [v, word] : DomainWord<E>::texts) {
        const QLatin1String w(word.data(), qsizetype(word.size()));
        if (cs == Qt::CaseSensitive ? text == w : text.compare(w, cs) == 0)
            return v;
    }
    return std::nullopt;
}

// True when `text` is the text form of `value` (same rules as fromText).
template <class E>
bool isText(QStringView text, E value, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    return fromText<E>(text, cs) == value;
}
