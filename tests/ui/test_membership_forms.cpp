#include "builders.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "models/card_status.h"
#include "models/stored_word.h"
#include "sale_records.h"
#include "screens/common/supervisor_pin_dialog.h"
#include "screens/membership/card_edit_dialog.h"
#include "screens/membership/card_movement_dialog.h"
#include "screens/membership/card_registration_dialog.h"
#include "screens/membership/membership_actions.h"
#include "screens/membership/membership_card_dialog.h"
#include "screens/membership/new_customer_dialog.h"
#include "services/api_service.h"
#include "services/rfid_nfc_service.h"
#include "services/shown_text.h"
#include "shell/date_helper.h"
#include "standard_codec.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"
#include "ui/kit/choice_box.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace test_membership_forms {

// The membership forms over a stand-in card dialog, against the stand-in back office and one
// virtual printer serving the Cashier Printer: what each form sends, what it prints, and that a
// second press while the request runs sends nothing more.
namespace {
using Json = nlohmann::ordered_json;

using saleRecords::seededCard;
using saleRecords::text;

// Stands for the card tap: answers as told and counts how often it was asked.
struct CardTap {
    // What the verifier reports: true lets the movement go on to its request, false stands for a
    // card that was not presented.
    bool answer = true;
    // Counts calls to the verifier, so a case can prove that a refusal came before the card was
    // asked for, or that a double press asked once.
    int asked = 0;
    CardMovementDialog::Verifier verifier()
    {
        // The closure holds a pointer to this CardTap, so the CardTap must outlive the form and
        // its task; the cases declare it before the task for that reason. The coroutine awaits
        // nothing, so it counts and answers without waiting for a person or a device.
        return [this](QWidget*, PosState&, MembershipCard, QString, double) -> QCoro::Task<bool> {
            ++asked;
            co_return answer;
        };
    }
};
// The test's clock, a steerable distance ahead of the real one: a reader's keys come
// milliseconds apart, a hand's far slower, and the card prompt ignores codes while it opens.
qint64 g_aheadMs = 0;
// Scope guard for the steered clock: the constructor starts at no offset, and the destructor gives
// the real clock back even when a failed check returns from the case early.
struct SteeredClock {
    SteeredClock()
    {
        g_aheadMs = 0;
        // The lambda reads g_aheadMs at each call, so adding to it moves the clock at once, with
        // no waiting. Real time still runs underneath: two readings differ by the added distance
        // plus whatever time really passed.
        DateHelper::setClock([] { return QDateTime::currentDateTimeUtc().addMSecs(g_aheadMs); });
    }
    ~SteeredClock() { DateHelper::resetClock(); }
};

// `code` and Enter at the window, `gapMs` apart, as a wedge reader or a hand sends them.
void typeAtWindow(QWidget* anyWidget, const QString& code, int gapMs)
{
    // The gap is added before each key, so neighbouring keys are at least gapMs apart on the
    // steered clock. A seven-character number plus Enter makes eight gaps: 120 ms in all at 15 ms,
    // 2400 ms at 300 ms.
    for (const QChar c : code) {
        g_aheadMs += gapMs;
        // Qt names letter keys by their upper-case code, so the key is upper-cased while the text
        // sent along keeps the case that was given.
        keyAtWindow(anyWidget, c.toUpper().unicode(), QString(c));
    }
    // Enter gets the same gap as the characters; a quicker or slower last key would blur the pace
    // that the case means to show.
    g_aheadMs += gapMs;
    keyAtWindow(anyWidget, Qt::Key_Return, QStringLiteral("\r"));
}
} // namespace

// Holds the fixture for all cases and a fresh till for each. The fixture must be declared before
// the two references, which are initialised from it, and the forms work on the state that m_state
// owns.
class TestMembershipForms : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.printers = 1}};
    // A reference into m_env, usable because members are initialised in the order they are
    // declared.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    VirtualPrinterFixture& m_printer = m_env.printer();
    std::unique_ptr<PosState> m_state;
    std::unique_ptr<LayerStack> m_stack;
    QWidget* m_host = nullptr; // stands for the card dialog the forms open over

    // The bodies of the requests of one method and path, in order.
    QList<Json> sent(const char* method, const char* path)
    {
        // Copies matching entries in journal order, so the size of the list is the number of times
        // the request was sent. An empty list proves that nothing went out.
        QList<Json> out;
        for (const Json& entry : m_backoffice.settledJournal()) {
            // The path must match in full: "/api/membership-cards/1" does not pick up the
            // register, top-up or withdraw requests. With exceptions switched off in the parse, a
            // body that is no JSON becomes a discarded value and fails the case's comparison
            // instead of throwing.
            if (text(entry["method"]) == QLatin1String(method) && text(entry["path"]) == QLatin1String(path))
                out << Json::parse(entry["body"].get<std::string>(), nullptr, false);
        }
        return out;
    }

    // Waits up to five seconds for a modal of the wanted type to be topmost, running the event
    // loop meanwhile. A different dialog on top casts to null and the wait goes on; after the time
    // is up the answer is null, which callers must check before they touch the form.
    template <class Form>
    Form* waitForForm()
    {
        Form* form = nullptr;
        // The assignment inside the condition leaves the found form in the outer variable, so the
        // modal is not looked up again after the wait.
        const bool shown =
            QTest::qWaitFor([&] { return (form = qobject_cast<Form*>(m_stack->topModal())) != nullptr; }, 5000);
        return shown ? form : nullptr;
    }

    // Two presses as fast as a finger bounces: the second lands while the first request runs.
    static void doublePress(QWidget* form)
    {
        // A failed check in here returns from this helper alone, not from the case that called it.
        auto* confirm = named<QPushButton>(form, QStringLiteral("membershipFormConfirm"));
        QVERIFY(confirm);
        // Both clicks come with no return to this function's event loop between them, so the form
        // must turn the second away by what the first click changed at once. Qt ignores click() on
        // a disabled button.
        confirm->click();
        confirm->click();
    }

