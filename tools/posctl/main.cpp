/*
 * Runs one posctl command: the first argument names it, the registry supplies it, and its result
 * becomes the exit code. A missing or unknown name lists the commands and answers 2.
 */
#include "posctl_command.h"

#include <QGuiApplication>
#include <cstdio>

std::vector<PosctlCommand>& PosctlRegistry::commands()
{
    // Built on first use, so the static Add objects in other files can register in whatever order
    // they are initialised.
    static std::vector<PosctlCommand> all;
    return all;
}

QString takeOption(QStringList& args, const QString& name, const QString& fallback)
{
    const int i = args.indexOf(name);
    // A name that comes last has no value: it stays in args and the fallback is returned.
    if (i < 0 || i + 1 >= args.size())
        return fallback;
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

int main(int argc, char** argv)
{
    // Rendering commands need fonts and painting, so a GUI application runs offscreen here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);

    auto usage = [&] {
        err << "usage: posctl COMMAND [args]\n";
        for (const auto& c : PosctlRegistry::commands())
            err << "  " << c.name << " " << c.usage << "\n";
        err.flush();
        return 2;
    };
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    for (const auto& c : PosctlRegistry::commands()) {
        if (name == QLatin1String(c.name)) {
            const int code = c.run(args, out, err);
            out.flush();
            err.flush();
            return code;
        }
    }
    err << "posctl: unknown command " << name << "\n";
    return usage();
}
