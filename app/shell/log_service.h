#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

enum class LogLevel { info, warn, error };

struct LogEntry {
    QDateTime timestamp; // the machine's local clock, not business time
    LogLevel level;
    QString message;
    std::optional<QString> details;
};

// Raised after every added entry and every clearing; listeners (the log viewer) rebuild on it.
class LogNotifier : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogNotifier)
public:
    LogNotifier() = default;
    int value() const { return m_value; }
    void bump();
signals:
    void changed(int value);

private:
    int m_value = 0;
};

// The in-memory log of the newest entries, echoed to the console.
class LogService {
public:
    static constexpr int maxEntries = 500;

    static void info(const QString& message);
    static void warn(const QString& message);
    static void error(const QString& message, const QString& error = {}, const QString& stackTrace = {});
    static QList<LogEntry> logs();
    static void clear();
    static LogNotifier* logNotifier();
    static QString levelName(LogLevel level);

private:
    static void addLog(LogLevel level, const QString& message, const std::optional<QString>& details);
};
