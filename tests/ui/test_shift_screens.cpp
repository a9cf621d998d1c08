#include "builders.h"
#include "checkout_seed.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "models/membership_transaction.h"
#include "models/money_format.h"
#include "order_seed.h"
#include "printing/close_shift_report_figures.h"
#include "screens/cart/cart_choice_dialog.h"
#include "screens/shifts/close_shift_dialog.h"
#include "screens/shifts/close_shift_flow.h"
#include "screens/shifts/shift_details_dialog.h"
#include "screens/shifts/shift_opening_page.h"
#include "services/api_service.h"
#include "services/shown_text.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/membership/membership.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "ui/kit/error_box.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"
#include "virtual_printer_fixture.h"
#include "widget_taps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <algorithm>
#include <cmath>

namespace test_shift_screens {

using Json = nlohmann::ordered_json;

namespace {
// The opening page in a window styled as the root view styles it, for a cashier of its own (the
// stand-in keeps open shifts for the whole program).
struct Screen {
    // Declared before the window so that it is destroyed after it: the page inside the window was
    // built on this state.
    PosState state;
    QWidget window;
    ShiftOpeningPage* page = nullptr;

    Screen(const QString& cashierId, QSize size = QSize(1024, 768), bool dark = false)
    {
        // The fields are set before the page is built, so the page starts from this cashier, theme
        // and rate.
        state.session().cashierId = cashierId;
        state.settings().isDarkMode = dark;
        state.profile().active.baseCurrency = CurrencyCode::usd;
        state.profile().active.exchangeRate = 4100;
        const AppTheme& theme = AppTheme::forMode(dark);
        window.setPalette(Look::palette(theme));
        Look::use(theme);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new ShiftOpeningPage(state);
        // Adding the page to the layout makes the window its parent, so the window deletes it and
        // the raw pointer needs no cleanup.
        layout->addWidget(page);
        window.resize(size);
        window.show();
        // Assigning the profile's fields tells no one, so the signal is sent by hand. It comes
        // after show() because a hidden page puts its refresh off until it is shown.
        emit state.profile().changed();
    }
    template <class W>
    W* find(const char* name) const
    {
        // Searches the whole tree under the page. A name that is not there is printed before the
        // null goes back, so the log tells which lookup failed.
        W* widget = page->findChild<W*>(QString::fromLatin1(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }
    QLineEdit* usd() const { return find<QLineEdit>("openingUsdInput"); }
    QLineEdit* khr() const { return find<QLineEdit>("openingKhrInput"); }
    QPushButton* open() const { return find<QPushButton>("openShiftButton"); }
    // Empty while no amount is refused, which is how the tests check that a message has gone.
    QString error() const { return find<ErrorBox>("openingFloatError")->message(); }
    void save(const QString& name)
    {
        // Runs the event loop for a moment so that pending layout and painting are done before the
        // grab. The wait happens even when no folder is set.
        QTest::qWait(30);
        if (const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS"); !folder.isEmpty())
            window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

// The sale screen's stand-in for the close-shift flow: a page in a layer stack, a store with an
// open shift of its own cashier on the stand-in back office and no Cashier Printer.
struct CloseScreen {
    // Declared before the stack, so dialogs still open in the stack when a test ends are destroyed
    // while the state they were given is alive.
    PosState state;
    LayerStack stack;
    // A plain widget is enough here: the flow and the details dialog are only handed it as the
    // place to open from.
    QWidget* page = new QWidget;

    CloseScreen(BackofficeFixture& backoffice, const QString& cashierId, QSize size = QSize(1366, 768),
                bool dark = false)
    {
        // Has to come before openShift() or startFlow(), whose requests go out through this API
        // object.
        backoffice.aim(state.api());
        state.session().cashierId = cashierId;
        // Set here so that a close which signs the cashier out can be seen as a change to false.
        state.session().isLoggedIn = true;
        state.settings().isDarkMode = dark;
        state.settings().printerConnectionType = PrinterKind::none;
        state.profile().active.baseCurrency = CurrencyCode::usd;
        state.profile().active.exchangeRate = 4100;
        emit state.profile().changed();
        const AppTheme& theme = AppTheme::forMode(dark);
        stack.setPalette(Look::palette(theme));
        Look::use(theme);
        stack.setPage(page);
        stack.resize(size);
        stack.show();
    }
    Shift openShift()
    {
        // Every close test starts from this float: $20 and 40,000 riel. At the rate of 4,100 the
        // riel are worth about $9.76, so the drawer starts at about $29.76.
        awaitTask(state.shifts().openShift(20, 40000));
        // Falls back to a default Shift when no shift became active, so a caller that depends on
        // the opening can check the id.
        return state.shifts().activeShift.value_or(Shift{});
    }
    // The awaited task ends once the flow has its first dialog up or has found nothing to show,
    // not when the cashier is finished. The tests therefore look at the top dialog right after
    // this call.
    void startFlow() { awaitTask(CloseShiftFlow::show(page, state)); }
    template <class T>
    T* top() const
    {
        // Gives null both when no dialog is open and when the top one is of another type, so one
        // QVERIFY on the result checks presence and type together.
        return qobject_cast<T*>(stack.topModal());
    }
    QLineEdit* input(const char* name) { return named<QLineEdit>(&stack, QString::fromLatin1(name)); }
};
void retype(QLineEdit* input, const QString& text)
{
    // Uses key events instead of setText(), so the entry's filter and its reactions to editing
    // take part. The old text is selected and deleted first, otherwise typing 12.5 behind the
    // initial 0 would give 012.5.
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, text);
}
} // namespace

// The shift's two ends: the page that opens a cash shift (what it reads from the two amounts,
// what it sends to the stand-in back office, how it lays out the currencies) and the close-shift
// flow with its form, its refusals and the report it prints.
class TestShiftScreens : public QObject {
    Q_OBJECT
    // The stand-in back office, and a virtual printer serving the Cashier Printer.
    IntegrationFixture m_env{IntegrationOptions{.printers = 1}};
    // Both references are bound from m_env while the object is being constructed, so m_env has to
    // stay declared above them.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    VirtualPrinterFixture& m_printer = m_env.printer();

    // The parsed bodies of the requests that open a shift, in journal order. The path is matched
    // whole, so a close, which goes to /api/shifts/<id>/close, is not counted. Tests compare the
    // size with fixed numbers, so the journal has to start empty for each data row.
    QList<Json> shiftPosts()
    {
        QList<Json> posts;
        for (const Json& entry : m_backoffice.settledJournal())
            if (entry["method"] == "POST" && entry["path"] == "/api/shifts")
                posts.append(Json::parse(entry["body"].get<std::string>()));
        return posts;
    }

private slots:
    // Qt Test runs this before each test function and again before each data row, and a failed
    // check here keeps that row from running.
    void init() { QVERIFY(m_env.prepare()); }
    void cleanup() { m_env.verifyNothingReopened(); }

    // The rows fall into three groups. A finite number of zero or more is taken as it is, text
    // that is no number counts as 0 without an error, and a negative or non-finite amount gives 0
    // together with the key of its message.
    void amountReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("errorKey");
        // A null string as the error key means that the amount is accepted.
        const QString none;
        const QString negative = QStringLiteral("opening_float_negative");
        const QString invalid = QStringLiteral("opening_float_invalid");
        QTest::newRow("decimal") << "12.5" << 12.5 << none;
        QTest::newRow("whole riel") << "40000" << 40000.0 << none;
        QTest::newRow("leading point") << ".5" << 0.5 << none;
        QTest::newRow("trailing point") << "3." << 3.0 << none;
        QTest::newRow("spaces around") << " 7 " << 7.0 << none;
        QTest::newRow("exponent") << "1e3" << 1000.0 << none;
        QTest::newRow("empty") << "" << 0.0 << none;
        QTest::newRow("letters") << "abc" << 0.0 << none;
        QTest::newRow("two points") << "1.2.3" << 0.0 << none;
        // Grouping is not understood: the text is read as 0 and not as 1000.
        QTest::newRow("grouped") << "1,000" << 0.0 << none;
        QTest::newRow("negative zero") << "-0" << 0.0 << none;
        QTest::newRow("negative") << "-5" << 0.0 << negative;
        QTest::newRow("negative fraction") << "-0.01" << 0.0 << negative;
        QTest::newRow("infinity") << "inf" << 0.0 << invalid;
        QTest::newRow("not a number") << "nan" << 0.0 << invalid;
        QTest::newRow("too large") << "1e999" << 0.0 << invalid;
        // Negative and beyond the range of a double at once. The expected key is the invalid one,
        // so being finite is judged before the sign.
        QTest::newRow("too large negative") << "-1e999" << 0.0 << invalid;
    }
    void amountReading()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(QString, errorKey);
        const ShiftOpeningPage::Reading reading = ShiftOpeningPage::readAmount(text);
        QCOMPARE(reading.errorKey, errorKey);
        QCOMPARE(reading.value, value);
        // The comparison above takes -0.0 and 0.0 as equal, so the sign needs a check of its own.
        // The "-0" row is the one that depends on it.
        QVERIFY(!std::signbit(reading.value)); // never "-0.0" on the wire
    }

    // Holds the back office's answer back, tries to send a second time with the mouse and with the
    // Return key, and expects a single request in the journal.
    void openSendsWhatWasTypedOnceWhileItRuns()
    {
        const InterfaceLanguage english(QLocale::English);
        Screen screen(QStringLiteral("ui_open"));
        m_backoffice.aim(screen.state.api());
        QCOMPARE(screen.usd()->text(), QStringLiteral("0"));
        QCOMPARE(screen.khr()->text(), QStringLiteral("0"));
        retype(screen.usd(), QStringLiteral("12.5"));
        QCOMPARE(screen.usd()->text(), QStringLiteral("12.5"));
        screen.khr()->setText(QStringLiteral("abc")); // past the entry's filter: still read as 0
        // The 400 ms delay keeps the request under way long enough to see the busy state and to
        // try again. Without it the answer could arrive before those checks. It must be scripted
        // before the click.
        QVERIFY(m_backoffice.script({{"method", "POST"}, {"path", "/api/shifts"}, {"delayMs", 400}}));

        QTest::mouseClick(screen.open(), Qt::LeftButton);
        // Checked without running the event loop after the click, so the busy state has to be set
        // in the click itself.
        QVERIFY(screen.state.shifts().isOpeningShift());
        QVERIFY(!screen.open()->isEnabled());
        QVERIFY(screen.find<QWidget>("openShiftSpinner")->isVisible());
        screen.save(QStringLiteral("shift-open-busy"));
        QTest::mouseClick(screen.open(), Qt::LeftButton);
        QTest::keyClick(screen.usd(), Qt::Key_Return);
        // Keeps the event loop running until the delayed answer has arrived. Only then may the
        // button be usable again.
        QTRY_VERIFY(screen.state.shifts().activeShift.has_value());
        QVERIFY(screen.open()->isEnabled());

        const QList<Json> posts = shiftPosts();
        QCOMPARE(posts.size(), 1);
        // Objects of ordered_json compare equal only when their keys come in the same order, so
        // this fixes the order of the fields as well as their values. The riel text "abc" goes out
        // as 0.
        QCOMPARE(posts[0], (Json{{"cashierId", "ui_open"}, {"openingBalance", 12.5}, {"openingBalanceKhr", 0.0}}));
        QVERIFY(posts[0]["openingBalanceKhr"].is_number());
        // What was typed stays for as long as the page lives.
        QCOMPARE(screen.usd()->text(), QStringLiteral("12.5"));
        QCOMPARE(screen.khr()->text(), QStringLiteral("abc"));
    }

    // Each row puts a bad amount into one of the two fields and leaves the other at 0, so either
    // field alone must be able to stop the opening.
    void refusedAmountShowsWhyAndSendsNothing_data()
    {
        QTest::addColumn<bool>("inDollars");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("negative dollars") << true << "-5"
                                          << "The starting cash cannot be negative.";
        QTest::newRow("negative riel") << false << "-20000"
                                       << "The starting cash cannot be negative.";
        QTest::newRow("endless riel") << false << "1e999"
                                      << "Enter a valid starting cash amount.";
    }
    void refusedAmountShowsWhyAndSendsNothing()
    {
        QFETCH(bool, inDollars);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        const InterfaceLanguage english(QLocale::English);
        Screen screen(QStringLiteral("ui_refused_")
                      + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        m_backoffice.aim(screen.state.api());
        QLineEdit* input = inDollars ? screen.usd() : screen.khr();
        // Set directly, since typing would pass through the entry's filter and might not leave
        // this text in the field.
        input->setText(typed);
        // Taken while no message shows, to compare with the position after the refusal.
        const QRect buttonBefore = screen.open()->geometry();
        QCOMPARE(screen.error(), QString());

        QTest::mouseClick(screen.open(), Qt::LeftButton);
        QCOMPARE(screen.error(), shown);
        // The refusal is complete when the click returns: no request is running and none was sent.
        QVERIFY(!screen.state.shifts().isOpeningShift());
        QCOMPARE(screen.open()->geometry(), buttonBefore); // the message does not push the button
        QVERIFY(shiftPosts().isEmpty());

        // Mending the amount takes the message away; then the shift opens.
        retype(input, QStringLiteral("5"));
        // Editing alone clears the message, before the button is pressed again.
        QCOMPARE(screen.error(), QString());
        QTest::mouseClick(screen.open(), Qt::LeftButton);
        QTRY_VERIFY(screen.state.shifts().activeShift.has_value());
        QCOMPARE(shiftPosts().size(), 1);
    }

    // Only a dollar base puts dollars first. The THB row shows that a base other than the two
    // known ones gets the riel layout.
    void baseCurrencyComesFirst_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("dollarFirst");
        QTest::newRow("dollar base") << "USD" << true;
        QTest::newRow("riel base") << "KHR" << false;
        QTest::newRow("other base counts as riel") << "THB" << false;
    }
    void baseCurrencyComesFirst()
    {
        QFETCH(QString, base);
        QFETCH(bool, dollarFirst);
        const InterfaceLanguage english(QLocale::English);
        Screen screen(QStringLiteral("ui_layout"));
        screen.state.profile().active.baseCurrency = baseCurrencyOf(base);
        // The symbols are set here so that the checks below do not depend on the profile's
        // defaults.
        screen.state.profile().khrFormat.symbol = QStringLiteral("៛");
        screen.state.profile().usdFormat.symbol = QStringLiteral("$");
        emit screen.state.profile().changed();
        // One turn of the event loop lets the layout move the fields before their positions are
        // read.
        QTest::qWait(0);
        // Both positions are mapped to the page, because positions within different parent widgets
        // could not be compared.
        const int usdX = screen.usd()->mapTo(screen.page, QPoint()).x();
        const int khrX = screen.khr()->mapTo(screen.page, QPoint()).x();
        QCOMPARE(usdX < khrX, dollarFirst);
        // Same height: the fields stand side by side in either order and do not wrap.
        QCOMPARE(screen.usd()->mapTo(screen.page, QPoint()).y(), screen.khr()->mapTo(screen.page, QPoint()).y());
        const auto badge = [](QLineEdit* input) {
            return input->findChild<QLabel*>(QStringLiteral("amountBadge"))->text();
        };
        const auto symbol = [](QLineEdit* input) {
            return input->findChild<QLabel*>(QStringLiteral("amountSymbol"))->text();
        };
        QCOMPARE(badge(screen.usd()), QStringLiteral("USD"));
        QCOMPARE(badge(screen.khr()), QStringLiteral("KHR"));
        QCOMPARE(symbol(screen.usd()), QStringLiteral("$"));
        QCOMPARE(symbol(screen.khr()), QStringLiteral("៛"));
        // The rate always reads dollars to riel.
        QCOMPARE(screen.find<QLabel>("exchangeRateText")->text(), QStringLiteral("Exchange Rate: 1 USD = 4100 KHR"));
    }

    // The rate is shown rounded to whole riel, so 4012.6 reads 4013. Zero and negative rates hide
    // the whole line.
    void exchangeLineOnlyWithARate_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("shown");
        QTest::newRow("rate") << 4012.6 << "Exchange Rate: 1 USD = 4013 KHR";
        QTest::newRow("zero") << 0.0 << "";
        QTest::newRow("below zero") << -1.0 << "";
    }
    void exchangeLineOnlyWithARate()
    {
        QFETCH(double, rate);
        QFETCH(QString, shown);
        const InterfaceLanguage english(QLocale::English);
        Screen screen(QStringLiteral("ui_rate"));
        screen.state.profile().active.exchangeRate = rate;
        emit screen.state.profile().changed();
        QWidget* line = screen.find<QWidget>("exchangeRateLine");
        QCOMPARE(line->isVisible(), !shown.isEmpty());
        if (!shown.isEmpty())
            QCOMPARE(screen.find<QLabel>("exchangeRateText")->text(), shown);
        // A missing rate does not stop the cashier from opening a shift.
        QVERIFY(screen.open()->isVisible() && screen.open()->isEnabled());
    }

