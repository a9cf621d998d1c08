/*
 * Makes ids from the clock, with one atomic value shared by all threads to keep them rising even
 * when the clock stands still or is set back.
 */
#include "models/clock_id.h"

#include <QDateTime>
#include <algorithm>
#include <atomic>

QString nextClockId()
{
    static std::atomic<qint64> last{0};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 seen = last.load();
    qint64 next = std::max(now, seen + 1);
    // A failed exchange loads the value now stored into seen, so next is worked out again above
    // it. The weak form may also fail without cause, hence the loop.
    while (!last.compare_exchange_weak(seen, next))
        next = std::max(now, seen + 1);
    return QString::number(next);
}
