#pragma once

#include "http_types.h"

#include <QFile>

// Every request the stand-in receives, one JSON line each, in "journal.jsonl" of the data folder
// and in memory for the control surface.
class Journal {
public:
    explicit Journal(const QString& path);
    void append(const HttpRequest& request);
    void clear();
    const Json& entries() const { return m_entries; }

private:
    QFile m_file;
    Json m_entries = Json::array();
};
