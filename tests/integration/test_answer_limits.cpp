#include "models/record_error.h"
#include "services/answer_limits.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "services/shown_text.h"
#include "startup_stand.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/load_problems/load_problems.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/shifts/shifts.h"
#include "state/startup_load/startup_load.h"
#include "state/tables/tables.h"
#include "task_wait.h"
#include "test_registry.h"

#include "l10n/app_localizations.h"

#include <QLocale>
#include <QScopeGuard>
#include <QtTest>
#include <functional>

namespace test_answer_limits {

using Json = nlohmann::ordered_json;
constexpr qint64 MB = 1024 * 1024;

// Answers the stand-in makes itself, of any size: each holds "@@" where the fill goes.
struct Oversized {
    QString path;
    QByteArray body;
    Json fill;
};

// A floor whose name is `bytes` of text.
Oversized floorNamed(qint64 bytes)
{
    return {QStringLiteral("/api/floors"), R"([{"id":1,"name":"@@","branchId":1,"tables":[]}])",
            Json::array({{{"marker", "@@"}, {"text", "x"}, {"count", bytes}}})};
}

// The open dine-in order, of `lines` lines of about 70 bytes each.
Oversized pendingOrderOf(qint64 lines)
{
    return {QStringLiteral("/api/orders/service-type/Dine-in/pending"),
            R"({"id":990001,"orderNumber":"ORD-990001","status":"Pending","serviceType":"Dine-in",)"
            R"("branchId":1,"orderItems":[@@]})",
            Json::array({{{"marker", "@@"},
                          {"text", R"({"productId":1,"productName":"Iced coffee","quantity":1,"unitPrice":2.5})"},
                          {"separator", ","},
                          {"count", lines}}})};
}

// `count` closed shifts of `cashier`, as the back office lists them.
Oversized closedShifts(qint64 count, const QString& cashier)
{
    const QString shift =
        QStringLiteral(
            R"({"id":{{n}},"cashierId":"%1","branchId":1,"status":"Closed","startTime":"2026-01-02T01:00:00.000Z",)"
            R"("endTime":"2026-01-02T11:00:00.000Z","notes":null,"openingBalance":20.0,"openingBalanceKhr":0.0,)"
            R"("closingBalance":310.5,"closingBalanceKhr":41000.0,"cashSales":290.5,"cashSalesKhr":41000.0,)"
            R"("cardSales":12.0,"qrSales":8.0,"totalSales":310.5})")
            .arg(cashier);
    return {QStringLiteral("/api/shifts"), "[@@]",
            Json::array({{{"marker", "@@"}, {"text", shift.toStdString()}, {"separator", ","}, {"count", count}}})};
}

// A menu whose one product's name alone is `bytes`: within the list's limit, past a record's.
Oversized menuWithAProductNamed(qint64 bytes)
{
    return {
        QStringLiteral("/api/products/menu"),
        R"([{"id":1,"name":"Iced coffee","price":2.5,"categoryId":1},{"id":2,"name":"@@","price":3,"categoryId":1}])",
        Json::array({{{"marker", "@@"}, {"text", "x"}, {"count", bytes}}})};
}

class TestAnswerLimits : public QObject, private StartupStand {
    Q_OBJECT

    // Sends the answer in pieces for far longer than the request limit allows (256 KB each 50 ms,
    // 50 MB in ten seconds, against a limit of eight): only a read stopped as the body arrives
    // ends in its own error, not in the time-out.
    bool scriptSlowly(const Oversized& answer)
    {
        return m_backoffice.script({{"method", "GET"},
                                    {"path", answer.path.toStdString()},
                                    {"status", 200},
                                    {"body", answer.body.toStdString()},
                                    {"fill", answer.fill},
                                    {"contentType", "application/json; charset=utf-8"},
                                    {"trickleBytes", 256 * 1024},
                                    {"trickleMs", 50},
                                    {"times", -1}});
    }

    // What the cashier reads of a refused answer: the sentence and what it held, in their language.
    static QString tooLarge(const QString& whatKey)
    {
        return ShownText::withDetail(::tr(QStringLiteral("answer_too_large")), ::tr(whatKey));
    }

    // The shown text of what a read raised.
    static QString shownError(const std::function<void()>& read)
    {
        try {
            read();
        } catch (const AnswerTooLarge& error) {
            return ShownText::message(error.text());
        } catch (const std::exception& error) {
            return QStringLiteral("not refused for its size: ") + QString::fromUtf8(error.what());
        }
        return QStringLiteral("read");
    }

