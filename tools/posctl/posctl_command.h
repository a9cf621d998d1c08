#pragma once

#include <QStringList>
#include <QTextStream>
#include <functional>

// A subcommand of posctl. Commands print to out, complain to err, and answer an exit code.
// Asynchronous commands may run the event loop themselves (QCoreApplication exists).
struct PosctlCommand {
    const char* name;
    const char* usage;
    std::function<int(const QStringList& args, QTextStream& out, QTextStream& err)> run;
};

class PosctlRegistry {
public:
    static std::vector<PosctlCommand>& commands();
    struct Add {
        explicit Add(PosctlCommand command) { commands().push_back(std::move(command)); }
    };
};

// Finds "--name value" in args, removing both; fallback when absent.
QString takeOption(QStringList& args, const QString& name, const QString& fallback = {});
