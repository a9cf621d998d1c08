// A lossy day: cash sales at the counter while every 5th request to the back office has its
// connection reset, half of them before the back office saw the request and half after it applied
// it and answered (the answer never arrives); in the second measure, also every 7th answer that
// does arrive comes 65 s late: the back office applied the request at once, the terminal gave up
// waiting for its answer after its request limit (10 s) and cannot know it landed. A proxy between
// the terminal and the stand-in plays the faults, so the stand-in stays as it is. Each sale is the
// terminal's own: its lines pushed, then Proceed pressed, again once a second for as long as the
// terminal refuses, as a cashier would. Counted: sales held (the payment kept to be sent again),
// the refusals a cashier met, how long each sale's refusals lasted until it went through, and the
// longest single press. Goal: at most 1 sale in 50 held, and no sale refused for longer than 15 s.
// Runs the store without its screens, at the terminal's shipped limits: what is measured is what
// the back office's faults cost a sale, which the screens only show. Run by hand:
// build/bench/bench_lossy_day (each measure a benchmark argument pair: sales, late every N-th).
#include "backoffice_fixture.h"
#include "bench_main.h"
#include "builders.h"
#include "checkout_seed.h"
#include "order_seed.h"
#include "sale_records.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "task_wait.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <sys/socket.h>

namespace {
using Json = nlohmann::ordered_json;

void resetSocket(QTcpSocket* socket)
{
    const linger hard{1, 0};
    setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket->abort();
}

// Where a head ends and how long the body after it is; -1 while the head is not complete.
qsizetype messageLength(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return -1;
    qsizetype body = 0;
    for (const QByteArray& line : bytes.left(end).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            body = line.mid(15).trimmed().toLongLong();
    }
    return end + 4 + body;
}

// Forwards each request on a connection of its own to the stand-in; every `every`-th request
// its client's connection is reset, alternately before forwarding and after the answer came.
// Of the answers that do go back, every `lateEvery`-th (0: none) is held `lateMs` first: the
// request is applied at once, only its answer is late.
class LossyProxy : public QObject {
public:
    LossyProxy(quint16 upstream, int every, int lateEvery, int lateMs)
        : m_upstream(upstream), m_every(every), m_lateEvery(lateEvery), m_lateMs(lateMs)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection())
                serve(client);
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int requests = 0;
    int resetBefore = 0;
    int resetAfter = 0;
    int answered = 0;
    int late = 0;

private:
    void serve(QTcpSocket* client)
    {
        auto* buffer = new QByteArray;
        connect(client, &QObject::destroyed, this, [buffer] { delete buffer; });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client, buffer] {
            *buffer += client->readAll();
            const qsizetype length = messageLength(*buffer);
            if (length < 0 || buffer->size() < length)
                return;
            const QByteArray request = buffer->left(length);
            buffer->remove(0, length);
            const int n = ++requests;
            const bool fault = n % m_every == 0;
            const bool beforeApplied = fault && (n / m_every) % 2 == 1;
            if (beforeApplied) {
                ++resetBefore;
                resetSocket(client);
                return;
            }
            forward(client, request, fault);
        });
    }
    void forward(QTcpSocket* client, const QByteArray& request, bool resetAfterAnswer)
    {
        auto* upstream = new QTcpSocket(this);
        auto* answer = new QByteArray;
        const QPointer<QTcpSocket> to(client);
        connect(upstream, &QObject::destroyed, this, [answer] { delete answer; });
        connect(upstream, &QTcpSocket::connected, upstream, [upstream, request] { upstream->write(request); });
        connect(upstream, &QTcpSocket::readyRead, this, [this, upstream, answer, to, resetAfterAnswer] {
            *answer += upstream->readAll();
            const qsizetype length = messageLength(*answer);
            if (length < 0 || answer->size() < length)
                return;
            if (to && resetAfterAnswer) {
                ++resetAfter;
                resetSocket(to);
            } else if (m_lateEvery > 0 && ++answered % m_lateEvery == 0) {
                ++late;
                // Long past the terminal's limit: it has given up and closed the connection by
                // then, so the answer mostly goes nowhere.
                QTimer::singleShot(m_lateMs, this, [to, late = answer->left(length)] {
                    if (to && to->state() == QAbstractSocket::ConnectedState)
                        to->write(late);
                });
            } else if (to) {
                to->write(answer->left(length));
            }
            upstream->disconnectFromHost();
            upstream->deleteLater();
        });
        connect(upstream, &QTcpSocket::errorOccurred, upstream, [upstream, to] {
            if (to)
                resetSocket(to);
            upstream->deleteLater();
        });
        upstream->connectToHost(QHostAddress::LocalHost, m_upstream);
    }

    QTcpServer m_server;
    quint16 m_upstream;
    int m_every;
    int m_lateEvery;
    int m_lateMs;
};

