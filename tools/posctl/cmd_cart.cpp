#include "posctl_cart.h"
#include "posctl_command.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/tables/tables.h"

#include <QEventLoop>
#include <QFile>

// posctl cart push FILE --data DIR --base URL [--branch B] [--cashier ID] [--table N]: the
// terminal's own push of a cart to its open order, on the terminal's data folder, ending when
// the back office has answered. For support work, and for tests that stop a terminal for real in
// the middle of a write and start another on the same folder.

namespace {
using Json = nlohmann::ordered_json;

QCoro::Task<> push(PosState& state, std::optional<int> tableId, QList<CartItem> lines, bool& done, QEventLoop& loop)
{
    if (tableId) {
        co_await state.tables().refreshTables();
        for (const FloorModel& floor : state.tables().floors()) {
            for (const TableModel& table : floor.tables) {
                if (table.id == *tableId)
                    co_await state.tables().selectTable(table);
            }
        }
    }
    state.order().placeLines(lines);
    co_await state.order().syncActiveOrder();
    done = true;
    loop.quit();
}

int runCart(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QStringList args = arguments;
    const QString data = takeOption(args, QStringLiteral("--data"));
    const QString base = takeOption(args, QStringLiteral("--base"));
    const QString branch = takeOption(args, QStringLiteral("--branch"));
    const QString cashier = takeOption(args, QStringLiteral("--cashier"), QStringLiteral("E001"));
    const QString table = takeOption(args, QStringLiteral("--table"));
    if (args.size() != 2 || args.first() != QLatin1String("push") || data.isEmpty() || base.isEmpty()) {
        err << "usage: posctl cart push FILE --data DIR --base URL [--branch B] [--cashier ID] [--table N]\n";
        return 2;
    }
    QFile file(args.at(1));
    if (!file.open(QIODevice::ReadOnly)) {
        err << "posctl: cannot read " << args.at(1) << "\n";
        return 1;
    }
    PosState state(PosState::Options::quiet(data));
    state.api().setBaseUrl(base);
    if (!branch.isNull())
        state.api().setBranchId(branch);
    state.session().cashierId = cashier;
    state.order().presetServiceType(table.isEmpty() ? ServiceType::takeaway : ServiceType::dineIn);
    try {
        loadCart(state, Json::parse(file.readAll().toStdString()));
    } catch (const std::exception& error) {
        err << "posctl: bad cart: " << error.what() << "\n";
        return 1;
    }
    const QList<CartItem> lines = state.order().items();
    state.order().placeLines({});
    QEventLoop loop;
    bool done = false;
    const std::optional<int> tableId = table.isEmpty() ? std::nullopt : std::optional<int>(table.toInt());
    push(state, tableId, lines, done, loop);
    if (!done)
        loop.exec();
    const std::optional<int> id = state.order().activeOrderId();
    out << QString::fromStdString(Json{{"orderId", id ? Json(*id) : Json()}}.dump()) << "\n";
    return id ? 0 : 1;
}

PosctlRegistry::Add reg({"cart", "push FILE --data DIR --base URL [--table N]  the terminal's push of a cart",
                         runCart});
} // namespace
