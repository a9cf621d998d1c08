/*
 * Keeps typed settings in one JSON document in memory and hands the whole document to a
 * PreferenceWriter after a change. The first read or write loads the file; reads then answer from
 * memory. Changes go through apply: outside a burst it waits for the write and puts the old
 * document back if that fails, within a burst it only marks memory as ahead, and the last burst to
 * end queues the file. Store and bursts share one State, so a burst can finish after its store is
 * gone.
 */
#include "state/preference_store/preference_store.h"

#include "models/json_read.h"
#include "state/local_file.h"
#include "state/preference_store/preference_writer.h"

#include <QDir>
#include <utility>

namespace {
const char* kindName(PreferenceStore::Kind kind)
{
    switch (kind) {
    case PreferenceStore::Kind::text: return "a text";
    case PreferenceStore::Kind::whole: return "a whole number";
    case PreferenceStore::Kind::real: return "a real number";
    case PreferenceStore::Kind::truth: return "a truth value";
    case PreferenceStore::Kind::textList: return "a list of texts";
    }
    return "a value";
}

std::optional<PreferenceStore::Kind> kindOfJson(const nlohmann::ordered_json& v)
{
    using Kind = PreferenceStore::Kind;
    if (v.is_string())
        return Kind::text;
    if (v.is_boolean())
        return Kind::truth;
    if (v.is_number_integer())
        return Kind::whole;
    if (v.is_number_float())
        return Kind::real;
    // An empty array counts as a list of texts; one element of another type, as in ["a", 1],
    // leaves the array without a kind.
    if (v.is_array()) {
        for (const auto& e : v)
            if (!e.is_string())
                return std::nullopt;
        return Kind::textList;
    }
    return std::nullopt;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }
} // namespace

