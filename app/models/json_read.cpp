/*
 * Turns the fields of a parsed JSON record into checked C++ values. The field readers first look
 * the value up through find, which passes over nulls, and answer "absent" with std::nullopt or an
 * empty list. What is found is then converted: JSON numbers go through the checkedNumber
 * specialisations or the same limits, and texts through textForm and the parsers. A strict
 * mismatch ends in an exception that names the key found. Calls are independent of each other, as
 * nothing is kept between them but two compiled patterns.
 */
#include "models/json_read.h"

#include "shell/date_helper.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {
using Json = nlohmann::ordered_json;

// The views returned point at string literals, so they stay valid after `value` is gone.
std::string_view kindName(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a truth value";
    case Json::value_t::string: return "a text";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "a whole number";
    case Json::value_t::number_float: return "a real number";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "another kind of value";
    }
}

// The bounds of qint64 as reals: -2^63 is exact, and every real below 2^63 fits.
constexpr double kInt64Low = -9223372036854775808.0;
constexpr double kInt64High = 9223372036854775808.0;

// A refused number is quoted by its digits, since its size or fraction is the reason for the
// refusal; for another kind only the kind is named.
std::string numberText(const Json& value) { return value.is_number() ? value.dump() : std::string(kindName(value)); }
} // namespace

// The base of the whole-number conversions: the int version narrows this one's result.
template <>
std::optional<qint64> JsonRead::checkedNumber<qint64>(const Json& value, Whole rule)
{
    // The unsigned case comes first because is_number_integer() is also true for unsigned values.
    // 9223372036854775808 is held as unsigned, and read straight as a qint64 it would wrap to a
    // negative number.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(v);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (!value.is_number_float() || rule != Whole::cut)
        return std::nullopt;
    // The fraction goes before the range is checked: 5.9 becomes 5 and -5.9 becomes -5.
    const double v = std::trunc(value.get<double>());
    // The upper test is >= because the largest qint64, 2^63 - 1, has no exact double: 2^63 itself
    // is the first real that does not fit. Casting a real outside the range would be undefined
    // behaviour.
    if (!std::isfinite(v) || v < kInt64Low || v >= kInt64High)
        return std::nullopt;
    return qint64(v);
}

template <>
std::optional<int> JsonRead::checkedNumber<int>(const Json& value, Whole rule)
{
    const std::optional<qint64> v = checkedNumber<qint64>(value, rule);
    // Narrowing is checked after the cut, so under Whole::cut 2147483647.9 still gives 2147483647,
    // while 2147483648.0 is refused.
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*v);
}

// The rule plays no part for a real target. JSON whole numbers are accepted too, and both limits
// are inclusive: 1e12 passes.
template <>
std::optional<double> JsonRead::checkedNumber<double>(const Json& value, Whole)
{
    if (!value.is_number())
        return std::nullopt;
    const double v = value.get<double>();
    if (!std::isfinite(v) || std::abs(v) > largestReal)
        return std::nullopt;
    return v;
}

// Words the error from the target's width and rule, so the message states the range that was
// missed and not just the kind.
void JsonRead::failNumber(std::string_view key, const Json& got, int bits, Whole rule)
{
    std::string expected = bits == 0 ? "a number within -1e12..1e12"
        : rule == Whole::cut         ? "a number"
                                     : "a whole number";
    if (bits != 0)
        expected += bits == 32 ? " within -2147483648..2147483647" : " within the 64-bit range";
    std::string message = "Record field \"";
    message += key;
    message += "\": expected ";
    message += expected;
    message += ", got ";
    message += numberText(got);
    throw RecordError(message);
}

void JsonRead::fail(std::string_view key, std::string_view expected, const Json& got)
{
    std::string message = "Record field \"";
    message += key;
    message += "\": expected ";
    message += expected;
    message += ", got ";
    message += kindName(got);
    throw RecordError(message);
}

// The outer loop runs over the keys, so their order decides and not the order of the members: with
// keys "name", "customerName", the object {"customerName":"A","name":"B"} gives "B". The pointer
// refers into `object` and must not outlive it or a change to it. `foundKey` is set only on
// success and views the caller's own key text.
const JsonRead::Json* JsonRead::find(const Json& object, JsonKeys keys, std::string_view* foundKey)
{
    if (!object.is_object())
        return nullptr;
    // Compared in place: a key made into a std::string for find() costs an allocation per field
    // of every record, which long catalogue replies feel.
    const Json::object_t& members = object.get_ref<const Json::object_t&>();
    for (std::string_view key : keys) {
        for (const auto& [name, value] : members) {
            if (name != key)
                continue;
            // Leaves only the member loop: a null under this key sends the search on to the next
            // key.
            if (value.is_null())
                break;
            if (foundKey)
                *foundKey = key;
            return &value;
        }
    }
    return nullptr;
}

