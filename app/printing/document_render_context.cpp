/*
 * Resolves translation keys through the injected translator or the shared table.
 */
#include "printing/document_render_context.h"

#include "l10n/app_localizations.h"

QString DocumentRenderContext::translate(const QString& key) const
{
    return translator ? translator(key, language) : AppLocalizations(language).translate(key);
}
