#include "builders.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "root/my_app.h"
#include "screens/sale/pos_screen.h"
#include "screens/shifts/shift_opening_page.h"
#include "services/api_service.h"
#include "services/shown_text.h"
#include "shell/connectivity_service.h"
#include "shell/installation_settings.h"
#include "shell/toast_service.h"
#include "state/catalogue/catalogue.h"
#include "state/load_problems/load_problems.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pending_writes/sale_outbox.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/sale_completion/sale_completion.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"
#include "ui/loading_page.h"
#include "widget_taps.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace test_startup_notices {

// What the cashier meets after a start-up load that could not read the menu, the floors and the
// open shift, through the real root view against the stand-in back office: the notices in the
// cashier's language, and the shift page that offers no new shift but a Retry that the keyboard
// reaches and that reads the open shift again.
namespace {
using Json = nlohmann::ordered_json;

const QString kCashier = QStringLiteral("E001");
// The request limit of the slow back-office case: every read it does not slow comes well within
// it, and every slowed read answers seconds after it.
constexpr int kShortLimitMs = 2000;
constexpr int kSlowReadMs = kShortLimitMs + 2000;

void addLanguageRows()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Khmer") << "kh";
    QTest::newRow("English") << "en";
}
} // namespace

class TestStartupNotices : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.printers = 1}};
    BackofficeFixture& m_backoffice = m_env.backoffice();

    // A terminal bound to the demo tenant's first branch, the cashier signed in,
    // in `language`.
    PosState* signedInState(const QString& language)
    {
        m_env.bindStore({{QStringLiteral("is_logged_in"), PreferenceValue(true)},
                         {QStringLiteral("cashier_id"), PreferenceValue(kCashier)},
                         {QStringLiteral("app_language"), PreferenceValue(language)}});
        auto* state = new PosState(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state->api());
        return state;
    }
    // Requests to the open shift's address since the journal was reset.
    int shiftReads()
    {
        int n = 0;
        for (const Json& entry : m_backoffice.settledJournal())
            if (entry["method"] == "GET" && entry["path"] == "/api/shifts/active/" + kCashier.toStdString())
                ++n;
        return n;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_env.start(&error), qPrintable(error));
        InstallationSettings::setForTesting({{QStringLiteral("environment"), QStringLiteral("prod")},
                                             {QStringLiteral("apiUrl"), m_backoffice.apiUrl()}});
        LoadProblems::setRetrySpacingForTesting(3600000); // only the cashier's Retry reads again here
    }
    void init()
    {
        QVERIFY(m_env.prepare());
        clearToasts();
    }
    void cleanup() { m_env.verifyNothingReopened(); }

    // language × window: the notices and the page as the cashier meets them (pictures under
    // KIRRALO_SCREENSHOTS), then Tab reaches Retry and Space reads the open shift again.
    void menuAndShiftUnread_data() { addTillWindowRows(); }
    void menuAndShiftUnread()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const QString tag = QStringLiteral("%1-%2x%3").arg(language).arg(size.width()).arg(size.height());
        const std::string shiftPath = "/api/shifts/active/" + kCashier.toStdString();
        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"}, {"path", "/api/products/menu"}, {"status", 500}, {"times", -1}}));
        // A gateway's page where the open shift should be: unreadable, so the shift is unknown.
        const std::string page = "<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>";
        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"}, {"path", shiftPath}, {"status", 200}, {"body", page}, {"times", -1}}));
        QVERIFY(m_backoffice.script(Json{{"method", "GET"}, {"path", "/api/floors"}, {"status", 500}, {"times", -1}}));
        // The window has its size before the load ends, as the host gives it.
        PosState* state = signedInState(language);
        MyApp app(state);
        app.resize(size);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QVERIFY(!awaitTask(state->loadInitialData()));
        QVERIFY(state->loadProblems().hasFailed(LoadProblems::Part::menu));
        QVERIFY(state->loadProblems().hasFailed(LoadProblems::Part::activeShift));
        QCOMPARE(app.currentPage(), FirstPage::sale);
        const QString menuNotice = ShownText::withDetail(::tr(QStringLiteral("load_failed_menu")),
                                                         ShownText::message(QStringLiteral("Failed to load products")));
        QTRY_VERIFY2(toastTexts().contains(menuNotice), qPrintable(toastTexts().join(u'|')));
        // The reason is the back office's English text, said in the cashier's language where the
        // table holds it: a Khmer screen shows no English words for the floors.
        const QString floorsHead = ::tr(QStringLiteral("load_failed_floors"));
        const QStringList shown = toastTexts();
        const auto floors =
            std::find_if(shown.begin(), shown.end(), [&](const QString& text) { return text.startsWith(floorsHead); });
        QVERIFY2(floors != shown.end(), qPrintable(shown.join(u'|')));
        if (language == QLatin1String("kh")) {
            static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
            QVERIFY2(!floors->contains(latin), qPrintable(*floors));
            QVERIFY2(!menuNotice.contains(latin), qPrintable(menuNotice));
            // The open shift's unreadable reply: a plain reason on the notice and on the page.
            const QString shiftHead = ::tr(QStringLiteral("load_failed_active_shift"));
            const auto shiftNotice = std::find_if(shown.begin(), shown.end(),
                                                  [&](const QString& text) { return text.startsWith(shiftHead); });
            QVERIFY2(shiftNotice != shown.end(), qPrintable(shown.join(u'|')));
            QVERIFY2(!shiftNotice->contains(latin), qPrintable(*shiftNotice));
        } else
            QCOMPARE(*floors, QStringLiteral("The floors and tables could not be loaded: Failed to load floors"));
        if (!qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QTest::qWait(400); // the notices' entrance, for the picture only
        auto* shiftPage = app.findChild<ShiftOpeningPage*>();
        QVERIFY(shiftPage);
        QTRY_VERIFY(shiftPage->isVisible());
        auto* retry = named<QPushButton>(shiftPage, QStringLiteral("openShiftButton"));
        QVERIFY(retry);
        QCOMPARE(retry->text(), Look::buttonLabel(::tr(QStringLiteral("retry"))));
        saveScreenshot(&app, QStringLiteral("startup_menu_and_shift_unread_") + tag);

        // The keyboard alone: Tab until Retry holds the focus, then Space.
        for (int i = 0; i < 12 && QApplication::focusWidget() != retry; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &app, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), retry);
        saveScreenshot(&app, QStringLiteral("startup_shift_retry_focused_") + tag);
        QVERIFY(m_backoffice.clearScripts());
        QVERIFY(m_backoffice.resetJournal());
        QTest::keyClick(retry, Qt::Key_Space);
        QTRY_VERIFY(!state->loadProblems().hasFailed(LoadProblems::Part::activeShift));
        QCOMPARE(shiftReads(), 1);
        // The back office answers now, with no open shift: the page offers to open one.
        auto* title = named<QLabel>(shiftPage, QStringLiteral("openShiftTitle"));
        QTRY_COMPARE(title->text(), ::tr(QStringLiteral("open_shift")));
    }

    // The terminal stopped between a sale's invoice and its success screen: at the next start the
    // sale screen says, in the cashier's language, that the order was paid and for how much, and
    // Enter prints its receipt. Said once: nothing of it is left to say.
    void aPaidSaleWithoutItsReceiptIsSaidAtStart_data() { addLanguageRows(); }
    void aPaidSaleWithoutItsReceiptIsSaidAtStart()
    {
        QFETCH(QString, language);
        const Json paid{
            {"id", 7},
            {"orderNumber", "ORD-20261217-0007"},
            {"status", "Invoice"},
            {"serviceType", "Takeaway"},
            {"paymentMethod", "Cash"},
            {"cashierId", kCashier.toStdString()},
            {"subTotal", 6.0},
            {"totalAmount", 6.0},
            {"paidAmount", 6.0},
            {"cashReceived", 10.0},
            {"orderItems",
             Json::array({Json{{"productId", 1}, {"productName", "Latte"}, {"quantity", 2}, {"unitPrice", 3.0}}})}};
        SaleOutbox::Entry entry;
        entry.key = QStringLiteral("order-7");
        entry.orderId = 7;
        entry.document = paid;
        entry.saved = true;
        entry.savedOrder = paid;
        entry.receiptOwed = true;
        QVERIFY(SaleOutbox(m_env.storeDir()).put(entry)); // as the stopped terminal left it
        PosState* state = signedInState(language);
        MyApp app(state);
        app.resize(1024, 768);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        awaitTask(state->loadInitialData());
        QCOMPARE(app.currentPage(), FirstPage::sale);
        QWidget* dialog = nullptr;
        QTRY_VERIFY((dialog = app.findChild<QWidget*>(QStringLiteral("unprintedSaleDialog"))) && dialog->isVisible());
        const QString said = ::tr(QStringLiteral("paid_sale_receipt_not_printed"))
                                 .replace(QStringLiteral("{order}"), QStringLiteral("ORD-20261217-0007"))
                                 .replace(QStringLiteral("{amount}"), QStringLiteral("$6.00"));
        const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel* label) { return label->text() == said; }));
        if (language == QLatin1String("en"))
            QCOMPARE(said,
                     QStringLiteral("ORD-20261217-0007 was paid $6.00; its receipt was not printed. Do not take "
                                    "payment again."));
        saveScreenshot(&app, QStringLiteral("startup_paid_sale_unprinted_") + language);

        // One key: the receipt on the Cashier Printer.
        state->settings().printerLocationConfigs = {
            kit::networkPrinter(QStringLiteral("Cashier Printer"), m_env.printer().port())};
        const int jobs = m_env.printer().jobCount();
        QTest::keyClick(dialog, Qt::Key_Return);
        QVERIFY(m_env.printer().waitForJobs(jobs + 1));
        QTRY_VERIFY(!app.findChild<QWidget*>(QStringLiteral("unprintedSaleDialog")));
        QVERIFY(state->saleCompletion().takeUnprintedSales().isEmpty());
        QVERIFY(state->pendingWrites().heldSales().isEmpty());
    }

    // A back office that answers every read after the request limit (shortened here): before the
    // limit runs out the loading page says what the terminal waits for and offers Retry; once the
    // reads gave up it says what got no answer and stays there (a sale screen without its data
    // would only reload and wait again, round after round), and its Retry reads again.
    void slowBackOfficeIsSaidWithRetry_data() { addLanguageRows(); }
    void slowBackOfficeIsSaidWithRetry()
    {
        QFETCH(QString, language);
        const std::string shiftPath = "/api/shifts/active/" + kCashier.toStdString();
        for (const std::string& path :
             {std::string("/api/categories"), std::string("/api/products/menu"), std::string("/api/notepresets"),
              std::string("/api/paymentmethods"), std::string("/api/settings"), std::string("/api/modifiers"),
              std::string("/api/floors"), shiftPath, std::string("/api/shifts"), std::string("/api/promotions")})
            QVERIFY(
                m_backoffice.script(Json{{"method", "GET"}, {"path", path}, {"delayMs", kSlowReadMs}, {"times", -1}}));
        PosState* state = signedInState(language);
        state->api().setTimeouts({.requestMs = kShortLimitMs});
        MyApp app(state);
        app.resize(1024, 768);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));

        // What the page said and offered when the first read gave up.
        std::optional<LoadingPage::Words> saidAtLimit;
        bool retryShownAtLimit = false;
        connect(&state->api(), &ApiService::networkFailure, &app, [&] {
            auto* page = app.findChild<LoadingPage*>();
            if (saidAtLimit || !page)
                return;
            saidAtLimit = page->words();
            retryShownAtLimit = named<QPushButton>(page, QStringLiteral("loadingRetry"))->isVisible();
        });
        QVERIFY(!awaitTask(state->loadInitialData()));
        QVERIFY(saidAtLimit);
        QCOMPARE(saidAtLimit->title, ::tr(QStringLiteral("startup_waiting_title")));
        for (const char* part : {"startup_part_menu", "startup_part_floors", "startup_part_active_shift"})
            QVERIFY2(saidAtLimit->detail.contains(::tr(QLatin1String(part))), qPrintable(saidAtLimit->detail));
        QVERIFY(retryShownAtLimit);

        // The reads gave up: the page says what got no answer, and the terminal is not reloading.
        QCOMPARE(app.currentPage(), FirstPage::loading);
        QVERIFY(!app.findChild<PosScreen*>());
        auto* page = app.findChild<LoadingPage*>();
        QVERIFY(page);
        QCOMPARE(page->words().title, ::tr(QStringLiteral("startup_not_answered_title")));
        QVERIFY2(page->words().detail.contains(::tr(QStringLiteral("startup_part_menu"))),
                 qPrintable(page->words().detail));
        QVERIFY(!page->words().spinning);
        if (language == QLatin1String("kh")) {
            // The cashier's language only: no English part names on a Khmer screen.
            static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
            for (const QString& text : {saidAtLimit->title, saidAtLimit->detail, page->words().title,
                                        page->words().detail, page->words().hint})
                QVERIFY2(!text.contains(latin), qPrintable(text));
        }
        // The host still takes connections: online again, and the page stays for the cashier.
        QVERIFY(awaitTask(ConnectivityService::instance()->checkConnection()));
        QCOMPARE(app.currentPage(), FirstPage::loading);
        auto* retry = named<QPushButton>(page, QStringLiteral("loadingRetry"));
        QVERIFY(retry->isVisible());
        saveScreenshot(&app, QStringLiteral("startup_back_office_not_answered_") + language);

        // The back office answers in time again: Retry reads everything and the sale screen comes.
        QVERIFY(m_backoffice.clearScripts());
        QVERIFY(m_backoffice.resetJournal());
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE(app.currentPage(), FirstPage::sale);
        QVERIFY(state->loadProblems().failedParts().isEmpty());
        QVERIFY(!state->catalogue().products.isEmpty());
        QCOMPARE(shiftReads(), 1);
    }

    // A back office that fails the open shift's read (a server error, not "none open") leaves
    // the shift unknown: the page offers Retry, never a second shift.
    void aServerErrorOnTheOpenShiftIsNoAnswer()
    {
        QVERIFY(m_backoffice.script(Json{{"method", "GET"},
                                         {"path", "/api/shifts/active/" + kCashier.toStdString()},
                                         {"status", 500},
                                         {"times", -1}}));
        PosState* state = signedInState(QStringLiteral("en"));
        MyApp app(state);
        app.resize(1024, 768);
        app.show();
        awaitTask(state->loadInitialData());
        QVERIFY(state->loadProblems().hasFailed(LoadProblems::Part::activeShift));
        auto* shiftPage = app.findChild<ShiftOpeningPage*>();
        QVERIFY(shiftPage);
        QTRY_COMPARE(named<QLabel>(shiftPage, QStringLiteral("openShiftTitle"))->text(),
                     ::tr(QStringLiteral("load_failed_active_shift")));
        QCOMPARE(named<QPushButton>(shiftPage, QStringLiteral("openShiftButton"))->text(),
                 Look::buttonLabel(::tr(QStringLiteral("retry"))));
    }

    // A damaged sale outbox set aside and an open shift answered 500, in the language the cashier
    // chose (read by the same load that reports them): the notices and the shift page speak that
    // language, with no status code or client sentence in English on a Khmer screen.
    void setAsideAndServerErrorInTheChosenLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("Khmer") << "kh";
        QTest::newRow("English") << "en";
    }
    void setAsideAndServerErrorInTheChosenLanguage()
    {
        QFETCH(QString, language);
        QVERIFY(m_backoffice.script(Json{{"method", "GET"},
                                         {"path", "/api/shifts/active/" + kCashier.toStdString()},
                                         {"status", 500},
                                         {"times", -1}}));
        {
            QFile damaged(QDir(m_env.storeDir()).filePath(SaleOutbox::fileName()));
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write("[{\"key\": \"a\", \"docu");
        }
        PosState* state = signedInState(language);
        MyApp app(state);
        app.resize(1024, 768);
        app.show();
        awaitTask(state->loadInitialData());
        const AppLocalizations chosen(language);
        const QString outboxHead = chosen.translate(QStringLiteral("sale_outbox_set_aside")).left(20);
        const QString shiftHead = chosen.translate(QStringLiteral("load_failed_active_shift"));
        const auto bothSaid = [&] {
            const QStringList texts = toastTexts();
            return std::count_if(
                       texts.begin(), texts.end(),
                       [&](const QString& text) { return text.startsWith(outboxHead) || text.startsWith(shiftHead); })
                == 2;
        };
        QTRY_VERIFY2(bothSaid(), qPrintable(toastTexts().join(u'|')));
        const QStringList shown = toastTexts();
        const auto shift =
            std::find_if(shown.begin(), shown.end(), [&](const QString& text) { return text.startsWith(shiftHead); });
        QVERIFY(!shift->contains(QLatin1String("HTTP")));
        if (language == QLatin1String("kh")) {
            static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
            QVERIFY2(!shift->contains(latin), qPrintable(*shift));
        }
        auto* shiftPage = app.findChild<ShiftOpeningPage*>();
        QVERIFY(shiftPage);
        QTRY_COMPARE(named<QLabel>(shiftPage, QStringLiteral("openShiftTitle"))->text(), shiftHead);
    }
};

KIRRALO_TEST_MAIN(TestStartupNotices)
} // namespace test_startup_notices
#include "test_startup_notices.moc"
