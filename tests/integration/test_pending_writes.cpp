#include "builders.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "order_seed.h"
#include "sale_records.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pending_writes/sale_outbox_writer.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "two_tables.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace test_pending_writes {

// Where a write that may still land meets another feature: a move, split or merge never acts
// over a held sale of the order or over a cart write the back office has not told of yet; a
// restarted till leaves no ghost order and never reopens its invoice; the cashier is never told
// to take payment again while the till's own invoice may still land; and a read-back whose lines
// cannot be read keeps a held sale. Checked by the stand-in's orders, invoices and journal once
// the faults have cleared and whatever was late has landed.
namespace {
using Json = nlohmann::ordered_json;
using SaleResult = SaleCompletion::Result;
using saleRecords::text;

// Seconds between every delay scripted here and every limit the till keeps, so that two busy
// cores neither make an ordinary answer miss the limit nor bring a late one in time.
constexpr int kMarginMs = 3000;
constexpr int kRequestMs = 2000;                // a late answer runs past it, any other comes well within
constexpr int kLateMs = kRequestMs + kMarginMs; // a request applied after the till gave up on it
constexpr int kWindowMs = kLateMs + kMarginMs;  // how long such a request may still land: beyond kLateMs
constexpr int kInFlightMs = kMarginMs;          // an invoice answered in time, on its way while the cashier acts
// How long a request whose exchange broke off may still be applied: the stand-in applies a "lost"
// one before it cuts the answer, so the till need not wait out the seconds a real link may take.
constexpr int kBrokenOffMs = 300;

// The stand-in's script that makes the next request meet `fault` (saleRecords::faultScript), a
// late one applied kLateMs after it came.
Json faultScript(const QString& method, const QString& path, const QString& fault)
{
    Json script = saleRecords::faultScript(method, path, fault);
    if (script.contains("delayMs"))
        script["delayMs"] = kLateMs;
    return script;
}

using twoTables::cartLines;
using twoTables::isOpen;
using twoTables::numberOr;
using twoTables::printedRow;
// The line a cart update adds.
CartItem teaLine() { return kit::addedLine(9, QStringLiteral("Thai Milk Tea"), 2.0, 1, 1); }
// "1x2 17x1": product id × quantity, by product id.
QString described(const QMap<int, double>& quantities)
{
    QStringList parts;
    for (auto it = quantities.begin(); it != quantities.end(); ++it)
        parts << QStringLiteral("%1x%2").arg(it.key()).arg(it.value());
    return parts.join(QLatin1Char(' '));
}
QMap<int, double> quantities(const Json& order)
{
    QMap<int, double> out;
    for (const Json& row : order.value("orderItems", Json::array()))
        out[int(numberOr(row, "productId"))] += numberOr(row, "quantity");
    return out;
}
QMap<int, double> quantities(const QList<CartItem>& lines)
{
    QMap<int, double> out;
    for (const CartItem& line : lines)
        out[line.product.id] += line.quantity;
    return out;
}
double totalOf(const QList<CartItem>& lines)
{
    double total = 0;
    for (const CartItem& line : lines)
        total += line.product.price * line.quantity;
    return total;
}

// What the open orders hold by table once the operation has done its job on the updated cart
// (T2 holding another till's Americano), e.g. "T1: 1x2 17x1 | T2: 4x1".
QString openAfter(const QString& operation)
{
    if (operation == QLatin1String("move whole"))
        return QStringLiteral("T2: 4x1 | T3: 1x2 9x1 17x1");
    if (operation == QLatin1String("move lines"))
        return QStringLiteral("T1: 1x1 9x1 17x1 | T2: 4x1 | T3: 1x1");
    if (operation == QLatin1String("split"))
        return QStringLiteral("T1: 1x2 9x1 17x1 | T2: 4x1");
    if (operation == QLatin1String("merge from cart"))
        return QStringLiteral("T2: 1x2 4x1 9x1 17x1");
    return QStringLiteral("T1: 1x2 4x1 9x1 17x1");
}

// The operations on the cart's order at T1 (and on T2's open order for a merge) × `faults`.
void addOperationRows(const QStringList& faults)
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("fault");
    for (const char* operation : {"move whole", "move lines", "split", "merge from cart", "merge into cart"}) {
        for (const QString& fault : faults)
            QTest::addRow("%s, %s", operation, qPrintable(fault)) << QString::fromLatin1(operation) << fault;
    }
}

