#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "models/record_error.h"

// Keys tried in order; a later key is consulted only when every earlier one is absent or null.
using JsonKeys = std::initializer_list<std::string_view>;

// Field readers shared by the back-office records, the layout records, the order objects and the
// printed documents. Absent and null values give std::nullopt (the caller supplies the field's
// default). The strict readers throw RecordError on a value of the wrong JSON kind; the lenient
// ones never throw.
//
// Every JSON number becomes a C++ number through the checked conversions below: a number that is
// not finite or beyond largestReal, has a fraction where a whole number is wanted, or lies outside the target's range
// is a value of the wrong kind (std::nullopt for lenient readers, RecordError for strict ones),
// never a cast.
class JsonRead {
public:
    using Json = nlohmann::ordered_json;

    // The largest real, either sign, that a record may hold: no price, amount, quantity or rate a
    // till handles comes near it, and up to it a sum of many lines still keeps its cents (2^53
    // cents is about 9e13 dollars). A real beyond it (1e308, an overflow read as infinity) does
    // not fit, like a fraction where a whole number is wanted.
    static constexpr double largestReal = 1e12;

    // How a whole-number target takes a JSON number.
    enum class Whole {
        integer, // a JSON integer only: 5.0 is a real, not a whole number
        cut,     // any JSON number, its fraction cut toward zero
    };

    // The number as T (int, qint64 or double), or std::nullopt when `value` is no JSON number or
    // the number does not fit T by the rules above.
    template <class T>
    static std::optional<T> checkedNumber(const Json& value, Whole rule = Whole::integer);
    // As checkedNumber, but a value that does not fit throws RecordError naming `key`.
    template <class T>
    static T number(const Json& value, std::string_view key, Whole rule = Whole::integer)
    {
        if (const std::optional<T> v = checkedNumber<T>(value, rule))
            return *v;
        failNumber(key, value, std::is_same_v<T, double> ? 0 : std::is_same_v<T, int> ? 32 : 64, rule);
    }

    // The value under the first key that is present and not null, or nullptr.
    static const Json* find(const Json& object, JsonKeys keys, std::string_view* foundKey = nullptr);
    // Throws unless `value` is a JSON object; `record` names the record for the message.
    static void requireObject(const Json& value, std::string_view record);

    // What the kind readers below do with a value of another kind than theirs, a number that
    // does not fit included.
    enum class Mode {
        strict,  // throws RecordError naming the key
        lenient, // std::nullopt, as for an absent or null value: one odd field never hides a record
    };

    // Kinds: a JSON whole number, any JSON number cut toward zero (it must still fit an int), a
    // finite JSON number, a JSON string, true or false.
    static std::optional<int> whole(const Json& object, JsonKeys keys, Mode mode = Mode::strict);
    static std::optional<int> cutWhole(const Json& object, JsonKeys keys, Mode mode = Mode::strict);
    static std::optional<double> real(const Json& object, JsonKeys keys, Mode mode = Mode::strict);
    static std::optional<QString> text(const Json& object, JsonKeys keys, Mode mode = Mode::strict);
    static std::optional<bool> flag(const Json& object, JsonKeys keys, Mode mode = Mode::strict);

    // Whatever the value is, its text form (see textForm); optionally trimmed.
    static std::optional<QString> anyText(const Json& object, JsonKeys keys, bool trimmed = false);
    // A number in its decimal form ("5.0" stays "5.0"), true/false, a string unchanged, anything
    // else as compact JSON.
    static QString textForm(const Json& value);

    // Lenient numbers: a JSON whole number unchanged (a JSON real for realOrText), otherwise the
    // text form parsed; std::nullopt when absent or not parseable. realOrText throws RecordError
    // for a number beyond largestReal, written as a number or as text.
    static std::optional<int> wholeOrText(const Json& object, JsonKeys keys);
    static std::optional<double> realOrText(const Json& object, JsonKeys keys);
    // A decimal whole number with an optional sign and surrounding blanks; "5.0" does not parse.
    static std::optional<int> parseWhole(const QString& text);
    static std::optional<double> parseReal(const QString& text);

    // A code field: a number cut toward zero; a text compared in lower case with `names`, else
    // parsed as a decimal whole number (0 when it does not parse); anything else, a number out of
    // int's range included, 0.
    static std::optional<int> code(const Json& object, JsonKeys keys,
                                   std::initializer_list<std::pair<std::string_view, int>> names);

    // A JSON array of numbers, each cut toward zero and within int's range.
    static QList<int> wholeList(const Json& object, JsonKeys keys);
    // A JSON array of JSON whole numbers only.
    static QList<int> strictWholeList(const Json& object, JsonKeys keys);

    // A JSON array of JSON objects, each read with T::fromJson.
    template <class T>
    static QList<T> objectList(const Json& object, JsonKeys keys)
    {
        std::string_view key;
        const Json* value = find(object, keys, &key);
        QList<T> out;
        if (!value)
            return out;
        if (!value->is_array())
            fail(key, "a list", *value);
        out.reserve(qsizetype(value->size()));
        for (const Json& element : *value) {
            if (!element.is_object())
                fail(key, "a list of objects", element);
            out.append(T::fromJson(element));
        }
        return out;
    }

    // ISO-8601 date or date and time. With a zone the result is a UTC instant, without one a time
    // of the machine's zone; std::nullopt when the text does not parse.
    static std::optional<QDateTime> parseIsoDateTime(const QString& text);
    // Date text that must be a JSON string: `lenient` gives std::nullopt for an unparseable text,
    // otherwise that throws.
    static std::optional<QDateTime> isoDate(const Json& object, JsonKeys keys, bool lenient);
    // A business-clock date (DateHelper::parseUtcToTz7 of the text form). With `textOnly` a value
    // that is not a JSON string throws.
    static std::optional<QDateTime> businessDate(const Json& object, JsonKeys keys, bool textOnly);

    [[noreturn]] static void fail(std::string_view key, std::string_view expected, const Json& got);

private:
    // bits: 0 for a real target, else the width of the whole-number target.
    [[noreturn]] static void failNumber(std::string_view key, const Json& got, int bits, Whole rule);
};

template <>
std::optional<qint64> JsonRead::checkedNumber<qint64>(const Json& value, Whole rule);
template <>
std::optional<int> JsonRead::checkedNumber<int>(const Json& value, Whole rule);
template <>
std::optional<double> JsonRead::checkedNumber<double>(const Json& value, Whole rule);
