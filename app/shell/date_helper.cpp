/*
 * Reads date texts, shifts between UTC and business time, and formats for display.
 * tryParseUtcToTz7 chooses between two readings: text with AM or PM already holds business time
 * and is taken as it stands, while other text is completed to ISO form, read as UTC and then
 * shifted. The current time comes from one replaceable clock, which also supplies the result when
 * the non-optional parsers cannot read their input.
 */
#include "shell/date_helper.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {
// An empty function means the system clock; resetClock returns to that state.
std::function<QDateTime()>& clockSource()
{
    static std::function<QDateTime()> current;
    return current;
}

// Applies no seven-hour shift: "2024-03-05 02:30 PM" gives the fields 14:30. This is the form
// formatDateTime writes, so its output reads back to the same minute. Seconds, if present, are
// ignored.
std::optional<QDateTime> parseTwelveHour(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    const QStringList date = pieces[0].split(QLatin1Char('-'));
    const QStringList time = pieces[1].split(QLatin1Char(':'));
    if (date.size() < 3 || time.size() < 2)
        return std::nullopt;
    bool ok[5];
    const int year = date[0].toInt(&ok[0]);
    const int month = date[1].toInt(&ok[1]);
    const int day = date[2].toInt(&ok[2]);
    int hour = time[0].toInt(&ok[3]);
    const int minute = time[1].toInt(&ok[4]);
    for (bool b : ok)
        if (!b)
            return std::nullopt;
    // 01 PM becomes 13 while 12 PM stays 12; 12 AM becomes 0.
    if (text.contains(QLatin1String("PM")) && hour < 12)
        hour += 12;
    if (text.contains(QLatin1String("AM")) && hour == 12)
        hour = 0;
    const QDate d(year, month, day);
    const QTime t(hour, minute, 0);
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return QDateTime(d, t, Qt::UTC);
}

// ISO 8601 with a zone: date, optional time with optional seconds and fraction, "Z" or an offset.
std::optional<QDateTime> parseIsoUtc(const QString& text)
{
    // Groups 1 to 3 hold the date, 4 to 6 the time, 7 the fraction and 8 the zone; time groups
    // that are absent come back empty and count as zero.
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-(\d{2})-(\d{2})(?:T(\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?)?)?\s*(Z|[+-]\d\d(?::?\d\d)?)$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // Padded or cut to six digits so that it reads as microseconds: "5" becomes 500000, which adds
    // 500 ms below.
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    const int micros = fraction.toInt();
    if (!date.isValid() || hour > 24 || minute > 59 || second > 59)
        return std::nullopt;
    // Seconds are added to midnight because QTime cannot hold hour 24, which the check above lets
    // through: 24:00 on 5 March becomes 00:00 on 6 March.
    QDateTime utc(date, QTime(0, 0), Qt::UTC);
    utc = utc.addSecs(hour * 3600 + minute * 60 + second).addMSecs(micros / 1000);
    const QString zone = m.captured(8);
    if (zone != QLatin1String("Z")) {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int offsetHours = digits.left(2).toInt();
        const int offsetMinutes = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
        // The offset is taken away to reach UTC: 10:00 at +07:00 becomes 03:00.
        utc = utc.addSecs(-sign * (offsetHours * 3600 + offsetMinutes * 60));
    }
    return utc;
}
} // namespace

QDateTime DateHelper::nowUtc()
{
    const auto& c = clockSource();
    return c ? c().toUTC() : QDateTime::currentDateTimeUtc();
}

void DateHelper::setClock(std::function<QDateTime()> c) { clockSource() = std::move(c); }

void DateHelper::resetClock() { clockSource() = nullptr; }

QDateTime DateHelper::toBusinessTime(const QDateTime& instant)
{
    // The calendar day can change: 20:00 UTC on 5 March becomes 03:00 on 6 March.
    QDateTime shifted = instant.toUTC().addSecs(offsetSeconds);
    shifted.setTimeSpec(Qt::UTC);
    return shifted;
}

QDateTime DateHelper::fromBusinessTime(const QDateTime& businessTime)
{
    // Uses only the date and time fields, so the zone the argument carries has no effect.
    QDateTime fields(businessTime.date(), businessTime.time(), Qt::UTC);
    return fields.addSecs(-offsetSeconds);
}

QDateTime DateHelper::getNowInTz7() { return toBusinessTime(nowUtc()); }

QDateTime DateHelper::parseUtcToTz7(const std::optional<QString>& text)
{
    return text ? parseUtcToTz7(*text) : getNowInTz7();
}

// value_or evaluates its argument first, so the clock is read even when the text parses.
QDateTime DateHelper::parseUtcToTz7(const QString& raw) { return tryParseUtcToTz7(raw).value_or(getNowInTz7()); }

std::optional<QDateTime> DateHelper::tryParseUtcToTz7(const QString& raw)
{
    if (raw.isEmpty())
        return std::nullopt;
    const QString text = raw.trimmed();

    if (text.contains(QLatin1String("AM")) || text.contains(QLatin1String("PM")))
        return parseTwelveHour(text);

    static const QRegularExpression offsetAtEnd(QStringLiteral(R"([+-]\d\d:?\d\d$)"));
    const bool hasZone = text.contains(QLatin1Char('Z')) || offsetAtEnd.match(text).hasMatch();
    // Text without a zone is taken as UTC: "2024-03-05 10:00" becomes "2024-03-05T10:00Z", and a
    // bare date becomes midnight UTC, which is 07:00 business time.
    QString toRead = text;
    if (hasZone) {
        toRead.replace(QLatin1Char(' '), QLatin1Char('T'));
    } else if (text.contains(QLatin1Char(' '))) {
        toRead.replace(QLatin1Char(' '), QLatin1Char('T'));
        toRead += QLatin1Char('Z');
    } else if (text.contains(QLatin1Char('T'))) {
        toRead += QLatin1Char('Z');
    } else {
        toRead += QStringLiteral("T00:00:00Z");
    }
    const auto utc = parseIsoUtc(toRead);
    if (!utc)
        return std::nullopt;
    return toBusinessTime(*utc);
}

QString DateHelper::formatDateTime(const QDateTime& t)
{
    const QDate d = t.date();
    const int hour = t.time().hour();
    // Hours 0 and 12 both show as 12, and 13 shows as 01; AM or PM is chosen from the 24-hour
    // value.
    int twelve = hour % 12;
    if (twelve == 0)
        twelve = 12;
    return QStringLiteral("%1-%2-%3 %4:%5 %6")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(twelve, 2, 10, QLatin1Char('0'))
        .arg(t.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}
