/*
 * Exercises the long press that leads from a page to the access-code prompt and on to the system
 * configuration dialog, using the whole MyApp window. Each test that needs a window builds a
 * PosState, hands it to MyApp, and then presses, taps or types on widgets found by object name.
 * The hold duration, the clock and the installation settings are set through static calls that
 * outlive a single test, so a test that changes them has to leave them fit for the next one. The
 * shared listener gives the API and the connectivity probe a reachable address.
 */
#include "l10n/app_localizations.h"
#include "root/my_app.h"
#include "screens/signin/client_code_screen.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/system_settings_detector.h"
#include "services/api_service.h"
#include "shell/connectivity_service.h"
#include "shell/installation_settings.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "ui/kit/app_theme.h"
#include "ui/layer_stack.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace test_system_settings_detector {

namespace {
// Stands in for the ten-second hold so that tests finish quickly. Waits are multiples of it: 300
// ms to see that nothing more happens after the prompt opened, 450 ms to see that it does not open
// at all.
constexpr int kHoldMs = 150;

// Presses on a widget of the page and keeps holding until release() is called.
void press(QWidget* target) { QTest::mousePress(target, Qt::LeftButton, {}, target->rect().center()); }
// The target need not be the widget that was pressed. The drop-down test presses on the combo box
// and releases on its list.
void release(QWidget* target) { QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center()); }

// Gives an empty string when nothing is open, and also for a dialog without an object name. Tests
// that must prove nothing is open therefore mostly ask modalCount() instead.
QString topModalName(MyApp& app)
{
    ModalDialog* top = app.layers()->topModal();
    return top ? top->objectName() : QString();
}
} // namespace

class TestSystemSettingsDetector : public QObject {
    Q_OBJECT
    QTcpServer m_backOffice;
    // One folder serves the states of all tests in this class; initTestCase() checks that it could
    // be created.
    QTemporaryDir m_dir;

    // Built anew on each call because the port is picked by the system when initTestCase() starts
    // listening. Called before that, it would give port 0.
    QString listenerUrl() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(m_backOffice.serverPort()); }

    // Clears isLoading so that the page follows from the session fields, not from loading. The
    // pointer goes to MyApp, and the tests never delete it themselves.
    PosState* newState()
    {
        auto* state = new PosState(PosState::Options::quiet(m_dir.path()));
        state->isLoading = false;
        state->api().setBaseUrl(listenerUrl());
        return state;
    }

    // A root view showing the page the state selects, in English, sized like a terminal.
    void showApp(MyApp& app)
    {
        // The language is set before the window is shown, and the fixed 1280 x 800 size keeps the
        // middle of the page and the corner taps at predictable places.
        app.state().settings().setLanguage(QStringLiteral("en"));
        app.resize(1280, 800);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
    }

    // Holds on the sign-in page until the access-code prompt is up.
    void openPrompt(MyApp& app)
    {
        // A client code without a login selects the sign-in page. The field is written directly,
        // so notify() has to tell the root view; the page is compared on the very next line,
        // without waiting for events.
        app.state().session().clientCode = QStringLiteral("CAFE01");
        app.state().notify();
        QCOMPARE(app.currentPage(), FirstPage::signIn);
        QWidget* title = app.layers()->page()->findChild<QWidget*>(QStringLiteral("loginTitle"));
        QVERIFY(title);
        press(title);
        // The button stays down until the prompt is up, since letting go earlier would end the
        // hold and open nothing.
        QTRY_COMPARE(topModalName(app), QStringLiteral("configAccessPrompt"));
        release(title);
    }

