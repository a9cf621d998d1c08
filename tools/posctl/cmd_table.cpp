#include "posctl_command.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/tables/tables.h"

#include <QEventLoop>
#include <csignal>
#include <cstdio>
#include <unistd.h>

// posctl table OPERATION --data DIR --base URL [--cashier ID] [--table N] [--target N]
// [--hold-after K]: the terminal's own move, split, merge or order pass on the order open at
// table N (1), toward table `target`, on the terminal's data folder. OPERATION is move-whole or
// move-lines (the first line's one unit), split (the same unit onto a new order), merge-into
// (the target's order into table N's) or merge-from (table N's into the target's), or pass. With
// --hold-after K the command stops acting once the operation's write K (from 0) has landed,
// saying "held" on its own line: for tests that kill a terminal for real between two writes.

namespace {
TableModel tableOf(const Tables& tables, int id)
{
    for (const FloorModel& floor : tables.floors())
        for (const TableModel& table : floor.tables)
            if (table.id == id)
                return table;
    TableModel none;
    none.id = id;
    return none;
}

QCoro::Task<> runOperation(PosState& state, QString operation, int tableId, int targetId, bool& ok, bool& done,
                           QEventLoop& loop)
{
    Tables& tables = state.tables();
    try {
        co_await tables.refreshTables();
        if (operation == QLatin1String("pass")) {
            ok = co_await tables.generateAndPrintNewOrderPass() || state.order().activeOrderId().has_value();
        } else if (operation.startsWith(QLatin1String("merge"))) {
            const bool into = operation == QLatin1String("merge-into");
            tables.toggleMergingTablesMode();
            tables.toggleTableSelectionForMerge(tableOf(tables, into ? targetId : tableId));
            tables.startSelectingMergeTarget();
            tables.setMergeTarget(tableOf(tables, into ? tableId : targetId));
            ok = co_await tables.mergeSelectedTablesAndCheckout();
        } else {
            co_await tables.selectTable(tableOf(tables, tableId));
            ActiveOrder& order = state.order();
            if (order.items().isEmpty()) {
                ok = false;
            } else if (operation == QLatin1String("move-whole")) {
                ok = co_await tables.moveTable(tables.wholeOrderLines(), true, tableOf(tables, targetId));
            } else if (operation == QLatin1String("move-lines")) {
                const QList<Tables::MovedLine> lines{Tables::movedLine(order.items()[0], 0, 1)};
                ok = co_await tables.moveTable(lines, false, tableOf(tables, targetId));
            } else {
                QList<CartItem> split;
                QList<CartItem> remaining;
                Tables::divideForSplit(order.items(), {1}, &split, &remaining);
                ok = co_await tables.splitOrder(split, remaining);
            }
        }
    } catch (const std::exception& error) {
        qWarning("posctl: %s", error.what());
        ok = false;
    }
    done = true;
    loop.quit();
}

int runTable(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QStringList args = arguments;
    const QString data = takeOption(args, QStringLiteral("--data"));
    const QString base = takeOption(args, QStringLiteral("--base"));
    const QString cashier = takeOption(args, QStringLiteral("--cashier"), QStringLiteral("E001"));
    const int tableId = takeOption(args, QStringLiteral("--table"), QStringLiteral("1")).toInt();
    const int targetId = takeOption(args, QStringLiteral("--target"), QStringLiteral("2")).toInt();
    const QString holdAfter = takeOption(args, QStringLiteral("--hold-after"));
    static const QStringList known{QStringLiteral("move-whole"), QStringLiteral("move-lines"), QStringLiteral("split"),
                                   QStringLiteral("merge-into"), QStringLiteral("merge-from"), QStringLiteral("pass")};
    if (args.size() != 1 || !known.contains(args.first()) || data.isEmpty() || base.isEmpty()) {
        err << "usage: posctl table " << known.join(QLatin1Char('|'))
            << " --data DIR --base URL [--cashier ID] [--table N] [--target N] [--hold-after K]\n";
        return 2;
    }
    PosState state(PosState::Options::quiet(data));
    state.api().setBaseUrl(base);
    state.session().cashierId = cashier;
    state.order().presetServiceType(ServiceType::dineIn);
    if (!holdAfter.isEmpty()) {
        const int step = holdAfter.toInt();
        QObject::connect(&state.pendingWrites(), &PendingWrites::operationStepLanded, &state,
                         [step](const QString&, int landed) {
                             if (landed != step)
                                 return;
                             // Nothing of the terminal acts after this: as if it stopped right here.
                             std::fputs("held\n", stdout);
                             std::fflush(stdout);
                             for (;;)
                                 ::pause();
                         });
    }
    QEventLoop loop;
    bool ok = false;
    bool done = false;
    runOperation(state, args.first(), tableId, targetId, ok, done, loop);
    if (!done)
        loop.exec();
    out << (ok ? "done\n" : "not done\n");
    return ok ? 0 : 1;
}

PosctlRegistry::Add reg({"table",
                         "move-whole|move-lines|split|merge-into|merge-from|pass --data DIR --base URL  "
                         "a table operation of the terminal",
                         runTable});
} // namespace
