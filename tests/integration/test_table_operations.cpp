#include "builders.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "sale_records.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "two_tables.h"

#include <QProcess>
#include <QtTest>
#include <functional>
#include <memory>

namespace test_table_operations {

// A move, split, merge or order pass is several writes of orders. Whatever cuts it (an answer
// lost, an answer late, the terminal killed for real between two writes or while one is on its
// way), once the faults clear and what was late has landed, every ordered line stands on exactly
// one open order, none is only on a voided one, no pass is made twice, and the cashier read what
// was finished. Checked by the stand-in's orders.
namespace {
using Json = nlohmann::ordered_json;
using saleRecords::text;

constexpr int kRequestMs = saleRecords::faultLimitMs;      // a late answer runs past it
constexpr int kLateMs = saleRecords::lateMs;               // a request applied after the till gave up on it
constexpr int kWindowMs = kLateMs + saleRecords::marginMs; // how long such a request may still land
// A request held at the back office until well after the till restarted, and a window that
// outlasts it by seconds.
constexpr int kLandsLaterMs = 3000;
constexpr int kLongWindowMs = 10000;

using twoTables::cartLines;
using twoTables::isOpen;
using twoTables::numberOr;

bool isPass(const Json& order)
{
    return text(order.value("serviceType", Json())).startsWith(QLatin1String("Order Pass"));
}

// The operation as the stand-in must hold it afterwards, by table: product id × quantity over the
// table's open orders, and how many open orders the table has. T1 holds the cart (2 lattes, a
// cake), T2 another till's americano, T3 nothing.
QString expectedAfter(const QString& operation)
{
    if (operation == QLatin1String("move whole to a free table"))
        return QStringLiteral("T2 (1): 4x1 | T3 (1): 1x2 17x1");
    if (operation == QLatin1String("move whole to an occupied table"))
        return QStringLiteral("T2 (1): 1x2 4x1 17x1");
    if (operation == QLatin1String("move lines"))
        return QStringLiteral("T1 (1): 1x1 17x1 | T2 (1): 4x1 | T3 (1): 1x1");
    if (operation == QLatin1String("split"))
        return QStringLiteral("T1 (2): 1x2 17x1 | T2 (1): 4x1");
    if (operation == QLatin1String("merge into the cart"))
        return QStringLiteral("T1 (1): 1x2 4x1 17x1");
    if (operation == QLatin1String("merge from the cart"))
        return QStringLiteral("T2 (1): 1x2 4x1 17x1");
    return QStringLiteral("T1 (1): 1x2 17x1 | T2 (1): 4x1");
}

QString finishedKey(const QString& operation)
{
    if (operation.startsWith(QLatin1String("move")))
        return QStringLiteral("op_move_finished");
    if (operation == QLatin1String("split"))
        return QStringLiteral("op_split_finished");
    if (operation.startsWith(QLatin1String("merge")))
        return QStringLiteral("op_merge_finished");
    return QStringLiteral("op_pass_finished");
}

QString owedKey(const QString& operation)
{
    return finishedKey(operation).replace(QStringLiteral("_finished"), QStringLiteral("_owed"));
}

QString posctlOperation(const QString& operation)
{
    if (operation == QLatin1String("move whole to a free table")
        || operation == QLatin1String("move whole to an occupied table"))
        return QStringLiteral("move-whole");
    if (operation == QLatin1String("move lines"))
        return QStringLiteral("move-lines");
    if (operation == QLatin1String("merge into the cart"))
        return QStringLiteral("merge-into");
    if (operation == QLatin1String("merge from the cart"))
        return QStringLiteral("merge-from");
    if (operation == QLatin1String("order pass"))
        return QStringLiteral("pass");
    return QStringLiteral("split");
}

int targetOf(const QString& operation)
{
    return operation == QLatin1String("move whole to a free table") || operation == QLatin1String("move lines") ? 3 : 2;
}
} // namespace

class TestTableOperations : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    BackofficeFixture& m_backoffice = m_env.backoffice();
    std::unique_ptr<PosState> m_state;
    int m_cartOrder = 0;
    int m_otherOrder = 0;
    QStringList m_said; // every notice shown in the case

