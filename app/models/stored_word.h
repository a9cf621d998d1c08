#pragma once

#include "models/domain_word.h"

#include <string>

// A domain word as the back office stored it: its value when the text names one, otherwise the
// text itself, kept so that it is written back as it came (a status or discount type this
// terminal does not know yet must survive the next write of the order). The text is read and
// written only where JSON is; everything else compares the value.
template <class E>
class StoredWord {
public:
    StoredWord(E value) : m_value(value) { }

    // The value a stored text names (exact letter case), else the text kept as it stands.
    static StoredWord fromStored(const QString& text)
    {
        StoredWord word(fromText<E>(text));
        if (!word.m_value)
            word.m_other = text;
        return word;
    }

    // None for none.
    static std::optional<StoredWord> fromStored(const std::optional<QString>& text)
    {
        return text ? std::optional<StoredWord>(fromStored(*text)) : std::nullopt;
    }

    // None for a text no value has.
    std::optional<E> value() const { return m_value; }
    // The text to write: the value's own, or the unknown text as it came.
    QString text() const { return m_value ? toText(*m_value) : m_other; }
    std::string toStdString() const { return text().toStdString(); }

    bool operator==(E value) const { return m_value == value; }
    bool operator==(const StoredWord&) const = default;

private:
    explicit StoredWord(std::optional<E> value) : m_value(value) { }

    std::optional<E> m_value;
    QString m_other;
};
