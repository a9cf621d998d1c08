#include "services/api_service.h"
#include "startup_stand.h"
#include "state/load_problems/load_problems.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

namespace test_open_shift {

using Json = nlohmann::ordered_json;

// The cashier's open shift against the stand-in back office: the load reads it, and the shift
// screens open it and read it again.
class TestOpenShift : public QObject, private StartupStand {
    Q_OBJECT

    static Shift heldShift()
    {
        Shift shift;
        shift.id = 9001;
        shift.openingBalance = 3;
        shift.startTime = QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
        return shift;
    }

    // The open shift of `cashier` at the stand-in, with one closed before it (made once per
    // program: the stand-in keeps its shifts).
    Shift openShiftAfterAClosedOne(const QString& cashier)
    {
        ApiService& api = m_backoffice.api();
        std::optional<Shift> open = awaitTask(api.fetchActiveShift(cashier));
        if (awaitTask(api.fetchClosedShifts(cashier)).isEmpty()) {
            if (!open)
                open = awaitTask(api.openShift(cashier, 5, 0));
            awaitTask(api.closeShift(open->id, std::nullopt, 5, 0));
            open.reset();
        }
        return open ? *open : awaitTask(api.openShift(cashier, 12, 0));
    }

private slots:
    void init() { QVERIFY(prepare()); }
    void cleanup() { m_env.verifyNothingReopened(); }

    void openShiftSendsTheFloatAndHoldsTheShift()
    {
        const auto state = cashierState(QStringLiteral("shift_open"));
        QSignalSpy changes(&state->shifts(), &Shifts::changed);
        bool busyAtFirstNotice = false;
        connect(&state->shifts(), &Shifts::changed, this,
                [&] { busyAtFirstNotice = busyAtFirstNotice || state->shifts().isOpeningShift(); });
        awaitTask(state->shifts().openShift(12.5, 0));

        const QList<Json> posts = requestsTo("POST", QStringLiteral("/api/shifts"));
        QCOMPARE(posts.size(), 1);
        QCOMPARE(QString::fromStdString(posts[0]["body"].get<std::string>()),
                 QStringLiteral(R"({"cashierId":"shift_open","openingBalance":12.5,"openingBalanceKhr":0.0})"));
        QVERIFY(state->shifts().activeShift);
        QVERIFY(state->shifts().activeShift->id > 0);
        QCOMPARE(state->shifts().activeShift->openingBalance, 12.5);
        QVERIFY(state->shifts().activeShift->isOpen());
        QCOMPARE(changes.count(), 2); // before the request and after the answer
        QVERIFY(busyAtFirstNotice);
        QVERIFY(!state->shifts().isOpeningShift());
    }

