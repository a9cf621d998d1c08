#pragma once

#include "models/json_read.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

// The back office's system settings as the terminal reads them: a value under its camel-case key,
// else under its PascalCase one (null counts as absent), of the kind it must be, or an error
// naming the key. What is read into a field joins one batch of preference changes, written by
// flushInto(); the parts that own the fields read their own (TerminalSettings, StoreProfile).
class SystemSettingsReply {
public:
    using Json = nlohmann::ordered_json;
    using Pref = TerminalSettings::Pref;

    // `reply` must outlive this reader.
    explicit SystemSettingsReply(const Json& reply) : m_reply(reply) { }

    // Each raises std::runtime_error for a value of another kind; `pascal` false reads the
    // camel-case key alone.
    std::optional<QString> text(const char* key, bool pascal = true) const;
    std::optional<qint64> whole(const char* key) const;
    std::optional<int> integer(const char* key, JsonRead::Whole rule = JsonRead::Whole::integer) const;
    std::optional<double> number(const char* key) const;
    std::optional<bool> flag(const char* key) const;
    // A list of texts under the camel-case key alone.
    std::optional<QStringList> texts(const char* key) const;

    // A value present sets `field` and joins the batch under `pref`; an absent one leaves both.
    void read(const char* key, QString& field, Pref pref, bool pascal = true);
    void read(const char* key, int& field, Pref pref, JsonRead::Whole rule = JsonRead::Whole::integer);
    void read(const char* key, double& field, Pref pref);
    void read(const char* key, bool& field, Pref pref);
    // A change of the caller's own making (a value stored otherwise than it was read, a removal).
    void change(Pref pref, std::optional<PreferenceValue> value) { m_changes.append({pref, std::move(value)}); }

    // Writes the batch so far in one replacement of the preference file (nothing when it is
    // empty) and starts a new one. A file that cannot be written raises nothing: the values
    // read stay in their fields, and the reason is answered (empty when written).
    QString flushInto(TerminalSettings& settings);

private:
    const Json& m_reply;
    QList<TerminalSettings::Change> m_changes;
};
