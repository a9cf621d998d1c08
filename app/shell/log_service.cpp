/*
 * Keeps log entries newest first in one shared list, prints each to stderr and signals every
 * change. The three level methods all end in addLog, which stores, trims, prints and then
 * notifies.
 */
#include "shell/log_service.h"

#include <cstdio>

namespace {
QList<LogEntry>& entries()
{
    static QList<LogEntry> logs;
    return logs;
}
} // namespace

void LogNotifier::bump()
{
    ++m_value;
    emit changed(m_value);
}

LogNotifier* LogService::logNotifier()
{
    static LogNotifier notifier;
    return &notifier;
}

QString LogService::levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::info: return QStringLiteral("INFO");
    case LogLevel::warn: return QStringLiteral("WARN");
    case LogLevel::error: return QStringLiteral("ERROR");
    }
    return {};
}

void LogService::info(const QString& message) { addLog(LogLevel::info, message, std::nullopt); }

void LogService::warn(const QString& message) { addLog(LogLevel::warn, message, std::nullopt); }

void LogService::error(const QString& message, const QString& error, const QString& stackTrace)
{
    // Trimming removes the lone line break left when both parts are empty, so such an entry
    // carries no details.
    const QString details = (error + QLatin1Char('\n') + stackTrace).trimmed();
    addLog(LogLevel::error, message, details.isEmpty() ? std::nullopt : std::optional<QString>(details));
}

void LogService::addLog(LogLevel level, const QString& message, const std::optional<QString>& details)
{
    auto& logs = entries();
    logs.prepend(LogEntry{QDateTime::currentDateTime(), level, message, details});
    // Each call adds one entry, so dropping one is enough: 501 becomes 500, and the oldest goes.
    if (logs.size() > maxEntries)
        logs.removeLast();

    QString line = QLatin1Char('[') + levelName(level) + QStringLiteral("] ") + message;
    if (details)
        line += QStringLiteral("\nDetails: ") + *details;
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());

    // Comes last so that listeners reading logs() find the new entry.
    logNotifier()->bump();
}

// Returns a copy, which later entries do not alter.
QList<LogEntry> LogService::logs() { return entries(); }

void LogService::clear()
{
    entries().clear();
    logNotifier()->bump();
}
