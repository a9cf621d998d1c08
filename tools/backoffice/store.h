#pragma once

#include "http_types.h"

#include <QString>

// The stand-in's whole database: one JSON document kept in "backoffice.json" in the data folder,
// written after every change so that a restart keeps orders, shifts and cards.
class Store {
public:
    explicit Store(const QString& dataDir);

    // Loads the file, or seeds the demo tenant when there is none. False when the file exists
    // but cannot be read.
    bool open(QString* error);
    void save();

    Json& data() { return m_data; }
    Json& list(const char* name) { return m_data[name]; }
    // The next id of a kind ("order", "customer", ...), counted in the document itself.
    qint64 nextId(const char* kind);

    // The element of list `name` whose "id" equals id (as a number or its text), or nullptr.
    Json* find(const char* name, qint64 id);
    Json* findBy(const char* name, const char* key, const QString& value, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    QString dataDir() const { return m_dataDir; }
    QString filePath() const;

    // The demo tenant; a menuProducts beyond the demo's own products fills the menu up to that
    // many with generated ones.
    static Json demoTenant(int menuProducts = 0);
    // The menu length open() seeds a new data folder with.
    void setSeedMenuProducts(int count) { m_seedMenuProducts = count; }

private:
    QString m_dataDir;
    Json m_data;
    int m_seedMenuProducts = 0;
};

// Small helpers shared by the route files.
namespace bo {
QString text(const Json& value); // a JSON string's text, a number's decimal form, "" for null
std::string str(const QString& text);
QString nowIso();       // the present instant as UTC ISO-8601 with milliseconds and "Z"
QString businessDate(); // today in UTC+7, "yyyyMMdd"
std::optional<qint64> toId(const QString& text);
bool contains(const Json& object, const char* key); // present and not null
double number(const Json& object, const char* key, double fallback = 0);
} // namespace bo
