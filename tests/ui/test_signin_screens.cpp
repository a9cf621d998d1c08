/*
 * Drives the client setup and PIN sign-in pages with simulated clicks, keys and drags, and checks
 * the texts on screen, the session and the requests that reached a local back office. A test
 * builds a root view with makeApp, either bound to a tenant, which opens on the PIN page, or
 * unbound, which opens on the client code page. Refusals the back office would not give by itself
 * are scripted before the action that meets them. Answers come asynchronously, so checks on them
 * poll with a timeout, while checks on immediate effects compare at once. Shortened timings and
 * handlers set through static calls outlive a single test, so the tests that change them put them
 * back. The screenshot tests run just when a folder is set in the environment.
 */
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "root/my_app.h"
#include "screens/signin/branch_picker.h"
#include "screens/signin/client_code_screen.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/pin_display.h"
#include "screens/signin/pin_keypad.h"
#include "screens/signin/system_settings_detector.h"
#include "services/api_service.h"
#include "shell/connectivity_service.h"
#include "shell/installation_settings.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/session/session.h"
#include "state/session/sign_in_lockout.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "touch_drag.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/centered_card_page.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace test_signin_screens {

using Json = nlohmann::ordered_json;

namespace {
// The expected text comes from the same translation key the page is checked against, so a reworded
// translation does not break the lockout tests.
QString countdownText(int seconds)
{
    // The number goes in as plain decimal text: countdownText(299) puts 299 where the translation
    // has its seconds placeholder.
    return AppLocalizations::fill(::tr(QStringLiteral("rate_limit_exceeded")),
                                  {{QStringLiteral("seconds"), QString::number(seconds)}});
}

// With no dialog open this gives an empty string instead of following a null pointer, so a test
// can poll it while one dialog closes and the next has yet to open.
QString topModalName(MyApp& app)
{
    ModalDialog* top = app.layers()->topModal();
    return top ? top->objectName() : QString();
}

// Searches the whole tree below root, but not root itself, and gives null when nothing there has
// the name. Callers that need more than QWidget cast the result themselves.
QWidget* named(QWidget* root, const char* name) { return root->findChild<QWidget*>(QString::fromLatin1(name)); }

// A picture for a person to look at once the page's cards have come in.
void saveLook(MyApp& app, const QString& name)
{
    // qWait keeps the event loop running, so animations, layout and painting go on during the
    // pause; a plain sleep would hold them up and grab a half-built page.
    QTest::qWait(100);
    saveScreenshot(&app, name);
}
} // namespace

// The client setup and PIN sign-in pages inside the root view, against the stand-in back office.
class TestSigninScreens : public QObject {
    Q_OBJECT
    IntegrationFixture m_env;
    // A reference into m_env, so it has to be declared after it: members are initialized in the
    // order of their declaration.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    // The data folder named in the installation settings for the whole run, apart from the folders
    // of the single stores.
    QTemporaryDir m_dir;
    // The folders stay until the test object is destroyed, so a store's folder is still there
    // while the app that uses it shuts down.
    std::vector<std::unique_ptr<QTemporaryDir>> m_stateDirs; // one per store: no state leaks between tests

    // By default a failing QVERIFY leaves just the function it stands in: the failure is recorded,
    // but the test that called this helper goes on.
    void script(const Json& s) { QVERIFY(m_backoffice.script(s)); }
    // Makes the next PIN sign-ins fail with a chosen status and text. Without it the back office
    // answers by itself, which already refuses 0000 but takes 1234.
    void scriptPinRefusals(int times, int status = 401, const char* body = "Invalid PIN")
    {
        // For status 429 the body argument is ignored and a fixed rate-limit text is sent. The
        // answer is plain text, not JSON, so the page has to take the words as they come.
        script(Json{{"method", "POST"},
                    {"path", "/api/auth/login-pin"},
                    {"status", status},
                    {"times", times},
                    {"body", status == 429 ? "Too many attempts" : body},
                    {"contentType", "text/plain"}});
    }
    // Paths in the order of the journal, repeats included. Tests use it mostly to prove that
    // something was not sent.
    QStringList journalPaths()
    {
        QStringList paths;
        for (const Json& entry : m_backoffice.journal())
            paths << QString::fromStdString(entry["path"].get<std::string>());
        return paths;
    }

    // A fresh store and root view in English; bound to the demo tenant and its branch 1 when
    // asked, as onboarding leaves it.
    std::unique_ptr<MyApp> makeApp(bool bound, const QSize& size = QSize(1280, 860))
    {
        // A new folder for each call, so a test that builds two apps, as cardsFitLowScreens does,
        // gets two independent stores.
        m_stateDirs.push_back(std::make_unique<QTemporaryDir>());
        const QString folder = m_stateDirs.back()->path();
        // The binding is written before the state is built on the same folder. The inner scope
        // matters too: it destroys this PreferenceStore, so two stores do not have the folder in
        // use at once.
        if (bound) {
            PreferenceStore preferences(folder);
            preferences.open();
            preferences.setText(QStringLiteral("client_code"), QStringLiteral("DEMO"));
            preferences.setText(QStringLiteral("api_base_url"), m_backoffice.apiUrl());
            preferences.setText(QStringLiteral("branch_id"), QStringLiteral("1"));
        }
        auto* state = new PosState(PosState::Options::quiet(folder));
        // Cleared by hand before the root view is built, because tests take the page from the
        // layer stack as soon as makeApp returns.
        state->isLoading = false;
        // The running session and API client are bound as well as the stored preferences. This
        // comes before MyApp is constructed, since a bound state opens on the PIN page and an
        // unbound one on the client code page.
        if (bound) {
            state->session().clientCode = QStringLiteral("DEMO");
            m_backoffice.aim(state->api());
        }
        auto app = std::make_unique<MyApp>(state);
        // Fixes the language so that comparisons with English words such as Invalid PIN hold
        // whatever the default is. Tests of other languages switch after this call.
        app->state().settings().setLanguage(QStringLiteral("en"));
        // Sized before it is shown, so the first layout already happens at the size under test.
        app->resize(size);
        app->show();
        return app;
    }
    // Null when another page is on top. The pointer belongs to the current page, so fetch it again
    // after anything that may change pages.
    static LoginScreen* loginScreen(MyApp& app) { return qobject_cast<LoginScreen*>(app.layers()->page()); }
    // The access-code prompt, opened by holding the sign-in title, with `code` typed in it.
    static bool openAccessPrompt(MyApp& app, const QString& code)
    {
        // Needs a bound app, as the title is on the PIN page. The callers shorten the hold time
        // first, so the prompt comes well within the wait below.
        QWidget* title = named(loginScreen(app), "loginTitle");
        QTest::mousePress(title, Qt::LeftButton);
        // The button stays pressed while the event loop runs, which is what lets the hold timer
        // fire. On a timeout the caller gets false and nothing is typed.
        if (!QTest::qWaitFor([&] { return app.layers()->topModal() != nullptr; }))
            return false;
        // The release goes straight to the title although the prompt now lies over it, so the
        // press does not stay open.
        QTest::mouseRelease(title, Qt::LeftButton);
        QTest::keyClicks(app.layers()->topModal()->findChild<QLineEdit*>(QStringLiteral("accessCodeInput")), code);
        return true;
    }
    // Null once the app has moved on to the PIN page, like loginScreen on any page but its own.
    static ClientCodeScreen* clientScreen(MyApp& app) { return qobject_cast<ClientCodeScreen*>(app.layers()->page()); }

