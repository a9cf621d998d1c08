/*
 * Drives the supervisor PIN dialog inside a real layer stack against the fixture's scripted back
 * office, and checks what reaches the lockout count and the request journal. Both tests build a
 * quiet PosState on the fixture's store folder and aim its API at that back office before the
 * dialog opens. They then work the dialog through child widgets looked up by object name.
 */
#include "integration_fixture.h"
#include "screens/common/supervisor_pin_dialog.h"
#include "services/api_service.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/session/supervisor_lockout.h"
#include "test_registry.h"
#include "ui/layer_stack.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace test_supervisor_pin_dialog {

// The supervisor approval dialog closed while a wrong PIN is still being checked: closing must
// not be a way around the failure count.
class TestSupervisorPinDialog : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    // A reference into m_env, so m_env has to stay declared above it: members are initialised in
    // declaration order.
    BackofficeFixture& m_backoffice = m_env.backoffice();

private slots:
    void init() { QVERIFY(m_env.prepare()); }
    void cleanup() { m_env.verifyNothingReopened(); }

    void wrongPinCountsWhenTheDialogClosesMidCheck()
    {
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        // The 300 ms delay keeps the check outstanding while the dialog is closed below. With an
        // immediate answer the failure could be counted first, and the mid-check case would not be
        // reached.
        QVERIFY(m_backoffice.script(nlohmann::ordered_json{
            {"method", "POST"}, {"path", "/api/auth/login-pin"}, {"delayMs", 300}, {"times", 1}}));
        LayerStack stack;
        stack.resize(1024, 768);
        stack.setPage(new QWidget);
        stack.show();
        auto* dialog = new SupervisorPinDialog(state);
        QCoro::Task<QVariant> shown = stack.openModal(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("supervisorPin"))->setText(QStringLiteral("0000"));
        dialog->findChild<QPushButton*>(QStringLiteral("supervisorAuthorize"))->click();
        dialog->done();

        // Polls, because the count can rise only after the delayed answer has come back, by which
        // time done() has long been called.
        QTRY_COMPARE(state.session().supervisorLockout().failedAttempts(), 1);
    }

    // Esc from the PIN field cancels as Cancel does: the dialog ends with false, no PIN is sent.
    void escCancels()
    {
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        LayerStack stack;
        stack.resize(1024, 768);
        stack.setPage(new QWidget);
        stack.show();
        // A widget gets keyboard focus only in an active window, so the focus check and the key
        // presses below depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&stack));
        auto* dialog = new SupervisorPinDialog(state);
        QSignalSpy finished(dialog, &ModalDialog::finished);
        QCoro::Task<QVariant> shown = stack.openModal(dialog);
        auto* pin = dialog->findChild<QLineEdit*>(QStringLiteral("supervisorPin"));
        QTRY_VERIFY(pin->hasFocus());
        QTest::keyClicks(pin, QStringLiteral("55"));
        QTest::keyClick(pin, Qt::Key_Escape);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first(), QVariant(false));
        QCOMPARE(m_backoffice.settledJournal().size(), size_t(0));
    }
};

KIRRALO_TEST_MAIN(TestSupervisorPinDialog)
} // namespace test_supervisor_pin_dialog
#include "test_supervisor_pin_dialog.moc"
