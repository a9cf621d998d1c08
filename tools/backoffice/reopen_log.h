#pragma once

#include "http_types.h"

#include <QFile>

// Every write that took an order back from paid or voided: to an open status, or to other lines
// or another paid amount while it stayed paid. The stand-in still applies such a write, as the
// back office does; this log is how the tests learn that a till sent one. One JSON line each in
// "reopened.jsonl" of the data folder, and in memory for the control surface.
class ReopenLog {
public:
    explicit ReopenLog(const QString& path);
    // Records the write `request` (the `arrival`-th request since start) when it took the order
    // from `before` to `after` backwards.
    void note(const Json& before, const Json& after, const HttpRequest& request, qint64 arrival);
    void clear();
    const Json& entries() const { return m_entries; }

private:
    QFile m_file;
    Json m_entries = Json::array();
};
