/*
 * Opens the sales-history print dialog over a page and follows a print from the listed orders to
 * the bytes that reach the printer channel. PrintDialogScreen provides state, window and a fake
 * host that records jobs and answers them; tests put orders into the state first, open the dialog,
 * tap its rows and buttons, and await the task that ends when the dialog is done. Expected bytes
 * are rendered from the same orders, period and layout, which is why the tests that compare them
 * set the clock. The host link, clock and toast list are global and have to be put back or cleared
 * between tests.
 */
#include "channel_names.h"
#include "l10n/app_localizations.h"
#include "messenger.h"
#include "printing/sales_history_report_layout.h"
#include "screens/shifts/sales_history_print_dialog.h"
#include "shell/date_helper.h"
#include "shell/host_link.h"
#include "standard_codec.h"
#include "state/pos_state.h"
#include "state/shifts/shifts.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QtTest>

namespace test_sales_history_print {

using Json = nlohmann::ordered_json;

namespace {
// The sales-history print dialog over a page of its own, with a printer channel that takes every
// job (or, with `failing`, none) and remembers what it was sent.
struct PrintDialogScreen {
    // Declared first and so destroyed last of the members: the dialog in the window works on this
    // state.
    PosState state;
    LayerStack window;
    LocalMessenger host;
    // The bytes of each call, in the order received. A job that is answered with an error is
    // recorded too, so the list counts attempts.
    QList<QByteArray> jobs;

    explicit PrintDialogScreen(bool failing = false, QSize size = QSize(1366, 768), bool dark = false)
    {
        state.settings().isDarkMode = dark;
        // Currency and rate are set here so that amounts such as "$17.50" do not depend on the
        // defaults of the profile.
        state.profile().active.baseCurrency = CurrencyCode::usd;
        state.profile().active.exchangeRate = 4000;
        const AppTheme& theme = AppTheme::forMode(dark);
        window.setPalette(Look::palette(theme));
        Look::use(theme);
        window.setPage(new QWidget);
        window.resize(size);
        window.show();
        host.setHandler(QString::fromLatin1(ChannelNames::printer),
                        [this, failing](const QByteArray& message, const Messenger::Reply& reply) {
                            // Recorded before the reply goes out, so the job is already listed
                            // when the dialog learns the result.
                            jobs.append(StandardCodec::decodeMethodCall(message)
                                            .arguments.toMap()
                                            .value(QStringLiteral("data"))
                                            .toByteArray());
                            // The code and the message both reach the cashier: they come back in
                            // the toast as "PRINT_ERROR: Exception: paper out".
                            reply(failing ? StandardCodec::encodeErrorEnvelope(QStringLiteral("PRINT_ERROR"),
                                                                               QStringLiteral("Exception: paper out"))
                                          : StandardCodec::encodeSuccessEnvelope(true));
                        });
        // The link is global and keeps only a pointer, so one such screen can be in use at a time.
        HostLink::setMessenger(&host);
        clearToasts();
    }
    // The body runs before the members are destroyed, so the link lets go of the host while it
    // still exists.
    ~PrintDialogScreen() { HostLink::setMessenger(nullptr); }

