/*
 * Records requests in memory and appends them to a file.
 */
#include "journal.h"

// If the file cannot be opened, the entries are kept in memory only.
Journal::Journal(const QString& path) : m_file(path) { m_file.open(QIODevice::WriteOnly | QIODevice::Append); }

void Journal::append(const HttpRequest& request)
{
    Json headers = Json::object();
    // A repeated header keeps its last value.
    for (const auto& [name, value] : request.headers)
        headers[name.toLower().toStdString()] = value.toStdString();
    Json entry{{"method", request.method.toStdString()},
               {"path", request.rawPath.toStdString()},
               {"query", request.rawQuery.toStdString()},
               {"headers", headers},
               {"body", QString::fromUtf8(request.body).toStdString()}};
    m_entries.push_back(entry);
    if (m_file.isOpen()) {
        m_file.write(QByteArray::fromStdString(entry.dump()) + '\n');
        // Flushed so that other processes can read the entry at once.
        m_file.flush();
    }
}

void Journal::clear()
{
    m_entries = Json::array();
    if (m_file.isOpen())
        m_file.resize(0);
}