    void pageShowsTheCashierAndFollowsTheLanguage()
    {
        const InterfaceLanguage khmer(QLocale::Khmer);
        Screen screen(QStringLiteral("ui_cashier"));
        QCOMPARE(screen.find<QLineEdit>("cashierField")->text(), QStringLiteral("ui_cashier"));
        QVERIFY(screen.find<QLineEdit>("cashierField")->isReadOnly());
        QCOMPARE(screen.open()->text(), ::tr(QStringLiteral("open_shift")));
        // Puts a message on the page in Khmer, so that the language switch below has one to
        // translate.
        screen.usd()->setText(QStringLiteral("-1"));
        QTest::mouseClick(screen.open(), Qt::LeftButton);
        QCOMPARE(screen.error(), ::tr(QStringLiteral("opening_float_negative")));

        const InterfaceLanguage english(QLocale::English);
        // Makes the page translate itself again. The message already showing must change too
        // without another click, so the page needs to remember which error it shows and not just
        // the finished sentence.
        screen.state.settings().setLanguage(QStringLiteral("en"));
        QCOMPARE(screen.open()->text(), QStringLiteral("Open Shift"));
        QCOMPARE(screen.find<QLabel>("startingCashLabel")->text(), QStringLiteral("STARTING CASH"));
        QCOMPARE(screen.error(), QStringLiteral("The starting cash cannot be negative."));
        screen.state.session().cashierId = QStringLiteral("other");
        // The session's field was written directly, so the page learns of the new cashier only
        // through this signal.
        emit screen.state.session().changed();
        QCOMPARE(screen.find<QLineEdit>("cashierField")->text(), QStringLiteral("other"));
    }

