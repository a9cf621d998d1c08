#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// The business clock. Business time is a QDateTime in Qt::UTC whose calendar fields are the wall
// clock of UTC+7; every business date (orders, shifts, waiting-number days, promotions) is read
// from those fields, never from the machine's own zone.
class DateHelper {
public:
    static constexpr qint64 offsetSeconds = 25200;

    static QDateTime getNowInTz7();
    static QDateTime parseUtcToTz7(const QString& text);
    static QDateTime parseUtcToTz7(const std::optional<QString>& text);
    // The same reading, but none for an empty or unreadable text instead of "now".
    static std::optional<QDateTime> tryParseUtcToTz7(const QString& text);
    static QString formatDateTime(const QDateTime& businessTime);

    // The one source of "now" (as a UTC instant). Tests replace it to stand at any moment.
    static QDateTime nowUtc();
    static void setClock(std::function<QDateTime()> clock);
    static void resetClock();

    static QDateTime toBusinessTime(const QDateTime& instant);
    // Turns a business time back into the instant it stands for.
    static QDateTime fromBusinessTime(const QDateTime& businessTime);
};