    // Whether a notice said the sentence of `key` (up to its placeholder).
    bool said(const QString& key) const
    {
        return m_said.join(QLatin1Char('\n')).contains(::tr(key).section(QLatin1Char('{'), 0, 0));
    }

    ActiveOrder& order() { return m_state->order(); }
    Tables& tables() { return m_state->tables(); }
    PendingWrites& pending() { return m_state->pendingWrites(); }

    void openTill(int requestMs = kRequestMs)
    {
        m_state = saleRecords::makeTill(
            m_backoffice, {.dataDir = m_env.storeDir(), .cashier = QStringLiteral("E001"), .requestMs = requestMs});
        order().presetServiceType(ServiceType::dineIn);
        m_state->settings().enableTax = false;
        pending().setWindow(kWindowMs);
    }
    TableModel tableById(int id)
    {
        for (const FloorModel& floor : tables().floors())
            for (const TableModel& table : floor.tables)
                if (table.id == id)
                    return table;
        return kit::table(id, QStringLiteral("T%1").arg(id));
    }
    void atTable(int id)
    {
        awaitTask(tables().refreshTables());
        awaitTask(tables().selectTable(tableById(id)));
    }
    void openOrders()
    {
        m_otherOrder = awaitTask(m_backoffice.orderWrites().createOrder(twoTables::otherTillsOrder()))["id"].get<int>();
        atTable(1);
        QVERIFY(saleRecords::pushCart(*m_state, cartLines()));
        m_cartOrder = *order().activeOrderId();
    }
    Json orders() { return m_backoffice.data()["orders"]; }
    Json storedOrder(int id)
    {
        for (const Json& stored : orders())
            if (stored.value("id", Json()) == id)
                return stored;
        return Json();
    }
    // Another till takes the money for order `id` as the back office holds it now.
    void payElsewhere(int id)
    {
        Json paid = storedOrder(id);
        QVERIFY(paid.is_object());
        paid["status"] = "Invoice";
        paid["paidAmount"] = numberOr(paid, "totalAmount");
        awaitTask(m_backoffice.orderWrites().updateOrder(id, paid));
    }
    static QString linesOf(const Json& stored)
    {
        QMap<int, double> lines;
        for (const Json& row : stored.value("orderItems", Json::array()))
            lines[int(numberOr(row, "productId"))] += numberOr(row, "quantity");
        QStringList parts;
        for (auto line = lines.begin(); line != lines.end(); ++line)
            parts << QStringLiteral("%1x%2").arg(line.key()).arg(line.value());
        return parts.join(QLatin1Char(' '));
    }

