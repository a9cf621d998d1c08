#include "backoffice_fixture.h"
#include "channel_names.h"
#include "l10n/app_localizations.h"
#include "messenger.h"
#include "printing/sales_history_report_layout.h"
#include "screens/shifts/sales_history_print_dialog.h"
#include "shell/date_helper.h"
#include "shell/host_link.h"
#include "standard_codec.h"
#include "task_wait.h"
#include "toast_watch.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"
#include "screens/shifts/shift_opening_page.h"
#include "services/api_service.h"
#include "state/pos_state.h"
#include "state/session.h"
#include "state/shifts.h"
#include "state/store_profile.h"
#include "state/terminal_settings.h"
#include "test_support.h"
#include "ui/kit/app_style.h"
#include "ui/kit/error_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>
#include <cmath>

using Json = nlohmann::ordered_json;

namespace {
// The opening page in a window styled as the root view styles it, for a cashier of its own (the
// stand-in keeps open shifts for the whole program).
struct Screen {
    PosState state;
    QWidget window;
    ShiftOpeningPage* page = nullptr;

    Screen(const QString& cashierId, QSize size = QSize(1024, 768), bool dark = false)
    {
        state.session().cashierId = cashierId;
        state.settings().isDarkMode = dark;
        state.profile().active.baseCurrency = QStringLiteral("USD");
        state.profile().active.exchangeRate = 4100;
        const AppTheme& theme = AppTheme::forMode(dark);
        window.setPalette(AppStyle::palette(theme));
        window.setStyleSheet(AppStyle::styleSheet(theme));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new ShiftOpeningPage(state);
        layout->addWidget(page);
        window.resize(size);
        window.show();
        emit state.profile().changed();
    }
    template <class W>
    W* find(const char* name) const
    {
        W* widget = page->findChild<W*>(QString::fromLatin1(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }
    QLineEdit* usd() const { return find<QLineEdit>("openingUsdInput"); }
    QLineEdit* khr() const { return find<QLineEdit>("openingKhrInput"); }
    QPushButton* open() const { return find<QPushButton>("openShiftButton"); }
    QString error() const { return find<ErrorBox>("openingFloatError")->message(); }
    void save(const QString& name)
    {
        QTest::qWait(30);
        if (const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS"); !folder.isEmpty())
            window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

// The sales-history print dialog over a page of its own, with a printer channel that takes every
// job (or, with `failing`, none) and remembers what it was sent.
struct PrintDialogScreen {
    PosState state;
    LayerStack window;
    LocalMessenger host;
    QList<QByteArray> jobs;

    explicit PrintDialogScreen(bool failing = false, QSize size = QSize(1366, 768), bool dark = false)
    {
        state.settings().isDarkMode = dark;
        state.profile().active.baseCurrency = QStringLiteral("USD");
        state.profile().active.exchangeRate = 4000;
        const AppTheme& theme = AppTheme::forMode(dark);
        window.setPalette(AppStyle::palette(theme));
        window.setStyleSheet(AppStyle::styleSheet(theme));
        window.setPage(new QWidget);
        window.resize(size);
        window.show();
        host.setHandler(QString::fromLatin1(ChannelNames::printer),
                        [this, failing](const QByteArray& message, const Messenger::Reply& reply) {
                            jobs.append(StandardCodec::decodeMethodCall(message).arguments.toMap().value(
                                QStringLiteral("data")).toByteArray());
                            reply(failing ? StandardCodec::encodeErrorEnvelope(QStringLiteral("PRINT_ERROR"),
                                                                               QStringLiteral("Exception: paper out"))
                                          : StandardCodec::encodeSuccessEnvelope(true));
                        });
        HostLink::setMessenger(&host);
        clearToasts();
    }
    ~PrintDialogScreen() { HostLink::setMessenger(nullptr); }

    QCoro::Task<void> open() { return SalesHistoryPrintDialog::open(window.page(), state); }
    SalesHistoryPrintDialog* dialog() const { return qobject_cast<SalesHistoryPrintDialog*>(window.topModal()); }
    // A finger scrolls a row into view before tapping it.
    void tapRow(const char* name)
    {
        auto* row = named<QWidget>(dialog(), QString::fromLatin1(name));
        QVERIFY2(row, name);
        named<QScrollArea>(dialog(), QStringLiteral("printHistoryScroll"))->ensureWidgetVisible(row);
        tap(dialog(), QString::fromLatin1(name));
    }
    QString text(const char* name) const { return named<QLabel>(dialog(), QString::fromLatin1(name))->text(); }
    bool on(const char* name) const { return named<QAbstractButton>(dialog(), QString::fromLatin1(name))->isChecked(); }
    QStringList highlightedPresets() const
    {
        QStringList out;
        for (const char* preset : {"summary", "default", "full"})
            if (on((QByteArray("printPreset_") + preset).constData()))
                out << QString::fromLatin1(preset);
        return out;
    }
};

Json listedOrder(const char* number, const char* status, double total)
{
    Json o{{"orderNumber", number}, {"totalAmount", total}, {"paymentMethod", "Cash"}, {"serviceType", "Dine-in"},
           {"orderDate", "2026-01-05T02:30:00Z"}};
    if (status)
        o["status"] = status;
    return o;
}

void retype(QLineEdit* input, const QString& text)
{
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, text);
}
} // namespace

// The page that opens a cash shift: what it reads from the two amounts, what it sends to the
// stand-in back office, and how it lays out the currencies.
class TestShiftScreens : public QObject {
    Q_OBJECT
    BackofficeFixture m_backoffice;

    QList<Json> shiftPosts()
    {
        QList<Json> posts;
        for (const Json& entry : m_backoffice.settledJournal())
            if (entry["method"] == "POST" && entry["path"] == "/api/shifts")
                posts.append(Json::parse(entry["body"].get<std::string>()));
        return posts;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backoffice.start(&error), qPrintable(error));
    }
    void init()
    {
        QVERIFY(m_backoffice.clearScripts());
        QVERIFY(m_backoffice.resetJournal());
    }

    // ---- the sales-history print dialog ---------------------------------------------------

    void printDialogNeedsSomethingListed()
    {
        const InterfaceLanguage english(QLocale::English);
        PrintDialogScreen screen;
        awaitTask(screen.open());
        QCOMPARE(screen.window.modalCount(), 0);
        QCOMPARE(toastTexts(), QStringList{QStringLiteral("No sales records found.")});
    }

    void printDialogShowsTheList_data()
    {
        QTest::addColumn<QStringList>("statuses"); // "-" for none
        QTest::addColumn<QString>("invoices");
        QTest::addColumn<QString>("netSales");
        QTest::newRow("none voided") << QStringList{"-", "Pending", "Invoice"} << "3" << "$17.50";
        QTest::newRow("one voided") << QStringList{"Invoice", "voided", "Billing"} << "2 (3 total)" << "$12.50";
        QTest::newRow("all voided") << QStringList{"Voided", "VOIDED"} << "0 (2 total)" << "$0.00";
    }

    void printDialogShowsTheList()
    {
        QFETCH(QStringList, statuses);
        QFETCH(QString, invoices);
        QFETCH(QString, netSales);
        const InterfaceLanguage english(QLocale::English);
        PrintDialogScreen screen;
        const double totals[] = {2.5, 5.0, 10.0};
        for (int i = 0; i < statuses.size(); ++i) {
            const QByteArray status = statuses[i].toLatin1();
            screen.state.shifts().filteredHistoryOrders.append(
                listedOrder("INV", status == "-" ? nullptr : status.constData(), totals[i]));
        }
        auto task = screen.open();
        QVERIFY(screen.dialog());
        QCOMPARE(screen.text("printHistoryPeriod"), QStringLiteral("Current Shift"));
        QCOMPARE(screen.text("printHistoryInvoices"), invoices);
        QCOMPARE(screen.text("printHistoryNetSales"), netSales);
        // The designer is not part of this terminal yet: its door is shown shut.
        QVERIFY(!named<QAbstractButton>(screen.dialog(), QStringLiteral("printHistoryEditTemplate"))->isEnabled());
        tap(screen.dialog(), QStringLiteral("printHistoryClose"));
        awaitTask(std::move(task));
        QVERIFY(screen.jobs.isEmpty());
        QVERIFY(toastTexts().isEmpty());
    }

    void printDialogPeriodOfADateRange()
    {
        const InterfaceLanguage english(QLocale::English);
        PrintDialogScreen screen;
        Shifts& shifts = screen.state.shifts();
        shifts.filteredHistoryOrders = {listedOrder("INV-1", nullptr, 1)};
        shifts.historyFilter = QStringLiteral("DateRange");
        shifts.historyDateRange = std::pair{QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC),
                                            QDateTime(QDate(2026, 1, 5), QTime(23, 59), Qt::UTC)};
        QCOMPARE(SalesHistoryPrintDialog::Facts::of(screen.state).period, QStringLiteral("2026-01-01 to 2026-01-05"));
        shifts.historyDateRange.reset(); // a range filter without a range reads as the shift
        QCOMPARE(SalesHistoryPrintDialog::Facts::of(screen.state).period, QStringLiteral("Current Shift"));
    }

    void printDialogPresetThenSwitchIsKeptAsDefault()
    {
        const InterfaceLanguage english(QLocale::English);
        DateHelper::setClock([] { return QDateTime(QDate(2026, 1, 5), QTime(2, 30), Qt::UTC); });
        PrintDialogScreen screen;
        screen.state.shifts().filteredHistoryOrders = {listedOrder("INV-1", nullptr, 4), listedOrder("INV-2", "Voided", 3)};

        auto task = screen.open();
        QCOMPARE(screen.highlightedPresets(), QStringList{QStringLiteral("default")});
        screen.tapRow("printPreset_summary");
        QCOMPARE(screen.highlightedPresets(), QStringList{QStringLiteral("summary")});
        QVERIFY(!screen.on("printSection_showSalesByItems"));
        QVERIFY(screen.on("printSection_showPaymentMethods"));
        screen.tapRow("printSection_showInvoiceList");
        QVERIFY(screen.highlightedPresets().isEmpty());
        const SalesHistoryReportTemplateConfig chosen =
            SalesHistoryReportTemplateConfig::summary().copyWith({.showInvoiceList = true});
        QCOMPARE(screen.dialog()->layoutRecord(), chosen);
        screen.tapRow("printSaveAsDefault");
        QVERIFY(screen.on("printSaveAsDefault"));

        // Orders listed after the dialog opened are printed: the list is read when the print starts.
        screen.state.shifts().filteredHistoryOrders.append(listedOrder("INV-3", nullptr, 6));
        const QList<Json> printed = screen.state.shifts().filteredHistoryOrders;
        tap(screen.dialog(), QStringLiteral("printEnglish"));
        awaitTask(std::move(task));
        QCOMPARE(screen.window.modalCount(), 0);
        QCOMPARE(screen.state.settings().salesHistoryTemplate, chosen);
        QCOMPARE(screen.jobs.size(), 1);
        QCOMPARE(screen.jobs[0], screen.state.generateSalesHistoryReportBytes(printed, QStringLiteral("Current Shift"),
                                                                              QStringLiteral("English"), true, chosen));
        QCOMPARE(toastTexts(), (QStringList{QStringLiteral("Printing sales history report..."),
                                            QStringLiteral("Sales history report printed successfully")}));

        // The next opening starts from the stored custom layout.
        auto again = screen.open();
        QVERIFY(screen.highlightedPresets().isEmpty());
        QVERIFY(screen.on("printSection_showInvoiceList"));
        QVERIFY(!screen.on("printSection_showServiceTypes"));
        QVERIFY(!screen.on("printSaveAsDefault"));
        tap(screen.dialog(), QStringLiteral("printHistoryClose"));
        awaitTask(std::move(again));
        DateHelper::resetClock();
    }

    void printDialogFailureKeepsTheErrorText()
    {
        const InterfaceLanguage khmer(QLocale::Khmer);
        PrintDialogScreen screen(true);
        screen.state.shifts().filteredHistoryOrders = {listedOrder("INV-1", nullptr, 4)};
        auto task = screen.open();
        screen.tapRow("printSection_showSalesByItems"); // not kept: save is off
        tap(screen.dialog(), QStringLiteral("printKhmer"));
        awaitTask(std::move(task));
        QCOMPARE(screen.jobs.size(), 1);
        QCOMPARE(screen.state.settings().salesHistoryTemplate, SalesHistoryReportTemplateConfig::defaultPreset());
        QCOMPARE(toastTexts(), (QStringList{::tr(QStringLiteral("printing_sales_history")),
                                            QStringLiteral("Failed to print: PRINT_ERROR: Exception: paper out")}));
    }

    void printDialogSaysNothingOnceThePageIsGone()
    {
        const InterfaceLanguage english(QLocale::English);
        PrintDialogScreen screen;
        screen.state.shifts().filteredHistoryOrders = {listedOrder("INV-1", nullptr, 4)};
        // A host that answers only when told, so that the page can go while the print runs.
        Messenger::Reply pending;
        screen.host.setHandler(QString::fromLatin1(ChannelNames::printer),
                               [&pending](const QByteArray&, const Messenger::Reply& reply) { pending = reply; });
        auto task = screen.open();
        tap(screen.dialog(), QStringLiteral("printEnglish"));
        QTRY_VERIFY(pending);
        screen.window.page()->hide();
        pending(StandardCodec::encodeSuccessEnvelope(true));
        awaitTask(std::move(task));
        QCOMPARE(toastTexts(), QStringList{QStringLiteral("Printing sales history report...")});
    }

    // Pictures for a person to look at (KIRRALO_SCREENSHOTS=folder).
    void printDialogGrabs()
    {
        if (qEnvironmentVariable("KIRRALO_SCREENSHOTS").isEmpty())
            QSKIP("KIRRALO_SCREENSHOTS is not set");
        for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
            for (const bool dark : {false, true}) {
                for (const QString& language : {QStringLiteral("kh"), QStringLiteral("en")}) {
                    const InterfaceLanguage shown(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English);
                    PrintDialogScreen screen(false, size, dark);
                    screen.state.shifts().filteredHistoryOrders = {listedOrder("INV-1", nullptr, 12.5),
                                                                   listedOrder("INV-2", "Voided", 3)};
                    auto task = screen.open();
                    screen.tapRow("printSection_showInvoiceList");
                    saveScreenshot(&screen.window, QStringLiteral("sales-history-print-%1x%2-%3-%4")
                                                       .arg(size.width())
                                                       .arg(size.height())
                                                       .arg(dark ? "dark" : "light", language));
                    tap(screen.dialog(), QStringLiteral("printHistoryClose"));
                    awaitTask(std::move(task));
                }
            }
        }
    }