    QCoro::Task<void> open() { return SalesHistoryPrintDialog::open(window.page(), state); }
    // Null when nothing is open and also while another modal, such as the designer, lies on top.
    SalesHistoryPrintDialog* dialog() const { return qobject_cast<SalesHistoryPrintDialog*>(window.topModal()); }
    // A finger scrolls a row into view before tapping it.
    void tapRow(const char* name)
    {
        auto* row = named<QWidget>(dialog(), QString::fromLatin1(name));
        // On a missing row this leaves tapRow() only; the test counts as failed but carries on.
        QVERIFY2(row, name);
        named<QScrollArea>(dialog(), QStringLiteral("printHistoryScroll"))->ensureWidgetVisible(row);
        tap(dialog(), QString::fromLatin1(name));
    }
    QString text(const char* name) const { return named<QLabel>(dialog(), QString::fromLatin1(name))->text(); }
    bool on(const char* name) const { return named<QAbstractButton>(dialog(), QString::fromLatin1(name))->isChecked(); }
    // At most one preset should be lit. An empty list is how a custom layout shows, so tests
    // compare the whole list and not a single button.
    QStringList highlightedPresets() const
    {
        QStringList out;
        for (const char* preset : {"summary", "default", "full"})
            if (on((QByteArray("printPreset_") + preset).constData()))
                out << QString::fromLatin1(preset);
        return out;
    }
};

// A null status leaves the field out altogether, which is not the same as an empty one: orders
// without a status must count as sold. The date is the same in every order, as the tests tell them
// apart by number, status and total.
Json listedOrder(const char* number, const char* status, double total)
{
    Json o{{"orderNumber", number},
           {"totalAmount", total},
           {"paymentMethod", "Cash"},
           {"serviceType", "Dine-in"},
           {"orderDate", "2026-01-05T02:30:00Z"}};
    if (status)
        o["status"] = status;
    return o;
}
} // namespace

// The sales-history print dialog: what it lists, the period in the report's language, the
// presets and switches it keeps, the designer over it, and what a failed print says.
class TestSalesHistoryPrint : public QObject {
    Q_OBJECT

private slots:
    void printDialogNeedsSomethingListed()
    {
        const InterfaceLanguage english(QLocale::English);
        PrintDialogScreen screen;
        // With nothing listed the task ends by itself after the notice. In the other tests a
        // dialog opens, and it has to be closed or printed from before the task can be awaited.
        awaitTask(screen.open());
        QCOMPARE(screen.window.modalCount(), 0);
        QCOMPARE(toastTexts(), QStringList{QStringLiteral("No sales records found.")});
    }

    void printDialogShowsTheList_data()
    {
        QTest::addColumn<QStringList>("statuses"); // "-" for none
        QTest::addColumn<QString>("invoices");
        QTest::addColumn<QString>("netSales");
        // Orders take their totals by position, 2.50, 5.00 and 10.00. With none voided that makes
        // 17.50; voiding the second leaves 12.50 and "2 (3 total)". The spellings "voided",
        // "Voided" and "VOIDED" must all count as voided, while other statuses, or none, count as
        // sold.
        QTest::newRow("none voided") << QStringList{"-", "Pending", "Invoice"} << "3"
                                     << "$17.50";
        QTest::newRow("one voided") << QStringList{"Invoice", "voided", "Billing"} << "2 (3 total)"
                                    << "$12.50";
        QTest::newRow("all voided") << QStringList{"Voided", "VOIDED"} << "0 (2 total)"
                                    << "$0.00";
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
            // Kept in a variable so that the characters passed on below stay valid during the
            // call.
            const QByteArray status = statuses[i].toLatin1();
            screen.state.shifts().filteredHistoryOrders.append(
                listedOrder("INV", status == "-" ? nullptr : status.constData(), totals[i]));
        }
        auto task = screen.open();
        QVERIFY(screen.dialog());
        QCOMPARE(screen.text("printHistoryPeriod"), QStringLiteral("Current Shift"));
        QCOMPARE(screen.text("printHistoryInvoices"), invoices);
        QCOMPARE(screen.text("printHistoryNetSales"), netSales);
        QVERIFY(named<QAbstractButton>(screen.dialog(), QStringLiteral("printHistoryEditTemplate"))->isEnabled());
        // Closing ends the task without a print, so neither a job nor a toast may follow.
        tap(screen.dialog(), QStringLiteral("printHistoryClose"));
        awaitTask(std::move(task));
        QVERIFY(screen.jobs.isEmpty());
        QVERIFY(toastTexts().isEmpty());
    }