    // Product id × quantity over every open or paid order.
    QMap<int, double> openOrPaidLines()
    {
        QMap<int, double> lines;
        for (const Json& stored : orders()) {
            if (!isOpen(stored) && text(stored["status"]) != QLatin1String("Invoice"))
                continue;
            for (const Json& row : stored.value("orderItems", Json::array()))
                lines[int(numberOr(row, "productId"))] += numberOr(row, "quantity");
        }
        return lines;
    }
    // "T1 (n): 1x2 17x1 | …": the open orders by table with their lines summed; order passes apart.
    QString openByTable()
    {
        QMap<int, QMap<int, double>> lines;
        QMap<int, int> count;
        for (const Json& stored : orders()) {
            if (!isOpen(stored) || isPass(stored))
                continue;
            const int table = int(numberOr(stored, "tableId"));
            ++count[table];
            for (const Json& row : stored.value("orderItems", Json::array()))
                lines[table][int(numberOr(row, "productId"))] += numberOr(row, "quantity");
        }
        QStringList out;
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            QStringList parts;
            for (auto line = it.value().begin(); line != it.value().end(); ++line)
                parts << QStringLiteral("%1x%2").arg(line.key()).arg(line.value());
            out << QStringLiteral("T%1 (%2): %3").arg(it.key()).arg(count[it.key()]).arg(parts.join(QLatin1Char(' ')));
        }
        return out.join(QStringLiteral(" | "));
    }
    int openPasses()
    {
        int passes = 0;
        for (const Json& stored : orders())
            passes += isOpen(stored) && isPass(stored) ? 1 : 0;
        return passes;
    }
    // Where the operation's first and last writes go.
    QString firstWrite(const QString& operation) const
    {
        if (operation == QLatin1String("move whole to a free table")
            || operation == QLatin1String("merge into the cart"))
            return QStringLiteral("PUT /api/orders/%1").arg(m_cartOrder);
        if (operation == QLatin1String("move whole to an occupied table")
            || operation == QLatin1String("merge from the cart"))
            return QStringLiteral("PUT /api/orders/%1").arg(m_otherOrder);
        return QStringLiteral("POST /api/orders");
    }
    QString lastWrite(const QString& operation) const
    {
        if (operation == QLatin1String("merge into the cart"))
            return QStringLiteral("POST /api/orders/%1/void").arg(m_otherOrder);
        if (operation == QLatin1String("merge from the cart"))
            return QStringLiteral("POST /api/orders/%1/void").arg(m_cartOrder);
        if (operation == QLatin1String("split"))
            return QStringLiteral("PUT /api/orders/%1").arg(m_cartOrder);
        if (operation == QLatin1String("move whole to a free table") || operation == QLatin1String("order pass"))
            return firstWrite(operation);
        return QStringLiteral("PUT /api/orders/%1").arg(m_cartOrder);
    }
    bool scriptFault(const QString& write, const QString& fault)
    {
        const QString method = write.section(QLatin1Char(' '), 0, 0);
        const QString path = write.section(QLatin1Char(' '), 1);
        return m_backoffice.script(saleRecords::faultScript(method, path, fault));
    }

    // The cashier starts a table operation on this till; it runs on while the case goes on.
    QCoro::Task<bool> startHere(const QString& operation)
    {
        if (operation.startsWith(QLatin1String("merge"))) {
            const bool into = operation == QLatin1String("merge into the cart");
            tables().toggleMergingTablesMode();
            tables().toggleTableSelectionForMerge(tableById(into ? 2 : 1));
            tables().startSelectingMergeTarget();
            tables().setMergeTarget(tableById(into ? 1 : 2));
            return tables().mergeSelectedTablesAndCheckout();
        }
        if (operation == QLatin1String("split")) {
            QList<CartItem> split;
            QList<CartItem> remaining;
            Tables::divideForSplit(order().items(), {1}, &split, &remaining);
            return tables().splitOrder(split, remaining);
        }
        if (operation == QLatin1String("move lines"))
            return tables().moveTable({Tables::movedLine(order().items()[0], 0, 1)}, false,
                                      tableById(targetOf(operation)));
        return tables().moveTable(tables().wholeOrderLines(), true, tableById(targetOf(operation)));
    }

    // The operation runs while `held` ("GET cart", "PUT other": a request of the cart's order or
    // T2's) waits at the back office; another till does `meanwhile` once it arrived, then it goes on.
    void runWhileHeld(const QString& operation, const QString& held, const std::function<void()>& meanwhile)
    {
        // Requests wait out the other till's write without timing out, however loaded the machine.
        openTill(kLongWindowMs);
        openOrders();
        if (QTest::currentTestFailed())
            return;
        const QString method = held.section(QLatin1Char(' '), 0, 0);
        const QString path =
            QStringLiteral("/api/orders/%1").arg(held.endsWith(QLatin1String("cart")) ? m_cartOrder : m_otherOrder);
        QVERIFY(m_backoffice.resetJournal());
        QVERIFY(m_backoffice.script(Json{{"method", method.toStdString()},
                                         {"path", path.toStdString()},
                                         {"delayMs", kLongWindowMs * 6},
                                         {"times", 1}}));
        QCoro::Task<bool> running = startHere(operation);
        QTRY_VERIFY_WITH_TIMEOUT(
            saleRecords::arrivals(m_backoffice.journal()).contains(method + QLatin1Char(' ') + path), kLongWindowMs);
        meanwhile();
        QVERIFY(m_backoffice.releaseDelayed());
        awaitTask(std::move(running));
    }

    // The cashier runs the operation on this till (its end, whatever it was, is not asserted).
    void runHere(const QString& operation)
    {
        try {
            if (operation == QLatin1String("order pass"))
                awaitTask(tables().generateAndPrintNewOrderPass());
            else
                awaitTask(startHere(operation));
        } catch (const std::exception&) {
            // A refusal is said by the screens; the records below tell what it did.
        }
    }

    // The real terminal process runs the operation on the case's folder and is killed (SIGKILL)
    // once `moment` came: "between" its first write landed and the next went, or "in flight"
    // while its first write is at the back office, to be applied late. A till restarts on the folder.
    // `inFlight` names the write held at the back office (the first when empty); with `landsLater`
    // it lands after the till restarted, not before.
    void killTerminal(const QString& operation, const QString& moment, const std::function<void()>& whileDown = {},
                      QString inFlight = {}, bool landsLater = false)
    {
        if (inFlight.isEmpty())
            inFlight = firstWrite(operation);
        const QString program = qEnvironmentVariable("KIRRALO_POSCTL");
        QVERIFY2(!program.isEmpty(), "KIRRALO_POSCTL is not set");
        m_state.reset(); // one terminal on the folder at a time
        QVERIFY(m_backoffice.resetJournal());
        QStringList arguments{QStringLiteral("table"),    posctlOperation(operation),
                              QStringLiteral("--data"),   m_env.storeDir(),
                              QStringLiteral("--base"),   m_backoffice.apiUrl(),
                              QStringLiteral("--table"),  QStringLiteral("1"),
                              QStringLiteral("--target"), QString::number(targetOf(operation))};
        const bool between = moment == QLatin1String("between");
        if (between)
            arguments << QStringLiteral("--hold-after") << QStringLiteral("0");
        else
            QVERIFY(m_backoffice.script(Json{{"method", inFlight.section(QLatin1Char(' '), 0, 0).toStdString()},
                                             {"path", inFlight.section(QLatin1Char(' '), 1).toStdString()},
                                             {"delayMs", landsLater ? kLandsLaterMs : kLateMs},
                                             {"times", 1}}));
        QProcess till;
        till.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        till.start(program, arguments);
        QVERIFY(till.waitForStarted());
        if (between) {
            QByteArray told;
            QTRY_VERIFY2_WITH_TIMEOUT(
                (told += till.readAllStandardOutput()).contains("held") || till.state() != QProcess::Running,
                qPrintable(saleRecords::arrivals(m_backoffice.journal()).join(QLatin1Char('\n'))), 20000);
            QVERIFY2(till.state() == QProcess::Running,
                     qPrintable(saleRecords::arrivals(m_backoffice.journal()).join(QLatin1Char('\n'))));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(saleRecords::arrivals(m_backoffice.journal()).contains(inFlight), 20000);
        }
        till.kill(); // SIGKILL: nothing of the terminal runs after it
        QVERIFY(till.waitForFinished());
        if (!landsLater)
            QVERIFY(m_backoffice.lateBarrier(kLateMs));
        if (whileDown)
            whileDown();
        openTill();
        if (landsLater)
            pending().setWindow(kLongWindowMs);
        // As the start-up does once the back office is known: what was cut short is read back.
        pending().settled(); // not awaited: it retries on its own timer
    }

