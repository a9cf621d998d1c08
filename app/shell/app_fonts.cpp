#include "shell/app_fonts.h"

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
    for (const char* face : {":/fonts/NotoSansKhmer-Regular.ttf", ":/fonts/NotoSansKhmer-Bold.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(face));
    QFont::insertSubstitutions(QString::fromLatin1(family),
                               {QStringLiteral("Noto Sans Khmer"), QStringLiteral("Noto Sans"),
                                QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
}
