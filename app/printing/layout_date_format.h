#pragma once

#include <QDateTime>
#include <QString>

// The date patterns the receipt and kitchen layouts offer. Reads the calendar fields of the time
// as they stand (callers pass business time), so no zone is applied here.
class LayoutDateFormat {
public:
    // Writes time by pattern; an unknown pattern writes fallbackPattern. "yy" is the year modulo
    // 100 from 2000 on and the full year before; "a" is AM/PM straight after the minutes.
    static QString format(const QDateTime& time, const QString& pattern, const QString& fallbackPattern);
};
