/*
 * Holds one JSON document in memory, hands out pointers into it and writes it back whole. open()
 * has to succeed before the other calls have data to work on, and changes made through list(),
 * find() or nextId() stay in memory until save() runs. The bo helpers read loosely typed fields
 * and treat null like a missing value.
 */
#include "store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

Store::Store(const QString& dataDir) : m_dataDir(dataDir) { }

QString Store::filePath() const { return QDir(m_dataDir).filePath(QStringLiteral("backoffice.json")); }

bool Store::open(QString* error)
{
    QDir().mkpath(m_dataDir);
    QFile file(filePath());
    if (!file.exists()) {
        m_data = demoTenant(m_seedMenuProducts);
        save();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // With exceptions off, malformed JSON comes back as a discarded value, so a damaged file ends
    // in the error below instead of a throw.
    m_data = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (m_data.is_discarded() || !m_data.is_object()) {
        *error = QStringLiteral("%1 is not a JSON object").arg(filePath());
        return false;
    }
    return true;
}

void Store::save()
{
    // QSaveFile writes to a temporary file and swaps it in on commit(), so an interrupted write
    // leaves the previous document whole.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray::fromStdString(m_data.dump(1)));
    file.commit();
}

qint64 Store::nextId(const char* kind)
{
    Json& counters = m_data["nextIds"];
    // A kind not seen before starts at 1; a counter at 7 returns 7 and stores 8.
    const qint64 id = counters.contains(kind) ? counters[kind].get<qint64>() : 1;
    counters[kind] = id + 1;
    return id;
}

// The pointer leads into the array itself, so it must not be kept across an insertion or removal
// there.
Json* Store::find(const char* name, qint64 id)
{
    Json& items = m_data[name];
    for (auto& item : items) {
        const Json& value = item["id"];
        if ((value.is_number_integer() && value.get<qint64>() == id)
            || (value.is_string() && bo::toId(bo::text(value)) == id))
            return &item;
    }
    return nullptr;
}

Json* Store::findBy(const char* name, const char* key, const QString& value, Qt::CaseSensitivity cs)
{
    for (auto& item : m_data[name]) {
        if (bo::contains(item, key) && bo::text(item[key]).compare(value, cs) == 0)
            return &item;
    }
    return nullptr;
}

namespace bo {
QString text(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump());
}

std::string str(const QString& text) { return text.toStdString(); }

QString nowIso() { return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'")); }

QString businessDate()
{
    // 18:00 UTC already gives the next day's date.
    return QDateTime::currentDateTimeUtc().addSecs(7 * 3600).toString(QStringLiteral("yyyyMMdd"));
}

std::optional<qint64> toId(const QString& text)
{
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

bool contains(const Json& object, const char* key)
{
    return object.is_object() && object.contains(key) && !object[key].is_null();
}

double number(const Json& object, const char* key, double fallback)
{
    if (!contains(object, key) || !object[key].is_number())
        return fallback;
    return object[key].get<double>();
}
} // namespace bo