private slots:
    void init()
    {
        QVERIFY(m_env.prepare());
        // sent() counts from an empty journal, so the "exactly one request" checks do not see what
        // an earlier case sent. Emptying it says nothing about customers and cards, which later
        // cases may find changed.
        QVERIFY(m_backoffice.resetJournal());
        clearToasts();
        // The cashier's name comes back as operationBy in the top-up body, the printer port leads
        // receipts to the virtual printer, and English lets the cases compare literal text.
        m_state = saleRecords::makeTill(m_backoffice,
                                        {.dataDir = m_env.storeDir(),
                                         .cashier = QStringLiteral("dara"),
                                         .cashierPrinterPort = m_printer.port(),
                                         .shownInEnglish = true});
        m_stack = std::make_unique<LayerStack>();
        m_stack->resize(1366, 768);
        // A new host for each case; forms opened over it are found again as the stack's topmost
        // modal.
        m_host = new QWidget;
        m_stack->setPage(m_host);
        m_stack->show();
    }

    void cleanup()
    {
        // The stack goes before the state, because the forms it shows were given a reference to
        // that state and must not outlive it.
        m_stack.reset();
        m_state.reset();
        m_env.verifyNothingReopened();
    }

    // Blank name refused before the phone is looked at; blank optional fields are not sent.
    void newCustomerChecksNameFirstAndSendsOnlyWhatWasTyped()
    {
        auto task = MembershipActions::createCustomer(m_host, *m_state);
        auto* form = waitForForm<NewCustomerDialog>();
        QVERIFY(form);
        named<QLineEdit>(form, QStringLiteral("customerName"))->setText(QStringLiteral("   "));
        tap(form, QStringLiteral("membershipFormConfirm"));
        // value(0) gives an empty string when no notice was shown, so a silent form fails the
        // comparison instead of reading past the list. The phone is still blank at this point too,
        // which is how this notice shows that the name is checked first.
        QCOMPARE(toastTexts().value(0), ::tr(QStringLiteral("please_enter_cust_name")));
        QVERIFY(sent("POST", "/api/customers").isEmpty());

        named<QLineEdit>(form, QStringLiteral("customerName"))->setText(QStringLiteral("  Dara Keo "));
        named<QLineEdit>(form, QStringLiteral("customerPhone"))->setText(QStringLiteral(" 011222333 "));
        // Entry 1 is the one that must go out as "Female", the stored word rather than a position.
        named<ChoiceBox>(form, QStringLiteral("customerGender"))->setCurrentIndex(1);
        doublePress(form);
        QVERIFY(awaitTask(std::move(task)));
        const QList<Json> bodies = sent("POST", "/api/customers");
        QCOMPARE(bodies.size(), 1);
        // The ordered JSON type keeps an object's members in a sequence, so this comparison covers
        // the order of the fields as well as their values, and an extra field such as an empty
        // address would fail it.
        QCOMPARE(bodies[0], (Json{{"name", "Dara Keo"}, {"phone", "011222333"}, {"gender", "Female"}}));
        QVERIFY(toastTexts().last().contains(QStringLiteral("\"Dara Keo\"")));
    }

    // A paid registration sends the fee, deposit and tender once however often it is pressed,
    // and prints the registration receipt.
    void paidRegistrationSendsOnceAndPrints()
    {
        // The fee is set before the form opens, so the totals below can be worked out from it: a
        // fee of 2 plus the deposit.
        m_state->settings().membershipRegistrationFee = 2;
        auto task = MembershipActions::registerCard(m_host, *m_state);
        auto* form = waitForForm<CardRegistrationDialog>();
        QVERIFY(form);
        auto* customers = named<ChoiceBox>(form, QStringLiteral("registrationCustomer"));
        // Entries 1 and 2 are chosen here and in the free registration, so the list must hold
        // three at least.
        QVERIFY(customers->count() >= 3); // earlier cases may have added one
        // The first holder already has a card, and the list says so; entry 1 is chosen next to get
        // a registration that can succeed.
        QCOMPARE(customers->itemText(0), QStringLiteral("Sophea Lim (012345678) [Already Has Card]"));
        customers->setCurrentIndex(1);
        tap(form, QStringLiteral("registrationPaid"));
        auto* deposit = named<QLineEdit>(form, QStringLiteral("registrationDeposit"));
        QCOMPARE(deposit->text(), QStringLiteral("10.00"));
        // Text that is no number counts as no deposit, which leaves the fee alone: 0 + 2 = $2.00.
        // With 15 typed the total is 15 + 2 = $17.00, and it follows the field without a press.
        deposit->setText(QStringLiteral("abc"));
        QCOMPARE(named<QLabel>(form, QStringLiteral("registrationTotal"))->text(), QStringLiteral("$2.00"));
        deposit->setText(QStringLiteral("15"));
        QCOMPARE(named<QLabel>(form, QStringLiteral("registrationTotal"))->text(), QStringLiteral("$17.00"));
        // Entry 2 of the tenders is the one that goes out as "KHQR".
        named<ChoiceBox>(form, QStringLiteral("registrationTender"))->setCurrentIndex(2);
        // The printer serves the whole test class, so the receipt is looked for as one job more
        // than stood here before the press.
        const int jobs = m_printer.jobCount();

        doublePress(form);
        QVERIFY(awaitTask(std::move(task)));
        const QList<Json> bodies = sent("POST", "/api/membership-cards/register");
        QCOMPARE(bodies.size(), 1);
        // The entry's stored customer id is sent, not its position: entry 1 carries id 2.
        QCOMPARE(bodies[0]["customerId"], Json(2));
        // No code was typed, and the blank goes out as an explicit null; a missing member or an
        // empty string would not do.
        QVERIFY(bodies[0]["cardNumber"].is_null());
        QCOMPARE(bodies[0]["initialBalance"], Json(15.0));
        QCOMPARE(bodies[0]["paymentMethod"], Json("KHQR"));
        QCOMPARE(bodies[0]["registrationFee"], Json(2.0));
        QVERIFY(bodies[0]["expiresAt"].is_null());
        QVERIFY(m_printer.waitForJobs(jobs + 1));
        // The notice goes on after the translated sentence, so its beginning is compared.
        QVERIFY(toastTexts().last().startsWith(::tr(QStringLiteral("card_registered_success"))));
    }

    // Free after paid puts the deposit back, and a free card is sent with no fee and "None".
    void freeRegistrationSendsNoMoney()
    {
        m_state->settings().membershipRegistrationFee = 2;
        auto task = MembershipActions::registerCard(m_host, *m_state);
        auto* form = waitForForm<CardRegistrationDialog>();
        QVERIFY(form);
        // Entry 2, because the paid registration already gives a card to the customer at entry 1
        // and a customer with a card is refused.
        named<ChoiceBox>(form, QStringLiteral("registrationCustomer"))->setCurrentIndex(2);
        named<QLineEdit>(form, QStringLiteral("registrationCode"))->setText(QStringLiteral(" MC-77 "));
        tap(form, QStringLiteral("registrationPaid"));
        // 40 is typed so that the default can be told from a value left behind: after Free and
        // back to Paid the field must read 10.00 again, not 40.00.
        named<QLineEdit>(form, QStringLiteral("registrationDeposit"))->setText(QStringLiteral("40"));
        tap(form, QStringLiteral("registrationFree"));
        tap(form, QStringLiteral("registrationPaid"));
        QCOMPARE(named<QLineEdit>(form, QStringLiteral("registrationDeposit"))->text(), QStringLiteral("10.00"));
        // The deposit field holds 10.00 when Free is chosen this last time, yet the request must
        // carry a balance of 0, so the choice decides and not leftover text.
        tap(form, QStringLiteral("registrationFree"));
        tap(form, QStringLiteral("membershipFormConfirm"));
        QVERIFY(awaitTask(std::move(task)));
        const QList<Json> bodies = sent("POST", "/api/membership-cards/register");
        QCOMPARE(bodies.size(), 1);
        // The blanks around the typed " MC-77 " are cut before it is sent.
        QCOMPARE(bodies[0]["cardNumber"], Json("MC-77"));
        QCOMPARE(bodies[0]["initialBalance"], Json(0.0));
        QCOMPARE(bodies[0]["paymentMethod"], Json("None"));
        // JSON numbers are compared by value, so 0 and 0.0 both pass here; null would not.
        QCOMPARE(bodies[0]["registrationFee"], Json(0.0));
    }

    // A refusal keeps the form open with what was typed, and its button pressable again.
    void refusedRegistrationKeepsTheForm()
    {
        auto task = MembershipActions::registerCard(m_host, *m_state);
        auto* form = waitForForm<CardRegistrationDialog>();
        QVERIFY(form);
        tap(form, QStringLiteral("membershipFormConfirm")); // the first customer already has a card
        // Retried, because the refusal arrives after the press. The notice shows the back office's
        // reason behind the word "Exception:".
        QTRY_VERIFY(toastTexts().contains(QStringLiteral("Exception: This customer already has a membership card")));
        QCOMPARE(m_stack->topModal(), form);
        // The button must come back after the failed request, or the cashier would have to close
        // the form and type it all again.
        QVERIFY(named<QPushButton>(form, QStringLiteral("membershipFormConfirm"))->isEnabled());
        // Closing the form lets the task end, and false tells the caller that no card was
        // registered.
        tap(form, QStringLiteral("membershipFormCancel"));
        QVERIFY(!awaitTask(std::move(task)));
    }

    // A customer id beyond a whole number is no id: that entry cannot be registered, and is never
    // taken for another customer's.
    void customerIdsReadChecked()
    {
        // 4294967299 is 2^32 + 3, so cutting it to 32 bits would give 3, the id of the last entry:
        // the wrong customer would get the card. 1e20 lies beyond 64 bits as well, and "7" is an
        // id written as text, which is still read as 7.
        const QList<Json> customers{Json{{"id", 4294967299LL}, {"name", "Wrapped"}},
                                    Json{{"id", 1e20}, {"name", "Far"}}, Json{{"id", "7"}, {"name", "Text"}},
                                    Json{{"id", 3}, {"name", "Plain"}}};
        // The form is built directly from this list, with no action or task around it, because
        // nothing but its choices is looked at.
        CardRegistrationDialog form(*m_state, m_host, customers);
        auto* choice = named<ChoiceBox>(&form, QStringLiteral("registrationCustomer"));
        // Entries without a usable id stay in the list, so positions still match the customers
        // given. Their item data is left invalid, which is what marks them as not registrable.
        QCOMPARE(choice->count(), 4);
        QVERIFY(!choice->itemData(0).isValid());
        QVERIFY(!choice->itemData(1).isValid());
        QCOMPARE(choice->itemData(2), QVariant(7));
        QCOMPARE(choice->itemData(3), QVariant(3));
    }

    // A top-up names the signed-in cashier and the chosen tender, sends blank notes as null, goes
    // out once however often it is pressed, and prints the receipt.
    void topUpSendsOnceUnderTheCashierAndPrints()
    {
        // Declared before the task, since the verifier built from it points back here.
        CardTap card;
        auto task =
            CardMovementDialog::open(m_host, *m_state, CardMovementDialog::Kind::topUp, seededCard(), card.verifier());
        auto* form = waitForForm<CardMovementDialog>();
        QVERIFY(form);
        auto* amount = named<QLineEdit>(form, QStringLiteral("movementAmount"));
        QCOMPARE(amount->text(), QStringLiteral("10.00"));
        QCOMPARE(named<QLabel>(form, QStringLiteral("movementBalance"))->text(), QStringLiteral("$25.00"));
        // Blanks around the amount must not make it invalid: " 12.5 " has to be read as 12.5,
        // which is below the 25.00 shown but would be allowed above it too, as money is going in.
        amount->setText(QStringLiteral(" 12.5 "));
        named<ChoiceBox>(form, QStringLiteral("movementTender"))->setCurrentIndex(2);
        named<QLineEdit>(form, QStringLiteral("movementReference"))->setText(QStringLiteral("  TX-9 "));
        named<QLineEdit>(form, QStringLiteral("movementNotes"))->setText(QStringLiteral("   "));
        const int jobs = m_printer.jobCount();

        doublePress(form);
        QVERIFY(awaitTask(std::move(task)));
        // Two presses and one question: the second press is turned away before the card is asked
        // for, not merely before the request.
        QCOMPARE(card.asked, 1);
        const QList<Json> bodies = sent("POST", "/api/membership-cards/topup");
        QCOMPARE(bodies.size(), 1);
        // The whole body is compared, order included: the reference is trimmed to "TX-9", and
        // notes of three blanks become null instead of a blank string.
        QCOMPARE(bodies[0],
                 (Json{{"cardNumber", "MB-0001"},
                       {"amount", 12.5},
                       {"paymentMethod", "KHQR"},
                       {"referenceNo", "TX-9"},
                       {"notes", nullptr},
                       {"operationBy", "dara"}}));
        QVERIFY(m_printer.waitForJobs(jobs + 1));
        // The amount is shown with two decimals, so 12.5 reads $12.50.
        QVERIFY(toastTexts().contains(::tr(QStringLiteral("topup_success")) + QStringLiteral(" ($12.50)")));
    }

    // Each refusal is told before the card is asked for, and nothing is sent; the form stays open
    // with what was typed.
    void movementRefusals_data()
    {
        QTest::addColumn<bool>("topUp");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("holderActive");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("notice");
        // Put together from the same translated pieces as the form's notice, so the row follows
        // the wording when a translation changes.
        const QString blocked = ::tr(QStringLiteral("membership_card")) + QStringLiteral(" (MB-0001) ")
            + ShownText::withDetail(::tr(QStringLiteral("card_status_inactive_error")),
                                    ::tr(QStringLiteral("card_status_blocked")));
        const QString invalid = ::tr(QStringLiteral("invalid_amount_positive"));
        // The first three rows cover the ways an amount fails to be a positive number: letters,
        // zero and a value below zero. They share one notice.
        QTest::newRow("letters") << true << "Active" << false << true << "ten" << invalid;
        QTest::newRow("zero") << true << "Active" << false << true << "0" << invalid;
        QTest::newRow("negative") << false << "Active" << false << true << "-5" << invalid;
        // The seeded balance is 25.00, so 25.01 is the smallest amount in cents that must fail.
        // This limit belongs to withdrawals, and withdrawalWithoutTheCardSendsNothing() covers the
        // other side of it with exactly 25.
        QTest::newRow("a cent above the balance")
            << false << "Active" << false << true << "25.01"
            << ::tr(QStringLiteral("amount_exceeds_balance")) + QStringLiteral(" ($25.00)");
        QTest::newRow("blocked") << true << "Blocked" << false << true << "5" << blocked;
        // Blocked and expired together, and the expiry notice is expected, so expiry has to be
        // looked at before the status.
        QTest::newRow("expired whatever its status")
            << false << "Blocked" << true << true << "5" << ::tr(QStringLiteral("card_expired_error"));
        QTest::newRow("inactive holder") << true << "Active" << false << false << "5"
                                         << ::tr(QStringLiteral("customer_inactive_error"));
    }

    void movementRefusals()
    {
        QFETCH(bool, topUp);
        QFETCH(QString, status);
        QFETCH(bool, expired);
        QFETCH(bool, holderActive);
        QFETCH(QString, amount);
        QFETCH(QString, notice);
        // The changes below touch this copy, not the back office's card, so the refusal must come
        // from what the form itself knows.
        MembershipCard target = seededCard();
        target.status = StoredWord<CardStatus>::fromStored(status);
        target.isCustomerActive = holderActive;
        // Any past instant makes the card expired; rows without this keep the seeded expiry.
        if (expired)
            target.expiresAt = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
        CardTap presented;
        const auto kind = topUp ? CardMovementDialog::Kind::topUp : CardMovementDialog::Kind::withdraw;
        auto task = CardMovementDialog::open(m_host, *m_state, kind, target, presented.verifier());
        auto* form = waitForForm<CardMovementDialog>();
        QVERIFY(form);
        named<QLineEdit>(form, QStringLiteral("movementAmount"))->setText(amount);
        tap(form, QStringLiteral("membershipFormConfirm"));
        // Compared at once, with no retry, because these checks need no reply and must have spoken
        // by the end of the press. Comparing the whole list also rules out a second notice.
        QCOMPARE(toastTexts(), QStringList{notice});
        QCOMPARE(presented.asked, 0);
        QCOMPARE(m_stack->topModal(), form);
        QCOMPARE(named<QLineEdit>(form, QStringLiteral("movementAmount"))->text(), amount);
        QVERIFY(named<QPushButton>(form, QStringLiteral("membershipFormConfirm"))->isEnabled());
        // Closing the form ends the waiting task, which must answer false as no money moved.
        form->done();
        QVERIFY(!awaitTask(std::move(task)));
        // Both paths are checked in each row, so a movement sent to the wrong one would be noticed
        // too.
        QVERIFY(sent("POST", "/api/membership-cards/topup").isEmpty());
        QVERIFY(sent("POST", "/api/membership-cards/withdraw").isEmpty());
    }

    // The whole balance may be paid out, but only to the card itself: a card that is not presented
    // keeps the money where it is and the form open with the amount typed.
    void withdrawalWithoutTheCardSendsNothing()
    {
        // This card is never presented: the verifier answers false each time it is asked.
        CardTap card{.answer = false};
        auto task = CardMovementDialog::open(m_host, *m_state, CardMovementDialog::Kind::withdraw, seededCard(),
                                             card.verifier());
        auto* form = waitForForm<CardMovementDialog>();
        QVERIFY(form);
        // Exactly the balance passes the amount check, which is what takes this case as far as the
        // card; one cent more would be refused before that.
        named<QLineEdit>(form, QStringLiteral("movementAmount"))->setText(QStringLiteral("25"));
        tap(form, QStringLiteral("membershipFormConfirm"));
        // Retried, since the question and the notice follow from a task that may go on after the
        // press returns.
        QTRY_COMPARE(card.asked, 1);
        QTRY_COMPARE(toastTexts(), QStringList{::tr(QStringLiteral("withdrawal_auth_required"))});
        QCOMPARE(m_stack->topModal(), form);
        QCOMPARE(named<QLineEdit>(form, QStringLiteral("movementAmount"))->text(), QStringLiteral("25"));
        QVERIFY(named<QPushButton>(form, QStringLiteral("membershipFormConfirm"))->isEnabled());
        form->done();
        QVERIFY(!awaitTask(std::move(task)));
        QVERIFY(sent("POST", "/api/membership-cards/withdraw").isEmpty());
    }

    // The same through the card dialog's own entry and the station's card prompt: a card other
    // than the one being paid out never authorises the withdrawal.
    void withdrawalThroughTheCardPromptRefusesAnotherCard()
    {
        // Started from the action instead of CardMovementDialog::open(), so the real verifier is
        // used and no CardTap stands in for the card.
        auto task = MembershipActions::withdraw(m_host, *m_state, seededCard());
        auto* form = waitForForm<CardMovementDialog>();
        QVERIFY(form);
        named<QLineEdit>(form, QStringLiteral("movementAmount"))->setText(QStringLiteral("5"));
        tap(form, QStringLiteral("membershipFormConfirm"));
        // Where the prompt waits for a card, present the wrong one, then give up on it.
        if (QTest::qWaitFor([&] { return m_stack->topModal() != form || !toastTexts().isEmpty(); }, 2000)
            && m_stack->topModal() != form) {
            // Reached when a modal other than the form came on top within two seconds. If the form
            // answered with a notice instead, this part is skipped and the same ending is expected
            // below.
            ModalDialog* prompt = m_stack->topModal();
            // Hands the code straight to the service, with no keys or timing involved. The number
            // belongs to another card than the seeded MB-0001, so the prompt has to stay.
            RfidNfcService::instance()->emitCardCode(QStringLiteral("MB-0002"));
            // Lets queued handling of the code run first; without it the next line could pass
            // merely because nothing had been handled yet.
            QCoreApplication::processEvents();
            QCOMPARE(m_stack->topModal(), prompt);
            // Giving up on the prompt is what turns the wait into the "authorisation required"
            // notice checked next.
            prompt->done();
        }
        QTRY_COMPARE(toastTexts(), QStringList{::tr(QStringLiteral("withdrawal_auth_required"))});
        QCOMPARE(m_stack->topModal(), form);
        form->done();
        QVERIFY(!awaitTask(std::move(task)));
        QVERIFY(sent("POST", "/api/membership-cards/withdraw").isEmpty());
    }

    // Money moves only for the card at the reader: its chip tapped, or its number sent by a wedge
    // reader at a reader's speed. The same number typed by hand (it is printed on the card and
    // shown in the prompt) is refused in the prompt; cancelled, the back office's balance and
    // ledger stay as they were. The prompt names the movement and its amount.
    void moneyMovesOnlyForTheCardAtTheReader_data()
    {
        QTest::addColumn<bool>("topUp");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("moved");
        // Two movements with three kinds of input make six rows, and the row name tells which pair
        // failed.
        for (const bool topUp : {true, false}) {
            const char* kind = topUp ? "top-up" : "withdrawal";
            QTest::addRow("%s, reader tap", kind) << topUp << "tap" << true;
            QTest::addRow("%s, wedge scan", kind) << topUp << "scan" << true;
            QTest::addRow("%s, digits typed by hand", kind) << topUp << "hand" << false;
        }
    }
    void moneyMovesOnlyForTheCardAtTheReader()
    {
        QFETCH(bool, topUp);
        QFETCH(QString, input);
        QFETCH(bool, moved);
        // Must stand before the prompt opens: the prompt's quiet time is measured with this clock,
        // and the jump below would mean nothing against the real one.
        SteeredClock clock;
        const InterfaceLanguage english(QLocale::English);
        // Clears what earlier cases left in the shared service, so that the listener count of 0 at
        // the end speaks for this case alone.
        RfidNfcService::instance()->resetForTesting();
        // Reads the back office's own data instead of the form, so a movement counts when it is
        // really booked: the balance of the first card and the number of ledger entries.
        const auto ledger = [this] {
            const Json data = m_backoffice.data();
            return std::make_pair(data["membershipCards"][0]["balance"].get<double>(),
                                  data["membershipTransactions"].size());
        };
        // Taken fresh in each row, because accepted rows change the balance for the next. Over all
        // six, two top-ups and two withdrawals of 12.50 go through, which adds 25 and takes 25
        // again.
        const auto [balanceBefore, entriesBefore] = ledger();
        auto task = topUp ? MembershipActions::topUp(m_host, *m_state, seededCard())
                          : MembershipActions::withdraw(m_host, *m_state, seededCard());
        auto* form = waitForForm<CardMovementDialog>();
        QVERIFY(form);
        // 12.5 fits within the 25.00 that the seeded card shows, so the withdrawal rows get past
        // the balance check and reach the prompt.
        named<QLineEdit>(form, QStringLiteral("movementAmount"))->setText(QStringLiteral("12.5"));
        tap(form, QStringLiteral("membershipFormConfirm"));
        QTRY_VERIFY(m_stack->topModal() && m_stack->topModal()->objectName() == QLatin1String("cardVerifyPrompt"));
        ModalDialog* prompt = m_stack->topModal();
        // Checks that the person at the reader sees which movement is authorised: for 12.5 the
        // text says $12.50, with the name of the movement filled in.
        QCOMPARE(named<QLabel>(prompt, QStringLiteral("scanPromptProse"))->text(),
                 QStringLiteral("Required to authorize %1 of $12.50\nTarget Card: MB-0001")
                     .arg(topUp ? QStringLiteral("Top-Up") : QStringLiteral("Withdrawal")));
        // Moves the clock past the time in which a just opened prompt ignores codes. Without it
        // the input would be dropped and the accepted rows would wait in vain.
        g_aheadMs += 2 * RfidNfcService::muteMs;
        // A tap comes as an encoded host call carrying the chip code. The other two inputs send
        // the same card number and Enter through the window and differ in pace alone: 15 ms
        // between keys for the reader, 300 ms for the hand.
        if (input == QLatin1String("tap"))
            RfidNfcService::instance()->handleHostCall(
                StandardCodec::encodeMethodCall({QStringLiteral("onNfcScanned"), QStringLiteral("04A1B2C3")}));
        else
            typeAtWindow(prompt, QStringLiteral("MB-0001"), input == QLatin1String("scan") ? 15 : 300);
        // For an accepted card the finished task means the request is done, so the back office can
        // be read at once: with 12.5 the balance must have moved by that amount, up or down, and
        // the ledger must have one entry more.
        if (moved) {
            QVERIFY(awaitTask(std::move(task)));
            const auto [balance, entries] = ledger();
            QCOMPARE(balance, balanceBefore + (topUp ? 12.5 : -12.5));
            QCOMPARE(entries, entriesBefore + 1);
            return;
        }
        // The refusal of a typed number is written inside the prompt and not shown as a toast, so
        // the toast list further down holds the one notice about the cancelled authorisation.
        auto* error = named<QLabel>(prompt, QStringLiteral("scanPromptError"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), ::tr(QStringLiteral("typed_card_not_accepted")));
        // The typed number must not have closed the prompt, so the right card could still be
        // presented.
        QCOMPARE(m_stack->topModal(), prompt);
        tap(prompt, QStringLiteral("scanPromptCancel"));
        // The prompt lay over the form, so cancelling it must bring the same form back, not close
        // both.
        QTRY_COMPARE(m_stack->topModal(), form);
        QTRY_COMPARE(toastTexts(),
                     QStringList{::tr(topUp ? QStringLiteral("topup_auth_required")
                                            : QStringLiteral("withdrawal_auth_required"))});
        form->done();
        QVERIFY(!awaitTask(std::move(task)));
        QVERIFY(sent("POST", "/api/membership-cards/topup").isEmpty());
        QVERIFY(sent("POST", "/api/membership-cards/withdraw").isEmpty());
        // Read again from the back office: an empty journal shows that no request was sent, and
        // this shows that no balance or entry changed by another way.
        const auto [balance, entries] = ledger();
        QCOMPARE(balance, balanceBefore);
        QCOMPARE(entries, entriesBefore);
        // The cancelled prompt must have taken its listener away; one left behind would go on
        // receiving cards after the prompt is gone.
        QCOMPARE(RfidNfcService::instance()->listenerCount(), 0);
    }

    // A cashier's new status waits for a supervisor, and a refusal sends nothing. Saved without
    // touching the expiry, the card keeps the very instant the back office gave; a cleared chip
    // goes out as null, the holder before the card.
    void cardStatusNeedsApprovalAndUntouchedExpiryKeepsItsInstant()
    {
        // The role decides whether a new status needs approval, so it is set before the form
        // opens; the manager's case sets the other one.
        m_state->session().roles = {QStringLiteral("cashier")};
        auto task = MembershipActions::editCard(m_host, *m_state, seededCard());
        auto* form = waitForForm<CardEditDialog>();
        QVERIFY(form);
        auto* status = named<ChoiceBox>(form, QStringLiteral("editStatus"));
        QCOMPARE(status->currentText(), QStringLiteral("Active"));
        // Found by the stored word, not by the shown label, so the lookup does not depend on
        // language or on the order of the entries.
        status->setCurrentIndex(status->findData(QStringLiteral("Blocked")));
        tap(form, QStringLiteral("membershipFormConfirm"));
        auto* approval = waitForForm<SupervisorPinDialog>();
        QVERIFY(approval);
        // While the supervisor is asked, the form's own button is off; a second press would
        // otherwise start another save behind the dialog.
        QVERIFY(!named<QPushButton>(form, QStringLiteral("membershipFormConfirm"))->isEnabled());
        // Closed without a PIN, which counts as a refusal: the form returns to the top and can be
        // pressed again.
        approval->done();
        QTRY_COMPARE(m_stack->topModal(), form);
        QTRY_VERIFY(named<QPushButton>(form, QStringLiteral("membershipFormConfirm"))->isEnabled());
        // Neither half may be sent after a refusal: saving the holder alone would leave a partly
        // applied edit.
        QVERIFY(sent("PUT", "/api/membership-cards/1").isEmpty());
        QVERIFY(sent("PUT", "/api/customers/1").isEmpty());

        // Back at the card's own status there is no change left to approve, so the next press
        // saves without the PIN dialog, although the user is still a cashier.
        status->setCurrentIndex(status->findData(QStringLiteral("Active")));
        named<QPushButton>(form, QStringLiteral("chipClear"))->click(); // may lie below the fold
        named<QLineEdit>(form, QStringLiteral("editCode"))->setText(QStringLiteral(" MB-0001 "));
        doublePress(form);
        QVERIFY(awaitTask(std::move(task)));
        // One edit makes two requests, the holder's record and the card's, and the double press
        // must not repeat either.
        const QList<Json> holders = sent("PUT", "/api/customers/1");
        QCOMPARE(holders.size(), 1);
        QCOMPARE(holders[0]["name"], Json("Sophea Lim"));
        QCOMPARE(holders[0]["phone"], Json("012345678"));
        const QList<Json> cards = sent("PUT", "/api/membership-cards/1");
        QCOMPARE(cards.size(), 1);
        // The expiry carries a time of day, 16:59:59 UTC. A form that kept just the date it shows
        // would send midnight and shift the end of the card, so an untouched field has to send
        // back what it was given.
        QCOMPARE(cards[0],
                 (Json{{"cardNumber", "MB-0001"},
                       {"cardChip", nullptr},
                       {"status", "Active"},
                       {"expiresAt", "2030-12-31T16:59:59.000Z"}}));
        QVERIFY(toastTexts().contains(::tr(QStringLiteral("card_customer_updated"))));
    }

    // A manager clears the expiry without being asked; it goes out as null, once.
    void managerClearsTheExpiryWithoutApproval()
    {
        // With this role the cleared expiry must be saved directly; the task ends without anybody
        // answering a PIN dialog.
        m_state->session().roles = {QStringLiteral("manager")};
        auto task = MembershipActions::editCard(m_host, *m_state, seededCard());
        auto* form = waitForForm<CardEditDialog>();
        QVERIFY(form);
        named<QPushButton>(form, QStringLiteral("expiryClear"))->click(); // may lie below the fold
        doublePress(form);
        QVERIFY(awaitTask(std::move(task)));
        QVERIFY(!qobject_cast<SupervisorPinDialog*>(m_stack->topModal()));
        const QList<Json> cards = sent("PUT", "/api/membership-cards/1");
        QCOMPARE(cards.size(), 1);
        QVERIFY(cards[0]["expiresAt"].is_null());
        // The request carries the fields that were not edited as well, so an untouched chip must
        // go out as it was: null here would take the chip off the card.
        QCOMPARE(cards[0]["cardChip"], Json("04A1B2C3"));
    }

    // A card without its holder's name is filled from the holder's record; name and phone are
    // checked before the card code, and nothing is sent while either is missing.
    void editFillsTheHolderAndChecksNameBeforeCode()
    {
        // Customer 2 with no name or phone on the card makes the form look the holder up. The card
        // keeps its id, which is why the card path checked at the end still ends in 1.
        MembershipCard card = seededCard();
        card.customerId = 2;
        card.customerName.reset();
        card.phoneNumber.reset();
        auto task = MembershipActions::editCard(m_host, *m_state, card);
        auto* form = waitForForm<CardEditDialog>();
        QVERIFY(form);
        auto* name = named<QLineEdit>(form, QStringLiteral("editName"));
        // Retried, because the holder's record arrives after the form is already open. The phone
        // is then compared directly, as it comes from the same record.
        QTRY_COMPARE(name->text(), QStringLiteral("Vannak Chea"));
        QCOMPARE(named<QLineEdit>(form, QStringLiteral("editPhone"))->text(), QStringLiteral("098765432"));
        // Code and name are both blank for the first press, so the notice about name and phone
        // shows which check comes first. With the name typed and the phone filled in, the second
        // press gets as far as the code.
        named<QLineEdit>(form, QStringLiteral("editCode"))->setText(QStringLiteral("  "));
        name->setText(QStringLiteral(" "));
        tap(form, QStringLiteral("membershipFormConfirm"));
        QCOMPARE(toastTexts(), QStringList{::tr(QStringLiteral("cust_name_phone_req"))});
        name->setText(QStringLiteral("Vannak"));
        // Without this the first notice would still be in the list and the exact comparison below
        // would fail.
        clearToasts();
        tap(form, QStringLiteral("membershipFormConfirm"));
        QCOMPARE(toastTexts(), QStringList{::tr(QStringLiteral("card_name_code_req_err"))});
        form->done();
        QVERIFY(!awaitTask(std::move(task)));
        QVERIFY(sent("PUT", "/api/customers/2").isEmpty());
        QVERIFY(sent("PUT", "/api/membership-cards/1").isEmpty());
    }

    // The buttons and the title end where the fields end, as far from the border as they start,
    // whether the form scrolls (a paid registration at 768 px) or not.
    void formsKeepToTheirContent_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("khmer");
        QTest::newRow("new customer 1366x768 Khmer") << false << QSize(1366, 768) << true;
        QTest::newRow("paid registration 1366x768 English") << true << QSize(1366, 768) << false;
        QTest::newRow("paid registration 1024x768 Khmer") << true << QSize(1024, 768) << true;
    }
    void formsKeepToTheirContent()
    {
        QFETCH(bool, registration);
        QFETCH(QSize, size);
        QFETCH(bool, khmer);
        const InterfaceLanguage shown(khmer ? QLocale::Khmer : QLocale::English);
        m_stack->resize(size);
        // Compares positions within the form. Checks that fail in here leave this lambda alone, so
        // the form is still closed and its task finished by the caller.
        const auto check = [](QWidget* form, const QString& edgeName) {
            QTest::qWait(50); // posted layout passes, as on screen
            // right() is the last pixel inside a rectangle, hence the "- 1" when the margin is
            // worked out. In a form 500 wide whose scroll area starts at 24, the fields must end
            // at 475, because 500 - 1 - 475 = 24.
            const int edge = placeIn(form, edgeName).right();
            QCOMPARE(placeIn(form, QStringLiteral("membershipFormConfirm")).right(), edge);
            QCOMPARE(form->width() - 1 - edge, placeIn(form, QStringLiteral("membershipFormScroll")).left());
            // The close button may end further in than the fields, but not beyond them.
            QVERIFY(placeIn(form, QStringLiteral("membershipFormClose")).right() <= edge);
        };
        if (registration) {
            auto task = MembershipActions::registerCard(m_host, *m_state);
            auto* form = waitForForm<CardRegistrationDialog>();
            QVERIFY(form);
            // Choosing Paid brings in the deposit and tender, which makes the form its tallest;
            // that is the state in which it may scroll and a scroll bar could push the fields out
            // of line.
            tap(form, QStringLiteral("registrationPaid"));
            check(form, QStringLiteral("registrationPaid"));
            form->done();
            // The answer does not matter here; awaiting the task lets it finish while the stack
            // and the state still exist.
            awaitTask(std::move(task));
        } else {
            auto task = MembershipActions::createCustomer(m_host, *m_state);
            auto* form = waitForForm<NewCustomerDialog>();
            QVERIFY(form);
            check(form, QStringLiteral("customerName"));
            form->done();
            awaitTask(std::move(task));
        }
    }

    void look()
    {
        const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("KIRRALO_SCREENSHOTS names no folder");
        // Two languages, two themes and two sizes make eight rounds of five forms, so 40 pictures.
        // The tag keeps their names apart, for example "km_dark_600".
        for (const QString& language : {QStringLiteral("km"), QStringLiteral("en")}) {
            for (const bool dark : {false, true}) {
                for (const QSize size : {QSize(1366, 768), QSize(600, 900)}) {
                    const InterfaceLanguage shown(language == QLatin1String("km") ? QLocale::Khmer : QLocale::English);
                    m_state->settings().isDarkMode = dark;
                    m_stack->resize(size);
                    const QString tag = language + (dark ? QStringLiteral("_dark_") : QStringLiteral("_light_"))
                        + QString::number(size.width());
                    auto customer = MembershipActions::createCustomer(m_host, *m_state);
                    QVERIFY(waitForForm<NewCustomerDialog>());
                    saveScreenshot(m_stack.get(), QStringLiteral("new_customer_") + tag);
                    // Each form is closed and its task awaited before the next one opens, so a
                    // picture shows one form and the next wait cannot find the old one.
                    m_stack->topModal()->done();
                    awaitTask(std::move(customer));
                    auto registration = MembershipActions::registerCard(m_host, *m_state);
                    auto* form = waitForForm<CardRegistrationDialog>();
                    QVERIFY(form);
                    // The paid state is pictured because it shows the fields that a free
                    // registration does without.
                    tap(form, QStringLiteral("registrationPaid"));
                    saveScreenshot(m_stack.get(), QStringLiteral("registration_") + tag);
                    form->done();
                    awaitTask(std::move(registration));
                    auto topUp = MembershipActions::topUp(m_host, *m_state, seededCard());
                    QVERIFY(waitForForm<CardMovementDialog>());
                    saveScreenshot(m_stack.get(), QStringLiteral("top_up_") + tag);
                    m_stack->topModal()->done();
                    awaitTask(std::move(topUp));
                    // Uses the same dialog type as the top-up before it. Had that one stayed open,
                    // the wait below would accept it and the wrong form would be saved.
                    auto withdrawal = MembershipActions::withdraw(m_host, *m_state, seededCard());
                    QVERIFY(waitForForm<CardMovementDialog>());
                    saveScreenshot(m_stack.get(), QStringLiteral("withdraw_") + tag);
                    m_stack->topModal()->done();
                    awaitTask(std::move(withdrawal));
                    auto edit = MembershipActions::editCard(m_host, *m_state, seededCard());
                    QVERIFY(waitForForm<CardEditDialog>());
                    saveScreenshot(m_stack.get(), QStringLiteral("edit_card_") + tag);
                    m_stack->topModal()->done();
                    awaitTask(std::move(edit));
                }
            }
        }
    }

    // A movement form names the card in its title; the whole number shows, in Khmer too, in the
    // narrowest window.
    void movementTitleShowsTheWholeCardNumber_data() { addTillWindowRows({"km", "en"}); }
    void movementTitleShowsTheWholeCardNumber()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const LookRow row(language, false, size);
        m_state->settings().setLanguage(language);
        m_stack->resize(size);
        // No movement is confirmed in this case, so the verifier is there just because open() asks
        // for one.
        CardTap card;
        for (const CardMovementDialog::Kind kind :
             {CardMovementDialog::Kind::topUp, CardMovementDialog::Kind::withdraw}) {
            auto task = CardMovementDialog::open(m_host, *m_state, kind, seededCard(), card.verifier());
            auto* form = waitForForm<CardMovementDialog>();
            QVERIFY(form);
            QCoreApplication::processEvents();
            auto* title = named<QLabel>(form, QStringLiteral("dialogTitle"));
            QVERIFY(title);
            QVERIFY(title->text().endsWith(QStringLiteral("(MB-0001)")));
            // A wrapping title is whole when its height is enough for the lines it needs at its
            // width; a single-line title when the text is no wider than the label. Checking the
            // text alone would miss a number cut off on screen.
            const bool whole = title->wordWrap()
                ? title->height() >= title->heightForWidth(title->width())
                : title->fontMetrics().horizontalAdvance(title->text()) <= title->width();
            QVERIFY2(whole, qPrintable(title->text()));
            // One picture for each row is enough: the withdrawal's title goes through the same
            // check, but is not saved.
            if (kind == CardMovementDialog::Kind::topUp)
                saveScreenshot(
                    m_stack.get(),
                    QStringLiteral("top-up-title-%1-%2x%3").arg(language).arg(size.width()).arg(size.height()));
            // Closed before the next kind opens, since both are the same dialog type and the next
            // wait would otherwise return this one.
            form->done();
            QVERIFY(!awaitTask(std::move(task)));
        }
    }

    // After an edit or a registration the card dialog shows the card as it was saved: an edit
    // that renames the card finds it under its new number, a new card is selected at once, and
    // no "not found" notice follows a success.
    void cardDialogShowsTheCardJustSaved()
    {
        m_state->session().roles = {QStringLiteral("manager")};
        m_stack->resize(1024, 768);
        MembershipCardDialog::open(m_host, *m_state);
        auto* dialog = waitForForm<MembershipCardDialog>();
        QVERIFY(dialog);
        // The search is called directly and awaited, so the card dialog starts from a found card
        // without going through the search dialog.
        awaitTask(dialog->performSearch(QStringLiteral("MB-0001")));
        QTRY_VERIFY(dialog->selectedCard());
        // Renames the selected card through the edit form and waits until the card dialog shows
        // it. The toasts are cleared first, so the exact list at the end proves one success notice
        // and no other.
        const auto renameTo = [&](const QString& number) {
            clearToasts();
            tap(dialog, QStringLiteral("cardEdit"));
            auto* form = waitForForm<CardEditDialog>();
            QVERIFY(form);
            named<QLineEdit>(form, QStringLiteral("editCode"))->setText(number);
            tap(form, QStringLiteral("membershipFormConfirm"));
            // With no card selected the value reads as an empty string, so the retries go on while
            // the dialog looks the card up again and an empty optional is not opened.
            QTRY_COMPARE_WITH_TIMEOUT(dialog->selectedCard() ? dialog->selectedCard()->cardNumber : QString(), number,
                                      10000);
            // The search text has to follow the new number; with the old one left in it, the next
            // search would look for a number that no card carries any more.
            QCOMPARE(dialog->searchText(), number);
            QCOMPARE(toastTexts(), QStringList{::tr(QStringLiteral("card_customer_updated"))});
        };
        renameTo(QStringLiteral("MB-0777"));
        saveScreenshot(m_stack.get(), QStringLiteral("card-dialog-after-edit"));
        renameTo(QStringLiteral("MB-0001")); // as the other cases know it

        clearToasts();
        tap(dialog, QStringLiteral("cardRegister"));
        auto* form = waitForForm<CardRegistrationDialog>();
        QVERIFY(form);
        auto* customers = named<ChoiceBox>(form, QStringLiteral("registrationCustomer"));
        // The paid and free registrations give cards to entries 1 and 2. Once the first case has
        // added a customer, the last entry lies beyond both and can still be registered.
        customers->setCurrentIndex(customers->count() - 1);
        named<QLineEdit>(form, QStringLiteral("registrationCode"))->setText(QStringLiteral("MB-0321"));
        tap(form, QStringLiteral("membershipFormConfirm"));
        // The new card must become the selected one without a search by the cashier, in place of
        // the card shown before.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->selectedCard() ? dialog->selectedCard()->cardNumber : QString(),
                                  QStringLiteral("MB-0321"), 10000);
        QCOMPARE(dialog->searchText(), QStringLiteral("MB-0321"));
        QVERIFY(toastTexts().value(0).startsWith(::tr(QStringLiteral("card_registered_success"))));
        // Exactly one notice: a failed lookup after the registration would have added a second.
        QCOMPARE(toastTexts().size(), 1);
        saveScreenshot(m_stack.get(), QStringLiteral("card-dialog-after-registration"));
        // The card dialog was opened without a task to await, so closing it is all that ends it.
        dialog->done();
    }
};

KIRRALO_TEST_MAIN(TestMembershipForms)
} // namespace test_membership_forms
#include "test_membership_forms.moc"