private slots:
    void initTestCase()
    {
        AppFonts::registerBundledFonts();
        QVERIFY(m_dir.isValid());
        // Port 0 asks the system for any free port, so parallel runs do not collide. Nothing here
        // answers the connections; the listener only makes the address reachable.
        QVERIFY(m_backOffice.listen(QHostAddress::LocalHost, 0));
        // A static setting, so it reaches the detectors that MyApp creates later.
        // holdIsTenSecondsOnTheClock() replaces it and puts it back.
        SystemSettingsDetector::setHoldDurationForTesting(kHoldMs);
    }

    // The first and last rows have neither a client code nor a login and differ only in the
    // loading flag. So the loading page must take the hold although the same session would
    // otherwise lead to client setup, which does not.
    void holdOpensPromptOnPage_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("clientCode");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("opens");
        QTest::newRow("loading") << true << QString() << false << true;
        QTest::newRow("sign-in") << false << QStringLiteral("CAFE01") << false << true;
        QTest::newRow("sale") << false << QStringLiteral("CAFE01") << true << true;
        QTest::newRow("client setup") << false << QString() << false << false;
    }

    // Checks both outcomes of a long press on whichever page the row's state selects. The state is
    // filled in before MyApp is built, so the window shows the wanted page from the start.
    void holdOpensPromptOnPage()
    {
        QFETCH(bool, loading);
        QFETCH(QString, clientCode);
        QFETCH(bool, loggedIn);
        QFETCH(bool, opens);
        auto* state = newState();
        state->isLoading = loading;
        state->session().clientCode = clientCode;
        state->session().isLoggedIn = loggedIn;
        MyApp app(state);
        showApp(app);
        QWidget* page = app.layers()->page();
        // Press on the innermost widget under the middle of the page, as a finger would.
        QWidget* target = page->childAt(page->rect().center());
        // childAt() returns null where no child covers the point; the page itself then takes the
        // press.
        if (!target)
            target = page;
        press(target);
        if (opens) {
            QTRY_COMPARE(topModalName(app), QStringLiteral("configAccessPrompt"));
            // Still holding after it opened: no second prompt; releasing changes nothing.
            QTest::qWait(kHoldMs * 2);
            // The press has now lasted at least 300 ms beyond the opening, twice the hold. A
            // detector that started over would have put a second prompt on the stack.
            QCOMPARE(app.layers()->modalCount(), 1);
            release(target);
            QCOMPARE(app.layers()->modalCount(), 1);
        } else {
            // After 450 ms a working detector would have opened the prompt. The check below goes
            // further: this page contains no detector at all, so the result does not rest on
            // timing alone.
            QTest::qWait(kHoldMs * 3);
            QCOMPARE(app.layers()->modalCount(), 0);
            QVERIFY(!page->findChild<SystemSettingsDetector*>());
            release(target);
        }
    }

    // The hint under the keypad must name the hold the detector really waits for.
    void hintTellsTheRealHold_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("km") << QStringLiteral("km");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("zh") << QStringLiteral("zh");
    }
    void hintTellsTheRealHold()
    {
        QFETCH(QString, language);
        AppLocalizations l10n(language);
        // Whole seconds by integer division: 10000 ms gives "10". The hint must hold that number
        // followed by a space, so a text that says "100 seconds" or "5 seconds" would fail.
        const QString seconds = QString::number(SystemSettingsDetector::holdMs / 1000);
        const QString hint = l10n.translate(QStringLiteral("long_press_settings_hint"));
        QVERIFY2(hint.contains(seconds + QLatin1Char(' ')), qPrintable(hint));
    }

    // Follows isHolding() through a press and an immediate release, then waits three times the
    // hold to show that no timer left over from the press opens the prompt.
    void releaseBeforeTheHoldEndsOpensNothing()
    {
        auto* state = newState();
        state->session().clientCode = QStringLiteral("CAFE01");
        MyApp app(state);
        showApp(app);
        auto* detector = app.layers()->page()->findChild<SystemSettingsDetector*>();
        QVERIFY(detector);
        QWidget* title = app.layers()->page()->findChild<QWidget*>(QStringLiteral("loginTitle"));
        press(title);
        QVERIFY(detector->isHolding());
        release(title);
        QVERIFY(!detector->isHolding());
        QTest::qWait(kHoldMs * 3);
        QCOMPARE(app.layers()->modalCount(), 0);
    }

    // The hold is ten seconds as measured from the press, whenever the timer comes: one that
    // comes a tenth of a second early waits the rest, and the prompt is up from 10 s on.
    void holdIsTenSecondsOnTheClock_data()
    {
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<bool>("opens");
        QTest::newRow("9.9 s") << 9900 << false;
        QTest::newRow("10 s") << 10000 << true;
        QTest::newRow("10.1 s") << 10100 << true;
    }
    // Replaces the clock with a local variable and calls the hold check by hand, so the limit is
    // tested to the millisecond without waiting ten seconds.
    void holdIsTenSecondsOnTheClock()
    {
        QFETCH(int, heldMs);
        QFETCH(bool, opens);
        // The clock lambda captures this by reference, so it must outlive the lambda's use. Locals
        // are destroyed in reverse order: first the window, then the guard that removes the clock,
        // then this value.
        qint64 now = 1000000;
        SystemSettingsDetector::setClockForTesting([&now] { return now; });
        // With the full duration set, the detector's own timer does not come due during the test,
        // so the checks called by hand decide the result.
        SystemSettingsDetector::setHoldDurationForTesting(SystemSettingsDetector::holdMs);
        // A guard and not plain statements at the end, because a failed QVERIFY or QCOMPARE
        // returns from the test at once. Without it the following tests would run on a frozen
        // clock and a ten-second hold.
        const auto restore = qScopeGuard([] {
            SystemSettingsDetector::setClockForTesting({});
            SystemSettingsDetector::setHoldDurationForTesting(kHoldMs);
        });
        auto* state = newState();
        state->session().clientCode = QStringLiteral("CAFE01");
        MyApp app(state);
        showApp(app);
        auto* detector = app.layers()->page()->findChild<SystemSettingsDetector*>();
        QVERIFY(detector);
        QWidget* title = app.layers()->page()->findChild<QWidget*>(QStringLiteral("loginTitle"));
        press(title);
        now += heldMs;
        detector->checkHoldForTesting();
        // Lets queued events run, so that a prompt opened by mistake in the 9.9 s row would be on
        // the stack before the name is compared.
        QTest::qWait(0);
        QCOMPARE(topModalName(app), opens ? QStringLiteral("configAccessPrompt") : QString());
        // The hold lasts until the finger is lifted, whether or not the prompt has opened in the
        // meantime.
        QVERIFY(detector->isHolding());
        if (!opens) {
            // Held on to the full ten seconds, the same press opens it.
            now += SystemSettingsDetector::holdMs - heldMs;
            detector->checkHoldForTesting();
            QTRY_COMPARE(topModalName(app), QStringLiteral("configAccessPrompt"));
        }
        release(title);
        QCOMPARE(app.layers()->modalCount(), 1);
    }

    // A press that opens a drop-down list is released on the list, outside the page: the hold
    // still ends there, so no prompt comes up by itself later.
    void releaseOnADropDownListEndsTheHold_data()
    {
        QTest::addColumn<bool>("touch");
        QTest::newRow("mouse") << false;
        QTest::newRow("finger") << true;
    }
    // Puts a combo box on the page under the detector, presses it so that its list pops up, and
    // lets go on the list by mouse or by touch.
    void releaseOnADropDownListEndsTheHold()
    {
        QFETCH(bool, touch);
        auto* state = newState();
        state->session().clientCode = QStringLiteral("CAFE01");
        MyApp app(state);
        showApp(app);
        auto* detector = app.layers()->page()->findChild<SystemSettingsDetector*>();
        QVERIFY(detector);
        // The box is made a child of the detector's own child, so that a press on it happens
        // inside the area the detector watches.
        auto* combo = new QComboBox(detector->child());
        combo->addItems({QStringLiteral("Dine-in"), QStringLiteral("Takeaway"), QStringLiteral("Delivery")});
        combo->setGeometry(20, 20, 200, 48);
        combo->show();
        press(combo);
        QVERIFY(detector->isHolding());
        QWidget* list = combo->view()->viewport();
        QTRY_VERIFY(list->isVisible());
        // Confirms the premise: the list is not below the detector in the widget tree, so the
        // release does not reach the detector by way of its descendants.
        QVERIFY(!detector->isAncestorOf(list));
        if (touch) {
            QPointingDevice* screen = QTest::createTouchDevice();
            // A touchEvent() sequence is sent when its temporary is destroyed at the end of the
            // statement. Press and release therefore stand in two statements and arrive as two
            // events.
            QTest::touchEvent(list->window(), screen).press(0, list->mapTo(list->window(), QPoint(10, 10)));
            QTest::touchEvent(list->window(), screen).release(0, list->mapTo(list->window(), QPoint(10, 10)));
        } else {
            release(list);
        }
        QVERIFY(!detector->isHolding());
        QTest::qWait(kHoldMs * 3);
        QCOMPARE(app.layers()->modalCount(), 0);
        combo->hidePopup();
    }

    // Two fingers down, one lifted: the hold ends, as it does for a single finger.
    void liftingOneOfTwoFingersEndsTheHold()
    {
        auto* state = newState();
        state->session().clientCode = QStringLiteral("CAFE01");
        MyApp app(state);
        showApp(app);
        auto* detector = app.layers()->page()->findChild<SystemSettingsDetector*>();
        QVERIFY(detector);
        QWidget* title = app.layers()->page()->findChild<QWidget*>(QStringLiteral("loginTitle"));
        QPointingDevice* screen = QTest::createTouchDevice();
        const QPoint at = title->mapTo(title->window(), title->rect().center());
        QTest::touchEvent(title->window(), screen).press(0, at);
        QVERIFY(detector->isHolding());
        // A touch event describes every finger on the screen, so finger 0 has to be listed as
        // stationary while finger 1 goes down 40 px to the right.
        QTest::touchEvent(title->window(), screen).stationary(0).press(1, at + QPoint(40, 0));
        QVERIFY(detector->isHolding());
        QTest::touchEvent(title->window(), screen).stationary(0).release(1, at + QPoint(40, 0));
        QVERIFY(!detector->isHolding());
        // Lifts the remaining finger so that the touch sequence is complete before the window goes
        // away.
        QTest::touchEvent(title->window(), screen).release(0, at);
    }

    // The detector lies around the whole sign-in page, so it must let an ordinary click through:
    // one click on the 7 key has to enter exactly one digit.
    void keysStillWorkUnderTheDetector()
    {
        auto* state = newState();
        state->session().clientCode = QStringLiteral("CAFE01");
        MyApp app(state);
        showApp(app);
        auto* screen = qobject_cast<LoginScreen*>(app.layers()->page());
        QVERIFY(screen);
        QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("pinKey_7")), Qt::LeftButton);
        QCOMPARE(screen->pin(), QStringLiteral("7"));
    }

    // Walks one prompt through three digits, a wrong fourth, a second wrong code and the right
    // one, and then checks focus and keys in the dialog that follows.
    void accessCodeIsCheckedAsTyped()
    {
        // With no installation settings the prompt falls back to its built-in code. Clearing them
        // here keeps the test independent of what an earlier one set.
        InstallationSettings::setForTesting({});
        MyApp app(newState());
        showApp(app);
        openPrompt(app);
        auto* prompt = app.layers()->topModal();
        auto* entry = prompt->findChild<QLineEdit*>(QStringLiteral("accessCodeInput"));
        auto* error = prompt->findChild<QLabel*>(QStringLiteral("accessCodeError"));
        QVERIFY(entry && error);
        QCOMPARE(entry->echoMode(), QLineEdit::Password);
        QCOMPARE(entry->maxLength(), 4);

        // Three digits are one short of the length, so neither an error nor a check may come yet.
        QTest::keyClicks(entry, QStringLiteral("586"));
        QVERIFY(error->isHidden());
        QCOMPARE(topModalName(app), QStringLiteral("configAccessPrompt"));

        // The fourth digit triggers the check by itself. A wrong code shows the error, empties the
        // field for the next try and leaves the prompt open.
        QTest::keyClicks(entry, QStringLiteral("1"));
        QVERIFY(!error->isHidden());
        QCOMPARE(error->text(), ::tr(QStringLiteral("invalid_pin_try_again")));
        QCOMPARE(entry->text(), QString());
        QCOMPARE(topModalName(app), QStringLiteral("configAccessPrompt"));

        // Wrong codes are not counted: the right one still opens the dialog, without a confirm.
        QTest::keyClicks(entry, QStringLiteral("0000"));
        QTest::keyClicks(entry, QStringLiteral("5862"));
        QTRY_COMPARE(topModalName(app), QStringLiteral("systemConfigDialog"));
        // One modal and not two: the prompt has been replaced by the configuration dialog, not
        // covered by it.
        QCOMPARE(app.layers()->modalCount(), 1);

        // The Enter a hand adds after the last digit does not save and close what that digit
        // opened (Enter saves an address once one is typed).
        auto* address = app.layers()->topModal()->findChild<QLineEdit*>(QStringLiteral("apiUrlInput"));
        QTRY_VERIFY(address->hasFocus());
        // Sent to the window and not to a widget, so the key takes the route of a real keyboard to
        // whatever has focus. The events processed next give a wrongly triggered close time to
        // happen.
        QTest::keyClick(app.windowHandle(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(topModalName(app), QStringLiteral("systemConfigDialog"));
        QTest::keyClick(app.windowHandle(), Qt::Key_Tab); // Tab stays inside the dialog
        QVERIFY(app.layers()->topModal()->isAncestorOf(QApplication::focusWidget()));
        QTest::mouseClick(app.layers()->topModal()->findChild<QPushButton*>(QStringLiteral("configCancel")),
                          Qt::LeftButton);
        QTRY_COMPARE(app.layers()->modalCount(), 0);
    }

    // The prompt's own pad types the code; Enter checks what was typed so far.
    void accessCodeByPadOrEnter_data()
    {
        QTest::addColumn<QStringList>("pad"); // pad keys: digits, "C", "<"
        QTest::addColumn<QString>("typed");   // then typed on the keyboard
        QTest::addColumn<bool>("enter");
        QTest::addColumn<bool>("opens");
        QTest::newRow("pad, right code") << QStringList{"5", "8", "6", "2"} << QString() << false << true;
        // In this row C wipes the 9 and the backspace removes the 1, so the field ends with the
        // same four digits as in the row above.
        QTest::newRow("pad with clear and backspace")
            << QStringList{"9", "C", "5", "8", "1", "<", "6", "2"} << QString() << false << true;
        QTest::newRow("pad then keyboard") << QStringList{"5", "8"} << "62" << false << true;
        // Three digits in all, two from the pad and one typed. They would not be checked on their
        // own, so the error proves that Enter started the check.
        QTest::newRow("Enter on a short code") << QStringList{"5", "8"} << "6" << true << false;
    }
    void accessCodeByPadOrEnter()
    {
        QFETCH(QStringList, pad);
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(bool, opens);
        InstallationSettings::setForTesting({});
        MyApp app(newState());
        showApp(app);
        openPrompt(app);
        ModalDialog* prompt = app.layers()->topModal();
        auto* entry = prompt->findChild<QLineEdit*>(QStringLiteral("accessCodeInput"));
        QVERIFY(prompt->findChild<QWidget*>(QStringLiteral("accessCodeKeypad")));
        for (const QString& key : pad) {
            // Turns the short symbols of the data rows into the pad's object names: "C" becomes
            // key_clear, "<" becomes key_back, and "5" becomes key_5.
            const QString name = key == QLatin1String("C") ? QStringLiteral("key_clear")
                : key == QLatin1String("<")                ? QStringLiteral("key_back")
                                                           : QStringLiteral("key_") + key;
            QTest::mouseClick(prompt->findChild<QAbstractButton*>(name), Qt::LeftButton);
        }
        // Rows without keyboard input pass an empty string here, which sends no keys.
        QTest::keyClicks(entry, typed);
        if (enter)
            QTest::keyClick(entry, Qt::Key_Return);
        if (opens) {
            QTRY_COMPARE(topModalName(app), QStringLiteral("systemConfigDialog"));
        } else {
            QCOMPARE(topModalName(app), QStringLiteral("configAccessPrompt"));
            QCOMPARE(prompt->findChild<QLabel*>(QStringLiteral("accessCodeError"))->text(),
                     ::tr(QStringLiteral("invalid_pin_try_again")));
            QCOMPARE(entry->text(), QString());
        }
    }

    // A code from the installation settings replaces the built-in one and is not added to it: the
    // built-in code is now refused, and only the configured one opens the dialog.
    void accessCodeComesFromTheInstallation()
    {
        InstallationSettings::setForTesting({{QStringLiteral("configAccessCode"), QStringLiteral("1357")}});
        MyApp app(newState());
        showApp(app);
        openPrompt(app);
        auto* entry = app.layers()->topModal()->findChild<QLineEdit*>(QStringLiteral("accessCodeInput"));
        QTest::keyClicks(entry, QStringLiteral("5862"));
        QCOMPARE(topModalName(app), QStringLiteral("configAccessPrompt"));
        QTest::keyClicks(entry, QStringLiteral("1357"));
        QTRY_COMPARE(topModalName(app), QStringLiteral("systemConfigDialog"));
        // The settings are static, so they are cleared for the tests that follow.
        InstallationSettings::setForTesting({});
    }

    void tapOutsideClosesOnlyThePrompt()
    {
        InstallationSettings::setForTesting({});
        MyApp app(newState());
        showApp(app);
        openPrompt(app);
        // The point near the top left corner lies outside the centred prompt, so the tap lands on
        // whatever covers the rest of the window.
        QTest::mouseClick(app.layers()->childAt(5, 5), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE(app.layers()->modalCount(), 0);

        openPrompt(app);
        QTest::keyClicks(app.layers()->topModal()->findChild<QLineEdit*>(QStringLiteral("accessCodeInput")),
                         QStringLiteral("5862"));
        QTRY_COMPARE(topModalName(app), QStringLiteral("systemConfigDialog"));
        QTest::mouseClick(app.layers()->childAt(5, 5), Qt::LeftButton, {}, QPoint(5, 5));
        // Barrier: a dialog that a tap outside does close, tapped after it, has gone.
        auto closing = app.layers()->openModal(new ModalDialog, true, LayerStack::Placement::aboveVeil);
        QCOMPARE(app.layers()->modalCount(), 2);
        QTest::mouseClick(app.layers()->childAt(5, 5), Qt::LeftButton, {}, QPoint(5, 5));
        // Down to one and not to none: the later tap closed the extra dialog, while the
        // configuration dialog outlived both taps.
        QTRY_COMPARE(app.layers()->modalCount(), 1);
        QCOMPARE(topModalName(app), QStringLiteral("systemConfigDialog"));
    }

    void configDialogShowsTheAddressAndRefusesAnEmptyOne()
    {
        InstallationSettings::setForTesting({});
        PosState* state = newState();
        MyApp app(state);
        // Differs from the listener's address, so the field can show this text only if the dialog
        // reads the API's current base URL.
        state->api().setBaseUrl(QStringLiteral("http://10.0.0.5:5000/api"));
        // The probe stays on the reachable listener, so no veil covers the dialog.
        ConnectivityService::instance()->setBaseUrlProvider([this] { return listenerUrl(); });
        showApp(app);
        openPrompt(app);
        QTest::keyClicks(app.layers()->topModal()->findChild<QLineEdit*>(QStringLiteral("accessCodeInput")),
                         QStringLiteral("5862"));
        QTRY_COMPARE(topModalName(app), QStringLiteral("systemConfigDialog"));
        ModalDialog* dialog = app.layers()->topModal();
        auto* address = dialog->findChild<QLineEdit*>(QStringLiteral("apiUrlInput"));
        auto* error = dialog->findChild<QLabel*>(QStringLiteral("configError"));
        QVERIFY(address && error);
        QCOMPARE(address->text(), QStringLiteral("http://10.0.0.5:5000/api"));

        address->clear();
        // Spaces alone must be refused like an empty field, so this covers the trimming as well as
        // the empty case.
        QTest::keyClicks(address, QStringLiteral("   "));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("configSave")), Qt::LeftButton);
        QVERIFY(!error->isHidden());
        QCOMPARE(error->text(), ::tr(QStringLiteral("failed_connect_api")));
        QCOMPARE(topModalName(app), QStringLiteral("systemConfigDialog"));

        // Cancel leaves the address in use as it was.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("configCancel")), Qt::LeftButton);
        QTRY_COMPARE(app.layers()->modalCount(), 0);
        // Neither the refused save nor the cancel may have touched the API: the base URL is still
        // the one set at the start.
        QCOMPARE(app.state().api().baseUrl(), QStringLiteral("http://10.0.0.5:5000/api"));
    }
};

KIRRALO_TEST_MAIN(TestSystemSettingsDetector)
} // namespace test_system_settings_detector
#include "test_system_settings_detector.moc"
