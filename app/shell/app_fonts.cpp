#include "shell/app_fonts.h"

#include "l10n/app_localizations.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

void AppFonts::registerBundledFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Whatever faces the build packaged for the languages' scripts.
    const QDir bundled(QStringLiteral(":/fonts"));
    for (const QString& face : bundled.entryList(QDir::Files, QDir::Name))
        QFontDatabase::addApplicationFont(bundled.filePath(face));
    // Each language's font in the table's order, so the first language's script wins on the
    // marks several fonts share, then a last resort.
    QStringList fallbacks;
    for (const Language& language : AppLocalizations::languages())
        if (!language.font.isEmpty() && !fallbacks.contains(language.font))
            fallbacks.append(language.font);
    fallbacks.append(QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitutions(QString::fromLatin1(family), fallbacks);
}