    void amountReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("errorKey");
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
        QTest::newRow("grouped") << "1,000" << 0.0 << none;
        QTest::newRow("negative zero") << "-0" << 0.0 << none;
        QTest::newRow("negative") << "-5" << 0.0 << negative;
        QTest::newRow("negative fraction") << "-0.01" << 0.0 << negative;
        QTest::newRow("infinity") << "inf" << 0.0 << invalid;
        QTest::newRow("not a number") << "nan" << 0.0 << invalid;
        QTest::newRow("too large") << "1e999" << 0.0 << invalid;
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
        QVERIFY(!std::signbit(reading.value)); // never "-0.0" on the wire
    }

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
        QVERIFY(m_backoffice.script({{"method", "POST"}, {"path", "/api/shifts"}, {"delayMs", 400}}));

        QTest::mouseClick(screen.open(), Qt::LeftButton);
        QVERIFY(screen.state.shifts().isOpeningShift());
        QVERIFY(!screen.open()->isEnabled());
        QVERIFY(screen.find<QWidget>("openShiftSpinner")->isVisible());
        screen.save(QStringLiteral("shift-open-busy"));
        QTest::mouseClick(screen.open(), Qt::LeftButton);
        QTest::keyClick(screen.usd(), Qt::Key_Return);
        QTRY_VERIFY(screen.state.shifts().activeShift.has_value());
        QVERIFY(screen.open()->isEnabled());