    // A hidden page does not follow the profile. The line still counts as visible after the rate
    // has dropped to 0, and showing the page brings it up to date.
    void hiddenPageCatchesUpWhenShown()
    {
        const InterfaceLanguage english(QLocale::English);
        Screen screen(QStringLiteral("ui_hidden"));
        screen.page->hide();
        screen.state.profile().active.exchangeRate = 0;
        emit screen.state.profile().changed();
        // isVisible() would be false for everything inside a hidden page. isVisibleTo() tells
        // whether the line would show if the page did.
        QVERIFY(screen.find<QWidget>("exchangeRateLine")->isVisibleTo(screen.page));
        screen.page->show();
        QVERIFY(!screen.find<QWidget>("exchangeRateLine")->isVisibleTo(screen.page));
    }

    void logoutSignsTheCashierOut()
    {
        Screen screen(QStringLiteral("ui_logout"));
        // The Screen constructor does not log in, so without this the check after the click would
        // hold from the start.
        screen.state.session().isLoggedIn = true;
        QTest::mouseClick(screen.find<QPushButton>("logoutSwitchUserButton"), Qt::LeftButton);
        QTRY_VERIFY(!screen.state.session().isLoggedIn);
        QVERIFY(shiftPosts().isEmpty());
    }

    // Orders of the shift that wait for payment refuse the close: the count, the first five.
    void unclearedOrdersRefuseTheClose()
    {
        const InterfaceLanguage khmer(QLocale::Khmer);
        CloseScreen screen(m_backoffice, QStringLiteral("ui_close_refused"));
        const Shift shift = screen.openShift();
        Json orders = Json::array();
        // Gives orders 901 to 907, with odd ones Pending and even ones Billing. All carry the id
        // of the open shift, so they count against its close.
        for (int i = 1; i <= 7; ++i)
            orders.push_back(Json{{"id", 900 + i},
                                  {"orderNumber", "P-" + std::to_string(i)},
                                  {"serviceType", "Takeaway"},
                                  {"status", i % 2 ? "Pending" : "Billing"},
                                  {"shiftId", shift.id}});
        // The first order loses its number and its service type to show what stands in for them:
        // the id with a # and "Walk-in", which gives "#901 (Walk-in)".
        orders[0].erase("orderNumber");
        orders[0].erase("serviceType");
        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", orders.dump()}, {"times", -1}}));
        screen.startFlow();

        auto* refusal = screen.top<UnclearedOrdersDialog>();
        QVERIFY(refusal);
        // The text gives the full count of 7 while the list below it stops at 5.
        QVERIFY(named<QLabel>(refusal, QStringLiteral("unclearedText"))->text().contains(QLatin1Char('7')));
        const QList<QLabel*> lines = refusal->findChildren<QLabel*>(QStringLiteral("unclearedOrder"));
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.first()->text(), QStringLiteral("#901 (Walk-in)"));
        QCOMPARE(lines.at(1)->text(), QStringLiteral("P-2 (Takeaway)"));
        // The back office's status words in the cashier's language.
        const QList<QLabel*> statuses = refusal->findChildren<QLabel*>(QStringLiteral("unclearedStatus"));
        QCOMPARE(statuses.size(), 5);
        QCOMPARE(statuses.first()->text(), ::tr(QStringLiteral("status_pending")));
        QCOMPARE(statuses.at(1)->text(), ::tr(QStringLiteral("status_billing")));
        saveScreenshot(&screen.stack, QStringLiteral("close-shift-refused"));
        tap(refusal, QStringLiteral("unclearedConfirm"));
        QTRY_COMPARE(screen.stack.modalCount(), 0);
        // Confirming the refusal only dismisses it, and the shift stays open.
        QVERIFY(screen.state.shifts().activeShift.has_value());
        awaitTask(screen.state.api().closeShift(shift.id, std::nullopt, 0, 0));
    }

