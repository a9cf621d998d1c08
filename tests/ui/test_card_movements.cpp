#include "builders.h"
#include "checkout_seed.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "models/membership_card.h"
#include "models/payment_kind.h"
#include "sale_records.h"
#include "screens/membership/card_movement_dialog.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/membership/membership.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace test_card_movements {

// Money moved on a membership card while the back office fails in every way it can: the form
// shows as done only what the card's ledger holds, keeps Confirm disabled while the outcome is
// unknown, and the back office ends with exactly one movement (none where it refused or the
// movement never landed). A reset connection reaches the terminal as the unknown outcome it is:
// the network layer never sends a money request a second time on its own.
namespace {
using Json = nlohmann::ordered_json;

const QString kCard = QStringLiteral("MB-0001");
// How long a movement without an answer may still land: a late one lands seconds inside it, and
// a ledger without it proves nothing before.
constexpr int kWindowMs = saleRecords::lateMs + saleRecords::marginMs;

using saleRecords::seededCard;

// The card tap always presents the right card.
CardMovementDialog::Verifier presentedCard()
{
    return [](QWidget*, PosState&, MembershipCard, QString, double) -> QCoro::Task<bool> { co_return true; };
}
} // namespace

class TestCardMovements : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.printers = 1}};
    BackofficeFixture& m_backoffice = m_env.backoffice();
    std::unique_ptr<PosState> m_state;
    std::unique_ptr<LayerStack> m_stack;
    QWidget* m_host = nullptr; // stands for the card dialog the form opens over
    qint64 m_ledgerMark = 0;   // the card's newest ledger entry when the case began

    void makeStore()
    {
        m_state =
            saleRecords::makeTill(m_backoffice,
                                  {.dataDir = m_env.storeDir(),
                                   .cashier = QStringLiteral("dara"),
                                   .requestMs = saleRecords::faultLimitMs, // a trickled or late answer runs past it
                                   .cashierPrinterPort = m_env.printer().port(),
                                   .shownInEnglish = true});
        m_state->pendingWrites().setWindow(kWindowMs);
        m_state->membership().setMovementRetryInterval(200);
    }

    // The card's ledger entries made in this case, oldest first.
    QList<Json> newMovements()
    {
        QList<Json> out;
        const Json data = m_backoffice.data();
        for (const Json& entry : data["membershipTransactions"]) {
            if (entry["cardId"] == 1 && entry["id"].get<qint64>() > m_ledgerMark)
                out << entry;
        }
        return out;
    }
    // The method and path of every request since the case began, in order of arrival.
    QStringList arrivals() { return saleRecords::arrivals(m_backoffice.settledJournal()); }
    // A card movement meeting `fault`; a refusal says why, as the back office's does.
    Json faultScript(const QString& path, const QString& fault)
    {
        Json script = saleRecords::faultScript(QStringLiteral("POST"), path, fault);
        if (fault == QLatin1String("500"))
            script["body"] = R"({"message":"Service busy"})";
        return script;
    }
    QPushButton* confirmOf(QWidget* form) { return named<QPushButton>(form, QStringLiteral("membershipFormConfirm")); }

