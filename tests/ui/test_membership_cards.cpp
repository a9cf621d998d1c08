#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "screens/membership/card_scan_prompts.h"
#include "screens/membership/membership_card_dialog.h"
#include "services/api_service.h"
#include "services/rfid_nfc_service.h"
#include "shell/date_helper.h"
#include "standard_codec.h"
#include "state/pos_state.h"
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
#include <QTemporaryDir>
#include <QtTest>

namespace test_membership_cards {

// The membership card screens as the cashier meets them: the prompts that wait at the card
// reader. Keys go to the window as a reader sends them; time is the test's clock.
namespace {
QDateTime g_now = QDateTime(QDate(2026, 3, 2), QTime(3, 0), Qt::UTC);
void advance(int ms) { g_now = g_now.addMSecs(ms); }

// A reader typing `code` and Enter at the window, as the platform delivers it; `gapMs` apart
// (a person's hand is far slower than a reader's).
void readCard(QWidget* anyWidget, const QString& code, int gapMs = 20)
{
    for (const QChar c : code) {
        advance(gapMs);
        keyAtWindow(anyWidget, c.toUpper().unicode(), QString(c));
    }
    advance(gapMs);
    keyAtWindow(anyWidget, Qt::Key_Return, QStringLiteral("\r"));
}

struct Shown {
    Shown() : state(PosState::Options::quiet(folder.path()))
    {
        state.isLoading = false;
        state.settings().setLanguage(QStringLiteral("en"));
        stack.resize(1366, 768);
        page = new QWidget;
        stack.setPage(page);
        stack.show();
        QCoreApplication::processEvents();
    }
    QWidget* top() const { return stack.topModal(); }
    QTemporaryDir folder;
    PosState state;
    LayerStack stack;
    QWidget* page = nullptr;
};

MembershipCard card012(std::optional<QString> chip = std::nullopt)
{
    MembershipCard card;
    card.id = 7;
    card.cardNumber = QStringLiteral("012");
    card.cardChip = chip;
    return card;
}
} // namespace

class TestMembershipCards : public QObject {
    Q_OBJECT
    IntegrationFixture m_env;
    BackofficeFixture& m_backoffice = m_env.backoffice();

    // The card dialog over a page, against the stand-in back office and its card MB-0001.
    MembershipCardDialog* openDialog(Shown& shown)
    {
        m_backoffice.aim(shown.state.api());
        MembershipCardDialog::open(shown.page, shown.state);
        QCoreApplication::processEvents();
        return qobject_cast<MembershipCardDialog*>(shown.stack.topModal());
    }

private slots:
    void initTestCase()
    {
        ToastService::instance()->setLeaveDurationForTesting(0);
        DateHelper::setClock([] { return g_now; });
        QLocale::setDefault(QLocale(QLocale::English));
    }
    void cleanupTestCase() { DateHelper::resetClock(); }
    void init()
    {
        QVERIFY(m_env.prepare());
        clearToasts();
        RfidNfcService::instance()->resetForTesting();
        advance(10000);
    }
    void cleanup() { m_env.verifyNothingReopened(); }

    // ---- The card-tap prompt -------------------------------------------------------------

    // The first code read ends the prompt; a screen that listened before keeps its registration.
    void tapPromptAnswersTheFirstCode()
    {
        Shown shown;
        RfidNfcService* service = RfidNfcService::instance();
        service->registerModalListener(shown.page); // a screen below that waits for cards too
        auto task = CardScanPrompts::waitForCard(shown.page, shown.state);
        QTRY_VERIFY(shown.top() && shown.top()->objectName() == QLatin1String("cardScanPrompt"));
        QCOMPARE(service->listenerCount(), 2);
        advance(2 * RfidNfcService::muteMs);
        readCard(shown.top(), QStringLiteral("04a1b2c3"));
        readCard(shown.top(), QStringLiteral("99999999"));
        const std::optional<QString> code = awaitTask(std::move(task));
        QCOMPARE(code, std::optional<QString>(QStringLiteral("04a1b2c3")));
        QCOMPARE(service->listenerCount(), 1);
        QTRY_COMPARE(shown.stack.modalCount(), 0);
    }