    // No shift open: only the wait shows, and it ends.
    void noOpenShiftShowsNothing()
    {
        // openShift() is not called, so this cashier has no shift to close.
        CloseScreen screen(m_backoffice, QStringLiteral("ui_close_none"));
        screen.startFlow();
        QCOMPARE(screen.stack.modalCount(), 0);
    }

    // Counted cash that is no number of zero or more is refused in the form; the language choice
    // can be cancelled; the close sends what was typed and signs the cashier out.
    void closeSendsTheCountAndSignsOut()
    {
        CloseScreen screen(m_backoffice, QStringLiteral("ui_close_ok"));
        const Shift shift = screen.openShift();
        // An empty order list leaves nothing waiting for payment, so the flow goes on to the form.
        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", "[]"}, {"times", -1}}));
        screen.startFlow();
        auto* form = screen.top<CloseShiftDialog>();
        QVERIFY(form);
        QCOMPARE(form->shift(), shift);
        QCOMPARE(screen.input("countedUsdInput")->text(), QStringLiteral("0"));

        // Stricter than the opening page: there an empty field or letters count as 0, here they
        // are refused, so a count nobody entered is not sent as an empty drawer.
        for (const QString& bad : {QStringLiteral("-5"), QString(), QStringLiteral("abc")}) {
            screen.input("countedUsdInput")->setText(bad);
            tap(form, QStringLiteral("closeShiftConfirm"));
            QCOMPARE(named<ErrorBox>(form, QStringLiteral("closeShiftError"))->message(),
                     ::tr(QStringLiteral("counted_cash_invalid")));
            // Still only the form: a bad count does not get as far as the language choice.
            QCOMPARE(screen.stack.modalCount(), 1);
        }
        retype(screen.input("countedUsdInput"), QStringLiteral("12.5"));
        retype(screen.input("countedKhrInput"), QStringLiteral("4100"));
        QVERIFY(named<ErrorBox>(form, QStringLiteral("closeShiftError"))->message().isEmpty());
        const MoneyFormat money = screen.state.money();
        // Each field shows its amount in the other currency: $12.50 at 4,100 is 51,250 riel, and
        // 4,100 riel is $1.
        QCOMPARE(named<QLabel>(form, QStringLiteral("countedUsdConverted"))->text(),
                 QStringLiteral("≈ ") + money.formatSecondaryPrice(12.5 * 4100));
        QCOMPARE(named<QLabel>(form, QStringLiteral("countedKhrConverted"))->text(),
                 QStringLiteral("≈ ") + money.formatPrice(1));
        // The space at the end is deliberate. The body checked below expects it, so notes are sent
        // untrimmed.
        named<QLineEdit>(form, QStringLiteral("closingNotesInput"))->setText(QStringLiteral("short by a coin "));

        tap(form, QStringLiteral("closeShiftConfirm"));
        QTRY_VERIFY(screen.top<CartChoiceDialog>());
        tap(screen.top<CartChoiceDialog>(), QStringLiteral("cancel"));
        // Cancelling the language choice leads back to the same form with the shift still open.
        // The second confirm below works with the fields as they were left.
        QTRY_COMPARE(screen.stack.topModal(), form);
        QVERIFY(screen.state.shifts().activeShift.has_value());

        tap(form, QStringLiteral("closeShiftConfirm"));
        QTRY_VERIFY(screen.top<CartChoiceDialog>());
        tap(screen.top<CartChoiceDialog>(), QStringLiteral("en"));
        // The sign-out is the last visible effect of a successful close, so waiting for it covers
        // the request as well.
        QTRY_VERIFY(!screen.state.session().isLoggedIn);
        QTRY_COMPARE(screen.stack.modalCount(), 0);
        QVERIFY(!screen.state.shifts().activeShift);
        // Stays null when no close request was made, and then the comparison below fails.
        Json body;
        for (const Json& entry : m_backoffice.settledJournal())
            if (entry["path"] == QStringLiteral("/api/shifts/%1/close").arg(shift.id).toStdString())
                body = Json::parse(entry["body"].get<std::string>());
        QCOMPARE(body, (Json{{"closingBalance", 12.5}, {"closingBalanceKhr", 4100.0}, {"notes", "short by a coin "}}));
    }

