/*
 * Drives the clock station and the employee card dialog as live widgets, feeding card codes in
 * through the RfidNfcService singleton and reading the outcome from labels, toasts and the back
 * office's request journal. Station and CardDesk open the screens, while sent and clockRequests
 * read back what reached the server. Both desks share g_now, the time handed to DateHelper, and
 * push it past the mute window so that no test has to sleep through it. A screen test makes its
 * PosState first and the desk after it, so the screen is destroyed before the state it refers to.
 * The reply cases need neither: they call Staff::readClockReply directly.
 */
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "screens/common/supervisor_pin_dialog.h"
#include "screens/membership/attendance_scanner_screen.h"
#include "screens/membership/employee_card_dialog.h"
#include "services/api_service.h"
#include "services/rfid_nfc_service.h"
#include "shell/date_helper.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/staff/staff.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace test_staff_screens {

// The staff clock station and the staff cards, against the stand-in back office.
namespace {
using Json = nlohmann::ordered_json;

// The input service's clock: a station drops codes for a moment after it starts listening.
QDateTime g_now = QDateTime(QDate(2026, 3, 2), QTime(3, 0), Qt::UTC);

// The clock station as the sale screen shows it, in a window of its own.
struct Station {
    // The clock is moved last on purpose: moved before the screen was set and shown, it would
    // leave the mute window still ahead and the first card of the test would be dropped.
    explicit Station(PosState& state, QSize size = {1366, 768})
    {
        stack.resize(size);
        // The second argument turns false below 800 pixels, so 1366 and 1024 wide windows pass
        // true and the 420 wide one passes false.
        screen = new AttendanceScannerScreen(state, size.width() >= 800);
        stack.setPage(screen);
        stack.show();
        QCoreApplication::processEvents();
        // One millisecond more than muteMs puts the time past the end of the window, not on its
        // edge. g_now only moves forward and is not reset between tests.
        g_now = g_now.addMSecs(RfidNfcService::muteMs + 1);
    }
    QString message() const { return named<QLabel>(screen, QStringLiteral("attendanceMessage"))->text(); }
    LayerStack stack;
    AttendanceScannerScreen* screen = nullptr;
};

// A server that takes connections and never answers: a back office that hangs.
struct HungServer {
    // Connections are accepted so that the client does connect. A closed port would be refused at
    // once and would never reach the request limit.
    HungServer()
    {
        // With no port given, Qt picks a free one, which apiUrl reads back.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the loop drains them until
            // nextPendingConnection returns null. The sockets stay children of the server and go
            // with it; the list does not own them.
            while (QTcpSocket* socket = server.nextPendingConnection())
                sockets.append(socket);
        });
    }
    QString apiUrl() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(server.serverPort()); }
    QTcpServer server;
    QList<QTcpSocket*> sockets;
};

// The employee card dialog over a page of its own, opened as the drawer opens it.
struct CardDesk {
    // open returns a task that is kept until the destructor, since it belongs to a dialog that is
    // still up. The dialog is read from the stack straight after, so it has to be the top modal by
    // the time open returns.
    explicit CardDesk(PosState& state, QSize size = {1366, 768})
    {
        stack.resize(size);
        page = new QWidget;
        stack.setPage(page);
        stack.show();
        task.emplace(EmployeeCardDialog::open(page, state));
        // The cast gives null if another kind of modal is on top, so a test can check dialog
        // before using it.
        dialog = qobject_cast<EmployeeCardDialog*>(stack.topModal());
        passMute();
    }
    // Closes what is still open and then lets the open task finish. This happens in the destructor
    // body because the stack and the page are still alive there, also when a failed check left the
    // test early.
    ~CardDesk()
    {
        // The loop ends only when no modal is left, so it relies on done() taking the modal off
        // the stack. An edit dialog above the card dialog is closed first.
        while (ModalDialog* modal = stack.topModal())
            modal->done();
        if (task)
            awaitTask(std::move(*task));
    }
    // The input service drops codes for a moment after each registration.
    static void passMute() { g_now = g_now.addMSecs(RfidNfcService::muteMs + 1); }
    // Emits returnPressed itself, so the field needs neither focus nor a key event. A timeout here
    // is recorded as a failure but by default returns only from this helper, and the calling test
    // runs on.
    void search(const QString& text)
    {
        auto* field = named<QLineEdit>(dialog, QStringLiteral("employeeSearch"));
        field->setText(text);
        emit field->returnPressed();
        QTRY_VERIFY(!dialog->isSearching());
    }
    // Waits up to five seconds for a modal of the given type to be on top, for dialogs that open
    // some turns of the event loop after the click. Returns null if none came, so callers check
    // the result.
    template <class Modal>
    Modal* waitFor()
    {
        Modal* modal = nullptr;
        const bool shown =
            QTest::qWaitFor([&] { return (modal = qobject_cast<Modal*>(stack.topModal())) != nullptr; }, 5000);
        return shown ? modal : nullptr;
    }
    // Declared first and so destroyed last: the task and the pointers below go before the stack
    // that shows the widgets.
    LayerStack stack;
    QWidget* page = nullptr;
    // Optional because it can be filled only in the constructor body, once the page is in the
    // stack.
    std::optional<QCoro::Task<void>> task;
    EmployeeCardDialog* dialog = nullptr;
};