    // Clicks the on-screen keys one by one. Characters stand for key names: 5 clicks pinKey_5, C
    // clicks pinKey_C, and < clicks pinKey_back. The fourth digit in the PIN starts a sign-in, so
    // a longer string would run into it.
    static void tap(LoginScreen* screen, const QString& keys)
    {
        for (const QChar key : keys) {
            const QString name =
                key == QLatin1Char('<') ? QStringLiteral("pinKey_back") : QStringLiteral("pinKey_") + key;
            auto* button = screen->findChild<QAbstractButton*>(name);
            // A missing key ends the tapping here and names the key that was not found; the
            // remaining characters are not tapped.
            QVERIFY2(button, qPrintable(name));
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    // Types a whole PIN and waits for its answer.
    static void signInWith(LoginScreen* screen, const QString& pin)
    {
        // The PIN must have four digits, since it is the fourth that sends it. A shorter one would
        // leave the first wait below to time out.
        tap(screen, pin);
        // Seeing the sign-in start comes first: without this wait, the next one could pass before
        // the request had even begun, and the caller would check the page too early.
        QTRY_VERIFY(screen->isSigningIn());
        QTRY_VERIFY(!screen->isSigningIn());
    }
    // Gives the text of an error box, or an empty string when the box is missing or hidden, so
    // comparing with an empty string means that no error is shown.
    static QString shownError(QWidget* page, const char* boxName)
    {
        QWidget* box = named(page, boxName);
        // isHidden looks at the box's own flag. isVisible would also be false when a parent is not
        // on screen, and would hide a real error from the test.
        if (!box || box->isHidden())
            return {};
        // The label is found by the box's name with Text added: loginError holds loginErrorText.
        return box->findChild<QLabel*>(QString::fromLatin1(boxName) + QStringLiteral("Text"))->text();
    }
    // Returns right after the click without waiting for the directory, so callers can check the
    // busy state first and then poll for the outcome.
    static void submitCode(ClientCodeScreen* screen, const QString& code)
    {
        auto* entry = qobject_cast<QLineEdit*>(named(screen, "clientCodeInput"));
        // Emptied first because keyClicks adds to what the field already holds.
        entry->clear();
        QTest::keyClicks(entry, code);
        QTest::mouseClick(qobject_cast<QPushButton*>(named(screen, "continueButton")), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        // The fonts come before any page is built, because the size and position checks depend on
        // how wide and high the texts are.
        AppFonts::registerBundledFonts();
        QVERIFY(m_dir.isValid());
        QString error;
        // The back office has to be running before the settings below are filled in, since they
        // take their addresses from it.
        QVERIFY2(m_env.start(&error), qPrintable(error));
        // Sends the client directory, the tenant API and the API to the same local server. The
        // directory sits under its own path there, which is why scripts for client codes start
        // with /directory/api while branches and sign-in start with /api.
        InstallationSettings::setForTesting(
            {{QStringLiteral("environment"), QStringLiteral("prod")},
             {QStringLiteral("clientDirectoryUrl"), m_backoffice.rootUrl() + QStringLiteral("/directory/api")},
             {QStringLiteral("tenantApiUrl"), m_backoffice.apiUrl()},
             {QStringLiteral("apiUrl"), m_backoffice.apiUrl()},
             {QStringLiteral("dataDir"), m_dir.path()}});
        ToastService::instance()->setLeaveDurationForTesting(20);
    }
    // Qt runs this before each test function and again before each data row. Tests count on an
    // empty journal from here: blankCodeAsksForOne demands that no path at all is in it.
    void init() { QVERIFY(m_env.prepare()); }
    // Runs after each row, also after a failed one. By then the app held by the test function has
    // gone out of scope and been destroyed.
    void cleanup() { m_env.verifyNothingReopened(); }

    // --- PIN sign-in ---

    void keysEditThePin_data()
    {
        // No row brings the PIN to four digits, as that would send it. In 12C3 four keys are
        // tapped, but the PIN goes 1, 12, empty, 3.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("pin");
        QTest::newRow("digits") << "12"
                                << "12";
        QTest::newRow("backspace") << "123<"
                                   << "12";
        QTest::newRow("clear") << "12C3"
                               << "3";
        QTest::newRow("backspace on empty") << "<<"
                                            << "";
    }
    void keysEditThePin()
    {
        QFETCH(QString, keys);
        QFETCH(QString, pin);
        auto app = makeApp(true);
        LoginScreen* screen = loginScreen(*app);
        QVERIFY(screen);
        tap(screen, keys);
        QCOMPARE(screen->pin(), pin);
        auto* display = screen->findChild<PinDisplay*>(QStringLiteral("pinDisplay"));
        // The display must agree with the screen's own PIN: as many digits filled as typed, and
        // the hint there exactly when the PIN is empty.
        QCOMPARE(display->digits(), int(pin.size()));
        QCOMPARE(display->hint().isEmpty(), !pin.isEmpty());
        QVERIFY(!journalPaths().contains(QStringLiteral("/api/auth/login-pin")));
    }

    // A counter's keyboard or number pad types the PIN as the keypad does: digits, Backspace,
    // Delete (clear).
    void keyboardEditsThePin_data()
    {
        QTest::addColumn<QString>("keys"); // digits, "<" Backspace, "x" Delete
        QTest::addColumn<bool>("numberPad");
        QTest::addColumn<QString>("pin");
        QTest::newRow("digits") << "12" << false << "12";
        QTest::newRow("number pad with backspace") << "123<" << true << "12";
        QTest::newRow("delete clears") << "12x3" << false << "3";
    }
    void keyboardEditsThePin()
    {
        QFETCH(QString, keys);
        QFETCH(bool, numberPad);
        QFETCH(QString, pin);
        auto app = makeApp(true);
        // Keys sent to a window are passed on to its focus widget, so the window must be active
        // before the first one or keys could be lost.
        QVERIFY(QTest::qWaitForWindowActive(app.get()));
        LoginScreen* screen = loginScreen(*app);
        for (const QChar key : keys) {
            // The Qt codes for digits follow one another, so the character 3 becomes Key_0 + 3,
            // which is Key_3.
            const Qt::Key code = key == QLatin1Char('<') ? Qt::Key_Backspace
                : key == QLatin1Char('x')                ? Qt::Key_Delete
                                                         : Qt::Key(Qt::Key_0 + key.digitValue());
            // Sent to the window, not to a chosen widget, so the page's own key handling is what
            // gets tested. Number pad keys carry KeypadModifier, and the page must not turn them
            // away for it.
            QTest::keyClick(app->windowHandle(), code, numberPad ? Qt::KeypadModifier : Qt::NoModifier);
        }
        QCOMPARE(screen->pin(), pin);
        QVERIFY(!journalPaths().contains(QStringLiteral("/api/auth/login-pin")));
    }

    // Four digits typed sign in by themselves; Enter sends a shorter PIN, or asks for one.
    void enterSubmitsFromTheKeyboard_data()
    {
        // The sent column says whether a request should go out; enter adds a Return after the
        // typed digits.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<bool>("sent");
        QTest::newRow("four digits") << "1234" << false << true;
        QTest::newRow("short PIN and Enter") << "55" << true << true;
        QTest::newRow("Enter alone") << "" << true << false;
    }
    void enterSubmitsFromTheKeyboard()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(bool, sent);
        auto app = makeApp(true);
        QVERIFY(QTest::qWaitForWindowActive(app.get()));
        LoginScreen* screen = loginScreen(*app);
        for (const QChar digit : typed)
            QTest::keyClick(app->windowHandle(), Qt::Key(Qt::Key_0 + digit.digitValue()));
        if (enter)
            QTest::keyClick(app->windowHandle(), Qt::Key_Return);
        // With no PIN the hint appears in direct answer to the key, with no request behind it, so
        // it is compared without waiting.
        if (!sent) {
            QCOMPARE(shownError(screen, "loginError"), ::tr(QStringLiteral("enter_pin_hint")));
            QVERIFY(!journalPaths().contains(QStringLiteral("/api/auth/login-pin")));
            return;
        }
        // 1234 is a PIN the back office accepts, so success shows in the session. It refuses 55,
        // and the counted failure is the sign that its answer has arrived.
        if (typed.size() == 4) {
            QTRY_VERIFY(app->state().session().isLoggedIn);
        } else {
            QTRY_COMPARE(screen->failedAttempts(), 1);
        }
        // Collects the PIN of each sign-in request. The journal keeps a body as a string, so it is
        // parsed a second time to get at the field. Comparing whole lists also catches a PIN that
        // was sent twice.
        QStringList pins;
        for (const Json& entry : m_backoffice.settledJournal())
            if (entry["path"] == "/api/auth/login-pin")
                pins << QString::fromStdString(Json::parse(entry["body"].get<std::string>())["pin"].get<std::string>());
        QCOMPARE(pins, QStringList{typed});
    }

    void wrongPinShowsTheRefusal()
    {
        auto app = makeApp(true);
        LoginScreen* screen = loginScreen(*app);
        // No script is needed here: the back office itself refuses this PIN.
        signInWith(screen, QStringLiteral("0000"));
        QCOMPARE(shownError(screen, "loginError"), ::tr(QStringLiteral("invalid_pin")));
        // A refused PIN is emptied, so the next digit starts a new one instead of adding to four
        // wrong ones.
        QCOMPARE(screen->pin(), QString());
        QCOMPARE(screen->failedAttempts(), 1);
        QVERIFY(!app->state().session().isLoggedIn);
        // Any accepted key clears the error box, even a backspace on an empty PIN.
        tap(screen, QStringLiteral("<"));
        QCOMPARE(shownError(screen, "loginError"), QString());
    }

    // The error box keeps its room: the keypad stays under the finger when a refusal shows and
    // again when the next tap clears it.
    void keypadStaysPutAroundTheErrorBox()
    {
        auto app = makeApp(true, QSize(1366, 768));
        LoginScreen* screen = loginScreen(*app);
        QWidget* key = named(screen, "pinKey_5");
        // The starting position counts only after the window is exposed and pending layout events
        // are done; otherwise a late first layout would look like a jump of the keypad.
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        QApplication::processEvents();
        // Measured in the coordinates of the whole window, so a shift of any parent between the
        // key and the window shows too.
        const QPoint before = key->mapTo(app.get(), QPoint(0, 0));
        signInWith(screen, QStringLiteral("0000"));
        QVERIFY(!shownError(screen, "loginError").isEmpty());
        QApplication::processEvents();
        QCOMPARE(key->mapTo(app.get(), QPoint(0, 0)), before);
        tap(screen, QStringLiteral("1"));
        QCOMPARE(shownError(screen, "loginError"), QString());
        QApplication::processEvents();
        QCOMPARE(key->mapTo(app.get(), QPoint(0, 0)), before);
    }

    // At the low kiosk sizes every sign-in card fits whole, the PIN card with its error shown.
    void cardsFitLowScreens_data() { addTillWindowRows(); }
    void cardsFitLowScreens()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        // Checks in here leave just the lambda when they fail; the failure is recorded and the
        // test goes on to the next card.
        auto fits = [](QWidget* page) {
            auto* cardPage = page->findChild<CenteredCardPage*>();
            QVERIFY(cardPage);
            QApplication::processEvents();
            QScrollArea* scroll = cardPage->scrollArea();
            // A maximum of 0 means that the content is no higher than the view, so there is
            // nothing to scroll.
            QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
            // The card's rectangle is moved into the viewport's coordinates. The containment check
            // then covers all four edges, so a card too wide for the window fails as well.
            const QRect card =
                QRect(cardPage->card()->mapTo(scroll->viewport(), QPoint(0, 0)), cardPage->card()->size());
            QVERIFY2(scroll->viewport()->rect().contains(card),
                     qPrintable(QStringLiteral("card %1,%2 %3x%4")
                                    .arg(card.x())
                                    .arg(card.y())
                                    .arg(card.width())
                                    .arg(card.height())));
        };
        {
            // The block ends the bound app's life before the unbound one is built for the setup
            // cards.
            auto app = makeApp(true, size);
            app->state().settings().setLanguage(language);
            scriptPinRefusals(1);
            signInWith(loginScreen(*app), QStringLiteral("0000"));
            QVERIFY(!shownError(loginScreen(*app), "loginError").isEmpty());
            fits(loginScreen(*app));
        }
        auto app = makeApp(false, size);
        app->state().settings().setLanguage(language);
        fits(clientScreen(*app));
        // Lower case is accepted. The demo tenant has two branches, so the code leads to the
        // branch step, the second card to measure.
        submitCode(clientScreen(*app), QStringLiteral("demo"));
        QTRY_VERIFY(clientScreen(*app)->isBranchStep());
        fits(clientScreen(*app));
    }

    // A card taller than the window scrolls by dragging it, as on a touch screen.
    void overflowingCardScrollsByDrag()
    {
        // A window 420 high is too low for the PIN card, which is what makes it scroll.
        auto app = makeApp(true, QSize(1024, 420));
        LoginScreen* screen = loginScreen(*app);
        QScrollArea* scroll = screen->findChild<CenteredCardPage*>()->scrollArea();
        // More than 100 pixels must be left to scroll, or the check after the drag could not be
        // met however well dragging worked.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 100);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        QWidget* subtitle = named(screen, "loginSubtitle");
        // Dragging 200 pixels upward moves the content down the page. Half of that is enough to
        // pass, since a drag has to travel some way before it counts as one. It starts on the
        // subtitle, where no key is pressed.
        dragBy(subtitle, subtitle->rect().center(), QPoint(0, -200));
        QTRY_VERIFY(scroll->verticalScrollBar()->value() >= 100);
        // A tap still reaches the keys.
        tap(screen, QStringLiteral("1"));
        QCOMPARE(screen->pin(), QStringLiteral("1"));
    }

    void fourthDigitSignsIn()
    {
        auto app = makeApp(true);
        LoginScreen* screen = loginScreen(*app);
        tap(screen, QStringLiteral("1234"));
        QTRY_VERIFY(screen->isSigningIn());
        // Given longer than the default wait, as is the change to the sale page below.
        QTRY_VERIFY_WITH_TIMEOUT(app->state().session().isLoggedIn, 15000);
        QCOMPARE(app->state().session().cashierId, QStringLiteral("sokha"));
        const Json journal = m_backoffice.journal();
        bool sent = false;
        // The parsed body must equal the object as a whole, so a further field beside the PIN
        // would fail the test too.
        for (const Json& entry : journal)
            if (entry["path"] == "/api/auth/login-pin")
                sent = Json::parse(entry["body"].get<std::string>()) == Json{{"pin", "1234"}};
        QVERIFY(sent);
        QTRY_COMPARE_WITH_TIMEOUT(app->currentPage(), FirstPage::sale, 15000);
    }

    void fiveFailuresLockAndCountDown()
    {
        auto app = makeApp(true);
        LoginScreen* screen = loginScreen(*app);
        // Five refusals for five attempts: four that only count and a fifth that locks.
        scriptPinRefusals(5);
        for (int i = 1; i <= 4; ++i) {
            signInWith(screen, QStringLiteral("1111"));
            QCOMPARE(screen->failedAttempts(), i);
            QCOMPARE(shownError(screen, "loginError"), QStringLiteral("Invalid PIN"));
        }
        signInWith(screen, QStringLiteral("1111"));
        // Compared without polling: signInWith returns once the answer is handled, and the
        // countdown's first one-second step has not come yet.
        QCOMPARE(screen->lockoutSeconds(), 300);
        QCOMPARE(shownError(screen, "loginError"), countdownText(300));
        QVERIFY(!named(screen, "pinKeypad")->isEnabled());
        QCOMPARE(screen->pin(), QString());

        // Each step rewrites the text; at the end the box goes and the count is 0.
        QStringList shown;
        // Connected while the countdown stands at 300, so the first text collected is the one for
        // 299. The slot reads the box at the moment of each change.
        connect(screen->lockout(), &SignInLockout::changed, screen, [&] { shown << shownError(screen, "loginError"); });
        // The first value is the window in which failures add up, the second the length of one
        // countdown step, both in milliseconds. Steps of 2 ms bring the 300 down in well under a
        // second on an idle machine.
        screen->lockout()->setTimingsForTesting(60000, 2);
        // A generous bound: 300 steps of 2 ms each, but a busy machine may take far longer.
        QTRY_COMPARE_WITH_TIMEOUT(screen->lockoutSeconds(), 0, 60000);
        // One change for each step from 299 to 0 makes 300 texts. Entry i shows 299 - i, so entry
        // 298 shows 1, and entry 299 is empty because the box has gone.
        QCOMPARE(shown.size(), 300);
        QCOMPARE(shown.first(), countdownText(299));
        QCOMPARE(shown.at(298), countdownText(1));
        QCOMPARE(shown.last(), QString());
        QCOMPARE(screen->failedAttempts(), 0);
        QVERIFY(named(screen, "pinKeypad")->isEnabled());
        // The keypad must really take digits again after the lockout, not just look enabled.
        tap(screen, QStringLiteral("5"));
        QCOMPARE(screen->pin(), QStringLiteral("5"));
    }

    // The back office refuses in English; the cashier reads the refusal in the chosen language
    // when the table knows the words, and the back office's own words otherwise.
    void refusalInTheLanguage_data()
    {
        // The shown column is what the cashier should read. The last row is in Khmer but expects
        // the English words back, because the translation table has no entry for them.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Khmer") << "kh"
                               << "Invalid PIN"
                               << "លេខកូដ PIN មិនត្រឹមត្រូវ";
        QTest::newRow("Chinese") << "ch"
                                 << "Invalid PIN"
                                 << "PIN 码无效";
        QTest::newRow("English") << "en"
                                 << "Invalid PIN"
                                 << "Invalid PIN";
        QTest::newRow("words the table lacks") << "kh"
                                               << "PIN disabled by the manager"
                                               << "PIN disabled by the manager";
    }
    void refusalInTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, body);
        QFETCH(QString, shown);
        auto app = makeApp(true, QSize(1024, 768));
        app->state().settings().setLanguage(language);
        LoginScreen* screen = loginScreen(*app);
        // The UTF-8 bytes live until the end of this statement, which is long enough: the helper
        // puts them into the script before it returns.
        scriptPinRefusals(1, 401, body.toUtf8().constData());
        signInWith(screen, QStringLiteral("0000"));
        // A 401 counts as a failed attempt whatever its words are.
        QCOMPARE(screen->failedAttempts(), 1);
        QCOMPARE(shownError(screen, "loginError"), shown);
        QVERIFY(m_backoffice.clearScripts());
    }

    void pauseRestartsTheSeries()
    {
        auto app = makeApp(true);
        LoginScreen* screen = loginScreen(*app);
        screen->lockout()->setTimingsForTesting(150, 1000); // a 150 ms window stands in for 60 s
        // Four refusals for the first series and one for the attempt after the pause.
        scriptPinRefusals(5);
        // The count is not checked inside the loop: on a slow machine an attempt may take longer
        // than the 150 ms window and restart the series early.
        for (int i = 0; i < 4; ++i)
            signInWith(screen, QStringLiteral("2222"));
        // The count goes back to 0 by itself once the window has passed with no new failure.
        QTRY_COMPARE(screen->failedAttempts(), 0);
        // The fifth refusal in a row, but the first of a new series: the count is 1 and there is
        // no lockout.
        signInWith(screen, QStringLiteral("2222"));
        QCOMPARE(screen->failedAttempts(), 1);
        QCOMPARE(screen->lockoutSeconds(), 0);
        QCOMPARE(shownError(screen, "loginError"), QStringLiteral("Invalid PIN"));
    }

    void rateLimitLocksAtOnce()
    {
        auto app = makeApp(true);
        LoginScreen* screen = loginScreen(*app);
        // Two refusals are scripted and one is used up.
        scriptPinRefusals(2);
        signInWith(screen, QStringLiteral("3333"));
        QCOMPARE(screen->failedAttempts(), 1);
        // Drops the refusal left over from the script above; it could otherwise answer the next
        // attempt in place of the 429.
        QVERIFY(m_backoffice.clearScripts());
        scriptPinRefusals(1, 429);
        signInWith(screen, QStringLiteral("3333"));
        // A 429 locks for the full 300 seconds after a single counted failure, without waiting for
        // five.
        QCOMPARE(screen->lockoutSeconds(), 300);
        QCOMPARE(screen->failedAttempts(), 1); // kept until the unlock
        QCOMPARE(shownError(screen, "loginError"), countdownText(300));
        // Taps during the lockout change nothing.
        screen->findChild<PinKeypad*>()->keyTapped(QStringLiteral("4"));
        // The tap above is raised on the keypad object itself, since a click on a key of the
        // disabled keypad would not get through. It shows that the screen refuses digits on its
        // own account.
        QCOMPARE(screen->pin(), QString());
    }

    void exitAsksFirst()
    {
        int exits = 0;
        // The handler is static and stands in for leaving the program, so the test can count exits
        // and go on running.
        LoginScreen::setExitHandler([&exits] { ++exits; });
        auto app = makeApp(true);
        LoginScreen* screen = loginScreen(*app);
        tap(screen, QStringLiteral("12"));
        QTest::mouseClick(named(screen, "exitButton"), Qt::LeftButton);
        QTRY_COMPARE(app->layers()->modalCount(), 1);
        QTest::mouseClick(named(app->layers()->topModal(), "exitCancel"), Qt::LeftButton);
        QTRY_COMPARE(app->layers()->modalCount(), 0);
        QCOMPARE(exits, 0);
        // Cancelling returns to the page as it was, with the two typed digits still there.
        QCOMPARE(screen->pin(), QStringLiteral("12"));
        QTest::mouseClick(named(screen, "exitButton"), Qt::LeftButton);
        QTRY_COMPARE(app->layers()->modalCount(), 1);
        QTest::mouseClick(named(app->layers()->topModal(), "exitConfirm"), Qt::LeftButton);
        QTRY_COMPARE(exits, 1);
        // Taken out again because it refers to the local counter, which is gone after this test.
        LoginScreen::setExitHandler({});
    }

    // The aspect is a key's width divided by its height: the lower the window, the flatter the
    // keys. At 1.6 a key 96 wide is 60 high. The lowest row also gives up the badge.
    void keyTilesFollowWindowHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<bool>("badge");
        QTest::newRow("tall") << 1000 << 1.2 << true;
        QTest::newRow("750 to 950") << 800 << 1.6 << true;
        QTest::newRow("600 to 750") << 650 << 2.0 << true;
        QTest::newRow("low") << 560 << 2.5 << false;
    }
    void keyTilesFollowWindowHeight()
    {
        QFETCH(int, height);
        QFETCH(double, aspect);
        QFETCH(bool, badge);
        auto app = makeApp(true, QSize(1280, height));
        LoginScreen* screen = loginScreen(*app);
        // The size of a key means nothing before the first layout, so this waits until there is
        // one.
        QTRY_VERIFY(named(screen, "pinKey_5")->width() > 0);
        QWidget* key = named(screen, "pinKey_5");
        // The tolerance takes up rounding to whole pixels: 96 by 59 gives about 1.63 against 1.6,
        // which still passes.
        QVERIFY(qAbs(double(key->width()) / key->height() - aspect) < 0.05);
        QCOMPARE(named(screen, "loginBadge")->isVisible(), badge);
        QWidget* card = named(screen, "card");
        QVERIFY(card->width() <= 380);
    }

    // --- Client setup ---

    void blankCodeAsksForOne()
    {
        auto app = makeApp(false);
        ClientCodeScreen* screen = clientScreen(*app);
        QVERIFY(screen);
        // Spaces alone count as no code. The hint is shown, nothing is sent, and the attempt is
        // not held against the installer.
        submitCode(screen, QStringLiteral("   "));
        QCOMPARE(shownError(screen, "clientCodeError"), ::tr(QStringLiteral("enter_client_code_hint")));
        QCOMPARE(screen->failedAttempts(), 0);
        QVERIFY(journalPaths().isEmpty());
    }

    void unknownCodeCounts()
    {
        auto app = makeApp(false);
        ClientCodeScreen* screen = clientScreen(*app);
        submitCode(screen, QStringLiteral("NOPE"));
        // An unknown code is reported only after the directory has answered, so this one is
        // polled, unlike the hint for a blank code.
        QTRY_COMPARE(shownError(screen, "clientCodeError"), ::tr(QStringLiteral("invalid_client_code")));
        QCOMPARE(screen->failedAttempts(), 1);
        QVERIFY(!screen->isBusy());
        QVERIFY(app->state().session().clientCode.isEmpty());
    }

    // Only the directory's own "no" tells the installer the code is wrong: a page in place of a
    // record (a captive portal answers every address with one) or a failing directory says that
    // the directory could not be reached or read. Both count as failed attempts.
    void directoryAnswerDecidesTheMessage_data()
    {
        // The key column holds a translation key, not the text itself, and the test looks up the
        // words. Where status is 0 the contentType and body columns are not used.
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status"); // 0: the stand-in answers as itself
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("key"); // empty: the code is taken
        QTest::newRow("portal page") << "DEMO" << 200 << "text/html"
                                     << "<html><body>Log in to the Wi-Fi</body></html>"
                                     << "client_directory_unreadable";
        QTest::newRow("unknown code") << "NOPE" << 0 << ""
                                      << ""
                                      << "invalid_client_code";
        QTest::newRow("record") << "DEMO" << 0 << ""
                                << ""
                                << "";
        QTest::newRow("directory failing") << "DEMO" << 500 << "application/json"
                                           << R"({"message":"down"})"
                                           << "client_directory_unreadable";
    }
    void directoryAnswerDecidesTheMessage()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(QString, contentType);
        QFETCH(QString, body);
        QFETCH(QString, key);
        // The script is bound to the address of this very code, so it changes the directory's
        // answer and leaves the branch list alone.
        if (status)
            script(Json{{"path", "/directory/api/subscriptions/client/" + code.toStdString()},
                        {"status", status},
                        {"contentType", contentType.toStdString()},
                        {"body", body.toStdString()},
                        {"times", -1}});
        auto app = makeApp(false);
        ClientCodeScreen* screen = clientScreen(*app);
        submitCode(screen, code);
        // The page must be busy as soon as the click returns. This also keeps the next wait
        // honest, which would otherwise pass before the request began.
        QVERIFY(screen->isBusy());
        QTRY_VERIFY(!screen->isBusy());
        // A valid code leads to the branch step, because the demo tenant has more than one branch.
        if (key.isEmpty()) {
            QVERIFY(screen->isBranchStep());
            QCOMPARE(shownError(screen, "clientCodeError"), QString());
            QCOMPARE(screen->failedAttempts(), 0);
        } else {
            QCOMPARE(shownError(screen, "clientCodeError"), ::tr(key));
            QCOMPARE(screen->failedAttempts(), 1);
            QVERIFY(!screen->isBranchStep());
        }
        // Holds for accepted codes too: the session gets its client code after a branch is chosen,
        // not when the directory knows the code.
        QVERIFY(app->state().session().clientCode.isEmpty());
        QVERIFY(m_backoffice.clearScripts());
    }

    void directoryRateLimitLocksTheForm()
    {
        auto app = makeApp(false);
        ClientCodeScreen* screen = clientScreen(*app);
        // The limit comes from the directory, before any branch is asked for.
        script(Json{{"path", "/directory/api/subscriptions/client/BUSY"}, {"status", 429}, {"body", ""}});
        submitCode(screen, QStringLiteral("BUSY"));
        QTRY_COMPARE(screen->lockoutSeconds(), 300);
        QCOMPARE(shownError(screen, "clientCodeError"), countdownText(300));
        QVERIFY(!named(screen, "clientCodeInput")->isEnabled());
        QVERIFY(!named(screen, "continueButton")->isEnabled());
        // Unlike a wrong code, a rate limit is not counted as a failed attempt, though it locks
        // the form.
        QCOMPARE(screen->failedAttempts(), 0);
    }

    void failedBranchListShowsTheConnectionError()
    {
        auto app = makeApp(false);
        ClientCodeScreen* screen = clientScreen(*app);
        // The directory still answers as itself and accepts the code; it is the next request, for
        // the branches, that fails.
        script(Json{{"path", "/api/branches"}, {"status", 500}, {"body", ""}});
        submitCode(screen, QStringLiteral("DEMO"));
        QTRY_VERIFY(!shownError(screen, "clientCodeError").isEmpty());
        // Only the first part is translated. The exception text after it is expected word for word
        // in English.
        QCOMPARE(shownError(screen, "clientCodeError"),
                 ::tr(QStringLiteral("connection_error")) + QStringLiteral("Exception: Failed to load branches"));
        QCOMPARE(screen->failedAttempts(), 1);
        QVERIFY(!screen->isBranchStep());
    }

    void twoBranchesAskWhichOne()
    {
        auto app = makeApp(false);
        ClientCodeScreen* screen = clientScreen(*app);
        // The spaces and the lower case are deliberate: the code bound at the end must be DEMO.
        submitCode(screen, QStringLiteral("  demo "));
        QTRY_VERIFY(screen->isBranchStep());
        QVERIFY(named(screen, "branchStep")->isVisible());
        auto* picker = screen->findChild<BranchPicker*>(QStringLiteral("branchPicker"));
        QCOMPARE(picker->entries().size(), 2);
        QCOMPARE(picker->entries().at(0).label, QStringLiteral("Riverside សាខាមាត់ទន្លេ"));
        // The first branch is chosen beforehand, so the installer could go on without opening the
        // list.
        QCOMPARE(picker->currentValue(), QStringLiteral("1"));
        QVERIFY(app->state().session().clientCode.isEmpty()); // nothing bound before the choice

        QTest::mouseClick(picker, Qt::LeftButton);
        QTRY_VERIFY(picker->list());
        // Options are numbered by position from 0, so branchOption_1 is the second entry. Its
        // branch id is 2, as the check below shows.
        QWidget* second = picker->list()->findChild<QWidget*>(QStringLiteral("branchOption_1"));
        QVERIFY(second);
        QTest::mouseClick(second, Qt::LeftButton);
        QTRY_VERIFY(!picker->list());
        QCOMPARE(screen->selectedBranchId(), std::optional<QString>(QStringLiteral("2")));

        // This button does the binding: the client code reaches the session and the chosen branch
        // reaches the API client, and then the PIN page comes.
        QTest::mouseClick(named(screen, "finalizeButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(app->state().session().clientCode, QStringLiteral("DEMO"), 15000);
        QCOMPARE(app->state().api().branchId(), std::optional<QString>(QStringLiteral("2")));
        QTRY_COMPARE_WITH_TIMEOUT(app->currentPage(), FirstPage::signIn, 15000);
    }

    // The branch step by keys alone: the picker has the keyboard, Up and Down choose, and Enter
    // goes on as the primary button does, from the picker or the button.
    void branchStepByKeys_data()
    {
        // Each row ends with the same Return, sent by the test and not listed here. In the last
        // row Tab first moves the focus from the picker to the button, so that Return lands on the
        // button.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("branch");
        QTest::newRow("Enter at once: the first") << QList<int>{} << QStringLiteral("1");
        QTest::newRow("Down: the next") << QList<int>{Qt::Key_Down} << QStringLiteral("2");
        QTest::newRow("Down past the last stays") << QList<int>{Qt::Key_Down, Qt::Key_Down} << QStringLiteral("2");
        QTest::newRow("Up comes back") << QList<int>{Qt::Key_Down, Qt::Key_Up} << QStringLiteral("1");
        QTest::newRow("Enter on the button") << QList<int>{Qt::Key_Down, Qt::Key_Tab} << QStringLiteral("2");
    }
    void branchStepByKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, branch);
        auto app = makeApp(false);
        app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.get()));
        ClientCodeScreen* screen = clientScreen(*app);
        // The field must have the keyboard without a click, as this test uses no mouse at all.
        QTRY_VERIFY(named(screen, "clientCodeInput")->hasFocus());
        QTest::keyClicks(named(screen, "clientCodeInput"), QStringLiteral("demo"));
        QTest::keyClick(app->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(screen->isBranchStep());
        // The focus has to arrive at the picker by itself after the step changes; keys sent
        // earlier would miss it.
        QTRY_VERIFY(named(screen, "branchPicker")->hasFocus());
        for (const int key : keys)
            QTest::keyClick(app->windowHandle(), Qt::Key(key));
        QCOMPARE(screen->selectedBranchId(), std::optional<QString>(branch));
        QVERIFY(app->state().session().clientCode.isEmpty()); // choosing binds nothing yet

        QTest::keyClick(app->windowHandle(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(app->state().session().clientCode, QStringLiteral("DEMO"), 15000);
        QCOMPARE(app->state().api().branchId(), std::optional<QString>(branch));
        QCOMPARE(app->state().settings().text(TerminalSettings::Pref::branchId), branch); // kept for the next start
        QTRY_COMPARE_WITH_TIMEOUT(app->currentPage(), FirstPage::signIn, 15000);
    }

    void oneBranchBindsWithoutAsking()
    {
        auto app = makeApp(false);
        ClientCodeScreen* screen = clientScreen(*app);
        // Replaces the two branches of the demo tenant with a single one. Its id is a number in
        // the JSON and becomes the text 7 in the API client.
        script(Json{{"path", "/api/branches"}, {"status", 200}, {"body", R"([{"id": 7, "name": "Only"}])"}});
        submitCode(screen, QStringLiteral("DEMO"));
        // No finalize click comes before this: with one branch, submitting the code goes straight
        // on to binding.
        QTRY_COMPARE_WITH_TIMEOUT(app->state().session().clientCode, QStringLiteral("DEMO"), 15000);
        QCOMPARE(app->state().api().branchId(), std::optional<QString>(QStringLiteral("7")));
        QTRY_COMPARE_WITH_TIMEOUT(app->currentPage(), FirstPage::signIn, 15000);
    }

    // --- Configuration dialog ---

    void saveAndReloadPointsAtTheNewAddress()
    {
        SystemSettingsDetector::setHoldDurationForTesting(100);
        auto app = makeApp(true);
        // Starts from an address other than the back office's, so the address found after saving
        // can only have come from the dialog.
        app->state().api().setBaseUrl(QStringLiteral("http://127.0.0.1:9/api"));
        // The probe stays on the stand-in, so no veil covers the dialog meanwhile.
        ConnectivityService::instance()->setBaseUrlProvider([this] { return m_backoffice.apiUrl(); });
        QVERIFY(openAccessPrompt(*app, QStringLiteral("5862")));
        // The access code opens the dialog as soon as it is typed in full; no button is pressed.
        QTRY_COMPARE(topModalName(*app), QStringLiteral("systemConfigDialog"));
        auto* address = app->layers()->topModal()->findChild<QLineEdit*>(QStringLiteral("apiUrlInput"));
        address->clear();
        // Without a scheme: saved in normal form.
        QTest::keyClicks(address, QStringLiteral("127.0.0.1:%1").arg(m_backoffice.port()));
        QTest::mouseClick(named(app->layers()->topModal(), "configSave"), Qt::LeftButton);
        // The whole address must match the back office's API address, so what was not typed has to
        // be filled in when it is saved.
        QTRY_COMPARE(app->state().api().baseUrl(), m_backoffice.apiUrl());
        QTRY_COMPARE_WITH_TIMEOUT(app->layers()->modalCount(), 0, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(app->currentPage(), FirstPage::signIn, 15000);
        // The hold time is static, so the real one is put back for the tests that follow.
        SystemSettingsDetector::setHoldDurationForTesting(SystemSettingsDetector::holdMs);
    }

    // Each sign-in step in both languages and themes at the kiosk sizes, for a person to look at
    // (KIRRALO_SCREENSHOTS=folder).
    void signInLook_data() { addLookRowsAt({QSize(1366, 768), QSize(1280, 800), QSize(1024, 768)}); }
    void signInLook()
    {
        // An unset variable and an empty one both read as an empty string and skip the test.
        if (qEnvironmentVariable("KIRRALO_SCREENSHOTS").isEmpty())
            QSKIP("KIRRALO_SCREENSHOTS is not set");
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const LookRow row(language, dark, size);
        // Builds an app in the row's look. The theme is set before the language, and both are set
        // before a picture is taken.
        const auto shown = [&](bool signedUp) {
            auto app = makeApp(signedUp, size);
            app->state().settings().isDarkMode = dark;
            app->state().settings().setLanguage(language);
            return app;
        };
        {
            auto app = shown(true);
            tap(loginScreen(*app), QStringLiteral("12"));
            saveLook(*app, QStringLiteral("pin-") + row.tag);
        }
        {
            auto app = shown(true);
            // One scripted refusal gives the error card the same words in all rows before
            // translation.
            scriptPinRefusals(1);
            signInWith(loginScreen(*app), QStringLiteral("0000"));
            saveLook(*app, QStringLiteral("pin-error-") + row.tag);
        }
        auto app = shown(false);
        saveLook(*app, QStringLiteral("code-") + row.tag);
        submitCode(clientScreen(*app), QStringLiteral("demo"));
        QTRY_VERIFY(clientScreen(*app)->isBranchStep());
        saveLook(*app, QStringLiteral("branch-") + row.tag);
    }

    // The access-code prompt with its keypad at the till's windows, in both languages.
    void accessPromptLook_data() { addTillWindowRows(); }
    void accessPromptLook()
    {
        if (qEnvironmentVariable("KIRRALO_SCREENSHOTS").isEmpty())
            QSKIP("KIRRALO_SCREENSHOTS is not set");
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const LookRow row(language, false, size);
        SystemSettingsDetector::setHoldDurationForTesting(50);
        auto app = makeApp(true, size);
        app->state().settings().setLanguage(language);
        // Two digits leave the code incomplete, so the prompt stays open with something in its
        // field for the picture.
        QVERIFY(openAccessPrompt(*app, QStringLiteral("12")));
        saveLook(*app, QStringLiteral("access-prompt-%1x%2-%3").arg(size.width()).arg(size.height()).arg(language));
        // The prompt is closed before the app goes out of scope.
        app->layers()->topModal()->done();
        SystemSettingsDetector::setHoldDurationForTesting(SystemSettingsDetector::holdMs);
    }

    // The pages and dialogs a person looks at once, outside the rows above.
    void grabs()
    {
        if (qEnvironmentVariable("KIRRALO_SCREENSHOTS").isEmpty())
            QSKIP("KIRRALO_SCREENSHOTS is not set");
        {
            auto app = makeApp(true, QSize(1024, 640));
            scriptPinRefusals(1);
            LoginScreen* screen = loginScreen(*app);
            signInWith(screen, QStringLiteral("0000"));
            saveLook(*app, QStringLiteral("signin-error-low"));
        }
        for (const bool dark : {false, true}) {
            auto app = makeApp(false);
            app->state().settings().isDarkMode = dark;
            app->state().settings().setLanguage(QStringLiteral("kh"));
            ClientCodeScreen* screen = clientScreen(*app);
            saveLook(*app, QStringLiteral("client-code-%1").arg(dark ? "dark" : "light"));
            submitCode(screen, QStringLiteral("demo"));
            QTRY_VERIFY(screen->isBranchStep());
            saveLook(*app, QStringLiteral("client-branch-%1").arg(dark ? "dark" : "light"));
            // Opens the list of branches for the last picture of this theme.
            QTest::mouseClick(named(screen, "branchPicker"), Qt::LeftButton);
            saveLook(*app, QStringLiteral("client-branch-open-%1").arg(dark ? "dark" : "light"));
        }
        {
            auto app = makeApp(false);
            app->state().settings().setLanguage(QStringLiteral("en"));
            submitCode(clientScreen(*app), QStringLiteral("NOPE"));
            QTRY_VERIFY(!shownError(clientScreen(*app), "clientCodeError").isEmpty());
            saveLook(*app, QStringLiteral("client-code-error"));
        }
        // Shortened here because the loop below opens the access prompt by holding the title; put
        // back at the end of the test.
        SystemSettingsDetector::setHoldDurationForTesting(50);
        for (const bool dark : {false, true}) {
            auto app = makeApp(true);
            app->state().settings().isDarkMode = dark;
            // Writing the theme field does not tell the pages by itself. No language change
            // follows here, as it does in the blocks above, so the change is announced directly.
            app->state().notify();
            QVERIFY(openAccessPrompt(*app, QStringLiteral("12")));
            saveLook(*app, QStringLiteral("access-prompt-%1").arg(dark ? "dark" : "light"));
            // Added to the two digits typed before. The last four digits make up the access code,
            // and the configuration dialog opens on them.
            QTest::keyClicks(app->layers()->topModal()->findChild<QLineEdit*>(QStringLiteral("accessCodeInput")),
                             QStringLiteral("345862"));
            QTRY_COMPARE(topModalName(*app), QStringLiteral("systemConfigDialog"));
            saveLook(*app, QStringLiteral("config-dialog-%1").arg(dark ? "dark" : "light"));
            QTest::mouseClick(named(app->layers()->topModal(), "configCancel"), Qt::LeftButton);
            QTest::mouseClick(named(loginScreen(*app), "exitButton"), Qt::LeftButton);
            saveLook(*app, QStringLiteral("exit-dialog-%1").arg(dark ? "dark" : "light"));
            // Closes the exit question without answering it, so no exit is asked for.
            app->layers()->topModal()->done();
        }
        SystemSettingsDetector::setHoldDurationForTesting(SystemSettingsDetector::holdMs);
    }
};

// Stays inside the namespace, where the class name is known. The moc file is included after it
// because a Q_OBJECT class declared in a .cpp file needs its generated code in the same file.
KIRRALO_TEST_MAIN(TestSigninScreens)
} // namespace test_signin_screens
#include "test_signin_screens.moc"
