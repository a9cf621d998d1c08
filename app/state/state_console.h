#pragma once

#include "shell/log_categories.h"

#include <QString>

// The store's diagnostic lines: a console line on the store's logging category, which keeps them
// out of the in-memory log. New code writes `qCDebug(lcState).noquote() << line` directly.
inline void stateConsole(const QString& line)
{
    qCDebug(lcState).noquote() << line;
}
