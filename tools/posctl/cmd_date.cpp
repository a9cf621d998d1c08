/*
 * Prints times as business time (UTC+7): the current one when no argument is given, otherwise a
 * line per argument with the text as typed, the parsed time and DateHelper's own wording of it.
 */
#include "posctl_command.h"
#include "shell/date_helper.h"

namespace {
int runDate(const QStringList& args, QTextStream& out, QTextStream&)
{
    if (args.isEmpty()) {
        out << DateHelper::formatDateTime(DateHelper::getNowInTz7()) << "\n";
        return 0;
    }
    for (const QString& text : args) {
        const QDateTime t = DateHelper::parseUtcToTz7(text);
        out << text << " -> " << t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << " (UTC+7)  "
            << DateHelper::formatDateTime(t) << "\n";
    }
    return 0;
}
PosctlRegistry::Add reg({"date", "[TEXT...]  read back-office times as business time (UTC+7)", runDate});
} // namespace