void JsonRead::requireObject(const Json& value, std::string_view record)
{
    if (value.is_object())
        return;
    std::string message(record);
    message += ": expected an object, got ";
    message += kindName(value);
    throw RecordError(message);
}

std::optional<int> JsonRead::whole(const Json& object, JsonKeys keys, Mode mode)
{
    std::string_view key;
    const Json* value = find(object, keys, &key);
    if (!value)
        return std::nullopt;
    // Lenient mode turns a number that does not fit into the same std::nullopt as an absent field,
    // so the caller can't tell the two apart.
    if (mode == Mode::lenient)
        return checkedNumber<int>(*value);
    return number<int>(*value, key);
}

std::optional<int> JsonRead::cutWhole(const Json& object, JsonKeys keys, Mode mode)
{
    std::string_view key;
    const Json* value = find(object, keys, &key);
    if (!value)
        return std::nullopt;
    // Differs from whole() in the rule alone: 2.7 gives 2 here, where whole() throws or answers
    // std::nullopt.
    if (mode == Mode::lenient)
        return checkedNumber<int>(*value, Whole::cut);
    return number<int>(*value, key, Whole::cut);
}

std::optional<double> JsonRead::real(const Json& object, JsonKeys keys, Mode mode)
{
    std::string_view key;
    const Json* value = find(object, keys, &key);
    if (!value)
        return std::nullopt;
    if (mode == Mode::lenient)
        return checkedNumber<double>(*value);
    // The kind is tested on its own so that a text is reported as "expected a number", while a
    // number that is too large gets the message with the limits from number().
    if (!value->is_number())
        fail(key, "a number", *value);
    return number<double>(*value, key);
}

