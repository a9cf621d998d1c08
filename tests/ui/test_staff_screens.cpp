#include "backoffice_fixture.h"
#include "l10n/app_localizations.h"
#include "screens/membership/attendance_scanner_screen.h"
#include "services/api_service.h"
#include "services/rfid_nfc_service.h"
#include "shell/date_helper.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/staff.h"
#include "state/terminal_settings.h"
#include "toast_watch.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// The staff clock station and the staff cards, against the stand-in back office.
namespace {
using Json = nlohmann::ordered_json;

// The input service's clock: a station drops codes for a moment after it starts listening.
QDateTime g_now = QDateTime(QDate(2026, 3, 2), QTime(3, 0), Qt::UTC);

// The clock station as the sale screen shows it, in a window of its own.
struct Station {
    explicit Station(PosState& state, QSize size = {1366, 768})
    {
        stack.resize(size);
        screen = new AttendanceScannerScreen(state, size.width() >= 800);
        stack.setPage(screen);
        stack.show();
        QCoreApplication::processEvents();
        g_now = g_now.addMSecs(RfidNfcService::muteMs + 1);
    }
    QString message() const { return named<QLabel>(screen, QStringLiteral("attendanceMessage"))->text(); }
    LayerStack stack;
    AttendanceScannerScreen* screen = nullptr;
};

// A server that takes connections and never answers: a back office that hangs.
struct HungServer {
    HungServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                sockets.append(socket);
        });
    }
    QString apiUrl() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(server.serverPort()); }
    QTcpServer server;
    QList<QTcpSocket*> sockets;
};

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

    BackofficeFixture m_backoffice;
    std::unique_ptr<QTemporaryDir> m_dir;

    std::unique_ptr<PosState> freshState()
    {
        auto state = std::make_unique<PosState>(PosState::Options::quiet(m_dir->path()));
        m_backoffice.aim(state->api());
        state->settings().setLanguage(QStringLiteral("en"));
        return state;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backoffice.start(&error), qPrintable(error));
        m_dir = std::make_unique<QTemporaryDir>();
        QLocale::setDefault(QLocale(QLocale::English));
        DateHelper::setClock([] { return g_now; });
    }

    void init()
    {
        RfidNfcService::instance()->resetForTesting();
        RfidNfcService::isCardDialogOpen = false;
        AttendanceScannerScreen::setResultShownForTesting(AttendanceScannerScreen::resultShownMs);
        QVERIFY(m_backoffice.prepareOrders());
        QVERIFY(m_backoffice.resetJournal());
        clearToasts();
    }

    // A card tap sends the code once, as the clock expects it, and shows the answer; cards
    // during the request and while a card dialog is open send nothing.
    void tapPostsOneClockRequest()
    {
        auto state = freshState();
        Station station(*state);
        QSignalSpy offline(&state->api(), &ApiService::networkFailure);
        RfidNfcService* service = RfidNfcService::instance();

        RfidNfcService::isCardDialogOpen = true;
        service->emitCardCode(QStringLiteral("0001234567"));
        QCoreApplication::processEvents();
        QVERIFY(!station.screen->isProcessing());
        RfidNfcService::isCardDialogOpen = false;

        service->emitCardCode(QStringLiteral("0001234567"));
        QTRY_VERIFY(station.screen->isProcessing());
        service->emitCardCode(QStringLiteral("0009999999")); // dropped: one request at a time
        QTRY_VERIFY(!station.screen->isProcessing());

        const Json sent = clockRequests(m_backoffice);
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(sent[0]["method"], "POST");
        QCOMPARE(Json::parse(sent[0]["body"].get<std::string>()), (Json{{"employeeCode", "0001234567"}}));
        QVERIFY(!sent[0]["headers"].contains("x-branch-id"));

        QVERIFY(station.screen->result() && station.screen->result()->success);
        QVERIFY2(station.message().startsWith(QStringLiteral("Clocked in successfully as ")), qPrintable(station.message()));
        QCOMPARE(named<QLabel>(station.screen, QStringLiteral("attendanceEmployee"))->text(), QStringLiteral("Sokha Chan"));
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
        auto limits = state->api().timeouts();
        limits.requestMs = 300;
        state->api().setTimeouts(limits);
        AttendanceScannerScreen::setResultShownForTesting(200);
        Station station(*state);
        QSignalSpy offline(&state->api(), &ApiService::networkFailure);

        RfidNfcService::instance()->emitCardCode(QStringLiteral("0001234567"));
        QTRY_VERIFY(station.screen->isProcessing());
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
        QCOMPARE(int(clockRequests(m_backoffice).size()), 1);
    }

    // What the station makes of the clock's answers.
    void clockReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("clock out: the hours, not every digit")
            << 201 << QByteArray(R"J({"message":"Clocked out successfully (Total worked: 8.25h) on 2026-03-02, scan 4","actionType":"clock_out"})J")
            << true << QStringLiteral("Clocked out successfully (Total worked: 8.25h)");
        QTest::newRow("clock out: whole hours")
            << 200 << QByteArray(R"J({"message":"Clocked out successfully (Total worked: 7h)"})J") << true
            << QStringLiteral("Clocked out successfully (Total worked: 7h)");
        QTest::newRow("clock in: status") << 200 << QByteArray(R"J({"message":"Clocked in successfully","status":"Late"})J")
                                          << true << QStringLiteral("Clocked in successfully as Late");
        QTest::newRow("clock in: no status") << 200 << QByteArray(R"J({"message":"Clocked in successfully"})J") << true
                                             << QStringLiteral("Clocked in successfully as Present");
        QTest::newRow("no message") << 200 << QByteArray(R"J({"actionType":"break_in"})J") << true
                                    << QStringLiteral("Scan recorded successfully");
        QTest::newRow("break started") << 200 << QByteArray(R"J({"message":" Break started successfully "})J") << true
                                       << QStringLiteral("Break started successfully");
        QTest::newRow("unknown sentence as sent") << 200 << QByteArray(R"J({"message":"  Welcome back  "})J") << true
                                                  << QStringLiteral("Welcome back");
        QTest::newRow("not found") << 404 << QByteArray(R"J({"message":"Employee not found"})J") << false
                                   << QStringLiteral("Employee not found.");
        QTest::newRow("fifth scan")
            << 400 << QByteArray(R"J({"message":"You have already completed all 4 scans for today"})J") << false
            << QStringLiteral("You have already completed all 4 scans for today.");
        QTest::newRow("refusal as sent") << 409 << QByteArray(R"J({"message":" Card blocked "})J") << false
                                         << QStringLiteral("Card blocked");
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

    void clockReplyOfWrongShapeRaises_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("OK");
        QTest::newRow("step as text") << QByteArray(R"J({"scanStep":"1"})J");
        QTest::newRow("name as number") << QByteArray(R"J({"employeeName":5})J");
    }
    void clockReplyOfWrongShapeRaises()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(std::exception, Staff::readClockReply(200, body));
    }

    void look_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::newRow("wide km light") << QSize(1366, 768) << QStringLiteral("kh") << false;
        QTest::newRow("wide en dark") << QSize(1366, 768) << QStringLiteral("en") << true;
        QTest::newRow("narrow km dark") << QSize(420, 800) << QStringLiteral("kh") << true;
        QTest::newRow("narrow en light") << QSize(420, 800) << QStringLiteral("en") << false;
    }
    void look()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QLocale::setDefault(QLocale(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English));
        auto state = freshState();
        state->settings().setLanguage(language);
        state->settings().isDarkMode = dark;
        Station station(*state, size);
        state->notify();
        const QString tag = QStringLiteral("%1x%2-%3-%4").arg(size.width()).arg(size.height()).arg(language, dark ? "dark" : "light");
        saveScreenshot(&station.stack, QStringLiteral("attendance-guide-") + tag);
        QVERIFY(m_backoffice.script(Json{{"method", "POST"}, {"path", "/api/Attendance/clock"}, {"status", 200}, {"times", 1},
                                         {"body", R"J({"message":"Clocked out successfully (Total worked: 9.5h)","employeeName":"Sokha Chan","actionType":"clock_out","actionTitle":"Clock Out","scanStep":4,"totalSteps":4,"scanTime":"17:32","workedHours":9.5,"overtimeHours":1.5,"status":"Late","lateMinutes":12})J"}}));
        RfidNfcService::instance()->emitCardCode(QStringLiteral("0001234567"));
        QTRY_VERIFY(station.screen->result().has_value());
        QTest::qWait(450); // the panel's colours turn
        saveScreenshot(&station.stack, QStringLiteral("attendance-result-") + tag);
        QVERIFY(m_backoffice.clearScripts());
        QLocale::setDefault(QLocale(QLocale::English));
    }
};

QTEST_MAIN(TestStaffScreens)
#include "test_staff_screens.moc"