    // The form expects this shift's own card cash on top of the float and the cash sales, shown
    // on a row of its own; another cashier's top-up in the same hours went into another drawer.
    void closeFormCountsOnlyThisShiftsCardCash()
    {
        const InterfaceLanguage english(QLocale::English);
        CloseScreen screen(m_backoffice, QStringLiteral("ui_close_cards"));
        const Shift shift = screen.openShift();
        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", "[]"}, {"times", -1}}));
        CardMovement movement;
        movement.cardNumber = QStringLiteral("MB-0001");
        movement.amount = 5;
        movement.paymentMethod = QStringLiteral("Cash");
        // Goes through the membership state, which books the $5 as the signed-in cashier's.
        awaitTask(screen.state.membership().topUp(movement));
        movement.amount = 10;
        // The same movement is used again, now $10 in another person's name, and sent straight
        // through the API. It falls within the shift's hours but must not be counted in this
        // drawer.
        movement.operationBy = QStringLiteral("ui_close_manager");
        awaitTask(screen.state.api().topUpMembershipCard(movement));

        screen.startFlow();
        auto* form = screen.top<CloseShiftDialog>();
        QVERIFY(form);
        // Finds a row by name and reads the value label in it. A missing row gives an empty text,
        // so the test fails on a comparison and does not crash.
        const auto value = [&](const char* row) {
            QWidget* found = named(form, QString::fromLatin1(row));
            return found ? named<QLabel>(found, "shiftDetailValue")->text() : QString();
        };
        const MoneyFormat money = screen.state.money();
        QCOMPARE(value("saleCashRow"), money.formatPrice(0));
        QCOMPARE(value("membershipCashRow"), money.formatPrice(5));
        // $20 and 40,000 riel at 4,100, no cash sales, and the $5 top-up.
        QVERIFY2(value("expectedCashRow").startsWith(money.formatPrice(20 + 40000.0 / 4100 + 5) + " ~ "),
                 qPrintable(value("expectedCashRow")));
        form->done();
        awaitTask(screen.state.api().closeShift(shift.id, std::nullopt, 0, 0));
    }