    // The print buttons and the title end where the figures and switches end, also while the
    // column scrolls (800x600).
    void printDialogKeepsToItsContent_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("khmer");
        QTest::newRow("1366x768 English") << QSize(1366, 768) << false;
        QTest::newRow("1024x768 Khmer") << QSize(1024, 768) << true;
        QTest::newRow("800x600 Khmer, scrolling") << QSize(800, 600) << true;
    }
    void printDialogKeepsToItsContent()
    {
        QFETCH(QSize, size);
        QFETCH(bool, khmer);
        // Khmer is used for the two smaller windows, where its labels have to share less room.
        const InterfaceLanguage shown(khmer ? QLocale::Khmer : QLocale::English);
        PrintDialogScreen screen(false, size);
        screen.state.shifts().filteredHistoryOrders = {listedOrder("INV-1", nullptr, 12.5)};
        auto task = screen.open();
        SalesHistoryPrintDialog* dialog = screen.dialog();
        QVERIFY(dialog);
        QTest::qWait(50); // posted layout passes, as on screen
        // The sections column is the measure for the rest: the summary must end at its right edge,
        // and the two print buttons together must span it from left to right.
        const QRect content = placeIn(dialog, QStringLiteral("printHistorySections"));
        QCOMPARE(placeIn(dialog, QStringLiteral("printHistorySummary")).right(), content.right());
        QCOMPARE(placeIn(dialog, QStringLiteral("print_km")).left(), content.left());
        QCOMPARE(placeIn(dialog, QStringLiteral("print_en")).right(), content.right());
        // The close button only has to stay within the column, so it is checked with a limit and
        // not for an exact edge.
        QVERIFY(placeIn(dialog, QStringLiteral("printHistoryClose")).right() <= content.right());
        tap(dialog, QStringLiteral("printHistoryClose"));
        awaitTask(std::move(task));
    }

    void printDialogPeriodOfADateRange()
    {
        const InterfaceLanguage english(QLocale::English);
        PrintDialogScreen screen;
        Shifts& shifts = screen.state.shifts();
        shifts.filteredHistoryOrders = {listedOrder("INV-1", nullptr, 1)};
        shifts.historyFilter = Shifts::HistoryFilter::dateRange;
        // The range ends at 23:59 on the last day, and the period shows plain dates, so the 5th
        // itself is named as the end.
        shifts.historyDateRange = std::pair{QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC),
                                            QDateTime(QDate(2026, 1, 5), QTime(23, 59), Qt::UTC)};
        // The facts are worked out from the state alone, so the period can be checked without
        // opening the dialog.
        QCOMPARE(SalesHistoryPrintDialog::Facts::of(screen.state).period, QStringLiteral("2026-01-01 to 2026-01-05"));
        shifts.historyDateRange.reset(); // a range filter without a range reads as the shift
        QCOMPARE(SalesHistoryPrintDialog::Facts::of(screen.state).period, QStringLiteral("Current Shift"));
    }

    // The report's language decides its period as it does every other label: an English report
    // printed from a Khmer or Chinese screen reads "Current Shift", a Khmer one from an English
    // screen the Khmer words; the bytes are the report rendered with that period.
    void printedPeriodIsInTheReportsLanguage_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("range");
        QTest::addColumn<QString>("period");
        const std::pair<const char*, QLocale::Language> screens[] = {
            {"km", QLocale::Khmer}, {"en", QLocale::English}, {"zh", QLocale::Chinese}};
        // Three screen languages with two report languages and two kinds of period make twelve
        // rows. The expected period changes with the button and the range but not with the screen,
        // which is the point of the test.
        for (const auto& [name, language] : screens) {
            QTest::addRow("%s screen, English report, shift", name)
                << int(language) << "print_en" << false << "Current Shift";
            QTest::addRow("%s screen, Khmer report, shift", name)
                << int(language) << "print_km" << false << "វេនបច្ចុប្បន្ន";
            QTest::addRow("%s screen, English report, range", name)
                << int(language) << "print_en" << true << "2026-01-01 to 2026-01-05";
            QTest::addRow("%s screen, Khmer report, range", name)
                << int(language) << "print_km" << true << "2026-01-01 ដល់ 2026-01-05";
        }
    }
    void printedPeriodIsInTheReportsLanguage()
    {
        QFETCH(int, screen);
        QFETCH(QString, button);
        QFETCH(bool, range);
        QFETCH(QString, period);
        const InterfaceLanguage shown{QLocale::Language(screen)};
        // One printing time for the job and the report it is compared with.
        DateHelper::setClock([] { return QDateTime(QDate(2026, 1, 5), QTime(2, 30), Qt::UTC); });
        PrintDialogScreen till;
        Shifts& shifts = till.state.shifts();
        shifts.filteredHistoryOrders = {listedOrder("INV-1", nullptr, 4)};
        if (range) {
            shifts.historyFilter = Shifts::HistoryFilter::dateRange;
            shifts.historyDateRange = std::pair{QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC),
                                                QDateTime(QDate(2026, 1, 5), QTime(23, 59), Qt::UTC)};
        }
        auto task = till.open();
        QVERIFY(till.dialog());
        // Read while the dialog is open: after the print it is gone, and the report to compare
        // needs the same layout.
        const SalesHistoryReportTemplateConfig layout = till.dialog()->layoutRecord();
        tap(till.dialog(), button);
        awaitTask(std::move(task));
        // Checked before the first job is used below, as an empty list has no element to read.
        QCOMPARE(till.jobs.size(), 1);
        // Cuts the "print_" prefix from the button's name: "print_km" leaves "km", the language
        // the report is rendered in.
        const QString language = button.mid(int(qstrlen("print_")));
        const QByteArray expected =
            shifts.generateSalesHistoryReportBytes(shifts.filteredHistoryOrders, period, language, true, layout);
        // The clock is put back only after the expected report is rendered, as that needs the same
        // printing time as the job. It comes before the last comparison because a mismatch there
        // returns at once.
        DateHelper::resetClock();
        QCOMPARE(till.jobs[0], expected);
    }

    void printDialogPresetThenSwitchIsKeptAsDefault()
    {
        const InterfaceLanguage english(QLocale::English);
        DateHelper::setClock([] { return QDateTime(QDate(2026, 1, 5), QTime(2, 30), Qt::UTC); });
        PrintDialogScreen screen;
        screen.state.shifts().filteredHistoryOrders = {listedOrder("INV-1", nullptr, 4),
                                                       listedOrder("INV-2", "Voided", 3)};

        auto task = screen.open();
        // Nothing has been stored, so the dialog starts from the default layout and lights its
        // chip.
        QCOMPARE(screen.highlightedPresets(), QStringList{QStringLiteral("default")});
        screen.tapRow("printPreset_summary");
        QCOMPARE(screen.highlightedPresets(), QStringList{QStringLiteral("summary")});
        QVERIFY(!screen.on("printSection_showSalesByItems"));
        QVERIFY(screen.on("printSection_showPaymentMethods"));
        // Summary has no invoice list, so this switch takes the layout away from the preset and
        // the lit chip must go out.
        screen.tapRow("printSection_showInvoiceList");
        QVERIFY(screen.highlightedPresets().isEmpty());
        // The same change made in code on the summary preset has to equal the dialog's layout as a
        // whole, which shows that the tap altered nothing else.
        const SalesHistoryReportTemplateConfig chosen =
            SalesHistoryReportTemplateConfig::summary().copyWith({.showInvoiceList = true});
        QCOMPARE(screen.dialog()->layoutRecord(), chosen);
        // Only marks the wish to keep the layout. The settings are compared after the print, when
        // it has been carried out.
        screen.tapRow("printSaveAsDefault");
        QVERIFY(screen.on("printSaveAsDefault"));

        // Orders listed after the dialog opened are printed: the list is read when the print starts.
        screen.state.shifts().filteredHistoryOrders.append(listedOrder("INV-3", nullptr, 6));
        // A copy of the list as it stands when the button is tapped: three orders, with the voided
        // one and the late one included.
        const QList<Json> printed = screen.state.shifts().filteredHistoryOrders;
        tap(screen.dialog(), QStringLiteral("print_en"));
        awaitTask(std::move(task));
        QCOMPARE(screen.window.modalCount(), 0);
        QCOMPARE(screen.state.settings().salesHistoryTemplate, chosen);
        QCOMPARE(screen.jobs.size(), 1);
        // Equal bytes prove that the late order, the chosen layout and the period all reached the
        // printer.
        QCOMPARE(screen.jobs[0],
                 screen.state.shifts().generateSalesHistoryReportBytes(printed, QStringLiteral("Current Shift"),
                                                                       QStringLiteral("English"), true, chosen));
        // The order matters: the progress notice comes first, then the result. The outer
        // parentheses keep the commas of the list from being taken as separate macro arguments.
        QCOMPARE(toastTexts(),
                 (QStringList{QStringLiteral("Printing sales history report..."),
                              QStringLiteral("Sales history report printed successfully")}));

        // The next opening starts from the stored custom layout.
        auto again = screen.open();
        QVERIFY(screen.highlightedPresets().isEmpty());
        // The invoice list comes from the single switch and the missing service types from the
        // summary preset beneath it, so both parts of the stored layout are seen. The wish to save
        // is not carried over and starts off again.
        QVERIFY(screen.on("printSection_showInvoiceList"));
        QVERIFY(!screen.on("printSection_showServiceTypes"));
        QVERIFY(!screen.on("printSaveAsDefault"));
        tap(screen.dialog(), QStringLiteral("printHistoryClose"));
        awaitTask(std::move(again));
        DateHelper::resetClock();
    }

    // The layout designer over the dialog: a saved layout becomes the working one, leaving it
    // keeps the cashier's choice.
    void printDialogTakesTheDesignersSavedLayout_data()
    {
        // The object name of the button that leads to the designer; the dialog has two of them,
        // and both must hand the saved layout back.
        QTest::addColumn<QString>("door");
        QTest::addColumn<bool>("save");
        QTest::newRow("edit template, saved") << "printHistoryEditTemplate" << true;
        QTest::newRow("title door, saved") << "printHistoryDesigner" << true;
        QTest::newRow("edit template, left") << "printHistoryEditTemplate" << false;
    }
    void printDialogTakesTheDesignersSavedLayout()
    {
        QFETCH(QString, door);
        QFETCH(bool, save);
        const InterfaceLanguage english(QLocale::English);
        PrintDialogScreen screen;
        screen.state.shifts().filteredHistoryOrders = {listedOrder("INV-1", nullptr, 4)};
        auto task = screen.open();
        // Kept as a pointer because screen.dialog() looks at the topmost modal, which is the
        // designer for part of this test.
        QPointer<SalesHistoryPrintDialog> dialog = screen.dialog();
        screen.tapRow("printPreset_summary");
        // Remembered so that the row that leaves the designer without saving can check that the
        // cashier's summary choice is still there.
        const SalesHistoryReportTemplateConfig chosen = dialog->layoutRecord();
        named<QAbstractButton>(dialog, door)->click();
        QCoreApplication::processEvents();
        ModalDialog* designer = screen.window.topModal();
        QCOMPARE(designer->objectName(), QStringLiteral("salesHistoryTemplateDesigner"));
        // The designer starts from the stored layout, not the dialog's working one.
        QVERIFY(named<QAbstractButton>(designer, QStringLiteral("salesHistoryPreset_default"))->isChecked());
        named<QAbstractButton>(designer, QStringLiteral("salesHistoryPreset_full"))->click();
        tap(designer, save ? QStringLiteral("salesHistoryDesignerSave") : QStringLiteral("salesHistoryDesignerBack"));
        // Waits for the designer to go and the dialog to be on top again, as closing need not be
        // complete when the tap returns.
        QTRY_COMPARE(screen.window.topModal(), static_cast<ModalDialog*>(dialog.data()));
        const SalesHistoryReportTemplateConfig expected = save ? SalesHistoryReportTemplateConfig::full() : chosen;
        // Polled as well, since the dialog takes over the saved layout only after the designer has
        // ended.
        QTRY_COMPARE(dialog->layoutRecord(), expected);
        QCOMPARE(screen.highlightedPresets(), QStringList{save ? QStringLiteral("full") : QStringLiteral("summary")});
        // The full preset has the invoice list and the summary has not, so the switch is on
        // exactly when the layout was saved.
        QCOMPARE(screen.on("printSection_showInvoiceList"), save);
        tap(dialog, QStringLiteral("printHistoryClose"));
        awaitTask(std::move(task));
        QVERIFY(screen.jobs.isEmpty());
    }

    void printDialogFailureKeepsTheErrorText()
    {
        const InterfaceLanguage khmer(QLocale::Khmer);
        PrintDialogScreen screen(true);
        screen.state.shifts().filteredHistoryOrders = {listedOrder("INV-1", nullptr, 4)};
        auto task = screen.open();
        screen.tapRow("printSection_showSalesByItems"); // not kept: save is off
        tap(screen.dialog(), QStringLiteral("print_km"));
        awaitTask(std::move(task));
        // One attempt only: a failed print is reported and not sent again.
        QCOMPARE(screen.jobs.size(), 1);
        QCOMPARE(screen.state.settings().salesHistoryTemplate, SalesHistoryReportTemplateConfig::defaultPreset());
        // The sentence is in the interface's language, but the error's code and message are passed
        // through as they came, so the cause can still be read.
        QCOMPARE(toastTexts(),
                 (QStringList{::tr(QStringLiteral("printing_sales_history")),
                              QStringLiteral("មិនអាចបោះពុម្ពបានទេ៖ PRINT_ERROR: Exception: paper out")}));
    }

    void printDialogSaysNothingOnceThePageIsGone()
    {
        const InterfaceLanguage english(QLocale::English);
        PrintDialogScreen screen;
        screen.state.shifts().filteredHistoryOrders = {listedOrder("INV-1", nullptr, 4)};
        // A host that answers only when told, so that the page can go while the print runs.
        Messenger::Reply pending;
        // Takes the place of the handler that answers at once. The reply is stored, and the print
        // stays open until the test calls it.
        screen.host.setHandler(QString::fromLatin1(ChannelNames::printer),
                               [&pending](const QByteArray&, const Messenger::Reply& reply) { pending = reply; });
        auto task = screen.open();
        tap(screen.dialog(), QStringLiteral("print_en"));
        // The page may go only once the job has reached the host; before that there is no reply to
        // give and no print running.
        QTRY_VERIFY(pending);
        // Hiding is enough to count as gone: the page still exists, so the dialog has to look at
        // its visibility and not just at whether it was deleted.
        screen.window.page()->hide();
        pending(StandardCodec::encodeSuccessEnvelope(true));
        awaitTask(std::move(task));
        // The progress notice came while the page was still shown. The print then succeeds, but
        // its success notice must not appear over whatever the cashier has moved on to.
        QCOMPARE(toastTexts(), QStringList{QStringLiteral("Printing sales history report...")});
    }

    // Pictures for a person to look at (KIRRALO_SCREENSHOTS=folder).
    void printDialogGrabs()
    {
        // An unset variable and an empty one are treated alike: no folder, so the test is skipped.
        if (qEnvironmentVariable("KIRRALO_SCREENSHOTS").isEmpty())
            QSKIP("KIRRALO_SCREENSHOTS is not set");
        // Two sizes, two themes and two languages give eight pictures, each with a screen of its
        // own, so no layout or theme is carried from one to the next.
        for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
            for (const bool dark : {false, true}) {
                for (const QString& language : {QStringLiteral("kh"), QStringLiteral("en")}) {
                    // "kh" serves only as a part of the picture's name here; the interface is
                    // switched through the locale.
                    const InterfaceLanguage shown(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English);
                    PrintDialogScreen screen(false, size, dark);
                    // One sold and one voided order, so that the pictures show the count in its
                    // "(2 total)" form.
                    screen.state.shifts().filteredHistoryOrders = {listedOrder("INV-1", nullptr, 12.5),
                                                                   listedOrder("INV-2", "Voided", 3)};
                    auto task = screen.open();
                    screen.tapRow("printSection_showInvoiceList");
                    saveScreenshot(&screen.window,
                                   QStringLiteral("sales-history-print-%1x%2-%3-%4")
                                       .arg(size.width())
                                       .arg(size.height())
                                       .arg(dark ? "dark" : "light", language));
                    tap(screen.dialog(), QStringLiteral("printHistoryClose"));
                    // The task must end before the screen leaves scope at the end of the round,
                    // because the dialog uses its state and window.
                    awaitTask(std::move(task));
                }
            }
        }
    }
};

KIRRALO_TEST_MAIN(TestSalesHistoryPrint)
} // namespace test_sales_history_print
#include "test_sales_history_print.moc"
