#include "integration_fixture.h"
#include "order_writes.h"
#include "services/api_service.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QtTest>

namespace test_reopen_guard {

using Json = nlohmann::ordered_json;

// The stand-in's record of writes that take an order back from paid or voided, which the
// integration fixture reads after every case: such a write is still applied, as the back office
// applies it, and recorded with the request that made it.
class TestReopenGuard : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    // Refers into m_env, which must therefore stay declared above it.
    BackofficeFixture& m_backoffice = m_env.backoffice();

    // Builds an order with a single product line and no price. The reference goes out as
    // transactionNumber and comes back as the event's reference, which shows which request was
    // recorded.
    static Json takeaway(const char* status, double paid, double quantity, const char* reference)
    {
        Json line{{"productId", 1}, {"productName", "Latte"}, {"quantity", quantity}};
        return Json{{"serviceType", "Takeaway"},
                    {"status", status},
                    {"paidAmount", paid},
                    {"transactionNumber", reference},
                    {"items", Json::array({line})}};
    }
    Json stored(int id) { return awaitTask(m_backoffice.api().fetchOrderById(id)).value(); }

private slots:
    // Qt Test runs this before every data row, not just once per test function, so the rows do not
    // share an order.
    void init() { QVERIFY(m_env.prepare()); }
    // Also runs after every row. The last case in this class relies on the record being empty
    // again by the time it starts.
    void cleanup() { m_env.verifyNothingReopened(); }

