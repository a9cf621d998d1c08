/*
 * Checks how a session answers permission and role questions, and how it takes a supervisor code.
 * Each test builds its own quiet PosState on the shared temporary directory and writes roles,
 * permissions and the loaded flag straight into the session. An admin role passes at once;
 * otherwise the permission list decides, and the built-in lists per role step in when there is
 * neither a loaded table nor a kept list. The code tests replace the installation settings first,
 * because those are held outside the state.
 */
#include "shell/installation_settings.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QTemporaryDir>
#include <QtTest>

namespace test_permissions {

// Permission answers from roles, the permission list and the built-in lists per role.
class TestPermissions : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // The loaded column separates an empty table from one that has not been read. With roles
    // {"manager"} and no permissions, true means nothing was granted, while false hands the answer
    // to the built-in list for the role.
    void hasPermission_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");

        const QStringList none;
        const QString order = QStringLiteral("void_items_after_printed_order");
        const QString bill = QStringLiteral("void_items_after_printed_bill");
        const QString invoice = QStringLiteral("void_invoice");

        QTest::newRow("admin in capitals, table read") << QStringList{"ADMIN"} << none << true << invoice << true;
        QTest::newRow("administrator, mixed case") << QStringList{"Administrator"} << none << true << order << true;
        QTest::newRow("superadmin, no table") << QStringList{"SuperAdmin"} << none << false << "anything" << true;
        QTest::newRow("listed name") << QStringList{"cashier"} << QStringList{invoice} << true << invoice << true;
        // Role names match in any case, as the admin rows show, but permission names do not:
        // "Void_Invoice" does not grant "void_invoice".
        QTest::newRow("names compare exactly")
            << QStringList{"cashier"} << QStringList{"Void_Invoice"} << true << invoice << false;
        // The older, broader name covers the two item voids after printing, but not the invoice
        // void, so it must not be treated as a prefix or wildcard.
        QTest::newRow("void_items grants the order void")
            << QStringList{"cashier"} << QStringList{"void_items"} << true << order << true;
        QTest::newRow("void_items grants the bill void")
            << QStringList{"cashier"} << QStringList{"void_items"} << true << bill << true;
        QTest::newRow("void_items does not grant invoices")
            << QStringList{"cashier"} << QStringList{"void_items"} << true << invoice << false;
        QTest::newRow("table read, manager not listed") << QStringList{"manager"} << none << true << order << false;
        // A list that is not empty counts as an answer even with the flag false. The manager holds
        // "clear_cart" alone, so the built-in rule that lets a manager do everything must not
        // apply here.
        QTest::newRow("list kept, manager not listed")
            << QStringList{"manager"} << QStringList{"clear_cart"} << false << order << false;
        QTest::newRow("no table: manager may all") << QStringList{"Manager"} << none << false << "whatever" << true;
        QTest::newRow("no table: supervisor voids invoices")
            << QStringList{"supervisor"} << none << false << invoice << true;
        QTest::newRow("no table: supervisor, other name")
            << QStringList{"supervisor"} << none << false << "edit_menu" << false;
        QTest::newRow("no table: cashier clears cart")
            << QStringList{"cashier"} << none << false << "clear_cart" << true;
        QTest::newRow("no table: cashier cannot void") << QStringList{"cashier"} << none << false << order << false;
        QTest::newRow("no table: unknown role") << QStringList{"waiter"} << none << false << "access_pos" << false;
        QTest::newRow("nobody signed in") << none << none << false << "access_pos" << false;
    }
    void hasPermission()
    {
        QFETCH(QStringList, roles);
        QFETCH(QStringList, permissions);
        QFETCH(bool, loaded);
        QFETCH(QString, name);
        QFETCH(bool, expected);
        PosState state(PosState::Options::quiet(m_dir.path()));
        state.session().roles = roles;
        state.session().permissions = permissions;
        state.session().permissionsLoaded = loaded;
        QCOMPARE(state.session().hasPermission(name), expected);
    }

    // Levels include those below them, so an admin is also manager and supervisor. Cashier stands
    // apart: isCashier() stays false for an admin and also when there are no roles at all.
    void roleLevels()
    {
        PosState state(PosState::Options::quiet(m_dir.path()));
        state.session().roles = {QStringLiteral("Admin")};
        QVERIFY(state.session().isAdmin() && state.session().isManager() && state.session().isSupervisor()
                && !state.session().isCashier());
        state.session().roles = {QStringLiteral("supervisor")};
        QVERIFY(!state.session().isManager() && state.session().isSupervisor());
        state.session().roles.clear();
        QVERIFY(!state.session().isAdmin() && !state.session().isSupervisor() && !state.session().isCashier());
    }

    void supervisorCodeWithoutRequest_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blank") << QStringLiteral("   ") << false;
        QTest::newRow("override code with blanks") << QStringLiteral(" 2468 ") << true;
    }
    void supervisorCodeWithoutRequest()
    {
        QFETCH(QString, code);
        QFETCH(bool, expected);
        // The setting is put in place before the state is built, so the session sees the override
        // code whenever it reads it.
        InstallationSettings::setForTesting({{QStringLiteral("supervisorOverrideCode"), QStringLiteral("2468")}});
        PosState state(PosState::Options::quiet(m_dir.path()));
        state.session().roles = {QStringLiteral("cashier")};
        QCOMPARE(awaitTask(state.session().verifySupervisorPin(code)), expected);
        // Accepting a code approves one action; it must not raise the signed-in user's own roles.
        QCOMPARE(state.session().roles, QStringList{QStringLiteral("cashier")});
    }

    void shippedCodes()
    {
        // An empty map drops the override set by the test above, so the built-in values answer.
        // The two sizes catch an entry added to or lost from the role lists, though not one name
        // swapped for another.
        InstallationSettings::setForTesting({});
        QCOMPARE(Session::supervisorOverrideCode(), QStringLiteral("7391"));
        QCOMPARE(TerminalSettings::configAccessCode(), QStringLiteral("5862"));
        QCOMPARE(Session::supervisorPermissions().size(), 10);
        QCOMPARE(Session::cashierPermissions().size(), 5);
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included at the
// end of this same file.
KIRRALO_TEST_GUILESS_MAIN(TestPermissions)
} // namespace test_permissions
#include "test_permissions.moc"
