// What a cash sale costs the terminal as the day fills up: from the cashier's tap on Proceed to
// the receipt's first bytes reaching the Cashier Printer, through the real root view and store
// against the stand-in back office (its own process, so its CPU stays apart from the terminal's)
// seeded with 10 or with 2,000 paid orders of the day. The figure is the terminal process's CPU
// time; beside it the wall time the cashier waits and the stand-in's CPU over the same spans.
// The goal: a sale at 2,000 orders costs the terminal at most 1.5 times what it costs at 10.
// Then a day of 2,000 sales, and the terminal's resident memory after 100 and after 2,000 of them:
// the goal is within 10 MB.
// Every step of a sale runs as at the counter: the cart's push, the save of the paid order, the
// floors, the shift and the menu read again, the receipt rendered and sent; the order hub tells
// the terminal of each change, and it reads the floors again for those too.
#include "bench_main.h"
#include "builders.h"
#include "integration_fixture.h"
#include "printing/print_transport.h"
#include "printing/printer_location_config.h"
#include "root/my_app.h"
#include "screens/checkout/checkout_dialog.h"
#include "screens/checkout/payment_success_dialog.h"
#include "screens/sale/pos_screen.h"
#include "services/api_service.h"
#include "shell/app_fonts.h"
#include "shell/installation_settings.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "ui/layer_stack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {
using Json = nlohmann::ordered_json;

const QString kCashier = QStringLiteral("sokha");

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Another process's CPU time (user and system) from /proc, in milliseconds.
double processCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) * 1e3 / double(sysconf(_SC_CLK_TCK));
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

bool failed(const char* why)
{
    std::fprintf(stderr, "bench_cash_sale: %s\n", why);
    return false;
}

// Taps the named button as a finger would; false (and why, on stderr) when it is not there to tap.
bool press(QWidget* root, const QString& name)
{
    auto* button = root ? root->findChild<QAbstractButton*>(name) : nullptr;
    if (!button || !button->isVisible() || !button->isEnabled()) {
        std::fprintf(stderr, "bench_cash_sale: %s is %s\n", qPrintable(name),
                     !button                    ? "missing"
                         : !button->isVisible() ? "hidden"
                                                : "disabled");
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// The Cashier Printer: takes each job's bytes and notes when the first of a job arrived.
struct Printer {
    QTcpServer server;
    qint64 firstByteNs = -1;
    int jobs = 0; // connections that closed
    int open = 0; // connections not yet closed
    QElapsedTimer clock;
    QEventLoop* waiting = nullptr; // quits at a job's first byte

    Printer()
    {
        clock.start();
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++open;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (firstByteNs < 0) {
                        firstByteNs = clock.nsecsElapsed();
                        if (waiting)
                            waiting->quit();
                    }
                    socket->readAll();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    ++jobs;
                    --open;
                    socket->deleteLater();
                });
            }
        });
    }
};

// A terminal signed in as a cashier with a shift open, selling takeaway against the stand-in.
class Till {
public:
    bool start(int dayOrders, QString* error)
    {
        AppFonts::registerBundledFonts(); // as the host does before the first screen
        if (qEnvironmentVariableIsEmpty("KIRRALO_BACKOFFICE"))
            qputenv("KIRRALO_BACKOFFICE", (QCoreApplication::applicationDirPath() + "/../backoffice").toLocal8Bit());
        if (!m_backoffice.start(
                error,
                {QStringLiteral("--day-orders"), QString::number(dayOrders), QStringLiteral("--open-shift"), kCashier}))
            return false;
        const QString api = m_backoffice.apiUrl();
        InstallationSettings::setForTesting(
            {{QStringLiteral("environment"), QStringLiteral("prod")},
             {QStringLiteral("clientDirectoryUrl"), m_backoffice.rootUrl() + QStringLiteral("/directory/api")},
             {QStringLiteral("tenantApiUrl"), api},
             {QStringLiteral("apiUrl"), api},
             {QStringLiteral("dataDir"), m_folder.path()}});
        {
            // Bound to the demo tenant with the cashier signed in, its receipt printer set up.
            PreferenceStore preferences(m_folder.path());
            preferences.open();
            preferences.setText(QStringLiteral("client_code"), QStringLiteral("DEMO"));
            preferences.setText(QStringLiteral("api_base_url"), api);
            preferences.setText(QStringLiteral("branch_id"), QStringLiteral("1"));
            preferences.setBool(QStringLiteral("is_logged_in"), true);
            preferences.setText(QStringLiteral("cashier_id"), kCashier);
            preferences.setText(QStringLiteral("logged_in_user_full_name"), QStringLiteral("Sokha Chan"));
            preferences.setText(QStringLiteral("default_service_type"), QStringLiteral("Takeaway"));
            preferences.setText(QStringLiteral("app_language"), QStringLiteral("en"));
            preferences.setText(QStringLiteral("printer_location_configs"),
                                QString::fromStdString(PrinterLocationConfig::listToJson(
                                                           {kit::networkPrinter(QStringLiteral("Cashier Printer"),
                                                                                m_printer.server.serverPort())})
                                                           .dump()));
        }
        m_app = std::make_unique<MyApp>(new PosState(PosState::Options{true, false, m_folder.path(), false}));
        m_app->resize(1366, 768);
        m_app->show();
        if (!QTest::qWaitFor([this] { return screen() && screen()->route() == PosScreen::Route::sale; }, 30000)) {
            *error = QStringLiteral("the terminal did not reach the sale screen");
            return false;
        }
        return settle();
    }