    void backwardsWritesAreAppliedAndRecorded_data()
    {
        QTest::addColumn<QString>("ended"); // how the order stands before the write
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("after"); // its status once the write is applied
        QTest::addColumn<bool>("recorded");

        QTest::addRow("paid, pushed open") << "Invoice"
                                           << "push"
                                           << "Pending" << true;
        QTest::addRow("paid, billed") << "Invoice"
                                      << "bill"
                                      << "Billing" << true;
        QTest::addRow("paid, emptied") << "Invoice"
                                       << "clear"
                                       << "Pending" << true;
        // The status alone does not decide. This row and the next go from Invoice to Invoice and
        // are still recorded, because the lines or the paid amount differ from what was paid for.
        QTest::addRow("paid, other lines kept paid") << "Invoice"
                                                     << "more lines"
                                                     << "Invoice" << true;
        QTest::addRow("paid, other amount kept paid") << "Invoice"
                                                      << "other amount"
                                                      << "Invoice" << true;
        QTest::addRow("voided, pushed open") << "Voided"
                                             << "push"
                                             << "Pending" << true;
        QTest::addRow("voided, emptied") << "Voided"
                                         << "clear"
                                         << "Pending" << true;
        // Forward or unchanged: the same invoice sent again, a paid sale voided, an open order
        // pushed, billed or paid.
        QTest::addRow("paid, the same invoice again") << "Invoice"
                                                      << "invoice"
                                                      << "Invoice" << false;
        QTest::addRow("paid, voided") << "Invoice"
                                      << "void"
                                      << "Voided" << false;
        QTest::addRow("open, pushed") << "Pending"
                                      << "push"
                                      << "Pending" << false;
        // Clearing the items is recorded for a paid or voided order but not for one that is still
        // open, although all three end as Pending.
        QTest::addRow("open, emptied") << "Pending"
                                       << "clear"
                                       << "Pending" << false;
        QTest::addRow("open, billed") << "Pending"
                                      << "bill"
                                      << "Billing" << false;
        QTest::addRow("open, paid") << "Pending"
                                    << "invoice"
                                    << "Invoice" << false;
    }
    void backwardsWritesAreAppliedAndRecorded()
    {
        QFETCH(QString, ended);
        QFETCH(QString, write);
        QFETCH(QString, after);
        QFETCH(bool, recorded);

        const OrderWriteClient writes = m_backoffice.orderWrites();
        const Json made = awaitTask(writes.createOrder(takeaway("Pending", 0, 1, "made")));
        const int id = made["id"].get<int>();
        const double total = made["totalAmount"].get<double>();
        QVERIFY(total > 0);
        // A row that starts as Pending needs no step here, since the order was created that way.
        if (ended == QLatin1String("Invoice"))
            awaitTask(writes.updateOrder(id, takeaway("Invoice", total, 1, "paid")));
        else if (ended == QLatin1String("Voided"))
            awaitTask(writes.voidOrder(id));
        // Paying or voiding an open order is a forward step and must leave no record.
        QVERIFY(m_backoffice.reopened().empty());

        // The case stages these writes itself, as another till would send them.
        if (recorded)
            m_backoffice.allowReopen();
        // The recorded rows are PUT requests on the order itself, except for clearing. For order
        // 12 the event should name PUT /api/orders/12, or POST /api/orders/12/clear-items.
        QString method = QStringLiteral("PUT");
        QString path = QStringLiteral("/api/orders/%1").arg(id);
        if (write == QLatin1String("push")) {
            awaitTask(writes.updateOrder(id, takeaway("Pending", 0, 1, "late push")));
        } else if (write == QLatin1String("bill")) {
            awaitTask(writes.updateOrder(id, takeaway("Billing", 0, 1, "late push")));
        } else if (write == QLatin1String("more lines")) {
            // Quantity goes from 1 to 2 while status and paid amount stay as they were, so the
            // changed lines are the only cause for a record.
            awaitTask(writes.updateOrder(id, takeaway("Invoice", total, 2, "late push")));
        } else if (write == QLatin1String("other amount")) {
            // Here the lines stay the same and just the paid amount moves, by 1 above the total.
            awaitTask(writes.updateOrder(id, takeaway("Invoice", total + 1, 1, "late push")));
        } else if (write == QLatin1String("invoice")) {
            // On a paid order this repeats status, amount and quantity; only the reference
            // changes, from "paid" to "late push". That alone must not count as a reopen.
            awaitTask(writes.updateOrder(id, takeaway("Invoice", total, 1, "late push")));
        } else if (write == QLatin1String("void")) {
            awaitTask(writes.voidOrder(id));
        } else {
            // The remaining write name is "clear". It uses its own address, so the expected method
            // and path change with it.
            awaitTask(writes.clearOrderItems(id));
            method = QStringLiteral("POST");
            path += QStringLiteral("/clear-items");
        }
        // Checked for every row: a recorded write has still taken effect.
        QCOMPARE(QString::fromStdString(stored(id)["status"].get<std::string>()), after);

        const Json found = m_backoffice.reopened();
        QVERIFY2(found.is_array(), found.dump().c_str());
        // For these rows an empty record is the whole expectation; the event checks below need an
        // entry to read.
        if (!recorded) {
            QVERIFY2(found.empty(), found.dump().c_str());
            return;
        }
        // One write must give exactly one event, and found[0] may be read only once this holds.
        QCOMPARE(found.size(), size_t(1));
        // Recorded rows start out paid or voided, so three writes have been sent by now: the
        // create, the payment or void, and the write under test. That is why the arrival number
        // below must be at least 3.
        const Json& event = found[0];
        QCOMPARE(event["orderId"].get<int>(), id);
        QCOMPARE(QString::fromStdString(event["from"].get<std::string>()), ended);
        QCOMPARE(QString::fromStdString(event["to"].get<std::string>()), after);
        QCOMPARE(QString::fromStdString(event["method"].get<std::string>()), method);
        QCOMPARE(QString::fromStdString(event["path"].get<std::string>()), path);
        // clearOrderItems is given nothing but the order's id, so a POST event has no reference of
        // ours to compare.
        if (method == QLatin1String("PUT"))
            QCOMPARE(event["reference"], Json("late push"));
        // Its number is the request's place since the stand-in started, after the writes above.
        QVERIFY(event["arrival"].get<qint64>() >= 3);
    }

    // A case's own reopen is forgotten once the case is checked: the next case starts clean.
    void theRecordStartsEmptyInEachCase() { QVERIFY(m_backoffice.reopened().empty()); }
};

KIRRALO_TEST_GUILESS_MAIN(TestReopenGuard)
} // namespace test_reopen_guard
#include "test_reopen_guard.moc"
