/*
 * Turns a JSON settings reply into typed values and, through the read() overloads, into fields
 * plus a queue of preference changes. Every typed getter finds its value by key, checks its JSON
 * kind and raises on a mismatch, while absence is an ordinary empty result. Nothing reaches the
 * preference store until flushInto() hands the queue over, so it has to be called after the reads.
 */
#include "state/terminal_settings/system_settings_reply.h"

#include "shell/log_categories.h"
#include "state/preference_store/preference_store.h"

#include <cctype>
#include <stdexcept>
#include <string>
#include <utility>

namespace {
using Json = nlohmann::ordered_json;

// The value under the camel-case key, else under the PascalCase one; null counts as absent.
const Json* present(const Json& reply, const char* key, bool pascal)
{
    // A null here does not end the search: with "taxType" null and "TaxType" holding "Exclusive",
    // the second is answered. A reply that is not an object finds nothing under either key.
    auto it = reply.find(key);
    if (it != reply.end() && !it->is_null())
        return &*it;
    if (!pascal)
        return nullptr;
    std::string upper = key;
    // Only the first letter changes. The cast is needed because toupper() is undefined for
    // negative char values.
    upper[0] = char(std::toupper(static_cast<unsigned char>(upper[0])));
    it = reply.find(upper);
    if (it != reply.end() && !it->is_null())
        return &*it;
    return nullptr;
}

[[noreturn]] void wrongType(const char* key, const char* wanted, const Json& value)
{
    throw std::runtime_error(std::string("Setting \"") + key + "\" must be " + wanted + ", got " + value.type_name());
}

// The value present under `key`, or none; raises when it is not of the kind `fits` accepts.
template <class Fits>
const Json* checked(const Json& reply, const char* key, bool pascal, const char* wanted, Fits fits)
{
    const Json* v = present(reply, key, pascal);
    if (v && !fits(*v))
        wrongType(key, wanted, *v);
    return v;
}
} // namespace

std::optional<QString> SystemSettingsReply::text(const char* key, bool pascal) const
{
    const Json* v = checked(m_reply, key, pascal, "a text", [](const Json& j) { return j.is_string(); });
    if (!v)
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

std::optional<qint64> SystemSettingsReply::whole(const char* key) const
{
    const Json* v = checked(m_reply, key, true, "a whole number", [](const Json& j) { return j.is_number_integer(); });
    if (!v)
        return std::nullopt;
    return JsonRead::number<qint64>(*v, key);
}

std::optional<int> SystemSettingsReply::integer(const char* key, JsonRead::Whole rule) const
{
    // The plain integer rule refuses 2.0 as well as 2.5, since JSON keeps both as floating point.
    // Any other rule lets them past this check and leaves the fraction to JsonRead::number().
    const bool cut = rule != JsonRead::Whole::integer;
    const Json* v = checked(m_reply, key, true, cut ? "a number" : "a whole number",
                            [cut](const Json& j) { return cut ? j.is_number() : j.is_number_integer(); });
    if (!v)
        return std::nullopt;
    return JsonRead::number<int>(*v, key, rule);
}

std::optional<double> SystemSettingsReply::number(const char* key) const
{
    const Json* v = checked(m_reply, key, true, "a number", [](const Json& j) { return j.is_number(); });
    if (!v)
        return std::nullopt;
    return JsonRead::number<double>(*v, key); // a rate or an amount no till holds is refused
}

std::optional<bool> SystemSettingsReply::flag(const char* key) const
{
    const Json* v = checked(m_reply, key, true, "a truth value", [](const Json& j) { return j.is_boolean(); });
    if (!v)
        return std::nullopt;
    return v->get<bool>();
}

std::optional<QStringList> SystemSettingsReply::texts(const char* key) const
{
    const Json* v = checked(m_reply, key, false, "a list of texts", [](const Json& j) { return j.is_array(); });
    if (!v)
        return std::nullopt;
    QStringList names;
    for (const Json& e : *v) {
        // One element of another kind refuses the whole list, and the error names that element's
        // type. An empty list is a value, not an absence.
        if (!e.is_string())
            wrongType(key, "a list of texts", e);
        names << QString::fromStdString(e.get<std::string>());
    }
    return names;
}

// The kind is checked before anything is assigned, so a wrong value leaves this field and the
// batch untouched; settings read earlier stay in both.
void SystemSettingsReply::read(const char* key, QString& field, Pref pref, bool pascal)
{
    if (auto v = text(key, pascal)) {
        field = *v;
        change(pref, *v);
    }
}

void SystemSettingsReply::read(const char* key, int& field, Pref pref, JsonRead::Whole rule)
{
    if (auto v = integer(key, rule)) {
        field = *v;
        // Widened because whole numbers are held in a preference value as qint64.
        change(pref, qint64(*v));
    }
}

void SystemSettingsReply::read(const char* key, double& field, Pref pref)
{
    if (auto v = number(key)) {
        field = *v;
        change(pref, *v);
    }
}

void SystemSettingsReply::read(const char* key, bool& field, Pref pref)
{
    if (auto v = flag(key)) {
        field = *v;
        change(pref, *v);
    }
}

QString SystemSettingsReply::flushInto(TerminalSettings& settings)
{
    // The batch is emptied before the write is tried, so changes that fail to be written are not
    // repeated by the next flush.
    const QList<TerminalSettings::Change> changes = std::exchange(m_changes, {});
    if (changes.isEmpty())
        return {};
    try {
        settings.apply(changes);
    } catch (const PreferenceError& error) {
        qCWarning(lcState).noquote() << QStringLiteral("The settings read are kept for this session only: ")
                + error.text();
        return error.text();
    }
    return {};
}
