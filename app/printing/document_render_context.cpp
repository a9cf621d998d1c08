#include "printing/document_render_context.h"

#include "l10n/app_localizations.h"

namespace {
// The few texts printed documents look up, until the shared table is wired in here.
QString builtInText(const QString& key, const QString& language)
{
    if (key == QLatin1String("powered_by_kirralo")) {
        const QString code = AppLocalizations::normalizeLanguageCode(language);
        if (code == QLatin1String("en"))
            return QStringLiteral("Powered by KIRRALO · www.kirralo.com");
        if (code == QLatin1String("zh"))
            return QStringLiteral("由 KIRRALO 提供技术支持 · www.kirralo.com");
        return QStringLiteral("ដំណើរការដោយ KIRRALO · www.kirralo.com");
    }
    return key;
}
} // namespace

QString DocumentRenderContext::translate(const QString& key) const
{
    return translator ? translator(key, language) : builtInText(key, language);
}