    // Text that reaches the prompt's own entry without an Enter is taken once it falls quiet;
    // line breaks and blanks alone are never a code.
    void tapPromptTakesQuietEntryText()
    {
        Shown shown;
        auto task = CardScanPrompts::waitForCard(shown.page, shown.state);
        QTRY_VERIFY(shown.top());
        advance(2 * RfidNfcService::muteMs);
        auto* catcher = named<QLineEdit>(shown.top(), QStringLiteral("scanCatcher"));
        catcher->setText(QStringLiteral("\r\n  \n"));
        QTest::qWait(400);
        QCOMPARE(shown.stack.modalCount(), 1);
        catcher->setText(QStringLiteral(" CHIP-77\r\n"));
        const std::optional<QString> code = awaitTask(std::move(task));
        QCOMPARE(code, std::optional<QString>(QStringLiteral("CHIP-77")));
    }

    void tapPromptClosedWithoutACode_data()
    {
        QTest::addColumn<bool>("outside");
        QTest::newRow("cancel") << false;
        QTest::newRow("tap outside") << true;
    }
    void tapPromptClosedWithoutACode()
    {
        QFETCH(bool, outside);
        Shown shown;
        auto task = CardScanPrompts::waitForCard(shown.page, shown.state);
        QTRY_VERIFY(shown.top());
        if (outside)
            QTest::mouseClick(shown.stack.childAt(5, 5), Qt::LeftButton, {}, QPoint(2, 2));
        else
            tap(shown.top(), QStringLiteral("scanPromptCancel"));
        QCOMPARE(awaitTask(std::move(task)), std::optional<QString>());
        QCOMPARE(RfidNfcService::instance()->listenerCount(), 0);
    }

    // ---- The verification before money moves --------------------------------------------

    // Only the card itself: its number or chip, exactly, ignoring case and blanks around it.
    // A code that merely ends like the number (or the number ending like the code) is another card.
    void sameCardIsAnExactMatch_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<std::optional<QString>>("chip");
        QTest::addColumn<bool>("accepted");
        const std::optional<QString> none;
        const std::optional<QString> chip = QStringLiteral("04A1B2C3");
        QTest::newRow("number") << "012" << none << true;
        QTest::newRow("number with blanks") << "  012 " << none << true;
        QTest::newRow("number's tail") << "12" << none << false;
        QTest::newRow("longer code ending in the number") << "AB012" << none << false;
        QTest::newRow("other number") << "13" << none << false;
        QTest::newRow("chip, other case") << " 04a1b2c3 " << chip << true;
        QTest::newRow("chip's tail") << "B2C3" << chip << false;
        QTest::newRow("chip of a card without one") << "04A1B2C3" << none << false;
        QTest::newRow("blank against an empty chip") << "  " << std::optional<QString>(QString()) << false;
    }
    void sameCardIsAnExactMatch()
    {
        QFETCH(QString, code);
        QFETCH(std::optional<QString>, chip);
        QFETCH(bool, accepted);
        QCOMPARE(CardScanPrompts::isSameCard(code, card012(chip)), accepted);
    }

