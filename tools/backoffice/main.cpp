#include "backoffice_server.h"
#include "order_hub.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {
// A cashier who signs in at once on the sale screen needs an open shift; the demo's own seed has
// none, so that a first day begins on the Open Shift page.
void ensureOpenShiftOfCashier(Store& store, const QString& cashierId)
{
    for (const Json& shift : store.list("shifts"))
        if (bo::text(shift["cashierId"]) == cashierId && !bo::contains(shift, "endTime"))
            return;
    store.list("shifts").push_back(Json{{"id", store.nextId("shift")},
                                        {"cashierId", bo::str(cashierId)},
                                        {"branchId", 1},
                                        {"status", "Open"},
                                        {"startTime", bo::str(bo::nowIso())},
                                        {"endTime", nullptr},
                                        {"notes", nullptr},
                                        {"openingBalance", 0.0},
                                        {"openingBalanceKhr", 0.0},
                                        {"closingBalance", nullptr},
                                        {"closingBalanceKhr", nullptr}});
    store.save();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("backoffice"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in back office with a demo tenant, on 127.0.0.1."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                      QStringLiteral("N"), QStringLiteral("5080")});
    parser.addOption({QStringLiteral("data"), QStringLiteral("Folder of the data file and the request journal."),
                      QStringLiteral("DIR"), QStringLiteral("backoffice-data")});
    // The client directory's key; its default is the one the terminal ships with.
    parser.addOption({QStringLiteral("api-key"), QStringLiteral("Key the client directory expects in X-Api-Key."),
                      QStringLiteral("KEY"), QStringLiteral("e07f13c9a2d45b68f1e0c3a7d92b6058")});
    // The payment gateway stand-in: its merchant, the key it checks hashes with, and the delay
    // after which a requested code counts as paid.
    parser.addOption({QStringLiteral("gateway-merchant"), QStringLiteral("Merchant id the gateway accepts."),
                      QStringLiteral("ID"), QStringLiteral("ec000001")});
    parser.addOption({QStringLiteral("gateway-key"), QStringLiteral("Merchant key the gateway checks hashes with."),
                      QStringLiteral("KEY"), QStringLiteral("demo-payway-key-0123456789abcdef")});
    parser.addOption({QStringLiteral("gateway-paid-after-ms"),
                      QStringLiteral("A code counts as paid this long after it was issued (-1: never)."),
                      QStringLiteral("MS"), QStringLiteral("20000")});
    // Long menus for measuring start-up: only a new data folder is seeded with them.
    parser.addOption(
        {QStringLiteral("menu-products"),
         QStringLiteral("Seed a new data folder with a menu of N products (the demo's, then generated ones)."),
         QStringLiteral("N"), QStringLiteral("0")});
    // Measuring start-up to the sale screen: the cashier the terminal is signed in as has a shift.
    parser.addOption({QStringLiteral("open-shift"),
                      QStringLiteral("Open a shift for CASHIER at start unless one is open (branch 1)."),
                      QStringLiteral("CASHIER")});
    // Measuring a busy day: the orders a branch's tills have paid so far today.
    parser.addOption({QStringLiteral("day-orders"),
                      QStringLiteral("Add N orders paid in cash today by the --open-shift cashier (or \"sokha\")."),
                      QStringLiteral("N"), QStringLiteral("0")});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "backoffice: bad port %s\n", qPrintable(parser.value(QStringLiteral("port"))));
        return 2;
    }
    Store store(QDir(parser.value(QStringLiteral("data"))).absolutePath());
    store.setSeedMenuProducts(parser.value(QStringLiteral("menu-products")).toInt());
    QString error;
    if (!store.open(&error)) {
        std::fprintf(stderr, "backoffice: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(QStringLiteral("open-shift")))
        ensureOpenShiftOfCashier(store, parser.value(QStringLiteral("open-shift")));
    BackofficeServer server(store, parser.value(QStringLiteral("api-key")));
    if (const int dayOrders = parser.value(QStringLiteral("day-orders")).toInt(); dayOrders > 0) {
        const QString cashier = parser.isSet(QStringLiteral("open-shift")) ? parser.value(QStringLiteral("open-shift"))
                                                                           : QStringLiteral("sokha");
        server.seedDayOrders(dayOrders, cashier);
    }
    server.setGateway(parser.value(QStringLiteral("gateway-merchant")), parser.value(QStringLiteral("gateway-key")),
                      parser.value(QStringLiteral("gateway-paid-after-ms")).toInt());
    // The order hub sits beside the API on the same port and tells each branch of its order changes.
    OrderHub hub(server.httpServer());
    QObject::connect(&server, &BackofficeServer::orderChanged, &hub, &OrderHub::broadcastOrderUpdated);
    const quint16 listening = server.listen(quint16(port));
    if (listening == 0) {
        std::fprintf(stderr, "backoffice: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("listening on http://127.0.0.1:%u\n", unsigned(listening));
    std::fflush(stdout);
    return app.exec();
}
