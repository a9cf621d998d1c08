/*
 * Runs the whole application window against a loopback port where nothing listens, and checks that
 * the offline veil covers page and dialogs, stays light, leaves the way to the configuration open
 * and lifts once the port accepts connections. initTestCase picks the port and writes it into the
 * installation settings. The cases then build their own MyApp, wait until the shared
 * ConnectivityService reports offline, and only then look at the veil. The service, the hold
 * duration and the installation settings are process-wide, so what one case changes in them
 * reaches the next unless it is put back.
 */
#include "root/my_app.h"
#include "screens/signin/system_settings_detector.h"
#include "shell/connectivity_service.h"
#include "shell/installation_settings.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "ui/connectivity_blocker_wrapper.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

namespace test_offline_veil {

class TestOfflineVeil : public QObject {
    Q_OBJECT
    quint16 m_port = 0;
    ConnectivityService* watch() { return ConnectivityService::instance(); }

    void shoot(QWidget& w, const char* name)
    {
        if (qEnvironmentVariableIsSet("KIRRALO_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("KIRRALO_SCREENSHOTS") + QLatin1Char('/') + QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        // Port 0 lets the system pick a free one. The probe goes out of scope at the end of this
        // method, and m_port keeps the number so that retryAgainstTheBackOffice can listen there
        // later.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort(); // closed again: the back office is down
        // Every store's client starts at this address, which the root view has the watch probe.
        InstallationSettings::setForTesting(
            {{QStringLiteral("environment"), QStringLiteral("prod")},
             {QStringLiteral("apiUrl"), QStringLiteral("http://127.0.0.1:%1/api").arg(m_port)}});
        watch()->setTimings(600000, 300); // probes only when a test asks
    }

    void veilCoversPagesAndDialogs()
    {
        auto* state = new PosState;
        state->session().clientCode = QStringLiteral("DEMO");
        state->session().isLoggedIn = true;
        MyApp app(state);
        app.resize(1280, 800);
        app.show();
        auto* veil = app.findChild<ConnectivityBlockerWrapper*>();
        QVERIFY(veil);
        QTRY_VERIFY(!watch()->isOnline()); // the first probe runs at once and fails
        QVERIFY(veil->isVisible());
        // childAt returns the deepest visible child at a point, so the hit may be the veil or
        // something inside it; both count as covered.
        QWidget* hit = app.layers()->childAt(640, 40);
        QVERIFY(hit == veil || veil->isAncestorOf(hit));
        shoot(app, "offline_over_sale.png");

        auto* dialog = new ModalDialog;
        dialog->setMinimumSize(420, 260);
        // The task is kept and not awaited: the modal has to stay open while the point is tested,
        // and done() ends it below.
        auto task = app.layers()->openModal(dialog);
        // The window is 1280 by 800, so this is its exact centre. The dialog was opened after the
        // veil was shown, so the veil must stay above later layers too.
        hit = app.layers()->childAt(640, 400);
        QVERIFY(hit == veil || veil->isAncestorOf(hit));
        shoot(app, "offline_over_dialog.png");
        dialog->done();
    }

    // The veil is light whatever the terminal's theme, and showing it leaves the terminal's theme to
    // every other window.
    void veilStaysLightInADarkTerminal()
    {
        auto* state = new PosState;
        state->settings().isDarkMode = true;
        MyApp app(state);
        app.resize(1024, 700);
        app.show();
        auto* veil = app.findChild<ConnectivityBlockerWrapper*>();
        QTRY_VERIFY(!watch()->isOnline());
        QVERIFY(veil->isVisible());
        const AppTheme& light = AppTheme::light();
        auto* title = veil->findChild<QLabel*>(QStringLiteral("offlineTitle"));
        QCOMPARE(title->palette().color(QPalette::WindowText), light.title);
        // Reads a painted pixel, which also catches a dark style sheet that overrides the card's
        // palette.
        QCOMPARE(veil->findChild<QWidget*>(QStringLiteral("offlineCard"))->grab().toImage().pixelColor(40, 4),
                 light.card);
        // The application-wide sheet must still be the dark one: a veil that set its light colours
        // there would repaint the other windows.
        QCOMPARE(qApp->styleSheet(), Look::sheet(AppTheme::forMode(true)));
        shoot(app, "offline_over_sale_dark.png");
    }

    // A wrong back-office address keeps the terminal offline; the hold on the veil must still
    // open the access-code prompt and the configuration dialog above it, to mend the address.
    void holdOnTheVeilReachesTheConfiguration()
    {
        SystemSettingsDetector::setHoldDurationForTesting(150);
        auto* state = new PosState;
        state->session().clientCode = QStringLiteral("DEMO");
        state->isLoading = false;
        MyApp app(state);
        app.resize(1366, 768);
        app.show();
        auto* veil = app.findChild<ConnectivityBlockerWrapper*>();
        QTRY_VERIFY(!watch()->isOnline());
        QVERIFY(veil->isVisible());
        const QPoint centre = app.layers()->rect().center();
        // Asks for the top modal afresh on each try, because the prompt gives way to the
        // configuration dialog. The name alone would not do: the hit at the centre shows that the
        // dialog also lies above the veil.
        auto onTop = [&](const QString& name) {
            ModalDialog* top = app.layers()->topModal();
            if (!top || top->objectName() != name)
                return false;
            QWidget* hit = app.layers()->childAt(centre);
            return hit && (hit == top || top->isAncestorOf(hit));
        };
        // Pressed without a release, as the hold counts only while the button is down; the release
        // follows once the prompt is up.
        QTest::mousePress(veil, Qt::LeftButton, {}, veil->rect().center());
        QTRY_VERIFY(onTop(QStringLiteral("configAccessPrompt")));
        QTest::mouseRelease(veil, Qt::LeftButton, {}, veil->rect().center());
        shoot(app, "offline_hold_prompt.png");
        auto* entry = app.layers()->topModal()->findChild<QLineEdit*>(QStringLiteral("accessCodeInput"));
        QVERIFY(entry);
        // No Enter is sent: the complete code alone must open the configuration.
        QTest::keyClicks(entry, TerminalSettings::configAccessCode());
        QTRY_VERIFY(onTop(QStringLiteral("systemConfigDialog")));
        QVERIFY(veil->isVisible());
        shoot(app, "offline_hold_config.png");
        app.layers()->topModal()->done();
        SystemSettingsDetector::setHoldDurationForTesting(SystemSettingsDetector::holdMs);
    }

    void retryAgainstTheBackOffice()
    {
        MyApp app;
        app.resize(1024, 700);
        app.show();
        // Waits for the end of the probe as well as for offline, so that the click below does not
        // meet a check still under way.
        QTRY_VERIFY(!watch()->isOnline() && !watch()->isChecking()); // the first probe has ended
        auto* veil = app.findChild<ConnectivityBlockerWrapper*>();
        auto* retry = veil->findChild<QPushButton*>(QStringLiteral("retryConnection"));
        QVERIFY(veil->isVisible());

        // Still down: the button comes back, no message.
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(!veil->isRetrying());
        QVERIFY(retry->isEnabled());
        QVERIFY(veil->isVisible());
        QVERIFY(!app.findChild<QLabel*>(QStringLiteral("snackBar")));

        int restored = 0;
        watch()->setOnConnectionRestored([&restored] { ++restored; });
        QTcpServer server;
        // The server accepts connections but never writes a reply, so an accepted connection has
        // to be enough to count as online.
        QVERIFY(server.listen(QHostAddress::LocalHost, m_port));
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(!veil->isVisible());
        QCOMPARE(restored, 1);
        QTRY_VERIFY(app.findChild<QLabel*>(QStringLiteral("snackBar")));
        shoot(app, "connection_restored.png");
        // The callback holds a reference to the local counter and the service outlives this
        // method, so it must be taken off before the counter goes.
        watch()->setOnConnectionRestored(nullptr);
    }
};

KIRRALO_TEST_MAIN(TestOfflineVeil)
} // namespace test_offline_veil
#include "test_offline_veil.moc"