    // The cashier's own $6 top-up, which the back office names them for, has an anonymous twin
    // there (a $6 cash top-up naming no one): it counts once. The close form, the paper printed
    // from the back office's records and the closed shift's details expect one amount.
    void oneExpectedCashOnFormPaperAndDetails()
    {
        const InterfaceLanguage english(QLocale::English);
        const QString cashier = QStringLiteral("ui_close_twin");
        CloseScreen screen(m_backoffice, cashier);
        PosState& state = screen.state;
        QVERIFY(screen.openShift().id > 0);
        state.order().presetServiceType(ServiceType::takeaway);
        // Without tax the one line of $3.30 is the whole total.
        state.settings().enableTax = false;
        kit::seed(state.order()).items = {kit::addedLine(1, QStringLiteral("Iced Tea"), 3.3, 1)};
        // $5 handed over for $3.30. The sale must count as 3.30 in the drawer, not 5, since the
        // change goes back to the customer.
        kit::seed(state.checkout()).cashReceived = 5;
        QVERIFY(awaitTask(state.saleCompletion().finalizePayment()).completed);
        CardMovement movement;
        movement.cardNumber = QStringLiteral("MB-0001");
        movement.amount = 6;
        movement.paymentMethod = QStringLiteral("Cash");
        // The same $6 movement is sent twice, first as the cashier's own and then with no name.
        // Only the first may count in the drawer.
        awaitTask(state.membership().topUp(movement));
        awaitTask(state.api().topUpMembershipCard(movement)); // names no one
        // The paper on a printer of its own; the sale's receipt went nowhere.
        state.settings().printerLocationConfigs = {
            kit::networkPrinter(QStringLiteral("Cashier Printer"), m_printer.port())};

        // Holds the time still, so that the report printed during the close and the one rebuilt
        // below carry the same end time and can be compared byte for byte.
        const FixedClock clock(QDateTime::currentDateTimeUtc()); // the paper's end time, printed and rebuilt
        screen.startFlow();
        auto* form = screen.top<CloseShiftDialog>();
        QVERIFY(form);
        // Copied, because the form is gone once the close succeeds and the figures below still
        // need the shift.
        const Shift shown = form->shift();
        QCOMPARE(shown.cashSales, 3.3);
        const MoneyFormat money = state.money();
        const auto value = [](QWidget* root, const QString& row) {
            QWidget* found = named(root, row);
            return found ? named<QLabel>(found, "shiftDetailValue")->text() : QString();
        };
        // $20 and 40,000 riel at 4,100, the $3.30 sale and the $6 top-up, once.
        const QString expected = money.formatPrice(20 + 40000.0 / 4100 + 3.3 + 6);
        QCOMPARE(value(form, QStringLiteral("membershipCashRow")), money.formatPrice(6));
        QVERIFY2(value(form, QStringLiteral("expectedCashRow")).startsWith(expected + QStringLiteral(" ~ ")),
                 qPrintable(value(form, QStringLiteral("expectedCashRow"))));

        // Counted short by a dollar.
        const double countedUsd = 28.3;
        retype(screen.input("countedUsdInput"), QStringLiteral("28.30"));
        retype(screen.input("countedKhrInput"), QStringLiteral("40000"));
        // Read before the close, so the report can be awaited and picked out as the next job.
        const int jobs = m_printer.jobCount();
        tap(form, QStringLiteral("closeShiftConfirm"));
        QTRY_VERIFY(screen.top<CartChoiceDialog>());
        tap(screen.top<CartChoiceDialog>(), QStringLiteral("en"));
        QTRY_VERIFY(!state.session().isLoggedIn);
        QVERIFY(m_printer.waitForJobs(jobs + 1));

        // The paper as printed, from the shift's orders and its own movements at the back office.
        state.session().cashierId = cashier; // signed in again
        QList<Json> orders;
        const Json stored = m_backoffice.data();
        for (const Json& order : stored["orders"])
            if (order.value("shiftId", Json()) == shown.id)
                orders << order;
        const QList<MembershipTransaction> own = awaitTask(state.shifts().readShiftMovements(shown));
        const CloseShiftFigures paper =
            state.shifts().closeShiftFigures(shown, orders, own, countedUsd, 40000, QStringLiteral("en"));
        // One top-up, though two of $6 were booked: the anonymous twin is left out of the paper
        // too.
        QCOMPARE(paper.topUp.count, 1);
        // Amounts are compared as formatted text, so tiny rounding differences between sums of
        // doubles do not matter.
        QCOMPARE(money.formatPrice(paper.expectedCash), expected);
        QCOMPARE(money.formatPrice(paper.difference), money.formatPrice(-1));
        // Builds the report again from the same inputs and compares it with the bytes the printer
        // received, so the figures checked above are those on the paper.
        QVERIFY2(m_printer.bytes(jobs + 1)
                     == state.shifts().generateCloseShiftReportBytes(shown, orders, QStringLiteral("en"), false, own,
                                                                     countedUsd, 40000),
                 "the report printed is not the one of these figures");

        // The closed shift's details, as the shift history lists it.
        awaitTask(state.shifts().refreshShiftHistory());
        // The history may hold other closed shifts, so this one is looked up by id, and the result
        // is checked before it is used.
        const auto closed = std::find_if(state.shifts().closedShifts.cbegin(), state.shifts().closedShifts.cend(),
                                         [&](const Shift& s) { return s.id == shown.id; });
        QVERIFY(closed != state.shifts().closedShifts.cend());
        ShiftDetailsDialog::show(screen.page, state, *closed);
        QTRY_VERIFY(screen.stack.topModal()
                    && screen.stack.topModal()->objectName() == QLatin1String("shiftDetailsDialog"));
        QWidget* details = screen.stack.topModal();
        // The details work from the shift as listed in the history and must arrive at the same
        // top-up, expected cash and difference as the form and the paper.
        QCOMPARE(value(details, QStringLiteral("shiftDetail_membership_card_cash")), money.formatPrice(6));
        QCOMPARE(value(details, QStringLiteral("shiftDetail_expected_cash")), expected);
        QCOMPARE(value(details, QStringLiteral("shiftDetail_difference")), money.formatPrice(-1));
        qobject_cast<ModalDialog*>(details)->done();
    }

