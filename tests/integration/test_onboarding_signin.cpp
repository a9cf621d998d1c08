#include "integration_fixture.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "shell/installation_settings.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/preference_store/preference_writer.h"
#include "state/session/session.h"
#include "state/session/sign_in_lockout.h"
#include "state/shifts/shifts.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QtTest>
#include <memory>

namespace test_onboarding_signin {

using Json = nlohmann::ordered_json;

// Binding a terminal to a tenant and branch, PIN sign-in with its lockout, and signing out,
// against the stand-in back office and its client directory.
class TestOnboardingSignIn : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    // Bound from m_env during construction, so m_env has to stay declared above it: members are
    // initialised in declaration order.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    // Empty until init() fills it, and state() dereferences it unchecked. cleanup() does not reset
    // it, so one test's state lives on until the next init() assigns a new one.
    std::unique_ptr<PosState> m_state;

    PosState& state() { return *m_state; }
    // Opens a separate store over the same directory, so a check made through it sees what reached
    // the file and not what the session holds in memory.
    PreferenceStore stored() const
    {
        PreferenceStore prefs(m_env.storeDir());
        prefs.open();
        return prefs;
    }
    // Onboards as the screen does: check the code, read the branches, bind to the one given.
    void onboard(const QString& code, const QString& branch)
    {
        // A failing QCOMPARE or QVERIFY2 here leaves just this helper: the test is marked as
        // failed, but its caller carries on with the next line.
        QCOMPARE(awaitTask(state().session().verifyClientCodeOnly(code)), Session::ClientCodeCheck::known);
        const auto result = awaitTask(state().session().finalizeOnboarding(code, branch));
        QVERIFY2(result.ok, qPrintable(result.error));
    }
    // A sign-in attempt's error text, or "" when it succeeded.
    QString signInError(const QString& pin)
    {
        // loginPinUser() reports refusal by throwing, and awaitTask() lets the exception through.
        // The text is kept because the tests look for "Invalid PIN" in it or hand it to
        // SignInLockout::isRateLimited().
        try {
            awaitTask(state().session().loginPinUser(pin));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_env.start(&error), qPrintable(error));
        InstallationSettings::setForTesting(
            {{QStringLiteral("environment"), QStringLiteral("prod")},
             {QStringLiteral("apiUrl"), QStringLiteral("http://127.0.0.1:1/api")},
             {QStringLiteral("tenantApiUrl"), m_backoffice.apiUrl()},
             {QStringLiteral("clientDirectoryUrl"), m_backoffice.rootUrl() + QStringLiteral("/directory/api")}});
    }
    void init()
    {
        // The fixture is prepared before the PosState is built, as the state is given the store
        // directory when constructed.
        QVERIFY(m_env.prepare());
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_env.storeDir()));
        // clientCodeCheck() compares against this same address to show that a code which is not
        // known leaves the base URL alone.
        m_state->api().setBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    }
    void cleanup() { m_env.verifyNothingReopened(); }

    // Only the directory's own "no" makes a code unknown; a page in its place (a captive portal
    // answers every address with one) or a failing directory says nothing of the code.
    void clientCodeCheck_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status"); // 0: the stand-in answers as itself
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("check");
        // The exact number of directory requests one check may make, repeats included.
        QTest::addColumn<int>("requests");
        const int known = int(Session::ClientCodeCheck::known);
        const int unknown = int(Session::ClientCodeCheck::unknown);
        const int unreadable = int(Session::ClientCodeCheck::unreadable);
        QTest::newRow("record, blanks and small letters") << "  demo " << 0 << ""
                                                          << "" << known << 1;
        QTest::newRow("not found") << "NOPE42" << 0 << ""
                                   << "" << unknown << 1;
        // A 200 with a well-formed object is not enough: with "0" as a string for clientIndex the
        // code counts as unknown, and the check does not ask again.
        QTest::newRow("record with a client index as text") << "DEMO" << 200 << "application/json"
                                                            << R"({"clientIndex":"0"})" << unknown << 1;
        QTest::newRow("portal page") << "DEMO" << 200 << "text/html"
                                     << "<html><body>Sign in to the Wi-Fi</body></html>" << unreadable << 2;
        QTest::newRow("list, not a record") << "DEMO" << 200 << "application/json"
                                            << "[]" << unreadable << 2;
        // An error status ends the check after one request, whereas the two rows above, a 200
        // whose body is no record, expect the same address to be asked twice.
        QTest::newRow("directory failing") << "DEMO" << 500 << "application/json"
                                           << R"({"message":"boom"})" << unreadable << 1;
    }
    void clientCodeCheck()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(QString, contentType);
        QFETCH(QString, body);
        QFETCH(int, check);
        QFETCH(int, requests);
        // Mirrors the clean-up expected of the session: "  demo " must be requested as
        // .../client/DEMO, so blanks or small letters left in the address would fail the path
        // comparison below.
        const std::string path =
            std::string("/directory/api/subscriptions/client/") + code.trimmed().toUpper().toStdString();
        // Rows with status 0 script nothing. The others need their reply to hold for a repeated
        // request too, since two of them expect a second one.
        if (status)
            QVERIFY(m_backoffice.script({{"method", "GET"},
                                         {"path", path},
                                         {"status", status},
                                         {"contentType", contentType.toStdString()},
                                         {"body", body.toStdString()},
                                         {"times", -1}}));
        QCOMPARE(int(awaitTask(state().session().verifyClientCodeOnly(code))), check);
        const Json journal = m_backoffice.journal();
        // The whole journal is counted, so a request to any other address during the check would
        // also fail the test.
        QCOMPARE(int(journal.size()), requests);
        for (const Json& entry : journal)
            QCOMPARE(entry["path"].get<std::string>(), path);
        // A known code switches the API to the tenant's address at once, before a branch is
        // chosen; the other two results leave the address set in init().
        QCOMPARE(state().api().baseUrl(),
                 check == int(Session::ClientCodeCheck::known) ? m_backoffice.apiUrl()
                                                               : QStringLiteral("http://127.0.0.1:1/api"));
        // Even a known code is not stored at this point. Writing the binding is left to
        // finalizeOnboarding().
        QVERIFY(!stored().contains(QStringLiteral("client_code")));
    }

    // A 429 from the directory is not folded into one of the ClientCodeCheck values: it comes out
    // as an exception whose text isRateLimited() recognises. Without an exception the text stays
    // empty.
    void directoryRateLimitIsPassedOn()
    {
        QVERIFY(m_backoffice.script({{"method", "GET"},
                                     {"path", "/directory/api/subscriptions/client/DEMO"},
                                     {"status", 429},
                                     {"body", "{}"}}));
        QString text;
        try {
            awaitTask(state().session().verifyClientCodeOnly(QStringLiteral("DEMO")));
        } catch (const std::exception& e) {
            text = QString::fromUtf8(e.what());
        }
        QVERIFY(SignInLockout::isRateLimited(text));
    }

    void onboardingWritesTheBinding_data()
    {
        QTest::addColumn<QString>("branches");
        QTest::addColumn<QString>("branch");
        QTest::newRow("one branch") << R"([{"id": 2, "name": "BKK1"}])"
                                    << "2";
        QTest::newRow("two branches, the second chosen") << ""
                                                         << "2";
        // Binding does not depend on the list having entries: with "[]" fetched, finalizing with
        // branch "1" must still succeed and store "1".
        QTest::newRow("no branch") << "[]"
                                   << "1";
    }
    void onboardingWritesTheBinding()
    {
        QFETCH(QString, branches);
        QFETCH(QString, branch);
        if (!branches.isEmpty())
            QVERIFY(m_backoffice.script(
                {{"method", "GET"}, {"path", "/api/branches"}, {"status", 200}, {"body", branches.toStdString()}}));
        // The code is passed with its leading blank both here and to finalizeOnboarding(), so each
        // call has to normalise it by itself; what is kept and stored must be "DEMO".
        QCOMPARE(awaitTask(state().session().verifyClientCodeOnly(QStringLiteral(" demo"))),
                 Session::ClientCodeCheck::known);
        const QList<Json> list = awaitTask(state().session().fetchBranches());
        QCOMPARE(list.size(), branches.isEmpty() ? 2 : qsizetype(Json::parse(branches.toStdString()).size()));
        const auto result = awaitTask(state().session().finalizeOnboarding(QStringLiteral(" demo"), branch));
        QVERIFY(result.ok);
        // finalizeOnboarding() finishes after the load it starts, so the loading flag must be down
        // again once the task is done.
        QVERIFY(!state().isLoading);
        QCOMPARE(state().session().clientCode, QStringLiteral("DEMO"));
        QCOMPARE(state().api().branchId(), std::optional<QString>(branch));
        const PreferenceStore prefs = stored();
        QCOMPARE(prefs.getText(QStringLiteral("client_code")), std::optional<QString>(QStringLiteral("DEMO")));
        QCOMPARE(prefs.getText(QStringLiteral("api_base_url")), std::optional<QString>(m_backoffice.apiUrl()));
        QCOMPARE(prefs.getText(QStringLiteral("branch_id")), std::optional<QString>(branch));
        // The start-up load ran for the new branch.
        bool categories = false;
        // Each categories request overwrites the flag, so the last one decides. A request without
        // the branch header yields "" and counts as a mismatch.
        for (const Json& entry : m_backoffice.journal())
            if (entry["path"] == "/api/categories")
                categories = entry["headers"].value("x-branch-id", "") == branch.toStdString();
        QVERIFY(categories);
    }

    void failedWriteKeepsTheScreen()
    {
        QCOMPARE(awaitTask(state().session().verifyClientCodeOnly(QStringLiteral("DEMO"))),
                 Session::ClientCodeCheck::known);
        // The preference file cannot be replaced: nothing is bound, no load starts.
        QVERIFY(QDir(m_env.storeDir()).mkdir(QStringLiteral("preferences.json")));
        // Drops the directory request made by the check above, so the empty journal at the end
        // speaks for finalizeOnboarding() alone.
        QVERIFY(m_backoffice.resetJournal());
        const auto result =
            awaitTask(state().session().finalizeOnboarding(QStringLiteral("DEMO"), QStringLiteral("1")));
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        QVERIFY(state().session().clientCode.isEmpty());
        QCOMPARE(state().api().branchId(), std::nullopt);
        QVERIFY(m_backoffice.journal().empty());
    }

    void pinSignInAndSignOut()
    {
        onboard(QStringLiteral("DEMO"), QStringLiteral("1"));
        // The counter is static and has already counted earlier writes, so the test compares the
        // difference and takes its start value after onboarding.
        const int writesBefore = PreferenceWriter::writesForTesting();
        QCOMPARE(signInError(QStringLiteral("1234")), QString());
        // Everything the sign-in stored (the cashier, the permissions, what the load read) went
        // to the file in one write, off the window's thread.
        PreferenceWriter::forPath(state().preferences().filePath())->drain();
        QCOMPARE(PreferenceWriter::writesForTesting() - writesBefore, 1);
        QVERIFY(state().session().isLoggedIn);
        QCOMPARE(state().session().cashierId, QStringLiteral("sokha"));
        QCOMPARE(state().session().loggedInUserFullName, QStringLiteral("Sokha Chan"));
        QCOMPARE(state().session().roles, QStringList{QStringLiteral("cashier")});
        QVERIFY(state().session().permissionsLoaded);
        QVERIFY(state().session().permissions.contains(QStringLiteral("clear_cart")));
        QVERIFY(!state().isLoading);
        {
            // Read in a scope of its own, because this copy reflects the file before sign-out and
            // a second one is opened afterwards.
            const PreferenceStore prefs = stored();
            QCOMPARE(prefs.getBool(QStringLiteral("is_logged_in")), std::optional<bool>(true));
            QCOMPARE(prefs.getText(QStringLiteral("cashier_id")), std::optional<QString>(QStringLiteral("sokha")));
            QCOMPARE(prefs.getTextList(QStringLiteral("current_user_roles")),
                     std::optional<QStringList>(QStringList{QStringLiteral("cashier")}));
        }
        // The shift read of the reload is the signed-in cashier's.
        bool shiftRead = false;
        for (const Json& entry : m_backoffice.journal())
            shiftRead = shiftRead || entry["path"] == "/api/shifts/active/sokha";
        QVERIFY(shiftRead);

        awaitTask(state().session().logoutUser());
        QVERIFY(!state().session().isLoggedIn);
        // Signing out puts the default cashier back instead of clearing the id, and leaves the
        // tenant binding in place, so the next cashier can sign in without onboarding.
        QCOMPARE(state().session().cashierId, QStringLiteral("Brisvel_Cashier_1"));
        QVERIFY(state().session().roles.isEmpty());
        QVERIFY(!state().shifts().activeShift);
        QCOMPARE(state().session().clientCode, QStringLiteral("DEMO"));
        const PreferenceStore prefs = stored();
        QCOMPARE(prefs.getBool(QStringLiteral("is_logged_in")), std::optional<bool>(false));
        QCOMPARE(prefs.getText(QStringLiteral("cashier_id")),
                 std::optional<QString>(QStringLiteral("Brisvel_Cashier_1")));
        // The roles are stored as an empty list, which differs from an absent key: that would read
        // back as std::nullopt.
        QCOMPARE(prefs.getTextList(QStringLiteral("current_user_roles")), std::optional<QStringList>(QStringList()));
        QCOMPARE(prefs.getText(QStringLiteral("client_code")), std::optional<QString>(QStringLiteral("DEMO")));
    }

    void supervisorApprovalAsksTheBackOffice_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("approved");
        QTest::newRow("manager") << "9999" << true;
        QTest::newRow("manager with blanks") << " 9999\t" << true; // sent without its blanks
        QTest::newRow("supervisor") << "5555" << true;
        QTest::newRow("cashier") << "1234" << false;
    }
    // Needs no onboarding, just the base URL. The session is given the cashier role first, so that
    // a manager's approval leaking its roles or a login into the session would show.
    void supervisorApprovalAsksTheBackOffice()
    {
        QFETCH(QString, pin);
        QFETCH(bool, approved);
        state().api().setBaseUrl(m_backoffice.apiUrl());
        state().session().roles = {QStringLiteral("cashier")};
        QCOMPARE(awaitTask(state().session().verifySupervisorPin(pin)), approved);
        QCOMPARE(state().session().roles, QStringList{QStringLiteral("cashier")});
        QVERIFY(!state().session().isLoggedIn);
    }

    void refusedPinsLockTheScreen()
    {
        onboard(QStringLiteral("DEMO"), QStringLiteral("1"));
        SignInLockout lockout;
        for (int attempt = 1; attempt <= 5; ++attempt) {
            const QString error = signInError(QStringLiteral("0000"));
            QVERIFY2(error.contains(QStringLiteral("Invalid PIN")), qPrintable(error));
            QVERIFY(!state().session().isLoggedIn);
            // The lockout object is separate from the session, so the test feeds it each failure.
            // recordFailure() must return false for attempts 1 to 4 and true on the 5th.
            QCOMPARE(lockout.recordFailure(), attempt == 5);
        }
        QVERIFY(lockout.isLockedOut());
        QVERIFY(!stored().contains(QStringLiteral("is_logged_in")));

        // The stand-in now refuses every PIN with 429, which locks a fresh screen at once.
        SignInLockout fresh;
        // This PIN signs in normally elsewhere in this class, so the refusal comes from the five
        // failures before it and not from the PIN.
        const QString limited = signInError(QStringLiteral("1234"));
        QVERIFY2(SignInLockout::isRateLimited(limited), qPrintable(limited));
        fresh.startLockout();
        QVERIFY(fresh.isLockedOut());
        QVERIFY(!state().session().isLoggedIn);
        QCOMPARE(state().session().cashierId, QStringLiteral("Brisvel_Cashier_1"));
        // 9999 is a PIN the approval test accepts. Under the rate limit the check must answer
        // false; an exception would escape awaitTask() and fail the test.
        QVERIFY(!awaitTask(state().session().verifySupervisorPin(QStringLiteral("9999"))));
    }

    void replyOfTheWrongShapeSignsNobodyIn()
    {
        onboard(QStringLiteral("DEMO"), QStringLiteral("1"));
        // The status is 200 and the roles are valid, but the username is a number. The sign-in
        // must throw before it changes the session or stores the login flag.
        QVERIFY(m_backoffice.script({{"method", "POST"},
                                     {"path", "/api/auth/login-pin"},
                                     {"status", 200},
                                     {"body", R"({"username": 42, "roles": ["cashier"]})"}}));
        QVERIFY(!signInError(QStringLiteral("1234")).isEmpty());
        QVERIFY(!state().session().isLoggedIn);
        QCOMPARE(state().session().cashierId, QStringLiteral("Brisvel_Cashier_1"));
        QVERIFY(!stored().contains(QStringLiteral("is_logged_in")));
    }

    void resetForgetsTheTenant()
    {
        onboard(QStringLiteral("DEMO"), QStringLiteral("1"));
        // Set directly, without a sign-in, so that the reset has a login to clear.
        state().session().isLoggedIn = true;
        state().session().roles = {QStringLiteral("manager")};
        awaitTask(state().session().resetClientCode());
        QVERIFY(state().session().clientCode.isEmpty());
        QVERIFY(!state().session().isLoggedIn);
        QVERIFY(state().order().items().isEmpty());
        const PreferenceStore prefs = stored();
        QVERIFY(!prefs.contains(QStringLiteral("client_code")));
        QVERIFY(!prefs.contains(QStringLiteral("api_base_url")));
        QVERIFY(!prefs.contains(QStringLiteral("branch_id")));
        // The binding keys are removed, but the login flag is kept and written as false.
        QCOMPARE(prefs.getBool(QStringLiteral("is_logged_in")), std::optional<bool>(false));
        // A new start shows client setup.
        PosState restarted(PosState::Options::quiet(m_env.storeDir()));
        QVERIFY(!awaitTask(restarted.loadInitialData()));
        QVERIFY(restarted.session().clientCode.isEmpty());
    }
};

// The class carries Q_OBJECT inside a .cpp file, so its moc output has to be included after the
// class is complete, and outside the namespace because moc writes qualified names.
KIRRALO_TEST_MAIN(TestOnboardingSignIn)
} // namespace test_onboarding_signin
#include "test_onboarding_signin.moc"
