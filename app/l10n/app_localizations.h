#pragma once

#include <QString>

class AppLocalizations {
public:
    // Any of the store, locale or full-name spellings to "km", "en" or "zh"; anything else is "km".
    static QString normalizeLanguageCode(const QString& code);
};
