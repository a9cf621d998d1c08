/*
 * Writes a time in one of six fixed patterns, assembling the text from zero-padded calendar fields
 * instead of interpreting the pattern. A pattern outside the list is exchanged for the caller's
 * fallback before a branch is chosen.
 */
#include "printing/layout_date_format.h"

namespace {
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// This list and the branches in format must change together: a pattern listed here without a
// branch there would print as the bare "hh:mma" time.
bool known(const QString& pattern)
{
    static const QStringList patterns{QStringLiteral("dd-MM-yy hh:mma"),  QStringLiteral("dd-MM-yyyy hh:mma"),
                                      QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("dd/MM/yyyy HH:mm"),
                                      QStringLiteral("dd-MM-yyyy HH:mm"), QStringLiteral("hh:mma")};
    return patterns.contains(pattern);
}
} // namespace

QString LayoutDateFormat::format(const QDateTime& time, const QString& pattern, const QString& fallbackPattern)
{
    // The fallback itself is not checked; an unlisted one also ends at the last return.
    const QString p = known(pattern) ? pattern : fallbackPattern;
    const QDate d = time.date();
    const QTime t = time.time();
    const int year = d.year();
    const QString yyyy = QString::number(year);
    const QString yy = year >= 2000 ? two(year % 100) : yyyy;
    const QString dd = two(d.day());
    const QString mm = two(d.month());
    const QString min = two(t.minute());
    const QString hh24 = two(t.hour());
    // Hour 0 gives 12, 12 stays 12 and 13 gives 01.
    const QString hh12 = two(t.hour() % 12 == 0 ? 12 : t.hour() % 12);
    const QString ampm = t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");

    if (p == QLatin1String("dd-MM-yy hh:mma"))
        return dd + '-' + mm + '-' + yy + ' ' + hh12 + ':' + min + ampm;
    if (p == QLatin1String("dd-MM-yyyy hh:mma"))
        return dd + '-' + mm + '-' + yyyy + ' ' + hh12 + ':' + min + ampm;
    if (p == QLatin1String("yyyy-MM-dd HH:mm"))
        return yyyy + '-' + mm + '-' + dd + ' ' + hh24 + ':' + min;
    if (p == QLatin1String("dd/MM/yyyy HH:mm"))
        return dd + '/' + mm + '/' + yyyy + ' ' + hh24 + ':' + min;
    if (p == QLatin1String("dd-MM-yyyy HH:mm"))
        return dd + '-' + mm + '-' + yyyy + ' ' + hh24 + ':' + min;
    return hh12 + ':' + min + ampm; // "hh:mma"
}