// Whether a notice on screen, or the text the cashier read, says the sentence of `key`.
bool told(const QString& key, const QString& read = QString())
{
    return (toastTexts().join(QLatin1Char('\n')) + QLatin1Char('\n') + read).contains(::tr(key));
}
bool toldToPayAgain(const SaleResult& result)
{
    return told(QStringLiteral("held_sale_changed"), result.message())
        || told(QStringLiteral("order_changed_elsewhere"), result.message());
}
} // namespace

class TestPendingWrites : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    BackofficeFixture& m_backoffice = m_env.backoffice();
    std::unique_ptr<PosState> m_state;
    int m_cartOrder = 0;  // the cart's order, at T1
    int m_otherOrder = 0; // another table's open order, at T2

    ActiveOrder& order() { return m_state->order(); }
    SaleCompletion& sales() { return m_state->saleCompletion(); }
    PendingWrites& pending() { return m_state->pendingWrites(); }
    Tables& tables() { return m_state->tables(); }
    QString cartPath() const { return QStringLiteral("/api/orders/%1").arg(m_cartOrder); }

    // A till on the case's data folder (a restart opens another on the same folder): dine-in,
    // no tax, resending held sales only when a case asks.
    void openTill(int requestMs = kRequestMs)
    {
        m_state = saleRecords::makeTill(
            m_backoffice, {.dataDir = m_env.storeDir(), .cashier = QStringLiteral("E001"), .requestMs = requestMs});
        order().presetServiceType(ServiceType::dineIn);
        m_state->settings().enableTax = false;
        m_state->pendingWrites().setWindow(kWindowMs);
        m_state->pendingWrites().setBrokenOffGrace(kBrokenOffMs);
        sales().setHeldSaleRetryInterval(3600000);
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
    // T2 holds another till's open order; the cart's lines are pushed at T1 as its own order.
    void openOrders()
    {
        m_otherOrder = awaitTask(m_backoffice.orderWrites().createOrder(twoTables::otherTillsOrder()))["id"].get<int>();
        atTable(1);
        QVERIFY(saleRecords::pushCart(*m_state, cartLines()));
        m_cartOrder = *order().activeOrderId();
    }
    // Every order the stand-in holds (a copy: a loop over a part of a temporary would dangle).
    Json orders() { return m_backoffice.data()["orders"]; }
    Json storedOrder(int id)
    {
        for (const Json& stored : orders())
            if (stored["id"] == id)
                return stored;
        return {};
    }
    QString openByTable()
    {
        QMap<int, QMap<int, double>> byTable;
        for (const Json& stored : orders()) {
            if (!isOpen(stored))
                continue;
            QMap<int, double>& lines = byTable[int(numberOr(stored, "tableId"))];
            const QMap<int, double> held = quantities(stored);
            for (auto it = held.begin(); it != held.end(); ++it)
                lines[it.key()] += it.value();
        }
        QStringList tablesText;
        for (auto it = byTable.begin(); it != byTable.end(); ++it)
            tablesText << QStringLiteral("T%1: %2").arg(it.key()).arg(described(it.value()));
        return tablesText.join(QStringLiteral(" | "));
    }
    // "METHOD path" of every write of an order that reached the stand-in since its journal was reset.
    QStringList orderWrites()
    {
        QStringList out;
        for (const QString& arrival : saleRecords::arrivals(m_backoffice.settledJournal())) {
            if (arrival.contains(QLatin1String(" /api/orders")) && !arrival.startsWith(QLatin1String("GET ")))
                out << arrival;
        }
        return out;
    }
    // One invoice holds `lines` and what was paid; no other order records a payment.
    void checkPaidOnce(const QString& lines, double paid)
    {
        const QList<Json> paidOrders = saleRecords::invoices(m_backoffice);
        QCOMPARE(paidOrders.size(), 1);
        QCOMPARE(described(quantities(paidOrders.first())), lines);
        QCOMPARE(numberOr(paidOrders.first(), "paidAmount"), paid);
        double recorded = 0;
        for (const Json& stored : orders())
            recorded += numberOr(stored, "paidAmount");
        QCOMPARE(recorded, paid);
    }

    // The merge's choice is made on the floor plan before the cashier confirms.
    void prepare(const QString& operation)
    {
        if (!operation.startsWith(QLatin1String("merge")))
            return;
        const bool fromCart = operation == QLatin1String("merge from cart");
        tables().cancelMergingTables();
        tables().toggleMergingTablesMode();
        tables().toggleTableSelectionForMerge(tableById(fromCart ? 1 : 2));
        tables().startSelectingMergeTarget();
        tables().setMergeTarget(tableById(fromCart ? 2 : 1));
    }
    // The cashier confirms the operation; what it raised, if anything (the screens show it).
    QString runOperation(const QString& operation)
    {
        if (order().items().isEmpty())
            return QStringLiteral("the cart is empty");
        try {
            if (operation == QLatin1String("move whole")) {
                awaitTask(tables().moveTable(tables().wholeOrderLines(), true, tableById(3)));
            } else if (operation == QLatin1String("move lines")) {
                awaitTask(tables().moveTable({Tables::movedLine(order().items()[0], 0, 1)}, false, tableById(3)));
            } else if (operation == QLatin1String("split")) {
                QList<CartItem> split;
                QList<CartItem> remaining;
                Tables::divideForSplit(order().items(), {1}, &split, &remaining);
                awaitTask(tables().splitOrder(split, remaining));
            } else {
                awaitTask(tables().mergeSelectedTablesAndCheckout());
                if (!QTest::qWaitFor([this] { return !order().isLoadingOrder(); }, 5000))
                    return QStringLiteral("the merged order did not load into the cart");
            }
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }
    // Whether the operation's writes are at the back office.
    bool operationDone(const QString& operation)
    {
        if (operation == QLatin1String("move whole"))
            return numberOr(storedOrder(m_cartOrder), "tableId") == 3;
        if (operation == QLatin1String("move lines"))
            return openByTable().contains(QLatin1String("T3:"));
        if (operation == QLatin1String("split")) {
            int open = 0;
            for (const Json& stored : orders())
                open += isOpen(stored) && numberOr(stored, "tableId") == 1 ? 1 : 0;
            return open == 2;
        }
        const int source = operation == QLatin1String("merge from cart") ? m_cartOrder : m_otherOrder;
        return text(storedOrder(source)["status"]) == QLatin1String("Voided");
    }
    // The cashier presses pay again (or the held sale is resent): true once the sale ended paid.
    bool payOrResend()
    {
        if (sales().saleIsHeld())
            return awaitTask(sales().resendHeldSales()) && order().items().isEmpty();
        saleRecords::chooseTender(m_state->checkout(), QStringLiteral("Cash"));
        return awaitTask(sales().finalizePayment()).completed;
    }

    // ---- Every writer through the door ------------------------------------------------------
    // The cart's write at T1 meets `fault`: "lost" (applied, its answer cut off), "late" (applied
    // after the till gave up) or "killed" (the terminal's process killed while it is on its way,
    // then applied; the till restarted on the same folder). A create is the cart's first push,
    // an update adds the tea to an order already made.
    void faultCartWrite(bool create, const QString& fault, const QList<CartItem>& lines)
    {
        const QString method = create ? QStringLiteral("POST") : QStringLiteral("PUT");
        if (fault != QLatin1String("killed")) {
            QVERIFY(
                m_backoffice.script(faultScript(method, create ? QStringLiteral("/api/orders") : cartPath(), fault)));
            saleRecords::pushCart(*m_state, lines);
            return;
        }
        const QString program = qEnvironmentVariable("KIRRALO_POSCTL");
        QVERIFY2(!program.isEmpty(), "KIRRALO_POSCTL is not set");
        Json cart{{"enableTax", false}, {"items", Json::array()}};
        for (const CartItem& line : lines)
            cart["items"].push_back(Json{{"product", line.product.toJson()},
                                         {"quantity", line.quantity},
                                         {"printedQuantity", line.printedQuantity}});
        // A folder of the case's own: beside the data folder lies the shared temporary folder,
        // where another run's cart would be pushed in place of this one.
        QTemporaryDir cartDir;
        QVERIFY(cartDir.isValid());
        const QString cartFile = cartDir.filePath(QStringLiteral("cart.json"));
        QFile file(cartFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(cart.dump()));
        file.close();
        m_state.reset(); // one terminal on the folder at a time
        QVERIFY(m_backoffice.resetJournal());
        QVERIFY(m_backoffice.script(Json{{"method", method.toStdString()},
                                         {"path", (create ? QStringLiteral("/api/orders") : cartPath()).toStdString()},
                                         {"delayMs", kLateMs},
                                         {"times", 1}}));
        QProcess till;
        till.start(program,
                   {QStringLiteral("cart"), QStringLiteral("push"), cartFile, QStringLiteral("--data"),
                    m_env.storeDir(), QStringLiteral("--base"), m_backoffice.apiUrl(), QStringLiteral("--cashier"),
                    QStringLiteral("E001"), QStringLiteral("--table"), QStringLiteral("1")});
        QVERIFY(till.waitForStarted());
        const QString arrival = method + QLatin1Char(' ') + (create ? QStringLiteral("/api/orders") : cartPath());
        QTRY_VERIFY_WITH_TIMEOUT(saleRecords::arrivals(m_backoffice.journal()).contains(arrival), 10000);
        till.kill(); // SIGKILL: nothing of the terminal runs after it
        QVERIFY(till.waitForFinished());
        openTill();
        atTable(1);
    }
    // The cashier does `step` on the cart's order at T1; what it raised, if anything.
    QString runStep(const QString& step)
    {
        try {
            if (step == QLatin1String("pay"))
                return payOrResend() ? QString() : QStringLiteral("not paid");
            if (step == QLatin1String("bill")) {
                awaitTask(order().printBill());
                return {};
            }
            if (step == QLatin1String("void")) {
                awaitTask(order().voidOrder());
                return {};
            }
            if (step == QLatin1String("move"))
                return runOperation(QStringLiteral("move whole"));
            if (step == QLatin1String("merge")) {
                prepare(QStringLiteral("merge into cart"));
                return runOperation(QStringLiteral("merge into cart"));
            }
            return runOperation(step);
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    }
    // What the open orders hold by table once `step` has done its job on `lines` at T1.
    static QString openAfterStep(const QString& step, const QString& lines)
    {
        if (step == QLatin1String("pay") || step == QLatin1String("void"))
            return QStringLiteral("T2: 4x1");
        if (step == QLatin1String("move"))
            return QStringLiteral("T2: 4x1 | T3: ") + lines;
        if (step == QLatin1String("merge"))
            return QStringLiteral("T1: ") + lines.split(QLatin1Char(' ')).mid(0, 1).join(QLatin1Char(' '))
                + QStringLiteral(" 4x1 ") + lines.split(QLatin1Char(' ')).mid(1).join(QLatin1Char(' '));
        return QStringLiteral("T1: ") + lines + QStringLiteral(" | T2: 4x1");
    }
    int openAt(int table)
    {
        int open = 0;
        for (const Json& stored : orders())
            open += isOpen(stored) && numberOr(stored, "tableId") == table ? 1 : 0;
        return open;
    }

private slots:
    void init()
    {
        QVERIFY(m_env.prepare());
        clearToasts();
    }
    void cleanup()
    {
        m_state.reset();
        m_env.verifyNothingReopened();
    }

    // A sale of the cart's order held (its invoice refused) or with its invoice still on its way:
    // the operation writes nothing and says so; once the sale lands, its lines are billed once,
    // paid once, and open nowhere.
    void whileASaleIsHeld_data()
    {
        addOperationRows({QStringLiteral("save refused"), QStringLiteral("invoice in flight")});
    }
    void whileASaleIsHeld()
    {
        QFETCH(QString, operation);
        QFETCH(QString, fault);
        const bool inFlight = fault == QLatin1String("invoice in flight");
        openTill(inFlight ? kInFlightMs + kMarginMs : kRequestMs); // in flight: answered within the till's limit
        openOrders();
        prepare(operation);
        Json invoiceFault{{"method", "PUT"}, {"path", cartPath().toStdString()}};
        if (inFlight) {
            invoiceFault["delayMs"] = kInFlightMs;
            invoiceFault["times"] = 1;
        } else {
            invoiceFault["status"] = 500;
            invoiceFault["times"] = -1;
        }
        QVERIFY(m_backoffice.script(invoiceFault));
        saleRecords::chooseTender(m_state->checkout(), QStringLiteral("Cash"));
        QCoro::Task<SaleResult> paying = sales().finalizePayment();
        if (inFlight) {
            QTRY_VERIFY_WITH_TIMEOUT(
                saleRecords::arrivals(m_backoffice.journal()).contains(QStringLiteral("PUT ") + cartPath()), 5000);
        } else {
            QVERIFY(awaitTask(std::move(paying)).held);
        }
        QVERIFY(m_backoffice.resetJournal());

        const QString raised = runOperation(operation);

        QCOMPARE(orderWrites(), QStringList());
        QVERIFY2(told(QStringLiteral("sale_held_notice"), raised),
                 qPrintable(toastTexts().join(QLatin1Char('/')) + QLatin1Char('/') + raised));
        if (inFlight) {
            const SaleResult paid = awaitTask(std::move(paying));
            QVERIFY2(paid.completed || paid.held, qPrintable(paid.message()));
        }
        QVERIFY(m_backoffice.clearScripts());
        QVERIFY(awaitTask(sales().resendHeldSales()));
        checkPaidOnce(QStringLiteral("1x2 17x1"), totalOf(cartLines()));
        QCOMPARE(openByTable(), QStringLiteral("T2: 4x1"));
    }

    // A cart update whose answer was lost after it was applied, or that lands late: the operation
    // reads it back first and, while the back office cannot tell, refuses and writes nothing;
    // once the update has landed it does its job, and nothing late lands over it.
    void whileACartUpdateIsUnknown_data()
    {
        addOperationRows({QStringLiteral("update lost"), QStringLiteral("update late")});
    }
    void whileACartUpdateIsUnknown()
    {
        QFETCH(QString, operation);
        QFETCH(QString, fault);
        const bool late = fault == QLatin1String("update late");
        openTill();
        openOrders();
        QVERIFY(m_backoffice.script(
            faultScript(QStringLiteral("PUT"), cartPath(), late ? QStringLiteral("late") : QStringLiteral("lost"))));
        QVERIFY(saleRecords::pushCart(*m_state, cartLines() << teaLine()));
        prepare(operation);
        QVERIFY(m_backoffice.resetJournal());

        QString raised = runOperation(operation);

        if (!operationDone(operation)) {
            // An update applied with its answer lost is read back at once: only a late one is in doubt.
            QVERIFY2(late, qPrintable(toastTexts().join(QLatin1Char('/')) + QLatin1Char('/') + raised));
            QCOMPARE(orderWrites(), QStringList());
            QVERIFY2(told(QStringLiteral("order_write_unknown"), raised),
                     qPrintable(toastTexts().join(QLatin1Char('/')) + QLatin1Char('/') + raised));
            QVERIFY(m_backoffice.lateBarrier(kLateMs));
            prepare(operation);
            raised = runOperation(operation);
            QVERIFY2(operationDone(operation), qPrintable(raised));
        }
        if (late)
            QVERIFY(m_backoffice.lateBarrier(kLateMs));
        QTRY_VERIFY_WITH_TIMEOUT(!order().isLoadingOrder() && !order().isSyncingOrder(), 5000);
        QVERIFY(!m_backoffice.settledJournal().is_null());
        QCOMPARE(openByTable(), openAfter(operation));
        QVERIFY(saleRecords::invoices(m_backoffice).isEmpty());
    }

    // The till restarts while the cart's first push (a create) or a later one (an update) is in
    // doubt; the restarted till sells the same cart at the same table: no ghost order beside the
    // paid one, and the invoice stays an invoice with its amount once the late write has landed.
    void restartWithAnUnknownWrite_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("fault");
        for (const bool create : {true, false}) {
            for (const char* fault : {"lost", "late", "answered"})
                QTest::addRow("%s %s", create ? "create" : "update", fault) << create << QString::fromLatin1(fault);
        }
    }
    // "answered": the write's answer came, and the terminal was killed before its record left the
    // file (the disk took the record and nothing after it): the restart finds the record of a
    // write that landed.
    void leaveAnsweredRecord(const QList<CartItem>& lines)
    {
        const QString path = m_env.storeDir() + QLatin1Char('/') + SaleOutbox::fileName();
        SaleOutboxWriter::forPath(path)->drain();
        SaleOutboxWriter::holdWritesForTesting(1);
        const auto release = qScopeGuard([] { SaleOutboxWriter::holdWritesForTesting(-1); });
        QVERIFY(saleRecords::pushCart(*m_state, lines));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray leftByAKill = file.readAll();
        file.close();
        QVERIFY2(leftByAKill.contains("\"orderWrite\""), "the answered write's record is still in the file");
        SaleOutboxWriter::holdWritesForTesting(-1); // the restart reads the file after what is queued
        m_state.reset();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(leftByAKill);
    }
    void restartWithAnUnknownWrite()
    {
        QFETCH(bool, create);
        QFETCH(QString, fault);
        openTill();
        atTable(1);
        QList<CartItem> lines = cartLines();
        const bool answered = fault == QLatin1String("answered");
        if (create && answered) {
            leaveAnsweredRecord(lines);
        } else if (create) {
            QVERIFY(m_backoffice.script(faultScript(QStringLiteral("POST"), QStringLiteral("/api/orders"), fault)));
            saleRecords::pushCart(*m_state, lines);
        } else {
            QVERIFY(saleRecords::pushCart(*m_state, lines));
            m_cartOrder = *order().activeOrderId();
            lines << teaLine();
            if (answered) {
                leaveAnsweredRecord(lines);
            } else {
                QVERIFY(m_backoffice.script(faultScript(QStringLiteral("PUT"), cartPath(), fault)));
                saleRecords::pushCart(*m_state, lines);
            }
        }

        m_state.reset();
        openTill();
        atTable(1);
        kit::seed(order()).items = lines;
        awaitTask(order().syncActiveOrder());
        bool paid = false;
        QTRY_VERIFY_WITH_TIMEOUT(paid || (paid = payOrResend()), kWindowMs + 10000);

        if (fault == QLatin1String("late"))
            QVERIFY(m_backoffice.lateBarrier(kLateMs));
        QCOMPARE(openByTable(), QString());
        checkPaidOnce(described(quantities(lines)), totalOf(lines));
    }

    // Every writer of an order over the cart's write in doubt: a create or an update lost, late
    // or cut short by a kill of the terminal, then the cashier pays, bills, moves, splits, merges
    // or voids. Whatever the till refuses while the back office cannot tell, once the faults have
    // cleared the stand-in holds one order per place, every line billed once and paid once, no
    // invoice reopened and no second open order, and nothing is left in doubt.
    void everyWriterOverAWriteInDoubt_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("step");
        for (const bool create : {true, false}) {
            for (const char* fault : {"lost", "late", "killed"}) {
                for (const char* step : {"pay", "bill", "move", "split", "merge", "void"})
                    QTest::addRow("%s %s, %s", create ? "create" : "update", fault, step)
                        << create << QString::fromLatin1(fault) << QString::fromLatin1(step);
            }
        }
    }
    void everyWriterOverAWriteInDoubt()
    {
        QFETCH(bool, create);
        QFETCH(QString, fault);
        QFETCH(QString, step);
        openTill();
        m_otherOrder = awaitTask(m_backoffice.orderWrites().createOrder(twoTables::otherTillsOrder()))["id"].get<int>();
        m_cartOrder = 0;
        atTable(1);
        QList<CartItem> lines = cartLines();
        if (!create) {
            QVERIFY(saleRecords::pushCart(*m_state, lines));
            m_cartOrder = *order().activeOrderId();
            lines << teaLine();
        }
        faultCartWrite(create, fault, lines);
        if (QTest::currentTestFailed())
            return;

        // The cashier does it again whenever the till refuses, once a late write has had time.
        QString raised;
        bool done = false;
        for (int attempt = 0; attempt < 4 && !done; ++attempt) {
            if (attempt > 0) {
                QVERIFY(m_backoffice.lateBarrier(kLateMs));
                awaitTask(m_state->pendingWrites().settled());
                clearToasts();
            }
            if (order().items().isEmpty() && !order().activeOrderId())
                continue; // a create in doubt: the table shows nothing until it is read back
            // A create in doubt: the cart's order is the one its write made at T1, once it landed.
            for (const Json& stored : orders()) {
                if (create && numberOr(stored, "tableId") == 1) {
                    m_cartOrder = stored["id"].get<int>();
                    break;
                }
            }
            raised = runStep(step);
            QTRY_VERIFY_WITH_TIMEOUT(!order().isLoadingOrder() && !order().isSyncingOrder(), 5000);
            if (step == QLatin1String("pay"))
                done = saleRecords::invoices(m_backoffice).size() == 1 && !sales().saleIsHeld();
            else if (step == QLatin1String("bill"))
                done = openAt(1) == 1 && text(storedOrder(m_cartOrder)["status"]) == QLatin1String("Billing");
            else if (step == QLatin1String("void"))
                done = openAt(1) == 0 && text(storedOrder(m_cartOrder)["status"]) == QLatin1String("Voided");
            else
                done = operationDone(step == QLatin1String("move")        ? QStringLiteral("move whole")
                                         : step == QLatin1String("merge") ? QStringLiteral("merge into cart")
                                                                          : step);
        }
        QVERIFY2(done, qPrintable(toastTexts().join(QLatin1Char('/')) + QLatin1Char('/') + raised));

        QVERIFY(m_backoffice.lateBarrier(kLateMs));
        QVERIFY(awaitTask(m_state->pendingWrites().settled()));
        QTRY_VERIFY_WITH_TIMEOUT(!order().isLoadingOrder() && !order().isSyncingOrder(), 5000);
        const QString all = described(quantities(lines));
        QCOMPARE(openByTable(), openAfterStep(step, all));
        if (step == QLatin1String("pay"))
            checkPaidOnce(all, totalOf(lines));
        else
            QVERIFY(saleRecords::invoices(m_backoffice).isEmpty());
        QVERIFY(pending().unsettledWrites().isEmpty());
    }

    // A held sale's invoice whose order has a write out that may still land (a change the cart
    // kept from an earlier visit can go between the sale's read and its invoice): the invoice is
    // not sent until that write is known, so it never lands after the invoice and reopens it.
    void anInvoiceWaitsBehindAWriteInDoubt()
    {
        openTill();
        atTable(1);
        QVERIFY(saleRecords::pushCart(*m_state, cartLines()));
        const int id = *order().activeOrderId();
        const std::string path = QStringLiteral("/api/orders/%1").arg(id).toStdString();
        QVERIFY(m_backoffice.script(Json{{"method", "PUT"}, {"path", path}, {"delayMs", kLateMs}, {"times", 1}}));
        order().addToCart(teaLine().product, DiscountType::percentage, {}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!order().isWritingOrder() && order().cartWrite(), 20000); // timed out: in doubt

        Json invoice = storedOrder(id);
        invoice["items"] = invoice["orderItems"];
        invoice["status"] = "Invoice";
        invoice["paidAmount"] = 10.0;
        SaleOutbox::Entry entry;
        entry.key = QStringLiteral("order-%1").arg(id);
        entry.orderId = id;
        entry.document = invoice;
        QVERIFY(pending().holdSale(entry));
        const auto invoices = [this] { return saleRecords::invoices(m_backoffice).size(); };
        bool refused = false;
        try {
            awaitTask(pending().sendHeldSaleStep(entry.key, PendingWrites::OrderWrite::Kind::update, id, invoice));
        } catch (const ApiError&) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(invoices(), 0);

        QVERIFY(m_backoffice.lateBarrier(kLateMs));
        QTRY_VERIFY_WITH_TIMEOUT(awaitTask(pending().settled()) && !order().cartWrite(), 30000);
        awaitTask(pending().sendHeldSaleStep(entry.key, PendingWrites::OrderWrite::Kind::update, id, invoice));
        QCOMPARE(invoices(), 1);
        QCOMPARE(text(storedOrder(id)["status"]), QStringLiteral("Invoice"));
        QVERIFY(pending().dropHeldSale(entry.key));
    }

    // A create at one table whose answer is late, then the cashier sells at another: the second
    // order carries a reference of its own, so neither read-back finds the other's order, and
    // the late one settles as the first table's.
    void createAtAnotherTableWhileOneIsLate()
    {
        openTill();
        atTable(1);
        QVERIFY(m_backoffice.script(
            faultScript(QStringLiteral("POST"), QStringLiteral("/api/orders"), QStringLiteral("late"))));
        saleRecords::pushCart(*m_state, cartLines());
        QCOMPARE(pending().unsettledWrites().size(), 1);
        atTable(3);
        QVERIFY(saleRecords::pushCart(*m_state, {teaLine()}));
        QVERIFY(m_backoffice.lateBarrier(kLateMs));
        awaitTask(m_state->pendingWrites().settled());
        QVERIFY(pending().unsettledWrites().isEmpty());
        QSet<QString> references;
        for (const Json& stored : orders())
            references.insert(saleRecords::text(stored["transactionNumber"]));
        QCOMPARE(references.size(), 2);
        QCOMPARE(openByTable(), QStringLiteral("T1: 1x2 17x1 | T3: 9x1"));
    }

    // Another till adds a line while this till's invoice is on its way and lands late: the
    // cashier is not told to take payment again while that invoice may still land; paying again
    // whenever told, what the customer paid is what the back office records.
    void hubChangeWhileTheInvoiceIsLate()
    {
        openTill();
        atTable(1);
        QVERIFY(saleRecords::pushCart(*m_state, cartLines()));
        m_cartOrder = *order().activeOrderId();
        QVERIFY(m_backoffice.script(
            Json{{"method", "PUT"}, {"path", cartPath().toStdString()}, {"delayMs", kLateMs}, {"times", 1}}));
        saleRecords::chooseTender(m_state->checkout(), QStringLiteral("Cash"));
        double taken = order().total();
        QElapsedTimer clock;
        clock.start();
        QCoro::Task<SaleResult> paying = sales().finalizePayment();
        QTRY_VERIFY_WITH_TIMEOUT(
            saleRecords::arrivals(m_backoffice.journal()).contains(QStringLiteral("PUT ") + cartPath()), 5000);
        Json elsewhere = storedOrder(m_cartOrder);
        elsewhere["orderItems"].push_back(printedRow(9, "Thai Milk Tea"));
        awaitTask(m_backoffice.orderWrites().updateOrder(m_cartOrder, elsewhere));

        SaleResult result = awaitTask(std::move(paying));
        // The cashier does as the till says until the sale has ended.
        for (int round = 0;; ++round) {
            if (!toldToPayAgain(result) && sales().saleIsHeld()) {
                bool resolved = false;
                QTRY_VERIFY_WITH_TIMEOUT(resolved || (resolved = awaitTask(sales().resendHeldSales())),
                                         kWindowMs + 10000);
            }
            if (!toldToPayAgain(result))
                break;
            QVERIFY2(clock.elapsed() >= kWindowMs, "told to take payment again while its own invoice may still land");
            QVERIFY(round < 2);
            clearToasts();
            awaitTask(order().reloadCurrentOrder());
            saleRecords::chooseTender(m_state->checkout(), QStringLiteral("Cash"));
            taken += order().total();
            result = awaitTask(sales().finalizePayment());
        }

        QVERIFY(m_backoffice.lateBarrier(kLateMs));
        QVERIFY(pending().heldSales().isEmpty());
        double recorded = 0;
        for (const Json& invoice : saleRecords::invoices(m_backoffice))
            recorded += numberOr(invoice, "paidAmount");
        QCOMPARE(recorded, taken);
    }

    // A read-back shaped like the order whose lines cannot be read says nothing of the order:
    // the held sale stays held (never "changed"), and is saved once the order reads sanely.
    void unreadableLinesKeepTheHeldSale_data()
    {
        QTest::addColumn<QString>("lines");
        for (const char* lines : {"empty objects", "wrong kinds", "snake_case names"})
            QTest::newRow(lines) << QString::fromLatin1(lines);
    }
    void unreadableLinesKeepTheHeldSale()
    {
        QFETCH(QString, lines);
        openTill();
        atTable(1);
        QVERIFY(saleRecords::pushCart(*m_state, cartLines()));
        m_cartOrder = *order().activeOrderId();
        QVERIFY(m_backoffice.script(
            Json{{"method", "PUT"}, {"path", cartPath().toStdString()}, {"status", 500}, {"times", 1}}));
        saleRecords::chooseTender(m_state->checkout(), QStringLiteral("Cash"));
        QVERIFY(awaitTask(sales().finalizePayment()).held);

        Json unreadable = storedOrder(m_cartOrder);
        for (Json& row : unreadable["orderItems"]) {
            Json changed = Json::object();
            for (auto it = row.begin(); it != row.end(); ++it) {
                QString key = QString::fromStdString(it.key());
                Json value = it.value();
                if (lines == QLatin1String("wrong kinds"))
                    value = value.is_string() ? Json::array({value}) : Json(value.dump());
                if (lines == QLatin1String("snake_case names"))
                    key = key.replace(QRegularExpression(QStringLiteral("([A-Z])")), QStringLiteral("_\\1")).toLower();
                if (lines != QLatin1String("empty objects"))
                    changed[key.toStdString()] = value;
            }
            row = changed;
        }
        QVERIFY(m_backoffice.script(Json{{"method", "GET"},
                                         {"path", cartPath().toStdString()},
                                         {"status", 200},
                                         {"body", unreadable.dump()},
                                         {"times", -1}}));
        QSignalSpy stopped(&sales(), &SaleCompletion::heldSaleStopped);

        QVERIFY(!awaitTask(sales().resendHeldSales()));
        QVERIFY(sales().saleIsHeld());
        QCOMPARE(stopped.count(), 0);
        QVERIFY(!toldToPayAgain(SaleResult{}));
        QCOMPARE(order().items().size(), 2);
        QCOMPARE(text(storedOrder(m_cartOrder)["status"]), QStringLiteral("Pending"));

        QVERIFY(m_backoffice.clearScripts());
        QVERIFY(awaitTask(sales().resendHeldSales()));
        checkPaidOnce(QStringLiteral("1x2 17x1"), totalOf(cartLines()));
        QCOMPARE(openByTable(), QString());
    }
};

KIRRALO_TEST_MAIN(TestPendingWrites)
} // namespace test_pending_writes
#include "test_pending_writes.moc"