// Gives one item for each matching request, with null for one without a body, so the size of the
// list is also the number of requests. Paths are compared whole: "/api/employees" does not count a
// PUT to "/api/employees/3".
QList<Json> sent(BackofficeFixture& backoffice, const char* method, const std::string& path)
{
    QList<Json> found;
    // A const Json must not be indexed with a key it lacks, so contains comes before the look at
    // the body.
    for (const Json& entry : backoffice.settledJournal())
        if (entry.value("method", std::string()) == method && entry.value("path", std::string()) == path)
            found.append(entry.contains("body") && !entry["body"].get<std::string>().empty()
                             ? Json::parse(entry["body"].get<std::string>())
                             : Json());
    return found;
}

// Keeps the whole journal entries, not just the bodies, because the caller checks method and
// headers too. The method is not filtered, so a clock request of the wrong kind is counted as
// well.
Json clockRequests(BackofficeFixture& backoffice)
{
    Json found = Json::array();
    for (const Json& entry : backoffice.settledJournal())
        if (entry.value("path", std::string()) == "/api/Attendance/clock")
            found.push_back(entry);
    return found;
}
} // namespace

class TestStaffScreens : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    // Bound to the fixture above, so it must stay declared after it.
    BackofficeFixture& m_backoffice = m_env.backoffice();

    std::unique_ptr<PosState> freshState()
    {
        auto state = std::make_unique<PosState>(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state->api());
        state->settings().setLanguage(QStringLiteral("en"));
        return state;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English));
        // The lambda reads g_now at each call, so moving the variable is enough and the clock is
        // set only once.
        DateHelper::setClock([] { return g_now; });
    }

    void init()
    {
        RfidNfcService::instance()->resetForTesting();
        // Undoes the short display time that the hung request test sets, even if that test stopped
        // halfway.
        AttendanceScannerScreen::setResultShownForTesting(AttendanceScannerScreen::resultShownMs);
        QVERIFY(m_env.prepare());
        // Some tests compare the whole list of toasts, so one left from an earlier test would fail
        // them.
        clearToasts();
    }
    void cleanup() { m_env.verifyNothingReopened(); }

    // A card tap sends the code once, as the clock expects it, and shows the answer; cards
    // during the request and while a card dialog is open send nothing.
    void tapPostsOneClockRequest()
    {
        auto state = freshState();
        Station station(*state);
        QSignalSpy offline(&state->api(), &ApiService::networkFailure);
        RfidNfcService* service = RfidNfcService::instance();

        {
            // Only the address of this object is given to the service. Its destruction at the end
            // of the scope ends the hold; there is no call to release it.
            QObject cardDialog;
            service->holdCardTapsWhileOpen(&cardDialog);
            service->emitCardCode(QStringLiteral("0001234567"));
            // Gives a queued code the chance to arrive, so that the check below means "dropped"
            // and not "not there yet".
            QCoreApplication::processEvents();
            QVERIFY(!station.screen->isProcessing());
        }

        // The same code as during the hold: the tap that was held back must not make this one
        // count as a repeat.
        service->emitCardCode(QStringLiteral("0001234567"));
        // The second card has to come while the request is running, so the test waits for that
        // first.
        QTRY_VERIFY(station.screen->isProcessing());
        service->emitCardCode(QStringLiteral("0009999999")); // dropped: one request at a time
        QTRY_VERIFY(!station.screen->isProcessing());

        // This local hides the helper function of the same name for the rest of the test.
        const Json sent = clockRequests(m_backoffice);
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(sent[0]["method"], "POST");
        // The code travels as text, which keeps its leading zeros. The outer parentheses stop the
        // macro from splitting its argument at the comma inside the braces.
        QCOMPARE(Json::parse(sent[0]["body"].get<std::string>()), (Json{{"employeeCode", "0001234567"}}));
        QVERIFY(!sent[0]["headers"].contains("x-branch-id"));

        QVERIFY(station.screen->result() && station.screen->result()->success);
        // Only the start is compared, because the word after "as" depends on the back office's
        // reply.
        QVERIFY2(station.message().startsWith(QStringLiteral("Clocked in successfully as ")),
                 qPrintable(station.message()));
        QCOMPARE(named<QLabel>(station.screen, QStringLiteral("attendanceEmployee"))->text(),
                 QStringLiteral("Sokha Chan"));
        QVERIFY(named<QWidget>(station.screen, QStringLiteral("attendanceResult"))->isVisible());
        QVERIFY(toastTexts().contains(station.message()));
        QCOMPARE(offline.count(), 0);
    }

    // A back office that never answers ends in the connection error within the usual limit,
    // the till stays online, the guide returns and the next card is sent again.
    void hungRequestTimesOutAndStationRecovers()
    {
        HungServer hung;
        auto state = freshState();
        state->api().setBaseUrl(hung.apiUrl());
        // Takes the current limits and changes just one, so the others keep their values.
        auto limits = state->api().timeouts();
        limits.requestMs = 300;
        state->api().setTimeouts(limits);
        // Set before the station exists, and short enough for the wait below to see the result
        // disappear by itself.
        AttendanceScannerScreen::setResultShownForTesting(200);
        Station station(*state);
        QSignalSpy offline(&state->api(), &ApiService::networkFailure);

        RfidNfcService::instance()->emitCardCode(QStringLiteral("0001234567"));
        QTRY_VERIFY(station.screen->isProcessing());
        // Five seconds against a limit of 300 ms leaves room for a slow machine and still catches
        // a request that never ends.
        QTRY_VERIFY_WITH_TIMEOUT(!station.screen->isProcessing(), 5000);
        QVERIFY(station.screen->result() && !station.screen->result()->success);
        QCOMPARE(station.message(), ::tr(QStringLiteral("connection_error_try_again")));
        QVERIFY(toastTexts().contains(station.message()));
        QCOMPARE(offline.count(), 0);
        QTRY_VERIFY(!station.screen->result());
        QTRY_VERIFY(named<QWidget>(station.screen, QStringLiteral("attendanceGuide"))->isVisible());

        // Back on a back office that answers: the next card goes through.
        m_backoffice.aim(state->api());
        RfidNfcService::instance()->emitCardCode(QStringLiteral("EMP002"));
        QTRY_VERIFY(station.screen->result().has_value());
        QVERIFY(station.screen->result()->success);
        // The first card went to the hung server, so this journal holds only the second one.
        QCOMPARE(int(clockRequests(m_backoffice).size()), 1);
    }

    // What the station makes of the clock's answers.
    void clockReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        // Here 201 counts as success like 200. Of the numbers in the sentence only 8.25 is kept;
        // the date and "scan 4" after the bracket are dropped.
        QTest::newRow("clock out: the hours, not every digit")
            << 201
            << QByteArray(
                   R"J({"message":"Clocked out successfully (Total worked: 8.25h) on 2026-03-02, scan 4","actionType":"clock_out"})J")
            << true << QStringLiteral("Clocked out successfully (Total worked: 8.25h)");
        QTest::newRow("clock out: whole hours")
            << 200 << QByteArray(R"J({"message":"Clocked out successfully (Total worked: 7h)"})J") << true
            << QStringLiteral("Clocked out successfully (Total worked: 7h)");
        QTest::newRow("clock in: status")
            << 200 << QByteArray(R"J({"message":"Clocked in successfully","status":"Late"})J") << true
            << QStringLiteral("Clocked in successfully as Late");
        QTest::newRow("clock in: no status") << 200 << QByteArray(R"J({"message":"Clocked in successfully"})J") << true
                                             << QStringLiteral("Clocked in successfully as Present");
        // The sentence is not made up from actionType: without a message the general one is shown,
        // even though the step is given.
        QTest::newRow("no message") << 200 << QByteArray(R"J({"actionType":"break_in"})J") << true
                                    << QStringLiteral("Scan recorded successfully");
        QTest::newRow("break started") << 200 << QByteArray(R"J({"message":" Break started successfully "})J") << true
                                       << QStringLiteral("Break started successfully");
        QTest::newRow("unknown sentence as sent")
            << 200 << QByteArray(R"J({"message":"  Welcome back  "})J") << true << QStringLiteral("Welcome back");
        // The full stop shows that a known refusal is replaced by the table's own sentence. "Card
        // blocked" below is not known, so it is only trimmed and gets no full stop.
        QTest::newRow("not found") << 404 << QByteArray(R"J({"message":"Employee not found"})J") << false
                                   << QStringLiteral("Employee not found.");
        QTest::newRow("fifth scan") << 400
                                    << QByteArray(R"J({"message":"You have already completed all 4 scans for today"})J")
                                    << false << QStringLiteral("You have already completed all 4 scans for today.");
        QTest::newRow("refusal as sent") << 409 << QByteArray(R"J({"message":" Card blocked "})J") << false
                                         << QStringLiteral("Card blocked");
        // With an error status an unreadable body still gives a result, built from the status.
        // With status 200 such a body raises instead, as the "not JSON" row further down shows.
        QTest::newRow("server error, no JSON") << 500 << QByteArray("<html>oops</html>") << false
                                               << QStringLiteral("Failed to record attendance (Error 500)");
    }
    void clockReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, message);
        const AttendanceResult result = Staff::readClockReply(status, body);
        QCOMPARE(result.success, success);
        QCOMPARE(result.message, message);
    }

    // The step is read as its word and titled from the table; an unknown one falls back on the
    // reply's own title; a status no word names is shown as it came.
    void clockReplyWords()
    {
        const AttendanceResult known = Staff::readClockReply(200, R"J({"actionType":"break_out","status":"On Time"})J");
        QCOMPARE(known.action, std::optional(AttendanceAction::breakOut));
        QCOMPARE(known.actionTitle, std::optional(::tr(QStringLiteral("break_out"))));
        // value_or keeps a missing status from being read as an empty optional; it would give the
        // text for present and fail the comparison.
        QCOMPARE(known.status.value_or(AttendanceStatus::present).text(), QStringLiteral("On Time"));
        // The action stays empty for a word that is not known, so the title is found through
        // actionTitle, where "Clock Out (late)" leads to the plain clock out title.
        const AttendanceResult unknown =
            Staff::readClockReply(200, R"J({"actionType":"overtime","actionTitle":"Clock Out (late)"})J");
        QCOMPARE(unknown.action, std::nullopt);
        QCOMPARE(unknown.actionTitle, std::optional(::tr(QStringLiteral("clock_out"))));
        QVERIFY(!unknown.status);
    }

    void clockReplyOfWrongShapeRaises_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("OK");
        // A number written as text is not converted, even when it looks like one.
        QTest::newRow("step as text") << QByteArray(R"J({"scanStep":"1"})J");
        QTest::newRow("name as number") << QByteArray(R"J({"employeeName":5})J");
    }
    void clockReplyOfWrongShapeRaises()
    {
        QFETCH(QByteArray, body);
        // Any exception derived from std::exception passes; the test does not fix which kind is
        // thrown.
        QVERIFY_THROWS_EXCEPTION(std::exception, Staff::readClockReply(200, body));
    }

    // A reader's code, an exact code, a shared fragment and a stranger: the holder is shown,
    // the one match is shown, the choice is listed, or the query is reported in a sentence.
    void employeeSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("notice");
        // The spaces are trimmed and 4567 matches the end of serial 0001234567. A single match is
        // selected directly, so nothing is listed.
        QTest::newRow("serial ends with text") << QStringLiteral(" 4567 ") << QStringLiteral("Sokha Chan") << 0
                                               << QStringLiteral("Employee found: Sokha Chan");
        QTest::newRow("code, other case") << QStringLiteral("emp002") << QStringLiteral("Dara Vann") << 0
                                          << QStringLiteral("Employee found: Dara Vann");
        QTest::newRow("shared fragment") << QStringLiteral("EMP00") << QString() << 4 << QString();
        QTest::newRow("nobody") << QStringLiteral("Vireak 0042") << QString() << 0
                                << QStringLiteral("No employee found for \"Vireak 0042\"");
    }
    void employeeSearch()
    {
        QFETCH(QString, query);
        QFETCH(QString, selected);
        QFETCH(int, listed);
        QFETCH(QString, notice);
        auto state = freshState();
        CardDesk desk(*state);
        QVERIFY(desk.dialog);
        // The open dialog holds back card taps for other listeners, and the end of the test checks
        // that closing it lifts that again.
        QVERIFY(RfidNfcService::instance()->isCardDialogOpen());
        desk.search(query);
        QCOMPARE(desk.dialog->selectedEmployee() ? desk.dialog->selectedEmployee()->fullName() : QString(), selected);
        QCOMPARE(int(desk.dialog->results().size()), listed);
        // The whole list is compared, so a second toast for one search fails too.
        QCOMPARE(toastTexts(), notice.isEmpty() ? QStringList() : QStringList{notice});
        if (listed)
            QCOMPARE(named<QLabel>(desk.dialog, QStringLiteral("employeeResultsHeading"))->text(),
                     QStringLiteral("Select Employee (%1 found):").arg(listed));
        if (selected.isEmpty() && !listed) {
            auto* amber = named<QLabel>(desk.dialog, QStringLiteral("employeeNotFound"));
            QVERIFY(amber && amber->isVisible());
            // The label masks all but the last four characters: "Vireak 0042" has 11 including the
            // space, which gives seven stars and 0042. The toast shows the query in full.
            QCOMPARE(amber->text(), QStringLiteral("Card \"*******0042\" not found for any employee."));
            // Emptying the text goes back to the start without the notice.
            desk.search(QString());
            QTRY_VERIFY(!named<QLabel>(desk.dialog, QStringLiteral("employeeNotFound")));
        }
        desk.dialog->done();
        QTRY_VERIFY(!RfidNfcService::instance()->isCardDialogOpen());
    }

    // In Khmer and Chinese the searched text sits inside the sentence, not tacked on its end.
    void notFoundSentenceHoldsTheQuery_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<QString>("quoted"); // Chinese quotes with full-width marks
        QTest::newRow("km") << QLocale::Khmer << QStringLiteral("\"Vireak\"");
        QTest::newRow("zh") << QLocale::Chinese << QStringLiteral("“Vireak”");
    }
    void notFoundSentenceHoldsTheQuery()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(QString, quoted);
        auto state = freshState();
        // Comes after freshState and before the dialog opens, so the dialog is built and the
        // notice is written under the tested language.
        QLocale::setDefault(QLocale(language));
        CardDesk desk(*state);
        desk.search(QStringLiteral("Vireak"));
        // value(0) gives an empty text when there is no toast, which then fails the check below
        // instead of reading past the list.
        const QString text = toastTexts().value(0);
        // Put back before the checks, because a failing one leaves the function at once and the
        // later tests would run in Khmer or Chinese.
        QLocale::setDefault(QLocale(QLocale::English));
        QVERIFY2(text.contains(quoted) && !text.endsWith(quoted), qPrintable(text));
        // A brace left in the sentence would mean that its placeholder was not filled.
        QVERIFY(!text.contains(QLatin1Char('{')));
    }

    // A card tapped at the open edit dialog becomes its serial (the search stays put), and a
    // manager's double press on save writes the record once, with every field kept.
    void bindingIsSentOnceOnDoublePress()
    {
        auto state = freshState();
        state->session().roles = {QStringLiteral("manager")};
        CardDesk desk(*state);
        desk.search(QStringLiteral("EMP003"));
        QCOMPARE(desk.dialog->selectedEmployee()->fullName(), QStringLiteral("Srey Mom Keo"));
        QCOMPARE(named<QLabel>(desk.dialog, QStringLiteral("employeeSerial"))->text(), QStringLiteral("Unassigned"));
        tap(desk.dialog, QStringLiteral("employeeEditCard"));
        ModalDialog* edit = desk.stack.topModal();
        QVERIFY(edit && edit != desk.dialog);
        // The edit dialog takes the cards over with a registration of its own, so the mute window
        // has to be passed once more.
        CardDesk::passMute();
        // Compared again after saving: neither the tapped card nor the save may start another
        // search.
        const int searches = int(sent(m_backoffice, "GET", "/api/employees").size());
        // Removes the "Employee found" notice, so the next comparison sees the scan's toast alone.
        clearToasts();
        // The spaces are trimmed and the field shows six stars and c3d4 for the ten characters.
        // The full serial is kept and goes out in the PUT.
        RfidNfcService::instance()->emitCardCode(QStringLiteral(" 04a1b2c3d4 "));
        QTRY_COMPARE(named<QLineEdit>(edit, QStringLiteral("employeeSerialField"))->text(),
                     QStringLiteral("******c3d4"));
        QCOMPARE(toastTexts(), QStringList{QStringLiteral("Card scanned: ******c3d4")});
        QCOMPARE(desk.dialog->selectedEmployee()->fullName(), QStringLiteral("Srey Mom Keo"));

        auto* save = named<QPushButton>(edit, QStringLiteral("employeeCardSave"));
        // Both clicks happen without a turn of the event loop between them, so the second comes
        // before any reply to the first.
        save->click();
        save->click();
        QTRY_VERIFY(desk.stack.topModal() == desk.dialog);
        QCOMPARE(int(sent(m_backoffice, "GET", "/api/employees").size()), searches);
        const QList<Json> puts = sent(m_backoffice, "PUT", "/api/employees/3");
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts[0]["rfidSerialNumber"], Json("04a1b2c3d4"));
        // The PUT carries the record and not just the new serial, so fields the edit did not touch
        // are checked as well.
        QCOMPARE(puts[0]["employeeCode"], Json("EMP003"));
        QCOMPARE(puts[0]["department"], Json("Front of house"));
        QVERIFY(toastTexts().contains(QStringLiteral("Employee card updated successfully.")));
        // No search ran since the save, so the open dialog must have taken the new serial into the
        // record it holds.
        QCOMPARE(desk.dialog->selectedEmployee()->rfidSerialNumber,
                 std::optional<QString>(QStringLiteral("04a1b2c3d4")));
        QTRY_COMPARE(named<QLabel>(desk.dialog, QStringLiteral("employeeSerial"))->text(),
                     QStringLiteral("******c3d4"));
    }

    // Below a manager a change of card waits for a supervisor with save disabled; a refusal
    // sends nothing and leaves the edit open with its serial.
    void cashierNeedsApprovalAndRefusalSendsNothing()
    {
        auto state = freshState();
        state->session().roles = {QStringLiteral("cashier")};
        CardDesk desk(*state);
        desk.search(QStringLiteral("0001234567"));
        QCOMPARE(desk.dialog->selectedEmployee()->fullName(), QStringLiteral("Sokha Chan"));
        tap(desk.dialog, QStringLiteral("employeeEditCard"));
        ModalDialog* edit = desk.stack.topModal();
        QVERIFY(edit && edit != desk.dialog);
        // Removing a card is a change of card too and needs the same approval as a new one.
        tap(edit, QStringLiteral("employeeSerialClear"));
        QCOMPARE(named<QLineEdit>(edit, QStringLiteral("employeeSerialField"))->text(), QString());
        auto* save = named<QPushButton>(edit, QStringLiteral("employeeCardSave"));
        save->click();
        auto* approval = desk.waitFor<SupervisorPinDialog>();
        QVERIFY(approval);
        QVERIFY(!save->isEnabled());
        // click() on a disabled button does nothing, so this must not start a second approval or a
        // request.
        save->click();
        // Closing the dialog without a PIN is the refusal here.
        approval->done();
        QTRY_COMPARE(desk.stack.topModal(), edit);
        QTRY_VERIFY(save->isEnabled());
        QVERIFY(sent(m_backoffice, "PUT", "/api/employees/1").isEmpty());
        // The cleared field belonged to the edit only; the record behind it keeps its serial until
        // a save succeeds.
        QCOMPARE(desk.dialog->selectedEmployee()->rfidSerialNumber,
                 std::optional<QString>(QStringLiteral("0001234567")));
    }

    void look_data() { addLookRowsAt({QSize(1366, 768), QSize(1024, 768), QSize(420, 800)}); }
    void look()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        const LookRow row(language, dark, size);
        auto state = freshState();
        state->settings().setLanguage(language);
        state->settings().isDarkMode = dark;
        Station station(*state, size);
        state->notify();
        // A reference into row, which therefore has to live as long as tag is used.
        const QString& tag = row.tag;
        saveScreenshot(&station.stack, QStringLiteral("attendance-guide-") + tag);
        // Answers one clock request with every part of the result filled in, late minutes and
        // overtime included, so the picture does not depend on the time or on earlier scans.
        QVERIFY(m_backoffice.script(Json{
            {"method", "POST"},
            {"path", "/api/Attendance/clock"},
            {"status", 200},
            {"times", 1},
            {"body",
             R"J({"message":"Clocked out successfully (Total worked: 9.5h)","employeeName":"Sokha Chan","actionType":"clock_out","actionTitle":"Clock Out","scanStep":4,"totalSteps":4,"scanTime":"17:32","workedHours":9.5,"overtimeHours":1.5,"status":"Late","lateMinutes":12})J"}}));
        RfidNfcService::instance()->emitCardCode(QStringLiteral("0001234567"));
        QTRY_VERIFY(station.screen->result().has_value());
        QTest::qWait(450); // the panel's colours turn
        saveScreenshot(&station.stack, QStringLiteral("attendance-result-") + tag);
        QVERIFY(m_backoffice.clearScripts());

        // Set before the card dialog opens, so its pictures show what a manager gets.
        state->session().roles = {QStringLiteral("manager")};
        {
            // In a scope of its own, so the dialog is closed and its task finished while the
            // station and the state are still alive.
            CardDesk desk(*state, size);
            saveScreenshot(&desk.stack, QStringLiteral("employee-card-start-") + tag);
            desk.search(QStringLiteral("EMP00"));
            saveScreenshot(&desk.stack, QStringLiteral("employee-card-list-") + tag);
            desk.search(QStringLiteral("0001234567"));
            saveScreenshot(&desk.stack, QStringLiteral("employee-card-detail-") + tag);
            tap(desk.dialog, QStringLiteral("employeeEditCard"));
            saveScreenshot(&desk.stack, QStringLiteral("employee-card-edit-") + tag);
            // The edit dialog lies over the card dialog and has to go before the next search is
            // pictured.
            desk.stack.topModal()->done();
            desk.search(QStringLiteral("Vireak 0042"));
            saveScreenshot(&desk.stack, QStringLiteral("employee-card-notfound-") + tag);
        }
    }
};

KIRRALO_TEST_MAIN(TestStaffScreens)
} // namespace test_staff_screens
#include "test_staff_screens.moc"
