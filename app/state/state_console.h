#pragma once

#include <QString>
#include <cstdio>

// The store's diagnostic lines go straight to the console; only what is passed to LogService
// enters the in-memory log.
inline void stateConsole(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}