    // A wrong card is named in the modal, which waits for the next tap; the right one ends it.
    void verificationWaitsForTheTargetCard()
    {
        Shown shown;
        auto task = CardScanPrompts::verifyCard(shown.page, shown.state, card012(), QStringLiteral("Top-Up"), 5);
        QTRY_VERIFY(shown.top() && shown.top()->objectName() == QLatin1String("cardVerifyPrompt"));
        QCOMPARE(named<QLabel>(shown.top(), QStringLiteral("scanPromptProse"))->text(),
                 QStringLiteral("Required to authorize Top-Up of $5.00\nTarget Card: 012"));
        advance(2 * RfidNfcService::muteMs);
        readCard(shown.top(), QStringLiteral("AB012"));
        auto* error = named<QLabel>(shown.top(), QStringLiteral("scanPromptError"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Scanned card \"AB012\" does not match target card \"012\""));
        QCOMPARE(shown.stack.modalCount(), 1);
        // A tap outside does not end it.
        QTest::mouseClick(shown.stack.childAt(5, 5), Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(shown.stack.modalCount(), 1);
        readCard(shown.top(), QStringLiteral("012"));
        QVERIFY(awaitTask(std::move(task)));
        QCOMPARE(RfidNfcService::instance()->listenerCount(), 0);
    }

    // The card's own number is printed on it and shown in the prompt: only the card at the reader
    // (a tap, or keys as fast as a reader types) authorises; the same digits typed by hand, at
    // the keyboard or into the prompt's entry, are refused in the prompt, which waits on.
    void verificationTakesOnlyTheCardAtTheReader_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("reader tap") << "tap" << true;
        QTest::newRow("wedge scan") << "scan" << true;
        QTest::newRow("digits typed by hand") << "hand" << false;
        QTest::newRow("number put into the entry") << "entry" << false;
    }
    void verificationTakesOnlyTheCardAtTheReader()
    {
        QFETCH(QString, input);
        QFETCH(bool, accepted);
        Shown shown;
        auto task = CardScanPrompts::verifyCard(shown.page, shown.state, card012(QStringLiteral("04A1B2C3")),
                                                QStringLiteral("Top-Up"), 5);
        QTRY_VERIFY(shown.top() && shown.top()->objectName() == QLatin1String("cardVerifyPrompt"));
        advance(2 * RfidNfcService::muteMs);
        RfidNfcService* service = RfidNfcService::instance();
        if (input == QLatin1String("tap"))
            service->handleHostCall(
                StandardCodec::encodeMethodCall({QStringLiteral("onNfcScanned"), QStringLiteral("04a1b2c3")}));
        else if (input == QLatin1String("scan"))
            readCard(shown.top(), QStringLiteral("012"));
        else if (input == QLatin1String("hand"))
            readCard(shown.top(), QStringLiteral("012"), 300);
        else
            named<QLineEdit>(shown.top(), QStringLiteral("scanCatcher"))
                ->setText(QStringLiteral("012")); // read once quiet
        if (accepted) {
            QVERIFY(awaitTask(std::move(task)));
            return;
        }
        auto* error = named<QLabel>(shown.top(), QStringLiteral("scanPromptError"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("A typed number cannot authorize this. Tap or scan the card itself."));
        QCOMPARE(shown.stack.modalCount(), 1);
        // The refusal leaves the prompt waiting: the card itself still passes.
        readCard(shown.top(), QStringLiteral("04A1B2C3"));
        QVERIFY(awaitTask(std::move(task)));
        QCOMPARE(service->listenerCount(), 0);
    }

    void cancelledVerificationAnswersFalse()
    {
        Shown shown;
        RfidNfcService* service = RfidNfcService::instance();
        service->registerModalListener(shown.page);
        auto task = CardScanPrompts::verifyCard(shown.page, shown.state, card012(QStringLiteral("04A1B2C3")),
                                                QStringLiteral("Withdrawal"), 12.5);
        QTRY_VERIFY(shown.top());
        tap(shown.top(), QStringLiteral("scanPromptCancel"));
        QVERIFY(!awaitTask(std::move(task)));
        QCOMPARE(service->listenerCount(), 1);
    }

    // ---- The card dialog ------------------------------------------------------------------

    // Typed text finds the card through the search dialog: the card panel and its ledger show,
    // and the card dialog's flag stands while it is open.
    void dialogFindsACardByText()
    {
        Shown shown;
        MembershipCardDialog* dialog = openDialog(shown);
        QVERIFY(dialog);
        QVERIFY(RfidNfcService::instance()->isCardDialogOpen());
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("cardsEmpty"))->text(),
                 QStringLiteral("Search by Card #, Phone, or Code to find membership cards"));
        tap(dialog, QStringLiteral("cardSearchOpen"));
        QTRY_VERIFY(shown.top() && shown.top()->objectName() == QLatin1String("cardSearchDialog"));
        named<QLineEdit>(shown.top(), QStringLiteral("cardSearchCustomer"))->setText(QStringLiteral("  sophea "));
        tap(shown.top(), QStringLiteral("cardSearchApply"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->selectedCard().has_value(), 10000);
        QCOMPARE(dialog->searchText(), QStringLiteral("sophea"));
        QCOMPARE(dialog->selectedCard()->cardNumber, QStringLiteral("MB-0001"));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->transactions().isEmpty(), 10000);
        QTRY_COMPARE(named<QLabel>(dialog, QStringLiteral("cardHolder"))->text(),
                     QStringLiteral("Holder: Sophea Lim (012345678)"));
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("cardChip"))->text(), QStringLiteral("Chip: ****B2C3"));
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("historySubtitle"))->text().section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("Opening balance"));
        tap(dialog, QStringLiteral("cardDialogClose"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
        QTRY_VERIFY(!RfidNfcService::instance()->isCardDialogOpen());
    }

    // The ledger's kind and payment method, stored in English, read in the cashier's language.
    void ledgerRowInTheCashiersLanguage()
    {
        const InterfaceLanguage chinese(QLocale::Chinese);
        Shown shown;
        MembershipCardDialog* dialog = openDialog(shown);
        tap(dialog, QStringLiteral("cardSearchOpen"));
        QTRY_VERIFY(shown.top() && shown.top()->objectName() == QLatin1String("cardSearchDialog"));
        named<QLineEdit>(shown.top(), QStringLiteral("cardSearchCustomer"))->setText(QStringLiteral("sophea"));
        tap(shown.top(), QStringLiteral("cardSearchApply"));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->transactions().isEmpty(), 10000);
        const AppLocalizations zh(QStringLiteral("zh"));
        QTRY_COMPARE(named<QLabel>(dialog, QStringLiteral("historyTitle"))->text(),
                     zh.translate(QStringLiteral("registration")) + QStringLiteral(" (")
                         + zh.translate(QStringLiteral("cash")) + QLatin1Char(')'));
        tap(dialog, QStringLiteral("cardDialogClose"));
        QTRY_COMPARE(shown.stack.modalCount(), 0);
    }

    // A tap of the card's chip at the reader finds it; an unknown code names itself in the notice.
    void dialogFindsACardByTap()
    {
        Shown shown;
        MembershipCardDialog* dialog = openDialog(shown);
        tap(dialog, QStringLiteral("cardScan"));
        QTRY_VERIFY(shown.top() && shown.top()->objectName() == QLatin1String("cardScanPrompt"));
        advance(2 * RfidNfcService::muteMs);
        readCard(shown.top(), QStringLiteral("04a1b2c3"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->selectedCard().has_value(), 10000);
        QCOMPARE(dialog->selectedCard()->id, 1);
        QCOMPARE(dialog->searchText(), QStringLiteral("04a1b2c3"));

        tap(dialog, QStringLiteral("cardScan"));
        QTRY_VERIFY(shown.top() && shown.top()->objectName() == QLatin1String("cardScanPrompt"));
        advance(2 * RfidNfcService::muteMs);
        readCard(shown.top(), QStringLiteral("zz404"));
        QTRY_VERIFY_WITH_TIMEOUT(!toastTexts().isEmpty(), 10000);
        QCOMPARE(toastTexts(), QStringList{QStringLiteral("No membership card found for \"zz404\"")});
        QVERIFY(!dialog->selectedCard());
    }

    void look_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("km light wide") << "km" << false << QSize(1366, 768);
        QTest::newRow("en dark wide") << "en" << true << QSize(1366, 768);
        QTest::newRow("km light narrow") << "km" << false << QSize(600, 800);
        QTest::newRow("zh light wide") << "zh" << false << QSize(1366, 768);
        QTest::newRow("zh light 1024") << "zh" << false << QSize(1024, 768);
        QTest::newRow("km light 1024") << "km" << false << QSize(1024, 768);
        QTest::newRow("en light 1024") << "en" << false << QSize(1024, 768);
    }
    // Writes PNGs of the dialog with a card selected when KIRRALO_SCREENSHOTS names a folder.
    void look()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("KIRRALO_SCREENSHOTS not set");
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        Shown shown;
        shown.state.settings().setLanguage(language);
        QLocale::setDefault(QLocale(language == QLatin1String("km")       ? QLocale::Khmer
                                        : language == QLatin1String("zh") ? QLocale::Chinese
                                                                          : QLocale::English));
        shown.state.settings().isDarkMode = dark;
        shown.stack.resize(size);
        MembershipCardDialog* dialog = openDialog(shown);
        awaitTask(dialog->performSearch(QStringLiteral("MB-0001")));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->transactions().isEmpty(), 10000);
        QTest::qWait(50);
        saveScreenshot(
            &shown.stack,
            QStringLiteral("membership_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
        auto verify =
            CardScanPrompts::verifyCard(dialog, shown.state, *dialog->selectedCard(), QStringLiteral("Top-Up"), 5);
        QTRY_VERIFY(shown.top() && shown.top()->objectName() == QLatin1String("cardVerifyPrompt"));
        advance(2 * RfidNfcService::muteMs);
        readCard(shown.top(), QStringLiteral("12"));
        QTRY_VERIFY(named<QLabel>(shown.top(), QStringLiteral("scanPromptError"))->isVisible());
        QTest::qWait(50);
        saveScreenshot(
            &shown.stack,
            QStringLiteral("membership_verify_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
        tap(shown.top(), QStringLiteral("scanPromptCancel"));
        QVERIFY(!awaitTask(std::move(verify)));
    }
};

KIRRALO_TEST_MAIN(TestMembershipCards)
} // namespace test_membership_cards
#include "test_membership_cards.moc"