    int m_rowCashier = 0;

private slots:
    void init()
    {
        QVERIFY(prepare());
        // Said in Khmer, so the name of what was too large is seen translated.
        QLocale::setDefault(QLocale(QLocale::Khmer));
    }
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English)); }

    // Each read of the back office is bounded by what it asks for: an answer past its limit is
    // stopped while it arrives and named to the cashier; one within it is read whole.
    void answerIsReadOrRefusedByItsLimit_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("what"); // the key naming what was too large; "" when it is read
        QTest::newRow("floor named with 50 MB") << 0 << QStringLiteral("startup_part_floors");
        QTest::newRow("pending order of 62 MB") << 1 << QStringLiteral("startup_part_open_order");
        QTest::newRow("12,000 closed shifts") << 2 << QString();
        QTest::newRow("menu with a product of 6 MB") << 3 << QStringLiteral("startup_part_menu");
    }
    void answerIsReadOrRefusedByItsLimit()
    {
        QFETCH(int, kind);
        QFETCH(QString, what);
        const QString shown = what.isEmpty() ? QStringLiteral("read") : tooLarge(what);
        ApiService& api = m_backoffice.api();
        ApiService::Timeouts limits = api.timeouts();
        limits.requestMs = 8000;
        api.setTimeouts(limits);
        const QString cashier = QStringLiteral("LIMIT-") + QString::number(++m_rowCashier);
        const Oversized answers[] = {floorNamed(50 * MB), pendingOrderOf(62 * MB / 70), closedShifts(12000, cashier),
                                     menuWithAProductNamed(6 * MB)};
        QVERIFY(scriptSlowly(answers[kind]));

        qsizetype read = -1;
        const QString said = shownError([&] {
            switch (kind) {
            case 0: read = awaitTask(api.fetchFloors()).size(); break;
            case 1: read = awaitTask(api.fetchPendingOrderByServiceType(QStringLiteral("Dine-in"))) ? 1 : 0; break;
            case 2: read = awaitTask(api.fetchClosedShifts(cashier)).size(); break;
            case 3: read = awaitTask(api.fetchMenuProducts()).size(); break;
            }
        });
        QCOMPARE(said, shown);
        if (shown == QLatin1String("read"))
            QCOMPARE(read, qsizetype(12000));
        else
            QCOMPARE(read, qsizetype(-1)); // nothing of it was taken
    }

    // The same three at start-up: the part they belong to fails on its own (and says why) or is
    // read; the rest of the load comes in and nothing stalls, so the sale screen comes.
    void startupComesPastAnOversizedAnswer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("floor named with 50 MB") << 0;
        QTest::newRow("pending order of 62 MB") << 1;
        QTest::newRow("12,000 closed shifts") << 2;
    }
    void startupComesPastAnOversizedAnswer()
    {
        QFETCH(int, kind);
        LoadProblems::setRetrySpacingForTesting(60000); // the notice is looked at before any retry
        const auto restore = qScopeGuard([] { LoadProblems::setRetrySpacingForTesting(30000); });
        const QString cashier = QStringLiteral("START-") + QString::number(++m_rowCashier);
        awaitTask(m_backoffice.api().openShift(cashier, 12, 0));
        const Oversized answers[] = {floorNamed(50 * MB), pendingOrderOf(62 * MB / 70), closedShifts(12000, cashier)};
        QVERIFY(scriptSlowly(answers[kind]));

        PreferenceStore(m_env.storeDir()).setText(QStringLiteral("cashier_id"), cashier); // the signed-in one
        const auto state = cashierState(cashier);
        ApiService::Timeouts limits = state->api().timeouts();
        limits.requestMs = 8000;
        state->api().setTimeouts(limits);
        const bool loaded = awaitTask(state->loadInitialData());
        QVERIFY(!state->isLoading);
        QVERIFY(!state->startupLoad().isStalled());
        QVERIFY(!state->catalogue().products.isEmpty());
        QVERIFY(state->shifts().activeShift.has_value());

        const QList<LoadProblems::Notice> said = state->loadProblems().pendingNotices();
        switch (kind) {
        case 0:
            QVERIFY(!loaded);
            QCOMPARE(said.size(), 1);
            QCOMPARE(said.first().key, QStringLiteral("load_failed_floors"));
            QCOMPARE(ShownText::message(said.first().detail), tooLarge(QStringLiteral("startup_part_floors")));
            QVERIFY(state->tables().floors().isEmpty());
            break;
        case 1:
            // The open order is no part of the menu or the shift: it is left unread, never
            // taken as "none" and written over.
            QVERIFY(loaded);
            QVERIFY(said.isEmpty());
            QVERIFY(state->order().items().isEmpty());
            QVERIFY(!state->order().activeOrderId().has_value());
            break;
        case 2:
            QVERIFY(loaded);
            QVERIFY(said.isEmpty());
            QCOMPARE(state->shifts().closedShifts.size(), qsizetype(12000));
            break;
        }
    }
};

KIRRALO_TEST_MAIN(TestAnswerLimits)
} // namespace test_answer_limits
#include "test_answer_limits.moc"