// The Cashier Printer: takes every job.
struct PrinterSink {
    QTcpServer server;
    PrinterSink()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

void lossyDay(benchmark::State& run)
{
    const int sales = int(run.range(0));
    const int lateEvery = int(run.range(1));
    for (auto _ : run) {
        BackofficeFixture backoffice;
        QString error;
        if (!backoffice.start(&error, {QStringLiteral("--open-shift"), QStringLiteral("E001")})) {
            run.SkipWithError(error.toStdString().c_str());
            return;
        }
        LossyProxy proxy(quint16(QUrl(backoffice.rootUrl()).port()), 5, lateEvery, 65000);
        PrinterSink printer;
        QTemporaryDir folder;
        std::unique_ptr<PosState> state = saleRecords::makeTill(backoffice,
                                                                {.dataDir = folder.path(),
                                                                 .cashier = QStringLiteral("E001"),
                                                                 .cashierPrinterPort = printer.server.serverPort(),
                                                                 .takeawayNoTax = true});
        state->api().setBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(proxy.port()));
        int held = 0;
        int refusals = 0;
        int refusedSales = 0;
        int longerThan15s = 0;
        int unfinished = 0;
        double longestMs = 0;
        double longestPressMs = 0;
        double longestPushMs = 0;
        double longestSaleMs = 0;
        std::map<QString, int> why; // each refusal's reason, as the cashier was told it
        for (int sale = 0; sale < sales; ++sale) {
            QElapsedTimer pushing;
            pushing.start();
            QList<CartItem> lines{kit::addedLine(1 + sale % 3, QStringLiteral("Latte"), 5.0, 1)};
            kit::seed(state->order()).items = lines;
            awaitTask(state->order().syncActiveOrder());
            lines << kit::addedLine(9, QStringLiteral("Water"), 1.0, 1 + sale % 2);
            kit::seed(state->order()).items = lines;
            awaitTask(state->order().syncActiveOrder());
            longestPushMs = std::max(longestPushMs, double(pushing.elapsed()));
            QElapsedTimer refused;
            QElapsedTimer paying; // from the first press until paid, as the customer waits
            paying.start();
            bool wasHeld = false;
            bool done = false;
            for (int press = 0; press < 300 && !done; ++press) {
                saleRecords::chooseTender(state->checkout(), QStringLiteral("Cash"));
                kit::seed(state->checkout()).cashReceived = state->order().total();
                QElapsedTimer pressing;
                pressing.start();
                const SaleCompletion::Result result = awaitTask(state->saleCompletion().finalizePayment());
                longestPressMs = std::max(longestPressMs, double(pressing.elapsed()));
                done = result.completed;
                wasHeld = wasHeld || result.held;
                if (done)
                    break;
                // A held sale ends through its resend, which empties the cart once it is paid.
                if (wasHeld && !state->saleCompletion().saleIsHeld() && state->order().items().isEmpty()) {
                    done = true;
                    break;
                }
                ++refusals;
                ++why[result.errorKey];
                if (!refused.isValid())
                    refused.start();
                QTest::qWait(1000);
            }
            held += wasHeld;
            unfinished += !done;
            longestSaleMs = std::max(longestSaleMs, double(paying.elapsed()));
            // The day as it goes, for the one who runs it by hand.
            std::fprintf(stderr, "sale %d: %s%s, refused for %lld ms, paid %lld ms after the first press\n", sale + 1,
                         done ? "paid" : "unfinished", wasHeld ? ", held" : "",
                         refused.isValid() ? qint64(refused.elapsed()) : 0LL, qint64(paying.elapsed()));
            if (refused.isValid()) {
                ++refusedSales;
                const double spanMs = double(refused.elapsed());
                longestMs = std::max(longestMs, spanMs);
                longerThan15s += spanMs > 15000;
            }
        }
        run.counters["sales"] = sales;
        run.counters["held"] = held;
        run.counters["sales_refused_at_least_once"] = refusedSales;
        run.counters["refusals"] = refusals;
        run.counters["longest_refused_ms"] = longestMs;
        run.counters["refused_longer_than_15s"] = longerThan15s;
        run.counters["longest_press_ms"] = longestPressMs;
        run.counters["longest_two_pushes_ms"] = longestPushMs;
        run.counters["longest_first_press_to_paid_ms"] = longestSaleMs;
        run.counters["unfinished"] = unfinished;
        run.counters["requests"] = proxy.requests;
        run.counters["reset_before_applied"] = proxy.resetBefore;
        run.counters["reset_after_applied"] = proxy.resetAfter;
        run.counters["answers_late"] = proxy.late;
        for (const auto& [key, count] : why)
            std::fprintf(stderr, "refused %d times: %s\n", count,
                         qPrintable(key.isEmpty() ? QStringLiteral("(no reason)") : key));
    }
}
// Resets only, then resets and late answers.
BENCHMARK(lossyDay)->Args({100, 0})->Args({100, 7})->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