// What a store and its bursts share: a burst may end after its store is gone.
struct PreferenceStore::State {
    // Members are initialised in declaration order, so path can use folder and writer can use
    // path; reordering those declarations would break this.
    explicit State(QString folderIn)
        : folder(std::move(folderIn)), path(QDir(folder).filePath(QStringLiteral("preferences.json"))),
          writer(PreferenceWriter::forPath(path))
    { }
    // Runs when the last owner lets go, be it the store or a burst, and waits there for the
    // writer.
    ~State()
    {
        queueIfBehind();
        writer->drain();
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    QByteArray text() const
    {
        const std::string dumped = document.dump(2);
        return QByteArray(dumped.data(), qsizetype(dumped.size()));
    }
    QFuture<QString> queueIfBehind()
    {
        if (!behind)
            return QtFuture::makeReadyFuture(QString());
        behind = false;
        return writer->queue(text());
    }

    const QString folder;
    const QString path;
    const std::shared_ptr<PreferenceWriter> writer;
    Json document = Json::object();
    bool open = false;
    QString setAside; // a damaged file set aside by open(), not yet reported
    int bursts = 0;
    bool behind = false; // memory holds what the file does not yet
};

PreferenceStore::PreferenceStore(QString folder) : m(std::make_shared<State>(std::move(folder))) { }

PreferenceStore::~PreferenceStore()
{
    // A burst held past its store's end (a sign-in cut short) still leaves nothing behind.
    if (m) {
        m->queueIfBehind();
        m->writer->drain();
    }
}

QString PreferenceStore::folder() const { return m->folder; }

QString PreferenceStore::filePath() const { return m->path; }

bool PreferenceStore::isOpen() const { return m->open; }

// Counts itself in. A move only hands m_state over and leaves the source empty, so the count stays
// right.
PreferenceStore::Burst::Burst(std::shared_ptr<State> state) : m_state(std::move(state)) { ++m_state->bursts; }

QFuture<QString> PreferenceStore::Burst::end()
{
    // Taking m_state out first makes a second end, or the destructor after it, find null and do
    // nothing. With two bursts held, the first end lowers the count from 2 to 1 and answers empty
    // at once; the second reaches 0 and queues the file.
    const std::shared_ptr<State> state = std::exchange(m_state, nullptr);
    if (!state || --state->bursts > 0)
        return QtFuture::makeReadyFuture(QString());
    return state->queueIfBehind();
}

PreferenceStore::Burst PreferenceStore::holdWrites() { return Burst(m); }

void PreferenceStore::open()
{
    if (m->open)
        return;
    // A file in real use holds a few tens of kilobytes (settings, layouts, cached lists); 8 MB is
    // far beyond any, and still read and parsed in well under a second.
    constexpr qint64 maxFileBytes = 8 * 1024 * 1024;
    const LocalFile::Contents contents = m->writer->read(maxFileBytes);
    if (contents.found == LocalFile::Contents::Found::nothing) {
        m->document = Json::object();
        m->open = true;
        return;
    }
    // A file that cannot be read as one JSON object (empty, cut short, garbage, not UTF-8, a
    // folder, link, pipe or oversized file in its place) is set aside and the store starts empty,
    // as on a new install: no local file may stop the terminal for good, and what was in it stays
    // for a person to see.
    std::optional<Json> parsed;
    if (contents.found == LocalFile::Contents::Found::bytes) {
        Json read = Json::parse(contents.bytes.constBegin(), contents.bytes.constEnd(), nullptr, false);
        // With exceptions turned off, a parse error gives a discarded value. Valid JSON that is
        // not an object, such as [1], is refused as well.
        if (!read.is_discarded() && read.is_object())
            parsed = std::move(read);
    }
    if (!parsed) {
        m->setAside = LocalFile::setAside(filePath());
        if (m->setAside.isEmpty())
            m->setAside = filePath();
        parsed = Json::object();
    }
    // Only memory changes here; open itself does not write a new file.
    m->document = std::move(*parsed);
    m->open = true;
}

QString PreferenceStore::takeSetAside() { return std::exchange(m->setAside, QString()); }

void PreferenceStore::ensureOpen() const
{
    // Opening fills the shared State and not the store object itself, so a const read can trigger
    // the load.
    if (!m->open)
        const_cast<PreferenceStore*>(this)->open();
}

const PreferenceStore::Json* PreferenceStore::find(const QString& key) const
{
    ensureOpen();
    const auto it = m->document.find(key.toStdString());
    if (it == m->document.end())
        return nullptr;
    // Points into the document: a later change can move or drop the value, so callers use it at
    // once and do not keep it.
    return &*it;
}

bool PreferenceStore::contains(const QString& key) const { return find(key) != nullptr; }

std::optional<PreferenceStore::Kind> PreferenceStore::kindOf(const QString& key) const
{
    const Json* v = find(key);
    // std::nullopt covers both an absent key and a value with no kind, such as null or an object;
    // contains tells them apart.
    return v ? kindOfJson(*v) : std::nullopt;
}

QStringList PreferenceStore::keys() const
{
    ensureOpen();
    QStringList out;
    for (auto it = m->document.begin(); it != m->document.end(); ++it)
        out.append(qs(it.key()));
    return out;
}

namespace {
[[noreturn]] void wrongKind(const QString& key, PreferenceStore::Kind wanted)
{
    throw PreferenceError(
        QStringLiteral("Preference \"%1\" is not %2").arg(key, QString::fromLatin1(kindName(wanted))));
}
} // namespace

std::optional<QString> PreferenceStore::getText(const QString& key) const
{
    const Json* v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        wrongKind(key, Kind::text);
    return qs(v->get<std::string>());
}

std::optional<qint64> PreferenceStore::getInt(const QString& key) const
{
    const Json* v = find(key);
    if (!v)
        return std::nullopt;
    const std::optional<qint64> whole = JsonRead::checkedNumber<qint64>(*v);
    if (!whole)
        wrongKind(key, Kind::whole);
    return whole;
}

std::optional<double> PreferenceStore::getReal(const QString& key) const
{
    const Json* v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->is_number_float())
        wrongKind(key, Kind::real);
    return v->get<double>();
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const
{
    const Json* v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        wrongKind(key, Kind::truth);
    return v->get<bool>();
}

std::optional<QStringList> PreferenceStore::getTextList(const QString& key) const
{
    const Json* v = find(key);
    if (!v)
        return std::nullopt;
    if (kindOfJson(*v) != Kind::textList)
        wrongKind(key, Kind::textList);
    QStringList out;
    for (const auto& e : *v)
        out.append(qs(e.get<std::string>()));
    return out;
}

QString PreferenceStore::branchSuffix(const std::optional<QString>& branchId)
{
    // Branch "7" gives "_7" and no branch gives "_1", so a key "tax" becomes "tax_7" or "tax_1".
    return QStringLiteral("_") + (branchId ? *branchId : QStringLiteral("1"));
}

QString PreferenceStore::branchKey(const QString& key, const std::optional<QString>& branchId)
{
    return key + branchSuffix(branchId);
}

std::optional<QString> PreferenceStore::getBranchText(const QString& key, const QString& suffix) const
{
    // The plain key is tried only when the suffixed one is absent. A suffixed value of another
    // kind throws and does not fall back. The other branch reads follow the same rule.
    if (auto v = getText(key + suffix))
        return v;
    return getText(key);
}

std::optional<qint64> PreferenceStore::getBranchInt(const QString& key, const QString& suffix) const
{
    if (auto v = getInt(key + suffix))
        return v;
    return getInt(key);
}

std::optional<double> PreferenceStore::getBranchReal(const QString& key, const QString& suffix) const
{
    if (auto v = getReal(key + suffix))
        return v;
    return getReal(key);
}

std::optional<bool> PreferenceStore::getBranchBool(const QString& key, const QString& suffix) const
{
    if (auto v = getBool(key + suffix))
        return v;
    return getBool(key);
}

PreferenceStore::Json PreferenceStore::toJson(const PreferenceValue& value)
{
    // One overload for each type in PreferenceValue, so no value changes kind on the way: true
    // stays a JSON truth value and 4000.0 a float.
    struct Visitor {
        Json operator()(const QString& v) const { return v.toStdString(); }
        Json operator()(qint64 v) const { return v; }
        Json operator()(double v) const { return v; }
        Json operator()(bool v) const { return v; }
        Json operator()(const QStringList& v) const
        {
            Json a = Json::array();
            for (const QString& s : v)
                a.push_back(s.toStdString());
            return a;
        }
    };
    return std::visit(Visitor{}, value);
}

void PreferenceStore::setText(const QString& key, const QString& value) { setValue(key, value); }
void PreferenceStore::setInt(const QString& key, qint64 value) { setValue(key, value); }
void PreferenceStore::setReal(const QString& key, double value) { setValue(key, value); }
void PreferenceStore::setBool(const QString& key, bool value) { setValue(key, value); }
void PreferenceStore::setTextList(const QString& key, const QStringList& value) { setValue(key, value); }

void PreferenceStore::setValue(const QString& key, const PreferenceValue& value) { apply({{key, value}}); }

void PreferenceStore::remove(const QString& key) { apply({{key, std::nullopt}}); }

void PreferenceStore::apply(const QList<QPair<QString, std::optional<PreferenceValue>>>& changes)
{
    ensureOpen();
    // A full copy to go back to, taken before the first change so that a failed write undoes the
    // whole batch.
    Json before = m->document;
    for (const auto& [key, value] : changes) {
        // The list is worked through in order, so a key named twice ends with its last entry;
        // erasing an absent key does nothing.
        if (value)
            m->document[key.toStdString()] = toJson(*value);
        else
            m->document.erase(key.toStdString());
    }
    // No write is tried here, so there is no failure to undo: the copy is dropped and the change
    // stays in memory for the last end to queue.
    if (m->bursts > 0) {
        m->behind = true;
        return;
    }
    m->behind = false;
    // result blocks until the writer answers; an empty text means the file was written.
    const QString why = m->writer->queue(m->text()).result();
    if (!why.isEmpty()) {
        m->document = std::move(before);
        throw PreferenceError(QStringLiteral("Cannot write preferences: ") + why);
    }
}
