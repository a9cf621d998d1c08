#include "l10n/app_localizations.h"
#include "posctl_command.h"

namespace {
// Prints what the interface shows for each key in the given language, with the same fallbacks;
// answers 1 when some key has no text in that language nor in Khmer.
int runTr(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() < 2) {
        err << "usage: posctl tr LANG KEY...\n";
        return 2;
    }
    const AppLocalizations texts(args.first());
    int code = 0;
    for (const QString& key : args.mid(1)) {
        const QString text = texts.translate(key);
        out << text << "\n";
        if (text == key) {
            err << "posctl: no text for " << key << "\n";
            code = 1;
        }
    }
    return code;
}
PosctlRegistry::Add reg({"tr", "LANG KEY...  the text of each key in a language (kh, en, ch, ...)", runTr});
} // namespace