    void refusedOpenKeepsTheHeldShift_data()
    {
        QTest::addColumn<Json>("script");
        QTest::newRow("refused") << Json{
            {"method", "POST"}, {"path", "/api/shifts"},           {"status", 400},
            {"times", -1},      {"body", "cashierId is required"}, {"contentType", "text/plain"}};
        QTest::newRow("unreadable") << Json{
            {"method", "POST"}, {"path", "/api/shifts"}, {"status", 201}, {"body", "[1]"}, {"times", -1}};
        QTest::newRow("connection reset")
            << Json{{"method", "POST"}, {"path", "/api/shifts"}, {"fault", "reset"}, {"times", -1}};
    }
    void refusedOpenKeepsTheHeldShift()
    {
        QFETCH(Json, script);
        const auto state =
            cashierState(QStringLiteral("shift_refused_") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(m_backoffice.script(script));
        state->shifts().activeShift.reset();
        QSignalSpy changes(&state->shifts(), &Shifts::changed);
        awaitTask(state->shifts().openShift(5, 20000)); // raises nothing
        QVERIFY(!state->shifts().activeShift);
        QCOMPARE(changes.count(), 2);
        QVERIFY(!state->shifts().isOpeningShift());

        // A shift held before stays held.
        state->shifts().activeShift = heldShift();
        awaitTask(state->shifts().openShift(5, 20000));
        QCOMPARE(state->shifts().activeShift, std::optional<Shift>(heldShift()));
    }

    void secondOpenWhileOneRunsSendsNothing()
    {
        const auto state = cashierState(QStringLiteral("shift_twice"));
        QVERIFY(m_backoffice.script({{"method", "POST"}, {"path", "/api/shifts"}, {"delayMs", 300}}));
        bool firstDone = false;
        auto run = [](Shifts* shifts, bool* done) -> QCoro::Task<> {
            co_await shifts->openShift(10, 0);
            *done = true;
        };
        run(&state->shifts(), &firstDone);
        QVERIFY(state->shifts().isOpeningShift());
        awaitTask(state->shifts().openShift(20, 0)); // returns at once
        QVERIFY(!firstDone);
        QTRY_VERIFY(firstDone);
        QCOMPARE(requestsTo("POST", QStringLiteral("/api/shifts")).size(), 1);
        QCOMPARE(state->shifts().activeShift->openingBalance, 10.0);

        // Once the first has ended, the button opens again (here refused: one is open).
        awaitTask(state->shifts().openShift(30, 0));
        QCOMPARE(requestsTo("POST", QStringLiteral("/api/shifts")).size(), 2);
        QCOMPARE(state->shifts().activeShift->openingBalance, 10.0);
    }

    void refreshActiveShiftTakesTheBackOfficeAnswer()
    {
        const auto state = cashierState(QStringLiteral("shift_refresh"));
        // None open on the back office: the held one goes, and the screens hear of it.
        state->shifts().activeShift = heldShift();
        QSignalSpy changes(&state->shifts(), &Shifts::changed);
        awaitTask(state->shifts().refreshActiveShift());
        QVERIFY(!state->shifts().activeShift);
        QCOMPARE(changes.count(), 1);

        // One open: it is read.
        awaitTask(m_backoffice.api().openShift(QStringLiteral("shift_refresh"), 7.25, 0));
        awaitTask(state->shifts().refreshActiveShift());
        QVERIFY(state->shifts().activeShift);
        QCOMPARE(state->shifts().activeShift->openingBalance, 7.25);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(requestsTo("GET", QStringLiteral("/api/shifts/active/shift_refresh")).size(), 2);
    }

    void refreshActiveShiftFailureKeepsTheShiftSilently()
    {
        const auto state = cashierState(QStringLiteral("shift_refresh_fails"));
        QVERIFY(m_backoffice.script({{"method", "GET"},
                                     {"path", "/api/shifts/active/shift_refresh_fails"},
                                     {"fault", "reset"},
                                     {"times", -1}}));
        state->shifts().activeShift = heldShift();
        QSignalSpy changes(&state->shifts(), &Shifts::changed);
        awaitTask(state->shifts().refreshActiveShift());
        QCOMPARE(state->shifts().activeShift, std::optional<Shift>(heldShift()));
        QCOMPARE(changes.count(), 0);
    }

    void refreshActiveShiftWithoutCashierSendsNothing()
    {
        const auto state = cashierState(QString());
        state->shifts().activeShift = heldShift();
        QSignalSpy changes(&state->shifts(), &Shifts::changed);
        awaitTask(state->shifts().refreshActiveShift());
        QCOMPARE(state->shifts().activeShift, std::optional<Shift>(heldShift()));
        QCOMPARE(changes.count(), 0);
        for (const Json& entry : m_backoffice.settledJournal())
            QVERIFY(!QString::fromStdString(entry["path"].get<std::string>()).startsWith(QLatin1String("/api/shifts")));
    }

    // A read of one cashier's shifts that answers after that cashier signed out, row by row: the
    // read again after a failure, or the sign-in's own load. The next cashier has no shift, and
    // that cashier's own read fails, so whatever the late answer wrote would stay: the next
    // cashier never holds the first one's shifts, and nothing more is asked for the first one.
    void lateShiftReadNeverReachesTheNextCashier_data()
    {
        QTest::addColumn<bool>("closed");    // the closed shifts are read late; else the open one
        QTest::addColumn<bool>("readAgain"); // the read again after a failure; else the load's own
        QTest::newRow("open shift read again") << false << true;
        QTest::newRow("open shift, the load's read") << false << false;
        QTest::newRow("closed shifts read again") << true << true;
        QTest::newRow("closed shifts, the load's read") << true << false;
    }
    void lateShiftReadNeverReachesTheNextCashier()
    {
        QFETCH(bool, closed);
        QFETCH(bool, readAgain);
        LoadProblems::setRetrySpacingForTesting(50);
        const auto restore = qScopeGuard([] { LoadProblems::setRetrySpacingForTesting(30000); });
        const QString first = QStringLiteral("sokha"), next = QStringLiteral("dara"); // PINs 1234, 9999
        const Shift firstOpen = openShiftAfterAClosedOne(first);
        QVERIFY(awaitTask(m_backoffice.api().fetchClosedShifts(next)).isEmpty());
        QVERIFY(!awaitTask(m_backoffice.api().fetchActiveShift(next)));
        QVERIFY(m_backoffice.resetJournal());

        const LoadProblems::Part part = closed ? LoadProblems::Part::closedShifts : LoadProblems::Part::activeShift;
        const auto readOf = [closed](const QString& cashier) {
            if (closed)
                return Json{{"method", "GET"},
                            {"path", "/api/shifts"},
                            {"query", ("status=Closed&cashierId=" + cashier).toStdString()}};
            return Json{{"method", "GET"}, {"path", ("/api/shifts/active/" + cashier).toStdString()}};
        };
        const auto failing = [closed](Json script) {
            script["status"] = closed ? 200 : 500;
            script["body"] = closed ? "<html><body>502 Bad Gateway</body></html>" : "{}";
            script["contentType"] = closed ? "text/html" : "application/json";
            return script;
        };
        // The late answer, and the next cashier's failure after the same wait: the stand-in
        // answers the first cashier's read, asked earlier, before it.
        const auto late = [](Json script) {
            script["delayMs"] = 400;
            return script;
        };
        if (readAgain)
            QVERIFY(m_backoffice.script(failing(readOf(first))));
        QVERIFY(m_backoffice.script(late(readOf(first))));
        QVERIFY(m_backoffice.script(late(failing(readOf(next)))));
        const auto readsFor = [&](const QString& cashier) {
            const Json wanted = readOf(cashier);
            int n = 0;
            for (const Json& entry : m_backoffice.journal())
                if (entry["path"] == wanted["path"] && (!closed || entry["query"] == wanted["query"]))
                    ++n;
            return n;
        };
        const int readsForFirst = readAgain ? 2 : 1;

        const auto state = boundState();
        m_backoffice.aim(state->api());
        int answersForFirst = 0; // replies to the first cashier's reads that reached the till
        connect(&state->api().network(), &QNetworkAccessManager::finished, state.get(),
                [&, path = QString::fromStdString(readOf(first)["path"].get<std::string>())](QNetworkReply* reply) {
                    if (reply->url().path() == path && (!closed || reply->url().query().contains(first)))
                        ++answersForFirst;
                });
        bool handedOver = false; // the next cashier ever held the first one's shifts
        connect(state.get(), &PosState::changed, state.get(), [&] {
            if (state->session().cashierId == next
                && (!state->shifts().closedShifts.isEmpty()
                    || (state->shifts().activeShift && state->shifts().activeShift->id == firstOpen.id)))
                handedOver = true;
        });
        bool firstSignInEnded = false;
        auto signIn = [](PosState* s, QString pin, bool* ended) -> QCoro::Task<> {
            try {
                co_await s->session().loginPinUser(pin);
            } catch (const std::exception&) { }
            *ended = true;
        };
        signIn(state.get(), QStringLiteral("1234"), &firstSignInEnded);
        if (readAgain) {
            QTRY_VERIFY(firstSignInEnded);
            QVERIFY(state->loadProblems().hasFailed(part));
        }
        QTRY_COMPARE(readsFor(first), readsForFirst); // on its way, late
        QCOMPARE(answersForFirst, readsForFirst - 1);

        // Signed out: nothing of the first cashier's shifts stays, and nothing is read again.
        awaitTask(state->session().logoutUser());
        QVERIFY(!state->shifts().activeShift);
        QVERIFY(state->shifts().closedShifts.isEmpty());
        QVERIFY(!state->loadProblems().hasFailed(part));

        QVERIFY(awaitTask(state->session().loginPinUser(QStringLiteral("9999"))));
        QTRY_VERIFY(firstSignInEnded);
        QCOMPARE(answersForFirst, readsForFirst); // the late answer came
        QCOMPARE(state->session().cashierId, next);
        QVERIFY(!state->shifts().activeShift);
        QVERIFY(state->shifts().closedShifts.isEmpty());
        QVERIFY(state->loadProblems().hasFailed(part)); // the next cashier's own, read again

        QTRY_VERIFY(state->loadProblems().failedParts().isEmpty());
        QVERIFY(!state->shifts().activeShift);
        QVERIFY(state->shifts().closedShifts.isEmpty());
        QVERIFY(!handedOver);
        // The back office was asked nothing more for the first cashier, and no shift was opened.
        QCOMPARE(readsFor(first), readsForFirst);
        QCOMPARE(readsFor(next), 2);
        QVERIFY(requestsTo("POST", QStringLiteral("/api/shifts")).isEmpty());
    }
};

KIRRALO_TEST_MAIN(TestOpenShift)
} // namespace test_open_shift
#include "test_open_shift.moc"
