#pragma once

#include "models/json_read.h"
#include "models/json_write.h"
#include "models/stored_word.h"

#include <QString>
#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

// Raised when a stored record holds a value of the wrong JSON type. Readers are lenient about
// what is missing (a missing key or null takes the default) and strict about what is there.
class RecordTypeError : public RecordError {
public:
    RecordTypeError(const std::string& key, const std::string& expected)
        : RecordError("type error: \"" + key + "\" must be " + expected)
    { }
};

// The values a numeric layout field may hold. A stored number outside them (1e300, a negative
// font size) is refused like a value of the wrong type, so no renderer ever sizes a font or a
// feed from it.
struct NumberRange {
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();

    bool holds(double value) const { return value >= low && value <= high; }
};

// Generous bounds for what the layout records size on paper.
namespace LayoutRange {
inline constexpr NumberRange fontSize{1, 400};
inline constexpr NumberRange barHeight{0, 400};
inline constexpr NumberRange blankLines{0, 50};
} // namespace LayoutRange

// A field that the record keeps as a domain word and JSON as its text: read and written through
// the word's own conversions.
template <class R>
struct RecordWordAccess {
    QString (*get)(const R&);
    void (*set)(R&, const QString&);
};

template <class>
struct StoredWordMember;
template <class R, class E>
struct StoredWordMember<StoredWord<E> R::*> {
    using Record = R;
    using Word = StoredWord<E>;
};

// The access to a field kept as a StoredWord: a word this terminal does not know is written back
// as it was read.
template <auto member>
RecordWordAccess<typename StoredWordMember<decltype(member)>::Record> storedWordAccess()
{
    using R = typename StoredWordMember<decltype(member)>::Record;
    using W = typename StoredWordMember<decltype(member)>::Word;
    return {[](const R& record) { return (record.*member).text(); },
            [](R& record, const QString& text) { record.*member = W::fromStored(text); }};
}

// One field of a flat record and the JSON key it is written under. The order of a record's
// field table is the key order of its JSON text.
template <class R>
struct RecordField {
    enum Kind { text, word, truth, real, whole, wholeTruncated };
    const char* key;
    Kind kind;
    std::variant<QString R::*, bool R::*, double R::*, qint64 R::*, RecordWordAccess<R>> member;
    NumberRange range{}; // numbers only
};

// The field-table machinery shared by the flat records (layout records, printer locations).
class RecordJson {
public:
    // Reads every field present in json into record; fields that are missing or null keep the
    // value record already holds (the caller starts from the defaults). Unknown keys are ignored.
    // `whole` takes integers only; `wholeTruncated` takes any number and drops the fraction.
    template <class R, std::size_t N>
    static void readFields(R& record, const nlohmann::ordered_json& json, const std::array<RecordField<R>, N>& fields)
    {
        if (!json.is_object())
            throw RecordTypeError("(record)", "an object");
        for (const auto& f : fields) {
            const auto it = json.find(std::string(f.key));
            if (it == json.end() || it->is_null())
                continue;
            const nlohmann::ordered_json& v = *it;
            // The range is checked on the JSON number itself, before any conversion to an integer.
            // A number beyond what a record may hold is out of the field's range like any other.
            if (v.is_number() && f.kind != RecordField<R>::text && f.kind != RecordField<R>::word
                && f.kind != RecordField<R>::truth) {
                const std::optional<double> n = JsonRead::checkedNumber<double>(v);
                if (!n || !f.range.holds(*n))
                    throw RecordTypeError(f.key, rangeText(f.range));
            }
            switch (f.kind) {
            case RecordField<R>::text:
                if (!v.is_string())
                    throw RecordTypeError(f.key, "a string");
                record.*std::get<QString R::*>(f.member) = QString::fromStdString(v.get<std::string>());
                break;
            case RecordField<R>::word:
                if (!v.is_string())
                    throw RecordTypeError(f.key, "a string");
                std::get<RecordWordAccess<R>>(f.member).set(record, QString::fromStdString(v.get<std::string>()));
                break;
            case RecordField<R>::truth:
                if (!v.is_boolean())
                    throw RecordTypeError(f.key, "true or false");
                record.*std::get<bool R::*>(f.member) = v.get<bool>();
                break;
            case RecordField<R>::real:
                if (!v.is_number())
                    throw RecordTypeError(f.key, "a number");
                record.*std::get<double R::*>(f.member) = JsonRead::number<double>(v, f.key);
                break;
            case RecordField<R>::whole:
                if (!v.is_number_integer())
                    throw RecordTypeError(f.key, "a whole number");
                record.*std::get<qint64 R::*>(f.member) = JsonRead::number<qint64>(v, f.key);
                break;
            case RecordField<R>::wholeTruncated:
                if (!v.is_number())
                    throw RecordTypeError(f.key, "a number");
                record.*std::get<qint64 R::*>(f.member) = JsonRead::number<qint64>(v, f.key, JsonRead::Whole::cut);
                break;
            }
        }
    }

    static std::string rangeText(const NumberRange& range)
    {
        return "a number from " + nlohmann::ordered_json(range.low).dump() + " to "
            + nlohmann::ordered_json(range.high).dump();
    }

    template <class R, std::size_t N>
    static nlohmann::ordered_json writeFields(const R& record, const std::array<RecordField<R>, N>& fields)
    {
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        for (const auto& f : fields) {
            switch (f.kind) {
            case RecordField<R>::text: json[f.key] = (record.*std::get<QString R::*>(f.member)).toStdString(); break;
            case RecordField<R>::word:
                json[f.key] = std::get<RecordWordAccess<R>>(f.member).get(record).toStdString();
                break;
            case RecordField<R>::truth: json[f.key] = record.*std::get<bool R::*>(f.member); break;
            case RecordField<R>::real: json[f.key] = record.*std::get<double R::*>(f.member); break;
            case RecordField<R>::whole:
            case RecordField<R>::wholeTruncated: json[f.key] = record.*std::get<qint64 R::*>(f.member); break;
            }
        }
        return json;
    }

    // Compact JSON text: no blanks, non-ASCII characters as they are, reals with a decimal point.
    static QString dumpCompact(const nlohmann::ordered_json& json) { return JsonWrite::compactText(json); }

    // Parses text as one JSON object; nullopt for anything else. Never throws.
    static std::optional<nlohmann::ordered_json> parseObject(const QString& text)
    {
        if (text.isEmpty())
            return std::nullopt;
        auto json = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
        if (json.is_discarded() || !json.is_object())
            return std::nullopt;
        return json;
    }

    // A layout record read from stored text; nullopt when the text is no object or a value has the
    // wrong kind, so the caller keeps the record it has.
    template <class Record>
    static std::optional<Record> recordFromString(const QString& text)
    {
        const auto json = parseObject(text);
        if (!json)
            return std::nullopt;
        try {
            return Record::fromJson(*json);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
};