    PosState& state() { return m_app->state(); }
    // Reads of the branch's whole order list since the journal was last emptied.
    int orderListReads()
    {
        int reads = 0;
        for (const Json& entry : m_backoffice.journal())
            reads +=
                entry.value("method", std::string()) == "GET" && entry.value("path", std::string()) == "/api/orders";
        return reads;
    }
    bool forgetRequests() { return m_backoffice.resetJournal(); }
    qint64 backofficePid() const { return m_backoffice.processId(); }

    // One sale up to the tap on Proceed: a product in the cart, its push settled, the checkout
    // open on cash.
    bool prepareSale()
    {
        // The bakery's products, which need no kitchen.
        const int id = 16 + m_sales++ % 3;
        const QList<Product>& products = state().catalogue().products;
        const auto product =
            std::find_if(products.begin(), products.end(), [id](const Product& p) { return p.id == id; });
        if (product == products.end())
            return failed("the menu has no bakery");
        state().order().addToCartWithQuantity(*product, 1);
        if (!settle())
            return failed("the cart's push did not settle");
        // This store sends the lines to the kitchen before the checkout.
        if (state().order().hasKitchenChanges()) {
            if (!press(screen(), QStringLiteral("sendToKitchen")))
                return false;
            if (!QTest::qWaitFor([this] { return !state().order().hasKitchenChanges(); }, 30000) || !settle())
                return failed("the lines did not reach the kitchen");
        }
        if (!QTest::qWaitFor([this] { return m_printer.open == 0; }, 30000))
            return failed("the printer is still busy");
        if (!press(screen(), QStringLiteral("checkout")))
            return false;
        if (!QTest::qWaitFor([this] { return top<CheckoutDialog>() != nullptr; }, 10000))
            return failed("the checkout did not open");
        if (!press(top<CheckoutDialog>(), QStringLiteral("tender_Cash")))
            return false;
        QCoreApplication::processEvents();
        m_printer.firstByteNs = -1;
        m_jobsBefore = m_printer.jobs;
        return true;
    }
    // The tap on Proceed, until the receipt's first bytes reach the printer.
    bool proceedToReceipt()
    {
        if (!press(top<CheckoutDialog>(), QStringLiteral("checkoutProceed")))
            return false;
        // The process sleeps until the bytes come, as the till would: a loop that polled for them
        // would add its own spinning to the terminal's CPU.
        if (m_printer.firstByteNs < 0) {
            QEventLoop loop;
            m_printer.waiting = &loop;
            QTimer::singleShot(30000, &loop, &QEventLoop::quit);
            loop.exec();
            m_printer.waiting = nullptr;
        }
        return m_printer.firstByteNs >= 0;
    }
    // The rest of the sale: the receipt and the drawer's pulse printed, the success screen closed.
    bool finishSale()
    {
        if (!QTest::qWaitFor([this] { return top<PaymentSuccessDialog>() != nullptr; }, 30000))
            return false;
        if (!QTest::qWaitFor([this] { return m_printer.jobs >= m_jobsBefore + 2; }, 30000))
            return false;
        if (!press(top<PaymentSuccessDialog>(), QStringLiteral("paidDone")))
            return false;
        if (!QTest::qWaitFor([this] { return m_app->layers()->modalCount() == 0; }, 10000))
            return false;
        return settle();
    }
    bool sell()
    {
        if (!prepareSale())
            return failed("the sale could not be prepared");
        if (!proceedToReceipt())
            return failed("no receipt reached the printer");
        return finishSale() || failed("the sale did not end on its success screen");
    }

private:
    PosScreen* screen() const { return qobject_cast<PosScreen*>(m_app->layers()->page()); }
    template <class T>
    T* top() const
    {
        return qobject_cast<T*>(m_app->layers()->topModal());
    }
    bool settle()
    {
        return QTest::qWaitFor(
            [this] {
                return !state().order().isSyncingOrder() && !state().order().isLoadingOrder() && !state().isLoading;
            },
            30000);
    }