        const QList<Json> posts = shiftPosts();
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0], (Json{{"cashierId", "ui_open"}, {"openingBalance", 12.5}, {"openingBalanceKhr", 0.0}}));
        QVERIFY(posts[0]["openingBalanceKhr"].is_number());
        // What was typed stays for as long as the page lives.
        QCOMPARE(screen.usd()->text(), QStringLiteral("12.5"));
        QCOMPARE(screen.khr()->text(), QStringLiteral("abc"));
    }

    void refusedAmountShowsWhyAndSendsNothing_data()
    {
        QTest::addColumn<bool>("inDollars");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("negative dollars") << true << "-5" << "The starting cash cannot be negative.";
        QTest::newRow("negative riel") << false << "-20000" << "The starting cash cannot be negative.";
        QTest::newRow("endless riel") << false << "1e999" << "Enter a valid starting cash amount.";
    }
    void refusedAmountShowsWhyAndSendsNothing()
    {
        QFETCH(bool, inDollars);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        const InterfaceLanguage english(QLocale::English);
        Screen screen(QStringLiteral("ui_refused_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        m_backoffice.aim(screen.state.api());
        QLineEdit* input = inDollars ? screen.usd() : screen.khr();
        input->setText(typed);
        const QRect buttonBefore = screen.open()->geometry();
        QCOMPARE(screen.error(), QString());

        QTest::mouseClick(screen.open(), Qt::LeftButton);
        QCOMPARE(screen.error(), shown);
        QVERIFY(!screen.state.shifts().isOpeningShift());
        QCOMPARE(screen.open()->geometry(), buttonBefore); // the message does not push the button
        QVERIFY(shiftPosts().isEmpty());

        // Mending the amount takes the message away; then the shift opens.
        retype(input, QStringLiteral("5"));
        QCOMPARE(screen.error(), QString());
        QTest::mouseClick(screen.open(), Qt::LeftButton);
        QTRY_VERIFY(screen.state.shifts().activeShift.has_value());
        QCOMPARE(shiftPosts().size(), 1);
    }

    void baseCurrencyComesFirst_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("dollarFirst");
        QTest::newRow("dollar base") << "USD" << true;
        QTest::newRow("riel base") << "KHR" << false;
        QTest::newRow("other base") << "THB" << false;
    }
    void baseCurrencyComesFirst()
    {
        QFETCH(QString, base);
        QFETCH(bool, dollarFirst);
        const InterfaceLanguage english(QLocale::English);
        Screen screen(QStringLiteral("ui_layout"));
        screen.state.profile().active.baseCurrency = base;
        screen.state.profile().khrFormat.symbol = QStringLiteral("៛");
        screen.state.profile().usdFormat.symbol = QStringLiteral("$");
        emit screen.state.profile().changed();
        QTest::qWait(0);
        const int usdX = screen.usd()->mapTo(screen.page, QPoint()).x();
        const int khrX = screen.khr()->mapTo(screen.page, QPoint()).x();
        QCOMPARE(usdX < khrX, dollarFirst);
        QCOMPARE(screen.usd()->mapTo(screen.page, QPoint()).y(), screen.khr()->mapTo(screen.page, QPoint()).y());
        const auto badge = [](QLineEdit* input) { return input->findChild<QLabel*>(QStringLiteral("amountBadge"))->text(); };
        const auto symbol = [](QLineEdit* input) { return input->findChild<QLabel*>(QStringLiteral("amountSymbol"))->text(); };
        QCOMPARE(badge(screen.usd()), QStringLiteral("USD"));
        QCOMPARE(badge(screen.khr()), QStringLiteral("KHR"));
        QCOMPARE(symbol(screen.usd()), QStringLiteral("$"));
        QCOMPARE(symbol(screen.khr()), QStringLiteral("៛"));
        // The rate always reads dollars to riel.
        QCOMPARE(screen.find<QLabel>("exchangeRateText")->text(), QStringLiteral("Exchange Rate: 1 USD = 4100 KHR"));
    }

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
        QVERIFY(screen.open()->isVisible() && screen.open()->isEnabled());
    }

    void pageShowsTheCashierAndFollowsTheLanguage()
    {
        const InterfaceLanguage khmer(QLocale::Khmer);
        Screen screen(QStringLiteral("ui_cashier"));
        QCOMPARE(screen.find<QLineEdit>("cashierField")->text(), QStringLiteral("ui_cashier"));
        QVERIFY(screen.find<QLineEdit>("cashierField")->isReadOnly());
        QCOMPARE(screen.open()->text(), ::tr(QStringLiteral("open_shift")));
        screen.usd()->setText(QStringLiteral("-1"));
        QTest::mouseClick(screen.open(), Qt::LeftButton);
        QCOMPARE(screen.error(), ::tr(QStringLiteral("opening_float_negative")));

        const InterfaceLanguage english(QLocale::English);
        screen.state.settings().setLanguage(QStringLiteral("en"));
        QCOMPARE(screen.open()->text(), QStringLiteral("Open Shift"));
        QCOMPARE(screen.find<QLabel>("startingCashLabel")->text(), QStringLiteral("STARTING CASH"));
        QCOMPARE(screen.error(), QStringLiteral("The starting cash cannot be negative."));
        screen.state.session().cashierId = QStringLiteral("other");
        emit screen.state.session().changed();
        QCOMPARE(screen.find<QLineEdit>("cashierField")->text(), QStringLiteral("other"));
    }

    void hiddenPageCatchesUpWhenShown()
    {
        const InterfaceLanguage english(QLocale::English);
        Screen screen(QStringLiteral("ui_hidden"));
        screen.page->hide();
        screen.state.profile().active.exchangeRate = 0;
        emit screen.state.profile().changed();
        QVERIFY(screen.find<QWidget>("exchangeRateLine")->isVisibleTo(screen.page));
        screen.page->show();
        QVERIFY(!screen.find<QWidget>("exchangeRateLine")->isVisibleTo(screen.page));
    }

    void logoutSignsTheCashierOut()
    {
        Screen screen(QStringLiteral("ui_logout"));
        screen.state.session().isLoggedIn = true;
        QTest::mouseClick(screen.find<QPushButton>("logoutSwitchUserButton"), Qt::LeftButton);
        QTRY_VERIFY(!screen.state.session().isLoggedIn);
        QVERIFY(shiftPosts().isEmpty());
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
                    screen.save(QStringLiteral("shift-open-%1x%2-%3-%4")
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(dark ? "dark" : "light", language));
                }
            }
        }
    }
};

QTEST_MAIN(TestShiftScreens)
#include "test_shift_screens.moc"