    // On a tall window the form shows every field at once; a low one scrolls its section and
    // keeps the buttons in view.
    void closeFormFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << false;
        QTest::newRow("1366x768") << QSize(1366, 768) << true;
    }
    void closeFormFitsTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(bool, scrolls);
        CloseScreen screen(m_backoffice, QStringLiteral("ui_close_fits"), size);
        const Shift shift = screen.openShift();
        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", "[]"}, {"times", -1}}));
        screen.startFlow();
        auto* form = screen.top<CloseShiftDialog>();
        QVERIFY(form);
        // Lets the layout settle first, since the scroll bar's range is known only after the form
        // has its final size.
        QCoreApplication::processEvents();
        auto* scroll = named<QScrollArea>(form, QStringLiteral("closeShiftScroll"));
        QVERIFY(scroll);
        // A maximum above 0 means that the content is taller than the visible part of the section.
        QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, scrolls);
        QVERIFY(screen.stack.rect().contains(form->geometry()));
        QVERIFY(named<QWidget>(form, QStringLiteral("closeShiftConfirm"))->isVisible());
        saveScreenshot(&screen.stack, QStringLiteral("close-shift-%1x%2").arg(size.width()).arg(size.height()));
        form->done();
        awaitTask(screen.state.api().closeShift(shift.id, std::nullopt, 0, 0));
    }

    // A refused close keeps the form with what was typed and tells why: a sentence in the
    // cashier's language with the back office's own reason, and no status code.
    void refusedCloseKeepsTheForm_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<QString>("body");
        // The back office may give its reason as bare text or in a JSON "message" field. Both must
        // end up as the same words in the message.
        QTest::newRow("km, plain answer") << QLocale::Khmer << QStringLiteral("Shift is busy");
        QTest::newRow("zh, message field") << QLocale::Chinese << QStringLiteral(R"({"message":"Shift is busy"})");
        QTest::newRow("en, plain answer") << QLocale::English << QStringLiteral("Shift is busy");
    }
    void refusedCloseKeepsTheForm()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(QString, body);
        const InterfaceLanguage shownIn(language);
        CloseScreen screen(m_backoffice, QStringLiteral("ui_close_no"));
        const Shift shift = screen.openShift();
        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", "[]"}, {"times", -1}}));
        // Answers the close of this very shift with a refusal. The path holds the shift's id, so
        // it can only be scripted once the shift is open.
        QVERIFY(m_backoffice.script(Json{{"method", "POST"},
                                         {"path", QStringLiteral("/api/shifts/%1/close").arg(shift.id).toStdString()},
                                         {"status", 400},
                                         {"body", body.toStdString()}}));
        screen.startFlow();
        auto* form = screen.top<CloseShiftDialog>();
        QVERIFY(form);
        retype(screen.input("countedUsdInput"), QStringLiteral("3"));
        tap(form, QStringLiteral("closeShiftConfirm"));
        QTRY_VERIFY(screen.top<CartChoiceDialog>());
        // The report language is Khmer in each row while the interface language changes, so the
        // sentence expected below must follow the interface and not this choice.
        tap(screen.top<CartChoiceDialog>(), QStringLiteral("km"));
        // Said in the form's own room above its buttons: a bar over the window's foot would
        // cover the buttons it speaks of.
        auto* error = named<ErrorBox>(form, QStringLiteral("closeShiftError"));
        // Translated by an object of its own for the row's language, so the expected text does not
        // depend on the language currently set.
        const QString sentence = AppLocalizations(QLocale(language)).translate(QStringLiteral("failed_close_shift"));
        QTRY_COMPARE(error->message(), ShownText::withDetail(sentence, QStringLiteral("Shift is busy")));
        QVERIFY(!error->message().contains(QLatin1String("HTTP")));
        QVERIFY(!screen.stack.findChild<QLabel*>(QStringLiteral("snackBar")));
        QWidget* confirm = named(form, QStringLiteral("closeShiftConfirm"));
        // The lower edge of the message lies at or above the upper edge of the button, both
        // measured in the form.
        QVERIFY(error->mapTo(form, QPoint(0, error->height())).y() <= confirm->mapTo(form, QPoint()).y());
        QTRY_COMPARE(screen.stack.topModal(), form);
        QCOMPARE(screen.input("countedUsdInput")->text(), QStringLiteral("3"));
        // A refused close leaves the cashier signed in with the shift open, so they can try again.
        QVERIFY(screen.state.shifts().activeShift.has_value());
        QVERIFY(screen.state.session().isLoggedIn);
        form->done();
        // The rows share one cashier id, so the shift has to be closed before the next row opens
        // its own.
        awaitTask(screen.state.api().closeShift(shift.id, std::nullopt, 0, 0));
    }

    // Pictures of the close-shift form for a person to look at (KIRRALO_SCREENSHOTS=folder).
    void closeShiftGrabs()
    {
        if (qEnvironmentVariable("KIRRALO_SCREENSHOTS").isEmpty())
            QSKIP("KIRRALO_SCREENSHOTS is not set");
        // Scripted once ahead of the loops, and it serves the eight forms of two sizes, two themes
        // and two languages.
        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", "[]"}, {"times", -1}}));
        for (const QSize size : {QSize(1366, 768), QSize(1024, 600)}) {
            for (const bool dark : {false, true}) {
                for (const QString& language : {QStringLiteral("kh"), QStringLiteral("en")}) {
                    const InterfaceLanguage shown(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English);
                    CloseScreen screen(m_backoffice, QStringLiteral("ui_close_look"), size, dark);
                    const Shift shift = screen.openShift();
                    screen.startFlow();
                    QVERIFY(screen.top<CloseShiftDialog>());
                    retype(screen.input("countedUsdInput"), QStringLiteral("25.5"));
                    // A negative count set past the filter makes the confirm below fail on
                    // purpose, so the picture includes the error message and the form stays open.
                    screen.input("countedKhrInput")->setText(QStringLiteral("-1"));
                    tap(screen.top<CloseShiftDialog>(), QStringLiteral("closeShiftConfirm"));
                    saveScreenshot(&screen.stack,
                                   QStringLiteral("close-shift-%1x%2-%3-%4")
                                       .arg(size.width())
                                       .arg(size.height())
                                       .arg(dark ? "dark" : "light", language));
                    // Each pass uses the same cashier, so the shift is closed here before the next
                    // pass opens one.
                    awaitTask(screen.state.api().closeShift(shift.id, std::nullopt, 0, 0));
                }
            }
        }
    }

    // Pictures for a person to look at (KIRRALO_SCREENSHOTS=folder).
    void grabs()
    {
        if (qEnvironmentVariable("KIRRALO_SCREENSHOTS").isEmpty())
            QSKIP("KIRRALO_SCREENSHOTS is not set");
        for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
            for (const bool dark : {false, true}) {
                for (const QString& language : {QStringLiteral("kh"), QStringLiteral("en")}) {
                    const InterfaceLanguage shown(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English);
                    Screen screen(QStringLiteral("Brisvel_Cashier_1"), size, dark);
                    screen.state.settings().setLanguage(language);
                    screen.khr()->setText(QStringLiteral("-40000"));
                    QTest::mouseClick(screen.open(), Qt::LeftButton);
                    // The name holds size, theme and language, for example
                    // shift-open-1024x768-dark-en, so the eight pictures do not overwrite each
                    // other.
                    screen.save(QStringLiteral("shift-open-%1x%2-%3-%4")
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(dark ? "dark" : "light", language));
                }
            }
        }
    }
};

KIRRALO_TEST_MAIN(TestShiftScreens)
} // namespace test_shift_screens
#include "test_shift_screens.moc"
