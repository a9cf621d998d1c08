#include "l10n/app_localizations.h"

QString AppLocalizations::normalizeLanguageCode(const QString& code)
{
    const QString lower = code.toLower();
    if (lower == QLatin1String("km") || lower == QLatin1String("kh") || lower == QLatin1String("khmer"))
        return QStringLiteral("km");
    if (lower == QLatin1String("zh") || lower == QLatin1String("cn") || lower == QLatin1String("ch")
        || lower == QLatin1String("chinese"))
        return QStringLiteral("zh");
    if (lower == QLatin1String("en") || lower == QLatin1String("english"))
        return QStringLiteral("en");
    return QStringLiteral("km");
}