private slots:
    void init()
    {
        QVERIFY(m_env.prepare());
        saleRecords::setCardBalance(m_backoffice, kCard, 25.0);
        const Json data = m_backoffice.data();
        m_ledgerMark = 0;
        for (const Json& entry : data["membershipTransactions"])
            m_ledgerMark = std::max(m_ledgerMark, entry["id"].get<qint64>());
        QVERIFY(m_backoffice.resetJournal());
        clearToasts();
        makeStore();
        m_stack = std::make_unique<LayerStack>();
        m_stack->resize(1366, 768);
        m_host = new QWidget;
        m_stack->setPage(m_host);
        m_stack->show();
    }

    void cleanup()
    {
        m_stack.reset();
        m_state.reset();
        m_env.verifyNothingReopened();
    }

    // movement × fault × Confirm pressed again while the outcome is open. Whatever the fault, the
    // request arrives once; the form says done only for a movement the ledger holds, and never
    // lets a second press through while the first is unresolved.
    void faultOnAMovement_data()
    {
        QTest::addColumn<bool>("topUp");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("pressAgain");
        QTest::addColumn<bool>("made");
        QTest::addColumn<bool>("heldFirst"); // the outcome stays open past the first read-back
        struct Fault {
            const char* name;
            bool made;
            bool heldFirst;
        };
        const Fault faults[] = {{"500", false, false},
                                {"reset", false, true},
                                {"trickle", true, false},
                                {"lost", true, false},
                                {"late", true, true}};
        for (const bool topUp : {true, false}) {
            for (const Fault& fault : faults) {
                for (const bool again : {false, true})
                    QTest::addRow("%s, %s%s", topUp ? "top-up" : "withdrawal", fault.name,
                                  again ? ", pressed again" : "")
                        << topUp << QString::fromLatin1(fault.name) << again << fault.made << fault.heldFirst;
            }
        }
    }
    void faultOnAMovement()
    {
        QFETCH(bool, topUp);
        QFETCH(QString, fault);
        QFETCH(bool, pressAgain);
        QFETCH(bool, made);
        QFETCH(bool, heldFirst);
        const QString path =
            topUp ? QStringLiteral("/api/membership-cards/topup") : QStringLiteral("/api/membership-cards/withdraw");
        QVERIFY(m_backoffice.script(faultScript(path, fault)));
        const auto kind = topUp ? CardMovementDialog::Kind::topUp : CardMovementDialog::Kind::withdraw;
        auto task = CardMovementDialog::open(m_host, *m_state, kind, seededCard(25), presentedCard());
        QTRY_VERIFY(qobject_cast<CardMovementDialog*>(m_stack->topModal()));
        QPointer<ModalDialog> form = m_stack->topModal();
        named<QLineEdit>(form, QStringLiteral("movementAmount"))->setText(QStringLiteral("5"));
        confirmOf(form)->click();
        if (pressAgain)
            confirmOf(form)->click(); // a bounce while the request runs

        const QString unknown = ::tr(QStringLiteral("card_movement_unknown"));
        if (heldFirst) {
            // Unresolved: the cashier is told not to press again, and cannot.
            QTRY_VERIFY(toastTexts().contains(unknown));
            QVERIFY(m_state->membership().movementHeld(kCard));
            QVERIFY(form);
            QVERIFY(!confirmOf(form)->isEnabled());
            // The form itself says why, for as long as Confirm stays disabled.
            QVERIFY(named<QWidget>(form, QStringLiteral("membershipFormWaiting"))->isVisible());
            QCOMPARE(named<QLabel>(form, QStringLiteral("membershipFormWaitingText"))->text(),
                     ::tr(QStringLiteral("card_movement_waiting")));
            if (pressAgain)
                confirmOf(form)->click();
        }
        const QString success = ::tr(topUp ? QStringLiteral("topup_success") : QStringLiteral("withdrawal_success"))
            + QStringLiteral(" ($5.00)");
        if (made) {
            QTRY_VERIFY_WITH_TIMEOUT(!form, kWindowMs + 10000);
            QVERIFY(awaitTask(std::move(task)));
            QVERIFY(toastTexts().contains(success));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(form && confirmOf(form)->isEnabled(), kWindowMs + 10000);
            QVERIFY(!named<QWidget>(form, QStringLiteral("membershipFormWaiting"))->isVisible());
            QVERIFY(!toastTexts().contains(success));
            QVERIFY(!toastTexts().isEmpty());
            QVERIFY(toastTexts().last() != unknown); // why it was not made
            QCOMPARE(m_stack->topModal(), form.data());
        }
        QVERIFY(!m_state->membership().movementHeld(kCard));

        // The back office: the request arrived once, and moved the money once or not at all.
        QCOMPARE(arrivals().count(QStringLiteral("POST ") + path), 1);
        const QList<Json> movements = newMovements();
        QCOMPARE(movements.size(), made ? 1 : 0);
        QCOMPARE(saleRecords::cardBalance(m_backoffice, kCard), made ? (topUp ? 30.0 : 20.0) : 25.0);
        if (made) {
            QCOMPARE(movements.first()["transactionType"], Json(topUp ? "TopUp" : "Withdraw"));
            QCOMPARE(movements.first()["operationBy"], Json("dara"));
        }
        if (!made) {
            // Settled as not made, the cashier may send it again, and it is made once.
            confirmOf(form)->click();
            QTRY_VERIFY_WITH_TIMEOUT(!form, 5000);
            QVERIFY(awaitTask(std::move(task)));
            QCOMPARE(newMovements().size(), 1);
            QCOMPARE(saleRecords::cardBalance(m_backoffice, kCard), topUp ? 30.0 : 20.0);
        }
    }

    // Pictures for a person (KIRRALO_SCREENSHOTS=folder): a late top-up's form while it waits on
    // the back office, in Khmer and English at the till's two windows.
    void waitingLook_data() { addTillWindowRows(); }
    void waitingLook()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("KIRRALO_SCREENSHOTS not set");
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const LookRow row(language, false, size);
        m_stack->resize(size);
        QVERIFY(
            m_backoffice.script(faultScript(QStringLiteral("/api/membership-cards/topup"), QStringLiteral("late"))));
        auto task = CardMovementDialog::open(m_host, *m_state, CardMovementDialog::Kind::topUp, seededCard(25),
                                             presentedCard());
        QTRY_VERIFY(qobject_cast<CardMovementDialog*>(m_stack->topModal()));
        QPointer<ModalDialog> form = m_stack->topModal();
        named<QLineEdit>(form, QStringLiteral("movementAmount"))->setText(QStringLiteral("5"));
        confirmOf(form)->click();
        QTRY_VERIFY(named<QWidget>(form, QStringLiteral("membershipFormWaiting"))->isVisible());
        saveScreenshot(m_stack.get(), QStringLiteral("card-movement-waiting-") + row.tag);
        QTRY_VERIFY_WITH_TIMEOUT(!form, kWindowMs + 10000);
        QVERIFY(awaitTask(std::move(task)));
    }

    // A movement still unresolved when the terminal stops is held on disk: after a restart it is
    // read back, never sent again, and a second movement on the card waits for it.
    void heldMovementSurvivesARestart()
    {
        // Lands seconds after the till gave up, seconds inside the window, long after the restart.
        QVERIFY(
            m_backoffice.script(faultScript(QStringLiteral("/api/membership-cards/topup"), QStringLiteral("late"))));
        CardMovement movement;
        movement.cardNumber = kCard;
        movement.amount = 5;
        movement.paymentMethod = QStringLiteral("KHQR");
        bool held = false;
        try {
            awaitTask(m_state->membership().topUp(movement));
        } catch (const Membership::MovementHeld&) {
            held = true;
        }
        QVERIFY(held);
        m_state.reset();
        makeStore();
        QVERIFY(m_state->membership().movementHeld(kCard));
        // Another top-up on the card while the first is open is not sent.
        CardMovement second = movement;
        second.amount = 7;
        QVERIFY_THROWS_EXCEPTION(Membership::MovementHeld, awaitTask(m_state->membership().topUp(second)));
        QSignalSpy settled(&m_state->membership(), &Membership::movementSettled);
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->membership().movementHeld(kCard), kWindowMs + 10000);
        QVERIFY(settled.count() >= 1);
        QCOMPARE(settled.last().at(1).toBool(), true);
        QCOMPARE(settled.last().at(2).toDouble(), 30.0);
        QCOMPARE(arrivals().count(QStringLiteral("POST /api/membership-cards/topup")), 1);
        QCOMPARE(newMovements().size(), 1);
        QCOMPARE(saleRecords::cardBalance(m_backoffice, kCard), 30.0);
    }

    // A reset before the back office answers is an unknown outcome, not a success from a second
    // request: the terminal reads back before it sends once more, and the card moves once.
    void resetOnceOnTheCardCharge_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("card charge") << QStringLiteral("/api/membership-cards/pay");
        QTest::newRow("invoice") << QString();
    }
    void resetOnceOnTheCardCharge()
    {
        QFETCH(QString, path);
        SaleCompletion& sales = m_state->saleCompletion();
        m_state->pendingWrites().setWindow(0);
        sales.setHeldSaleRetryInterval(3600000);
        m_state->order().presetServiceType(ServiceType::takeaway);
        m_state->settings().enableTax = false;
        QVERIFY(saleRecords::pushCart(*m_state, {kit::addedLine(1, QStringLiteral("Latte"), 5.0, 1)}));
        const QString order = QStringLiteral("/api/orders/%1").arg(*m_state->order().activeOrderId());
        kit::seed(m_state->checkout()).paymentMethod = PaymentKind::membershipCard;
        kit::seed(m_state->checkout()).scannedMembershipCard = seededCard(25);
        Json script{{"method", "POST"}, {"path", path.toStdString()}, {"fault", "reset"}, {"times", 1}};
        if (path.isEmpty()) {
            script["method"] = "PUT";
            script["path"] = order.toStdString();
        }
        QVERIFY(m_backoffice.script(script));
        QVERIFY(m_backoffice.resetJournal());

        const SaleCompletion::Result result = awaitTask(sales.finalizePayment());

        QVERIFY2(result.completed, qPrintable(result.message()));
        const QStringList seen = arrivals();
        const QString faulted = path.isEmpty() ? QStringLiteral("PUT ") + order : QStringLiteral("POST ") + path;
        // The faulted request arrived once; the next one to arrive is the terminal's read-back.
        const qsizetype first = seen.indexOf(faulted);
        QVERIFY(first >= 0);
        QVERIFY2(seen.value(first + 1).startsWith(QStringLiteral("GET ")), qPrintable(seen.join(u'\n')));
        QCOMPARE(seen.count(faulted), 2); // the first reset, the second after the read-back
        const QList<Json> charges = newMovements();
        QCOMPARE(charges.size(), 1);
        QCOMPARE(charges.first()["transactionType"], Json("Payment"));
        QCOMPARE(saleRecords::cardBalance(m_backoffice, kCard), 20.0);
        QCOMPARE(saleRecords::invoices(m_backoffice).size(), 1);
    }
};

KIRRALO_TEST_MAIN(TestCardMovements)
} // namespace test_card_movements
#include "test_card_movements.moc"