std::optional<QString> JsonRead::text(const Json& object, JsonKeys keys, Mode mode)
{
    std::string_view key;
    const Json* value = find(object, keys, &key);
    if (!value)
        return std::nullopt;
    if (!value->is_string()) {
        if (mode == Mode::lenient)
            return std::nullopt;
        // fail never returns, so past this block the value is certainly a string, which get_ref
        // below requires.
        fail(key, "a text", *value);
    }
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<bool> JsonRead::flag(const Json& object, JsonKeys keys, Mode mode)
{
    std::string_view key;
    const Json* value = find(object, keys, &key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean()) {
        if (mode == Mode::lenient)
            return std::nullopt;
        fail(key, "true or false", *value);
    }
    return value->get<bool>();
}

QString JsonRead::textForm(const Json& value)
{
    // A string is taken directly because dump() would put quotes around it and escape its
    // characters.
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(value.dump());
}

// Nulls never reach textForm, since find skips them, so a null field reads as absent and not as
// the text "null".
std::optional<QString> JsonRead::anyText(const Json& object, JsonKeys keys, bool trimmed)
{
    const Json* value = find(object, keys);
    if (!value)
        return std::nullopt;
    const QString s = textForm(*value);
    return trimmed ? s.trimmed() : s;
}

// The pattern settles the form and toInt the range: "+12" gives 12, "12a" fails the pattern, and
// "2147483648" passes it but overflows, which leaves `ok` false.
std::optional<int> JsonRead::parseWhole(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<double> JsonRead::parseReal(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) && std::abs(v) <= largestReal ? std::optional<double>(v) : std::nullopt;
}

std::optional<int> JsonRead::wholeOrText(const Json& object, JsonKeys keys)
{
    const Json* value = find(object, keys);
    if (!value)
        return std::nullopt;
    // Only JSON integers take this branch. A real such as 5.0 goes on as the text "5.0", which
    // parseWhole refuses, so it reads as absent. An integer beyond int's range also gives
    // std::nullopt and does not throw.
    if (value->is_number_integer())
        return checkedNumber<int>(*value);
    return parseWhole(textForm(*value));
}

// Does not call parseReal, whose std::nullopt would merge two cases kept apart here: "abc" is
// absent, but "2e12" throws.
std::optional<double> JsonRead::realOrText(const Json& object, JsonKeys keys)
{
    std::string_view key;
    const Json* value = find(object, keys, &key);
    if (!value)
        return std::nullopt;
    // A text that is no number reads as absent; a number, written as one or as text, that no
    // till holds is refused as a strict field is, never read as the field's default.
    double v = 0;
    if (value->is_number()) {
        v = value->get<double>();
    } else {
        const QString t = textForm(*value).trimmed();
        bool ok = false;
        v = t.toDouble(&ok);
        if (t.isEmpty() || !ok)
            return std::nullopt;
    }
    if (!std::isfinite(v) || std::abs(v) > largestReal)
        failNumber(key, *value, 0, Whole::integer);
    return v;
}

// std::nullopt means the field is absent or null; a value that is present but not recognised gives
// 0.
std::optional<int> JsonRead::code(const Json& object, JsonKeys keys,
                                  std::initializer_list<std::pair<std::string_view, int>> names)
{
    const Json* value = find(object, keys);
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return checkedNumber<int>(*value, Whole::cut).value_or(0);
    if (!value->is_string())
        return 0;
    // Only the incoming text is lowered, so the entries in `names` must be in lower case to match.
    const QString lower = QString::fromStdString(value->get_ref<const std::string&>()).toLower();
    for (const auto& [name, code] : names)
        if (lower == QLatin1String(name.data(), qsizetype(name.size())))
            return code;
    return parseWhole(lower).value_or(0);
}

// An absent field gives an empty list, but one bad element refuses the whole list. [1.9, -1.9]
// reads as 1 and -1.
QList<int> JsonRead::wholeList(const Json& object, JsonKeys keys)
{
    std::string_view key;
    const Json* value = find(object, keys, &key);
    QList<int> out;
    if (!value)
        return out;
    if (!value->is_array())
        fail(key, "a list", *value);
    for (const Json& element : *value) {
        // Checked before number() so that the message speaks of the list; number() then reports
        // only elements outside int's range.
        if (!element.is_number())
            fail(key, "a list of numbers", element);
        out.append(number<int>(element, key, Whole::cut));
    }
    return out;
}

QList<int> JsonRead::strictWholeList(const Json& object, JsonKeys keys)
{
    std::string_view key;
    const Json* value = find(object, keys, &key);
    QList<int> out;
    if (!value)
        return out;
    if (!value->is_array())
        fail(key, "a list", *value);
    for (const Json& element : *value) {
        // Tests for an integer, not just a number, so [2.0] throws here although wholeList reads
        // it as 2.
        if (!element.is_number_integer())
            fail(key, "a list of whole numbers", element);
        out.append(number<int>(element, key));
    }
    return out;
}

// Groups 1 to 3 hold the date, 4 to 7 the time and its fraction, 8 the whole zone, 9 to 11 the
// sign, hours and minutes of an offset. The separators are optional: for "20240501" the year first
// takes six digits, then gives back two so that month and day can match.
std::optional<QDateTime> JsonRead::parseIsoDateTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // A group that took no part is captured as empty and converts to 0, so a date alone means
    // midnight.
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    // Padding and then keeping three digits reads the fraction as milliseconds: "5" becomes "500",
    // "123456" becomes "123", and no fraction becomes "000".
    const int millis = (m.captured(7) + QStringLiteral("000")).left(3).toInt();
    // Hour 24 is accepted only as exactly 24:00:00. It is added to the date as 86400 seconds and
    // lands on the next day's midnight; a QTime could not hold it.
    if (!date.isValid() || hour > 24 || minute > 59 || second > 59 || (hour == 24 && (minute || second || millis)))
        return std::nullopt;
    const qint64 secs = hour * 3600 + minute * 60 + second;
    if (m.captured(8).isEmpty())
        return QDateTime(date, QTime(0, 0), Qt::LocalTime).addSecs(secs).addMSecs(millis);
    QDateTime utc = QDateTime(date, QTime(0, 0), Qt::UTC).addSecs(secs).addMSecs(millis);
    // With "Z" group 9 is empty and the time is UTC already. Otherwise the offset is taken off:
    // 07:00 at +07:00 loses 25200 seconds and becomes 00:00 UTC, while a "-" sign adds.
    if (!m.captured(9).isEmpty()) {
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        const int offset = m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60;
        utc = utc.addSecs(-sign * offset);
    }
    return utc;
}

// `lenient` covers only a text that does not parse; a value that is not a string throws either
// way.
std::optional<QDateTime> JsonRead::isoDate(const Json& object, JsonKeys keys, bool lenient)
{
    std::string_view key;
    const Json* value = find(object, keys, &key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        fail(key, "a date text", *value);
    const auto parsed = parseIsoDateTime(textForm(*value));
    if (!parsed && !lenient)
        throw RecordError("Record field \"" + std::string(key) + "\": not a date: " + value->get<std::string>());
    return parsed;
}

// Without `textOnly` a number or other value is handed to the date parser in its text form.
std::optional<QDateTime> JsonRead::businessDate(const Json& object, JsonKeys keys, bool textOnly)
{
    std::string_view key;
    const Json* value = find(object, keys, &key);
    if (!value)
        return std::nullopt;
    if (textOnly && !value->is_string())
        fail(key, "a date text", *value);
    return DateHelper::parseUtcToTz7(textForm(*value));
}
