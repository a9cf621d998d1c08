#include "models/payment_kind.h"
#include "models/printer_kind.h"
#include "posctl_cart.h"
#include "posctl_command.h"
#include "printing/printer_location_config.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QEventLoop>
#include <QFile>

// posctl sale cash FILE --data DIR --base URL --printer PORT [--cashier ID]: the terminal's own
// cash sale of a cart, from its push to the receipt on the Cashier Printer at 127.0.0.1:PORT, on
// the terminal's data folder. For support work, and for tests that stop a terminal for real
// between a sale's invoice and its receipt and start another on the same folder.

namespace {
using Json = nlohmann::ordered_json;

QCoro::Task<> sellForCash(PosState& state, QList<CartItem> lines, SaleCompletion::Result& result, QEventLoop& loop)
{
    state.order().placeLines(lines);
    co_await state.order().syncActiveOrder();
    Checkout& checkout = state.checkout();
    checkout.setPaymentMethod(PaymentKind::cash);
    checkout.prepareCheckout(); // the total, received in the base currency
    result = co_await state.saleCompletion().finalizePayment();
    loop.quit();
}

int runSale(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QStringList args = arguments;
    const QString data = takeOption(args, QStringLiteral("--data"));
    const QString base = takeOption(args, QStringLiteral("--base"));
    const QString printer = takeOption(args, QStringLiteral("--printer"));
    const QString cashier = takeOption(args, QStringLiteral("--cashier"), QStringLiteral("E001"));
    if (args.size() != 2 || args.first() != QLatin1String("cash") || data.isEmpty() || base.isEmpty()
        || printer.toInt() <= 0) {
        err << "usage: posctl sale cash FILE --data DIR --base URL --printer PORT [--cashier ID]\n";
        return 2;
    }
    QFile file(args.at(1));
    if (!file.open(QIODevice::ReadOnly)) {
        err << "posctl: cannot read " << args.at(1) << "\n";
        return 1;
    }
    PosState state(PosState::Options::quiet(data));
    state.api().setBaseUrl(base);
    state.session().cashierId = cashier;
    state.order().presetServiceType(ServiceType::takeaway);
    PrinterLocationConfig cashierPrinter;
    cashierPrinter.locationName = QStringLiteral("Cashier Printer");
    cashierPrinter.connectionType = StoredWord<PrinterKind>::fromStored(QStringLiteral("Network POS 80mm"));
    cashierPrinter.ipAddress = QStringLiteral("127.0.0.1");
    cashierPrinter.port = printer.toInt();
    state.settings().printerLocationConfigs = {cashierPrinter};
    try {
        loadCart(state, Json::parse(file.readAll().toStdString()));
    } catch (const std::exception& error) {
        err << "posctl: bad cart: " << error.what() << "\n";
        return 1;
    }
    const QList<CartItem> lines = state.order().items();
    state.order().placeLines({});
    QEventLoop loop;
    SaleCompletion::Result result;
    QCoro::Task<> sale = sellForCash(state, lines, result, loop);
    if (!sale.isReady())
        loop.exec();
    out << QString::fromStdString(
        Json{{"completed", result.completed}, {"saved", result.saved}, {"errorKey", result.errorKey.toStdString()}}
            .dump())
        << "\n";
    return result.completed ? 0 : 1;
}

PosctlRegistry::Add reg({"sale", "cash FILE --data DIR --base URL --printer PORT  the terminal's cash sale of a cart",
                         runSale});
} // namespace