    BackofficeFixture m_backoffice;
    QTemporaryDir m_folder;
    Printer m_printer;
    std::unique_ptr<MyApp> m_app;
    int m_sales = 0;
    int m_jobsBefore = 0;
};

// Proceed to the receipt's first bytes, the terminal process's CPU; `range(0)` paid orders in
// the day before the first sale.
void cashSale(benchmark::State& run)
{
    Till till;
    QString error;
    if (!till.start(int(run.range(0)), &error)) {
        run.SkipWithError(error.toStdString().c_str());
        return;
    }
    // The first sales build the dialogs and warm the caches, as a till's first sale of the day.
    for (int i = 0; i < 3; ++i) {
        if (!till.sell()) {
            run.SkipWithError("a warm-up sale did not finish");
            return;
        }
    }
    till.forgetRequests();
    double wallMs = 0;
    double backofficeMs = 0;
    double terminalMs = 0;
    for (auto _ : run) {
        run.PauseTiming();
        if (!till.prepareSale()) {
            run.SkipWithError("the sale could not be prepared");
            break;
        }
        const double backofficeBefore = processCpuMs(till.backofficePid());
        const double terminalBefore = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        run.ResumeTiming();
        const bool printed = till.proceedToReceipt();
        run.PauseTiming();
        wallMs += wall.nsecsElapsed() / 1e6;
        terminalMs += processCpuMs() - terminalBefore;
        backofficeMs += processCpuMs(till.backofficePid()) - backofficeBefore;
        if (!printed || !till.finishSale()) {
            run.SkipWithError("the sale did not reach its receipt");
            break;
        }
        run.ResumeTiming();
    }
    // Every read of the list in the sales, the hub's updates included, also those after the receipt.
    run.counters["order_list_reads"] = benchmark::Counter(till.orderListReads(), benchmark::Counter::kAvgIterations);
    run.counters["wall_ms"] = benchmark::Counter(wallMs, benchmark::Counter::kAvgIterations);
    run.counters["terminal_cpu_ms"] = benchmark::Counter(terminalMs, benchmark::Counter::kAvgIterations);
    run.counters["backoffice_cpu_ms"] = benchmark::Counter(backofficeMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(cashSale)->Arg(10)->Arg(2000)->MeasureProcessCPUTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// A day of sales from 10 paid orders: the terminal's resident memory after 100 and after 2,000.
void dayOfSales(benchmark::State& run)
{
    const int sales = int(run.range(0));
    // The pause after each document at the printer is idle time and holds no memory: shortened as
    // in the integration tests, a day of sales fits in a quarter of an hour.
    PrintTimings timings = PrintTransport::timings();
    timings.afterDocumentWaitMs = 100;
    PrintTransport::setTimingsForTesting(timings);
    for (auto _ : run) {
        Till till;
        QString error;
        if (!till.start(10, &error)) {
            run.SkipWithError(error.toStdString().c_str());
            return;
        }
        double after100 = 0;
        for (int sale = 1; sale <= sales; ++sale) {
            if (!till.sell()) {
                run.SkipWithError("a sale did not finish");
                return;
            }
            if (sale == 100 || sale == sales) {
                // The hub's last updates of the sale read the floors once more a second later.
                QTest::qWait(1500);
                if (sale == 100)
                    after100 = residentMb();
                else
                    run.counters["rss_after_last_mb"] = residentMb();
                // Where it went: memory the heap holds for live blocks, and the widgets alive.
                const struct mallinfo2 heap = mallinfo2();
                run.counters[sale == 100 ? "heap_in_use_after_100_mb" : "heap_in_use_after_last_mb"] =
                    double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
                run.counters[sale == 100 ? "widgets_after_100" : "widgets_after_last"] =
                    double(QApplication::allWidgets().size());
            }
        }
        run.counters["rss_after_100_mb"] = after100;
    }
}
BENCHMARK(dayOfSales)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char** argv) { return runBenchmarks<QApplication>(argc, argv); }
