#pragma once

#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <variant>

// A failed open or write of the preference file, or a read that found a value of another kind
// than the one asked for.
class PreferenceError : public std::runtime_error {
public:
    explicit PreferenceError(const QString& message) : std::runtime_error(message.toStdString()) { }
    QString text() const { return QString::fromUtf8(what()); }
};

// One stored value: a text, a whole number, a real number, a truth value or a list of texts.
using PreferenceValue = std::variant<QString, qint64, double, bool, QStringList>;

// The terminal's local settings: typed values under text keys, kept in one JSON file
// ("preferences.json") in a folder given by the caller. Reads answer from memory; every write
// replaces the whole file atomically and proven on disk (LocalFile::writeWhole), so a crash or a
// full disk leaves the old or the new file, never half of one. The file is written by a thread
// of its own (PreferenceWriter, shared by every store of the path); a write outside a burst waits
// for it, so its caller learns the outcome, while a burst (holdWrites) lets memory lead and
// writes the file once, when it ends, without waiting. A read tells an absent key
// (std::nullopt) from an empty value, and a value of another kind raises PreferenceError rather
// than being converted.
//
// On disk each key holds its JSON value: a string, an integer, a real (written with a decimal
// point, so 4000.0 stays real), true/false, or an array of strings.
class PreferenceStore {
public:
    using Json = nlohmann::ordered_json;
    enum class Kind { text, whole, real, truth, textList };

    explicit PreferenceStore(QString folder);
    // Writes what a burst left in memory and waits until the file holds it.
    ~PreferenceStore();
    PreferenceStore(PreferenceStore&&) noexcept = default;
    PreferenceStore& operator=(PreferenceStore&&) noexcept = default;
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    struct State;
    // While one is held, writes change memory only (a read sees them at once) and raise nothing;
    // when the last one ends, the whole file is queued once and written off the caller's thread.
    // It may outlive its store: the file is still written when it ends.
    class Burst {
    public:
        explicit Burst(std::shared_ptr<State> state);
        ~Burst() { end(); }
        Burst(Burst&& other) noexcept = default;
        Burst& operator=(Burst&&) = delete;
        Burst(const Burst&) = delete;
        Burst& operator=(const Burst&) = delete;
        // Ends it (once; later calls answer at once): the answer is empty once the file holds
        // what was set (or nothing was), else why it does not.
        QFuture<QString> end();

    private:
        std::shared_ptr<State> m_state;
    };
    [[nodiscard]] Burst holdWrites();

    QString folder() const;
    QString filePath() const;

    // Reads the file once (later calls do nothing); a missing file is an empty store. A file that
    // cannot be read or is not a JSON object is set aside ("preferences.json.bad", or the next
    // number after an earlier one) and the store starts empty; takeSetAside then answers that
    // path once.
    void open();
    bool isOpen() const;
    QString takeSetAside();

    bool contains(const QString& key) const;
    // The kind of the stored value; std::nullopt when absent or of no known kind.
    std::optional<Kind> kindOf(const QString& key) const;
    QStringList keys() const;

    // Absent: std::nullopt. Another kind: PreferenceError naming the key. A whole number asked
    // as real is refused too (the kinds are kept apart exactly as they were written).
    std::optional<QString> getText(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getReal(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<QStringList> getTextList(const QString& key) const;

    // Branch keys: key + "_" + the branch id ("1" when there is none). The branch reads try the
    // suffixed key first, then the plain key; the caller supplies the default.
    static QString branchSuffix(const std::optional<QString>& branchId);
    static QString branchKey(const QString& key, const std::optional<QString>& branchId);
    std::optional<QString> getBranchText(const QString& key, const QString& suffix) const;
    std::optional<qint64> getBranchInt(const QString& key, const QString& suffix) const;
    std::optional<double> getBranchReal(const QString& key, const QString& suffix) const;
    std::optional<bool> getBranchBool(const QString& key, const QString& suffix) const;

    // Writes raise PreferenceError when the file cannot be replaced; memory then keeps the old
    // values too, so what is read always matches what is on disk. In a burst they only change
    // memory; the file follows when it ends.
    void setText(const QString& key, const QString& value);
    void setInt(const QString& key, qint64 value);
    void setReal(const QString& key, double value);
    void setBool(const QString& key, bool value);
    void setTextList(const QString& key, const QStringList& value);
    void setValue(const QString& key, const PreferenceValue& value);
    void remove(const QString& key);
    // Several changes in one replacement of the file: all of them or none. A value of
    // std::nullopt removes the key.
    void apply(const QList<QPair<QString, std::optional<PreferenceValue>>>& changes);

    static Json toJson(const PreferenceValue& value);

private:
    void ensureOpen() const;
    const Json* find(const QString& key) const;

    std::shared_ptr<State> m;
};
