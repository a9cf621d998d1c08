#pragma once

#include <QString>

// Ids the terminal makes for new variants, modifier groups and options: the time in whole
// milliseconds since 1970 as decimal text. Two ids made within one millisecond would collide, so
// each id is at least one more than the last one made in this process.
QString nextClockId();