private slots:
    void initTestCase()
    {
        connect(ToastService::instance(), &ToastService::toastAdded, this,
                [this](const Toast& toast) { m_said << toast.message; });
    }
    void init()
    {
        QVERIFY(m_env.prepare());
        clearToasts();
        m_said.clear();
    }
    void cleanup()
    {
        m_state.reset();
        m_env.verifyNothingReopened();
    }

    void operationCutShortIsFinishedWhole_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("fault");
        const char* const operations[] = {"move whole to a free table",
                                          "move whole to an occupied table",
                                          "move lines",
                                          "split",
                                          "merge into the cart",
                                          "merge from the cart",
                                          "order pass"};
        for (const char* operation : operations) {
            const bool oneWrite = QLatin1String(operation) == QLatin1String("move whole to a free table")
                || QLatin1String(operation) == QLatin1String("order pass");
            QStringList faults{QStringLiteral("first lost"), QStringLiteral("first late"),
                               QStringLiteral("killed in flight")};
            if (!oneWrite)
                faults << QStringLiteral("last lost") << QStringLiteral("last late")
                       << QStringLiteral("killed between");
            for (const QString& fault : faults)
                QTest::addRow("%s, %s", operation, qPrintable(fault)) << QString::fromLatin1(operation) << fault;
        }
    }
    void operationCutShortIsFinishedWhole()
    {
        QFETCH(QString, operation);
        QFETCH(QString, fault);
        openTill();
        openOrders();
        if (QTest::currentTestFailed())
            return;
        if (operation == QLatin1String("order pass"))
            order().presetServiceType(ServiceType::orderPass);

        if (fault.startsWith(QLatin1String("killed"))) {
            killTerminal(operation, fault.section(QLatin1Char(' '), 1));
            if (QTest::currentTestFailed())
                return;
        } else {
            const QString write =
                fault.startsWith(QLatin1String("first")) ? firstWrite(operation) : lastWrite(operation);
            QVERIFY(scriptFault(write, fault.section(QLatin1Char(' '), 1)));
            runHere(operation);
            QVERIFY(m_backoffice.lateBarrier(kLateMs));
        }

        if (operation == QLatin1String("order pass")) {
            // The cashier asks for a pass again: the one cut short is given out, not a second one.
            if (!pending().owedOperations().isEmpty())
                awaitTask(tables().generateAndPrintNewOrderPass());
            QVERIFY(order().passCode());
            QCOMPARE(openPasses(), 1);
            QVERIFY(pending().owedOperations().isEmpty());
            QCOMPARE(openByTable(), expectedAfter(operation));
            return;
        }
        // What was cut short is finished on its own, and the cashier reads it.
        QTRY_VERIFY_WITH_TIMEOUT(pending().owedOperations().isEmpty(), kWindowMs * 6);
        QVERIFY(m_backoffice.lateBarrier(kLateMs));
        QCOMPARE(openByTable(), expectedAfter(operation));
        const bool leftOwed = said(owedKey(operation));
        if (leftOwed || fault.startsWith(QLatin1String("killed")))
            QTRY_VERIFY2(said(finishedKey(operation)), qPrintable(m_said.join(QLatin1Char('\n'))));
        // Nothing is written again once it is finished: a later pass finds nothing owed.
        QVERIFY(awaitTask(pending().settled()));
        QCOMPARE(openByTable(), expectedAfter(operation));
    }

    // Another till adds a line to an order the operation writes, after the operation read it and
    // before its write of that order goes (that write's read of the order, or the write before it,
    // is held at the back office meanwhile). The operation's own change is made on the order as it
    // stands: the other till's line stays, once, and a source the operation leaves keeps a line it
    // never took, open at its table, rather than voided with it.
    void aLineAddedMeanwhileStays_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("held"); // the request held while the other till writes
        QTest::addColumn<bool>("toCart");  // the line goes to the cart's order, else to T2's
        QTest::addColumn<QString>("openAfter");
        QTest::newRow("move whole to a free table") << "move whole to a free table"
                                                    << "GET cart" << true << "T2 (1): 4x1 | T3 (1): 1x2 2x1 17x1";
        QTest::newRow("move whole to an occupied table, its target")
            << "move whole to an occupied table"
            << "GET other" << false << "T2 (1): 1x2 2x1 4x1 17x1";
        QTest::newRow("move whole to an occupied table, its source")
            << "move whole to an occupied table"
            << "PUT other" << true << "T1 (1): 2x1 | T2 (1): 1x2 4x1 17x1";
        QTest::newRow("move lines") << "move lines"
                                    << "GET cart" << true << "T1 (1): 1x1 2x1 17x1 | T2 (1): 4x1 | T3 (1): 1x1";
        QTest::newRow("split") << "split"
                               << "GET cart" << true << "T1 (2): 1x2 2x1 17x1 | T2 (1): 4x1";
        QTest::newRow("merge into the cart, its target") << "merge into the cart"
                                                         << "GET cart" << true << "T1 (1): 1x2 2x1 4x1 17x1";
        QTest::newRow("merge into the cart, its source") << "merge into the cart"
                                                         << "PUT cart" << false << "T1 (1): 1x2 4x1 17x1 | T2 (1): 2x1";
        QTest::newRow("merge from the cart, its target") << "merge from the cart"
                                                         << "GET other" << false << "T2 (1): 1x2 2x1 4x1 17x1";
        QTest::newRow("merge from the cart, its source") << "merge from the cart"
                                                         << "PUT other" << true << "T1 (1): 2x1 | T2 (1): 1x2 4x1 17x1";
    }
    void aLineAddedMeanwhileStays()
    {
        QFETCH(QString, operation);
        QFETCH(QString, held);
        QFETCH(bool, toCart);
        QFETCH(QString, openAfter);
        runWhileHeld(operation, held, [&] {
            const int addedTo = toCart ? m_cartOrder : m_otherOrder;
            Json added = storedOrder(addedTo);
            added["orderItems"].push_back(twoTables::printedRow(2, "Jasmine Green Tea"));
            awaitTask(m_backoffice.orderWrites().updateOrder(addedTo, added));
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(pending().owedOperations().isEmpty());
        QCOMPARE(openByTable(), openAfter);
        // Every line rung up, the other till's with them, on exactly one open or paid order.
        QCOMPARE(openOrPaidLines(), (QMap<int, double>{{1, 2}, {2, 1}, {4, 1}, {17, 1}}));
    }

    // The till is killed between the operation's writes, and while it is down another till adds a
    // line to the order the next write changes. The restart finishes the operation from its record
    // on disk, on that order as it stands: the line stays, once.
    void aLineAddedWhileTheTillIsDownStays_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("openAfter");
        QTest::newRow("move whole to an occupied table") << "move whole to an occupied table"
                                                         << "T1 (1): 2x1 | T2 (1): 1x2 4x1 17x1";
        QTest::newRow("move lines") << "move lines"
                                    << "T1 (1): 1x1 2x1 17x1 | T2 (1): 4x1 | T3 (1): 1x1";
        QTest::newRow("split") << "split"
                               << "T1 (2): 1x2 2x1 17x1 | T2 (1): 4x1";
        QTest::newRow("merge from the cart") << "merge from the cart"
                                             << "T1 (1): 2x1 | T2 (1): 1x2 4x1 17x1";
    }
    void aLineAddedWhileTheTillIsDownStays()
    {
        QFETCH(QString, operation);
        QFETCH(QString, openAfter);
        openTill();
        openOrders();
        if (QTest::currentTestFailed())
            return;
        killTerminal(operation, QStringLiteral("between"), [&] {
            Json added = storedOrder(m_cartOrder);
            added["orderItems"].push_back(twoTables::printedRow(2, "Jasmine Green Tea"));
            awaitTask(m_backoffice.orderWrites().updateOrder(m_cartOrder, added));
        });
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(pending().owedOperations().isEmpty(), kWindowMs * 6);
        QVERIFY(m_backoffice.lateBarrier(kLateMs));
        QCOMPARE(openByTable(), openAfter);
        QCOMPARE(openOrPaidLines(), (QMap<int, double>{{1, 2}, {2, 1}, {4, 1}, {17, 1}}));
    }

    // Another till merges a merge's source into T3 after the merge read it and before its void
    // goes: the source's lines stand on T3's order, so the merge takes them off its target again.
    void aSourceMergedElsewhereMeanwhileComesOffAgain_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("held");
        QTest::addColumn<bool>("cartIsSource");
        QTest::addColumn<QString>("openAfter");
        QTest::newRow("merge into the cart") << "merge into the cart"
                                             << "PUT cart" << false << "T1 (1): 1x2 17x1 | T3 (1): 4x1";
        QTest::newRow("merge from the cart") << "merge from the cart"
                                             << "PUT other" << true << "T2 (1): 4x1 | T3 (1): 1x2 17x1";
    }
    void aSourceMergedElsewhereMeanwhileComesOffAgain()
    {
        QFETCH(QString, operation);
        QFETCH(QString, held);
        QFETCH(bool, cartIsSource);
        QFETCH(QString, openAfter);
        runWhileHeld(operation, held, [&] {
            const int source = cartIsSource ? m_cartOrder : m_otherOrder;
            Json moved = twoTables::otherTillsOrder();
            moved["tableId"] = 3;
            moved["items"] = storedOrder(source)["orderItems"];
            awaitTask(m_backoffice.orderWrites().createOrder(moved));
            awaitTask(m_backoffice.orderWrites().voidOrder(source));
        });
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(pending().owedOperations().isEmpty(), kWindowMs * 6);
        QCOMPARE(openByTable(), openAfter);
        QCOMPARE(openOrPaidLines(), (QMap<int, double>{{1, 2}, {4, 1}, {17, 1}}));
        QTRY_VERIFY2(said(QStringLiteral("op_abandoned")), qPrintable(m_said.join(QLatin1Char('\n'))));
    }

    // The till is killed while the operation's last write is at the back office, to be applied a
    // moment after the till restarted; the cashier takes payment for that order at once. A request
    // cut by a kill may still land, as one that timed out: the order waits for it (it is never sent
    // again while it may), so it lands before the invoice and never reopens it.
    void aWriteCutByAKillNeverLandsAfterThePayment_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("payAt"); // the table whose order the last write changes
        QTest::newRow("move whole to a free table") << "move whole to a free table" << 3;
        QTest::newRow("move lines") << "move lines" << 1;
        QTest::newRow("split") << "split" << 1;
    }
    void aWriteCutByAKillNeverLandsAfterThePayment()
    {
        QFETCH(QString, operation);
        QFETCH(int, payAt);
        openTill();
        openOrders();
        if (QTest::currentTestFailed())
            return;
        const int paidId = m_cartOrder;
        killTerminal(operation, QStringLiteral("in flight"), {}, lastWrite(operation), true);
        if (QTest::currentTestFailed())
            return;
        // The cashier goes to the table as soon as the till is back and takes the money.
        // (A split leaves two orders at the table: the cashier picks the one the write changes.)
        const auto openPaidOrder = [&] {
            awaitTask(tables().refreshTables());
            awaitTask(tables().selectTable(tableById(payAt), paidId));
            return order().activeOrderId() == paidId;
        };
        QTRY_VERIFY_WITH_TIMEOUT(openPaidOrder(), kLongWindowMs * 2);
        SaleCompletion::Result result;
        QVERIFY(QTest::qWaitFor(
            [&] {
                saleRecords::chooseTender(m_state->checkout(), QStringLiteral("Cash"));
                result = awaitTask(m_state->saleCompletion().finalizePayment());
                return result.completed;
            },
            kLongWindowMs * 3));
        QVERIFY(m_backoffice.lateBarrier(kLandsLaterMs));

        const Json paid = storedOrder(paidId);
        QCOMPARE(text(paid["status"]), QStringLiteral("Invoice"));
        QVERIFY(numberOr(paid, "paidAmount") > 0);
        // Every line rung up is on exactly one open or paid order.
        QCOMPARE(openOrPaidLines(), (QMap<int, double>{{1, 2}, {4, 1}, {17, 1}}));
    }

    // The till is killed while its operation's create is at the back office; it lands, and while
    // the till is down another till writes over the order it made (with its own reference): pays
    // it there, or moves it on to another table. The finish knows the order by what the create put
    // there and goes on from it: nothing is made a second time.
    void aCreateWrittenOverElsewhereIsNotMadeAgain_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("paid"); // else moved on to T4
        QTest::newRow("split, paid there") << "split" << true;
        QTest::newRow("split, moved on") << "split" << false;
        QTest::newRow("move lines, paid there") << "move lines" << true;
        QTest::newRow("move lines, moved on") << "move lines" << false;
    }
    void aCreateWrittenOverElsewhereIsNotMadeAgain()
    {
        QFETCH(QString, operation);
        QFETCH(bool, paid);
        openTill();
        openOrders();
        if (QTest::currentTestFailed())
            return;
        killTerminal(operation, QStringLiteral("in flight"), [&] {
            int made = 0;
            for (const Json& stored : orders())
                made = std::max(made, int(numberOr(stored, "id")));
            QVERIFY(made > m_cartOrder && made > m_otherOrder);
            Json over = storedOrder(made);
            over["transactionNumber"] = "POS-another-till";
            if (paid) {
                over["status"] = "Invoice";
                over["paidAmount"] = numberOr(over, "totalAmount");
            } else {
                over["tableId"] = 4;
            }
            awaitTask(m_backoffice.orderWrites().updateOrder(made, over));
            QCOMPARE(text(storedOrder(made)["transactionNumber"]), QStringLiteral("POS-another-till"));
        });
        if (QTest::currentTestFailed())
            return;

        QTRY_VERIFY_WITH_TIMEOUT(pending().owedOperations().isEmpty(), kWindowMs * 6);
        QVERIFY(m_backoffice.lateBarrier(kLateMs));
        QCOMPARE(saleRecords::arrivals(m_backoffice.journal()).count(QStringLiteral("POST /api/orders")), 1);
        QCOMPARE(openOrPaidLines(), (QMap<int, double>{{1, 2}, {4, 1}, {17, 1}}));
    }

    // The till is killed between an operation's writes, and while it is down another till takes
    // the money for the order its next write would change. That paid order is never written over;
    // the first write is taken back so that no line stands on an open order and on the paid one,
    // and the cashier reads that the change could not be finished. The undo takes off only what
    // the operation carried there, from the order as it stands: a cake a third till added to the
    // target meanwhile (the very dish the operation carried too) stays on it.
    void operationOverAnOrderPaidMeanwhileIsTakenBack_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("cartPaid");  // else the other till's order is paid
        QTest::addColumn<bool>("cakeAdded"); // to T2's order while the till is down
        QTest::addColumn<QString>("openAfter");
        QTest::newRow("move whole to an occupied table")
            << "move whole to an occupied table" << true << false << "T2 (1): 4x1";
        QTest::newRow("move whole to an occupied table, a cake added there")
            << "move whole to an occupied table" << true << true << "T2 (1): 4x1 17x1";
        QTest::newRow("move lines") << "move lines" << true << false << "T2 (1): 4x1";
        QTest::newRow("split") << "split" << true << false << "T2 (1): 4x1";
        QTest::newRow("merge into the cart") << "merge into the cart" << false << false << "T1 (1): 1x2 17x1";
        QTest::newRow("merge from the cart") << "merge from the cart" << true << false << "T2 (1): 4x1";
        QTest::newRow("merge from the cart, a cake added there")
            << "merge from the cart" << true << true << "T2 (1): 4x1 17x1";
    }
    void operationOverAnOrderPaidMeanwhileIsTakenBack()
    {
        QFETCH(QString, operation);
        QFETCH(bool, cartPaid);
        QFETCH(bool, cakeAdded);
        QFETCH(QString, openAfter);
        openTill();
        openOrders();
        if (QTest::currentTestFailed())
            return;
        const int paidId = cartPaid ? m_cartOrder : m_otherOrder;
        QString paidLines;
        killTerminal(operation, QStringLiteral("between"), [&] {
            payElsewhere(paidId);
            paidLines = linesOf(storedOrder(paidId));
            if (cakeAdded) {
                Json added = storedOrder(m_otherOrder);
                QCOMPARE(linesOf(added), QStringLiteral("1x2 4x1 17x1")); // the first write landed
                added["orderItems"].push_back(twoTables::printedRow(17, "Banana Cake"));
                awaitTask(m_backoffice.orderWrites().updateOrder(m_otherOrder, added));
            }
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(paidLines, cartPaid ? QStringLiteral("1x2 17x1") : QStringLiteral("4x1"));

        QTRY_VERIFY_WITH_TIMEOUT(pending().owedOperations().isEmpty(), kWindowMs * 6);
        QVERIFY(m_backoffice.lateBarrier(kLateMs));
        QCOMPARE(openByTable(), openAfter);
        const Json paid = storedOrder(paidId);
        QCOMPARE(text(paid["status"]), QStringLiteral("Invoice"));
        QCOMPARE(linesOf(paid), paidLines);
        QTRY_VERIFY2(said(QStringLiteral("op_abandoned")), qPrintable(m_said.join(QLatin1Char('\n'))));
        QVERIFY(awaitTask(pending().settled()));
        QCOMPARE(openByTable(), openAfter);
        // Every line rung up, the added cake with them, on exactly one open or paid order.
        QCOMPARE(openOrPaidLines(), (QMap<int, double>{{1, 2}, {4, 1}, {17, cakeAdded ? 2 : 1}}));
    }
};

KIRRALO_TEST_MAIN(TestTableOperations)
} // namespace test_table_operations
#include "test_table_operations.moc"
