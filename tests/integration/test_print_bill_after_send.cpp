#include "builders.h"
#include "integration_fixture.h"
#include "sale_records.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QtTest>

namespace test_print_bill_after_send {

// Print Bill a few seconds after Send at a table, while the floors are read again (the floor
// plan's timer, the live update the Send's own write brought): the till went down when two reads
// of the floors ended together, for a refresh that waited on them. Run under the sanitizers
// (scripts/sanitize) these cases read no freed memory.
namespace {
using Json = nlohmann::ordered_json;

CartItem dish(int id, const char* name, double quantity)
{
    return kit::cartLine(id, QString::fromUtf8(name), 2.5, quantity, 0, QStringLiteral("Kitchen"));
}
} // namespace

class TestPrintBillAfterSend : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.printers = 1}};
    BackofficeFixture& m_backoffice = m_env.backoffice();
    VirtualPrinterFixture& m_printer = m_env.printer();
    std::unique_ptr<PosState> m_state;

    void sitAtTable()
    {
        awaitTask(m_state->tables().refreshTables());
        QVERIFY(!m_state->tables().floors().isEmpty());
        m_state->order().presetServiceType(ServiceType::dineIn);
        kit::seed(m_state->tables()).selectedFloor = m_state->tables().floors().first();
        kit::seed(m_state->tables()).selectedTable = m_state->tables().floors().first().tables.at(2);
    }

private slots:
    void init()
    {
        QVERIFY(m_env.prepare());
        m_state = saleRecords::makeTill(m_backoffice, {.dataDir = m_env.storeDir()});
        const auto printer = [this](const char* name) {
            return kit::networkPrinter(QString::fromLatin1(name), m_printer.port(), QStringLiteral("Network POS 80mm"));
        };
        m_state->settings().printerLocationConfigs = {printer("Cashier Printer"), printer("Kitchen")};
    }

    void cleanup()
    {
        m_state.reset();
        m_env.verifyNothingReopened();
    }

    // Two reads end in one turn of the event loop, before the refresh waiting on them runs: it
    // hears each end once, goes on waiting for its own read and takes that read's floors.
    void twoReadsEndingTogether()
    {
        sitAtTable();
        QVERIFY(m_backoffice.script(Json{{"method", "GET"}, {"path", "/api/floors"}, {"delayMs", 300}}));
        QCoro::Task<void> refresh = m_state->tables().refreshTables();
        QVERIFY(m_state->tables().isLoadingTables());
        emit m_state->tables().floorsRead();
        emit m_state->tables().floorsRead();
        awaitTask(std::move(refresh));
        QVERIFY(!m_state->tables().isLoadingTables());
        QVERIFY(!m_state->tables().tablesError());
        QVERIFY(!m_state->tables().floors().isEmpty());
    }

    // The sequence that crashed, at the state's level: a table's order sent to the kitchen, then
    // its bill printed while a refresh of the floors is on its way and another is asked after the
    // order changed.
    void billAfterSendWhileTheFloorsAreRead_data()
    {
        QTest::addColumn<QByteArray>("names");
        QTest::newRow("plain items") << QByteArray("Latte|Iced tea");
        QTest::newRow("Khmer items") << QByteArray("កាហ្វេទឹកដោះគោ|តែក្រូចឆ្មា");
    }
    void billAfterSendWhileTheFloorsAreRead()
    {
        QFETCH(QByteArray, names);
        const QList<QByteArray> dishes = names.split('|');
        sitAtTable();
        QVERIFY(
            saleRecords::pushCart(*m_state, {dish(1, dishes[0].constData(), 2), dish(2, dishes[1].constData(), 1)}));
        const int jobs = m_printer.jobCount();
        QVERIFY(awaitTask(m_state->order().sendToKitchen()));
        QVERIFY(m_printer.waitForJobs(jobs + 1));

        QVERIFY(m_backoffice.script(Json{{"method", "GET"}, {"path", "/api/floors"}, {"delayMs", 200}}));
        QCoro::Task<void> timerRefresh = m_state->tables().refreshTables(true);
        QCoro::Task<ActiveOrder::BillPrint> bill = m_state->order().printBill();
        QCoro::Task<void> afterTheBill = m_state->tables().refreshTables(true);
        QCOMPARE(awaitTask(std::move(bill)), ActiveOrder::BillPrint::printed);
        awaitTask(std::move(timerRefresh));
        awaitTask(std::move(afterTheBill));
        // A refresh asked now reads the floors as the bill left them.
        awaitTask(m_state->tables().refreshTables());
        QVERIFY(!m_state->tables().tablesError());
        QVERIFY(m_state->order().activeOrderStatus() == OrderStatus::billing);
        QCOMPARE(m_state->tables().selectedTable()->status, TableStatus::billing);
    }
};

KIRRALO_TEST_MAIN(TestPrintBillAfterSend)
} // namespace test_print_bill_after_send
#include "test_print_bill_after_send.moc"
