#include "backoffice_fixture.h"
#include "builders.h"
#include "channel_names.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "messenger.h"
#include "models/membership_transaction.h"
#include "models/money_format.h"
#include "order_seed.h"
#include "printing/close_shift_report_figures.h"
#include "printing/sales_history_report_layout.h"
#include "screens/cart/cart_choice_dialog.h"
#include "screens/shifts/close_shift_dialog.h"
#include "screens/shifts/close_shift_flow.h"
#include "screens/shifts/past_order_receipt.h"
#include "screens/shifts/sales_history_print_dialog.h"
#include "screens/shifts/sales_history_sheet.h"
#include "screens/shifts/shift_details_dialog.h"
#include "screens/shifts/shift_history_dialog.h"
#include "screens/shifts/shift_opening_page.h"
#include "services/api_service.h"
#include "services/shown_text.h"
#include "shell/date_helper.h"
#include "shell/host_link.h"
#include "shell/toast_service.h"
#include "standard_codec.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/membership/membership.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"
#include "ui/kit/error_box.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"
#include "virtual_printer_fixture.h"
#include "widget_taps.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <cmath>

namespace test_shift_screens {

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
        state.profile().active.baseCurrency = CurrencyCode::usd;
        state.profile().active.exchangeRate = 4100;
        const AppTheme& theme = AppTheme::forMode(dark);
        window.setPalette(Look::palette(theme));
        Look::use(theme);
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

// A layer stack styled as the root view styles it, with a plain page standing in for the sale
// screen, for the history dialogs.
struct Layers {
    PosState state;
    LayerStack stack;
    QWidget* page = nullptr;

    explicit Layers(QSize size = {1366, 768}, bool dark = false)
    {
        state.session().cashierId = QStringLiteral("history_cashier");
        state.settings().isDarkMode = dark;
        state.profile().active.baseCurrency = CurrencyCode::usd;
        state.profile().active.exchangeRate = 4000;
        const AppTheme& theme = AppTheme::forMode(dark);
        stack.setPalette(Look::palette(theme));
        Look::use(theme);
        stack.resize(size);
        page = new QWidget;
        page->setObjectName(QStringLiteral("salePage"));
        stack.setPage(page);
        stack.show();
    }
    QWidget* top() const { return stack.topModal(); }
};

// Business noon of 2026-03-10 (UTC+7).
const QDateTime kHistoryNow(QDate(2026, 3, 10), QTime(5, 0), Qt::UTC);

// Orders of the open shift 7 (today's), one voided, one of another day, one of another shift.
QByteArray historyOrders()
{
    const Json orders = Json::array({
        Json{{"id", 501},
             {"orderNumber", "INV-0501"},
             {"orderDate", "2026-03-10T02:15:00Z"},
             {"shiftId", 7},
             {"cashierId", "sok"},
             {"status", "Paid"},
             {"paymentMethod", "QR"},
             {"serviceType", "Dine-in (T3)"},
             {"discountType", "Percentage"},
             {"discountValue", 10},
             {"discountAmount", 5},
             {"subTotal", 100},
             {"taxAmount", 10},
             {"totalAmount", 105},
             {"loyaltyPointsDiscountAmount", 2},
             {"loyaltyPointsRedeemed", 20},
             {"orderItems",
              Json::array({Json{{"productName", "Iced Latte"}, {"quantity", 2}, {"subTotal", 5}},
                           Json{{"productName", "Phone case"},
                                {"quantity", 1.5},
                                {"subTotal", 95},
                                {"serialNumber", "  SN-77  "}},
                           Json{{"productName", "Gift"}, {"quantity", 1}, {"subTotal", 0}, {"serialNumber", "  "}}})}},
        Json{{"id", 502},
             {"orderNumber", "INV-0502"},
             {"orderDate", "2026-03-10T03:00:00Z"},
             {"shiftId", 7},
             {"cashierId", "dara"},
             {"status", "Voided"},
             {"serviceType", "Takeaway"},
             {"totalAmount", 40}},
        Json{{"id", 503},
             {"orderNumber", "INV-0503"},
             {"orderDate", "2026-03-09T03:00:00Z"},
             {"shiftId", 7},
             {"cashierId", "sok"},
             {"status", "Paid"},
             {"serviceType", "Delivery"},
             {"totalAmount", 7.5},
             {"discountType", "Fixed"},
             {"discountValue", 2},
             {"discountAmount", 2}},
        Json{{"id", 504},
             {"orderNumber", "INV-0504"},
             {"orderDate", "2026-03-10T01:00:00Z"},
             {"shiftId", 6},
             {"status", "Paid"},
             {"serviceType", "Drive-through"},
             {"totalAmount", 3}},
    });
    return QByteArray::fromStdString(orders.dump());
}

// The text of the label of that name below `root`; empty while there is none.
QString labelText(QWidget* root, const char* name)
{
    auto* label = root ? root->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QString();
}

// The sale screen's stand-in for the close-shift flow: a page in a layer stack, a store with an
// open shift of its own cashier on the stand-in back office and no Cashier Printer.
struct CloseScreen {
    PosState state;
    LayerStack stack;
    QWidget* page = new QWidget;

    CloseScreen(BackofficeFixture& backoffice, const QString& cashierId, QSize size = QSize(1366, 768),
                bool dark = false)
    {
        backoffice.aim(state.api());
        state.session().cashierId = cashierId;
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
        awaitTask(state.shifts().openShift(20, 40000));
        return state.shifts().activeShift.value_or(Shift{});
    }
    void startFlow() { awaitTask(CloseShiftFlow::show(page, state)); }
    template <class T>
    T* top() const
    {
        return qobject_cast<T*>(stack.topModal());
    }
    QLineEdit* input(const char* name) { return named<QLineEdit>(&stack, QString::fromLatin1(name)); }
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
                            jobs.append(StandardCodec::decodeMethodCall(message)
                                            .arguments.toMap()
                                            .value(QStringLiteral("data"))
                                            .toByteArray());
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
    Json o{{"orderNumber", number},
           {"totalAmount", total},
           {"paymentMethod", "Cash"},
           {"serviceType", "Dine-in"},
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
    VirtualPrinterFixture m_printer;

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
        QVERIFY2(m_printer.start(&error), qPrintable(error));
        PrintTransport::setTimingsForTesting(shortPrintTimings());
    }
    void cleanupTestCase() { PrintTransport::setTimingsForTesting({}); }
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
        const InterfaceLanguage shown(khmer ? QLocale::Khmer : QLocale::English);
        PrintDialogScreen screen(false, size);
        screen.state.shifts().filteredHistoryOrders = {listedOrder("INV-1", nullptr, 12.5)};
        auto task = screen.open();
        SalesHistoryPrintDialog* dialog = screen.dialog();
        QVERIFY(dialog);
        QTest::qWait(50); // posted layout passes, as on screen
        const QRect content = placeIn(dialog, QStringLiteral("printHistorySections"));
        QCOMPARE(placeIn(dialog, QStringLiteral("printHistorySummary")).right(), content.right());
        QCOMPARE(placeIn(dialog, QStringLiteral("print_km")).left(), content.left());
        QCOMPARE(placeIn(dialog, QStringLiteral("print_en")).right(), content.right());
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
        shifts.historyDateRange = std::pair{QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC),
                                            QDateTime(QDate(2026, 1, 5), QTime(23, 59), Qt::UTC)};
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
        const SalesHistoryReportTemplateConfig layout = till.dialog()->layoutRecord();
        tap(till.dialog(), button);
        awaitTask(std::move(task));
        QCOMPARE(till.jobs.size(), 1);
        const QString language = button.mid(int(qstrlen("print_")));
        const QByteArray expected =
            shifts.generateSalesHistoryReportBytes(shifts.filteredHistoryOrders, period, language, true, layout);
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
        tap(screen.dialog(), QStringLiteral("print_en"));
        awaitTask(std::move(task));
        QCOMPARE(screen.window.modalCount(), 0);
        QCOMPARE(screen.state.settings().salesHistoryTemplate, chosen);
        QCOMPARE(screen.jobs.size(), 1);
        QCOMPARE(screen.jobs[0],
                 screen.state.shifts().generateSalesHistoryReportBytes(printed, QStringLiteral("Current Shift"),
                                                                       QStringLiteral("English"), true, chosen));
        QCOMPARE(toastTexts(),
                 (QStringList{QStringLiteral("Printing sales history report..."),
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

    // The layout designer over the dialog: a saved layout becomes the working one, leaving it
    // keeps the cashier's choice.
    void printDialogTakesTheDesignersSavedLayout_data()
    {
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
        QPointer<SalesHistoryPrintDialog> dialog = screen.dialog();
        screen.tapRow("printPreset_summary");
        const SalesHistoryReportTemplateConfig chosen = dialog->layoutRecord();
        named<QAbstractButton>(dialog, door)->click();
        QCoreApplication::processEvents();
        ModalDialog* designer = screen.window.topModal();
        QCOMPARE(designer->objectName(), QStringLiteral("salesHistoryTemplateDesigner"));
        // The designer starts from the stored layout, not the dialog's working one.
        QVERIFY(named<QAbstractButton>(designer, QStringLiteral("salesHistoryPreset_default"))->isChecked());
        named<QAbstractButton>(designer, QStringLiteral("salesHistoryPreset_full"))->click();
        tap(designer, save ? QStringLiteral("salesHistoryDesignerSave") : QStringLiteral("salesHistoryDesignerBack"));
        QTRY_COMPARE(screen.window.topModal(), static_cast<ModalDialog*>(dialog.data()));
        const SalesHistoryReportTemplateConfig expected = save ? SalesHistoryReportTemplateConfig::full() : chosen;
        QTRY_COMPARE(dialog->layoutRecord(), expected);
        QCOMPARE(screen.highlightedPresets(), QStringList{save ? QStringLiteral("full") : QStringLiteral("summary")});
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
        QCOMPARE(screen.jobs.size(), 1);
        QCOMPARE(screen.state.settings().salesHistoryTemplate, SalesHistoryReportTemplateConfig::defaultPreset());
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
        screen.host.setHandler(QString::fromLatin1(ChannelNames::printer),
                               [&pending](const QByteArray&, const Messenger::Reply& reply) { pending = reply; });
        auto task = screen.open();
        tap(screen.dialog(), QStringLiteral("print_en"));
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
                    saveScreenshot(&screen.window,
                                   QStringLiteral("sales-history-print-%1x%2-%3-%4")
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
        QTest::newRow("other base counts as riel") << "THB" << false;
    }
    void baseCurrencyComesFirst()
    {
        QFETCH(QString, base);
        QFETCH(bool, dollarFirst);
        const InterfaceLanguage english(QLocale::English);
        Screen screen(QStringLiteral("ui_layout"));
        screen.state.profile().active.baseCurrency = baseCurrencyOf(base);
        screen.state.profile().khrFormat.symbol = QStringLiteral("៛");
        screen.state.profile().usdFormat.symbol = QStringLiteral("$");
        emit screen.state.profile().changed();
        QTest::qWait(0);
        const int usdX = screen.usd()->mapTo(screen.page, QPoint()).x();
        const int khrX = screen.khr()->mapTo(screen.page, QPoint()).x();
        QCOMPARE(usdX < khrX, dollarFirst);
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

    // Orders of the shift that wait for payment refuse the close: the count, the first five.
    void unclearedOrdersRefuseTheClose()
    {
        const InterfaceLanguage khmer(QLocale::Khmer);
        CloseScreen screen(m_backoffice, QStringLiteral("ui_close_refused"));
        const Shift shift = screen.openShift();
        Json orders = Json::array();
        for (int i = 1; i <= 7; ++i)
            orders.push_back(Json{{"id", 900 + i},
                                  {"orderNumber", "P-" + std::to_string(i)},
                                  {"serviceType", "Takeaway"},
                                  {"status", i % 2 ? "Pending" : "Billing"},
                                  {"shiftId", shift.id}});
        orders[0].erase("orderNumber");
        orders[0].erase("serviceType");
        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", orders.dump()}, {"times", -1}}));
        screen.startFlow();

        auto* refusal = screen.top<UnclearedOrdersDialog>();
        QVERIFY(refusal);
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
        QVERIFY(screen.state.shifts().activeShift.has_value());
        awaitTask(screen.state.api().closeShift(shift.id, std::nullopt, 0, 0));
    }

    // No shift open: only the wait shows, and it ends.
    void noOpenShiftShowsNothing()
    {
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
        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", "[]"}, {"times", -1}}));
        screen.startFlow();
        auto* form = screen.top<CloseShiftDialog>();
        QVERIFY(form);
        QCOMPARE(form->shift(), shift);
        QCOMPARE(screen.input("countedUsdInput")->text(), QStringLiteral("0"));

        for (const QString& bad : {QStringLiteral("-5"), QString(), QStringLiteral("abc")}) {
            screen.input("countedUsdInput")->setText(bad);
            tap(form, QStringLiteral("closeShiftConfirm"));
            QCOMPARE(named<ErrorBox>(form, QStringLiteral("closeShiftError"))->message(),
                     ::tr(QStringLiteral("counted_cash_invalid")));
            QCOMPARE(screen.stack.modalCount(), 1);
        }
        retype(screen.input("countedUsdInput"), QStringLiteral("12.5"));
        retype(screen.input("countedKhrInput"), QStringLiteral("4100"));
        QVERIFY(named<ErrorBox>(form, QStringLiteral("closeShiftError"))->message().isEmpty());
        const MoneyFormat money = screen.state.money();
        QCOMPARE(named<QLabel>(form, QStringLiteral("countedUsdConverted"))->text(),
                 QStringLiteral("≈ ") + money.formatSecondaryPrice(12.5 * 4100));
        QCOMPARE(named<QLabel>(form, QStringLiteral("countedKhrConverted"))->text(),
                 QStringLiteral("≈ ") + money.formatPrice(1));
        named<QLineEdit>(form, QStringLiteral("closingNotesInput"))->setText(QStringLiteral("short by a coin "));

        tap(form, QStringLiteral("closeShiftConfirm"));
        QTRY_VERIFY(screen.top<CartChoiceDialog>());
        tap(screen.top<CartChoiceDialog>(), QStringLiteral("cancel"));
        QTRY_COMPARE(screen.stack.topModal(), form);
        QVERIFY(screen.state.shifts().activeShift.has_value());

        tap(form, QStringLiteral("closeShiftConfirm"));
        QTRY_VERIFY(screen.top<CartChoiceDialog>());
        tap(screen.top<CartChoiceDialog>(), QStringLiteral("en"));
        QTRY_VERIFY(!screen.state.session().isLoggedIn);
        QTRY_COMPARE(screen.stack.modalCount(), 0);
        QVERIFY(!screen.state.shifts().activeShift);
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
        awaitTask(screen.state.membership().topUp(movement));
        movement.amount = 10;
        movement.operationBy = QStringLiteral("ui_close_manager");
        awaitTask(screen.state.api().topUpMembershipCard(movement));

        screen.startFlow();
        auto* form = screen.top<CloseShiftDialog>();
        QVERIFY(form);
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
        state.settings().enableTax = false;
        kit::seed(state.order()).items = {kit::addedLine(1, QStringLiteral("Iced Tea"), 3.3, 1)};
        state.checkout().cashReceived = 5;
        QVERIFY(awaitTask(state.saleCompletion().finalizePayment()).completed);
        CardMovement movement;
        movement.cardNumber = QStringLiteral("MB-0001");
        movement.amount = 6;
        movement.paymentMethod = QStringLiteral("Cash");
        awaitTask(state.membership().topUp(movement));
        awaitTask(state.api().topUpMembershipCard(movement)); // names no one
        // The paper on a printer of its own; the sale's receipt went nowhere.
        state.settings().printerLocationConfigs = {
            kit::networkPrinter(QStringLiteral("Cashier Printer"), m_printer.port())};

        const FixedClock clock(QDateTime::currentDateTimeUtc()); // the paper's end time, printed and rebuilt
        screen.startFlow();
        auto* form = screen.top<CloseShiftDialog>();
        QVERIFY(form);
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
        QCOMPARE(paper.topUp.count, 1);
        QCOMPARE(money.formatPrice(paper.expectedCash), expected);
        QCOMPARE(money.formatPrice(paper.difference), money.formatPrice(-1));
        QVERIFY2(m_printer.bytes(jobs + 1)
                     == state.shifts().generateCloseShiftReportBytes(shown, orders, QStringLiteral("en"), false, own,
                                                                     countedUsd, 40000),
                 "the report printed is not the one of these figures");

        // The closed shift's details, as the shift history lists it.
        awaitTask(state.shifts().refreshShiftHistory());
        const auto closed = std::find_if(state.shifts().closedShifts.cbegin(), state.shifts().closedShifts.cend(),
                                         [&](const Shift& s) { return s.id == shown.id; });
        QVERIFY(closed != state.shifts().closedShifts.cend());
        ShiftDetailsDialog::show(screen.page, state, *closed);
        QTRY_VERIFY(screen.stack.topModal()
                    && screen.stack.topModal()->objectName() == QLatin1String("shiftDetailsDialog"));
        QWidget* details = screen.stack.topModal();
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
        QCoreApplication::processEvents();
        auto* scroll = named<QScrollArea>(form, QStringLiteral("closeShiftScroll"));
        QVERIFY(scroll);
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
        tap(screen.top<CartChoiceDialog>(), QStringLiteral("km"));
        QLabel* notice = nullptr;
        QTRY_VERIFY((notice = screen.stack.findChild<QLabel*>(QStringLiteral("snackBar"))));
        const QString sentence = AppLocalizations(QLocale(language)).translate(QStringLiteral("failed_close_shift"));
        QCOMPARE(notice->text(), ShownText::withDetail(sentence, QStringLiteral("Shift is busy")));
        QVERIFY(!notice->text().contains(QLatin1String("HTTP")));
        QTRY_COMPARE(screen.stack.topModal(), form);
        QCOMPARE(screen.input("countedUsdInput")->text(), QStringLiteral("3"));
        QVERIFY(screen.state.shifts().activeShift.has_value());
        QVERIFY(screen.state.session().isLoggedIn);
        form->done();
        awaitTask(screen.state.api().closeShift(shift.id, std::nullopt, 0, 0));
    }

    // Pictures of the close-shift form for a person to look at (KIRRALO_SCREENSHOTS=folder).
    void closeShiftGrabs()
    {
        if (qEnvironmentVariable("KIRRALO_SCREENSHOTS").isEmpty())
            QSKIP("KIRRALO_SCREENSHOTS is not set");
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
                    screen.input("countedKhrInput")->setText(QStringLiteral("-1"));
                    tap(screen.top<CloseShiftDialog>(), QStringLiteral("closeShiftConfirm"));
                    saveScreenshot(&screen.stack,
                                   QStringLiteral("close-shift-%1x%2-%3-%4")
                                       .arg(size.width())
                                       .arg(size.height())
                                       .arg(dark ? "dark" : "light", language));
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
                    screen.save(QStringLiteral("shift-open-%1x%2-%3-%4")
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(dark ? "dark" : "light", language));
                }
            }
        }
    }

    // --- Sales history ---

    void salesHistoryListsTheShiftsOrdersWithTheirTotal()
    {
        const InterfaceLanguage english(QLocale::English);
        DateHelper::setClock([] { return kHistoryNow; });
        Layers ui;
        m_backoffice.aim(ui.state.api());
        Shift open;
        open.id = 7;
        ui.state.shifts().activeShift = open;
        ui.state.shifts().historyFilter = Shifts::HistoryFilter::currentShift;
        ui.state.shifts().historySearchQuery.clear();
        QVERIFY(m_backoffice.script({{"method", "GET"},
                                     {"path", "/api/orders"},
                                     {"status", 200},
                                     {"delayMs", 200},
                                     {"body", historyOrders().toStdString()}}));
        SalesHistorySheet::show(ui.page, ui.state);
        QWidget* sheet = ui.top();
        QVERIFY(sheet);
        QTRY_VERIFY(named(sheet, "historySpinner"));
        QTRY_VERIFY(named(sheet, "historySummary"));
        // Today's, yesterday's and the voided order of shift 7, newest first; the voided one is
        // counted but not summed.
        QCOMPARE(labelText(sheet, "historyCount"), QStringLiteral("Total Invoices: 3"));
        QCOMPARE(labelText(sheet, "historyTotal"), ui.state.money().formatPrice(112.5));
        QWidget* today = named(sheet, "historyOrder501");
        QWidget* voided = named(sheet, "historyOrder502");
        QWidget* yesterday = named(sheet, "historyOrder503");
        QVERIFY(today && voided && yesterday);
        QVERIFY(!named(sheet, "historyOrder504"));
        QTRY_VERIFY(voided->mapTo(sheet, QPoint()).y() < today->mapTo(sheet, QPoint()).y());
        QVERIFY(named(today, "historyVoid"));
        QVERIFY(!named(voided, "historyVoid") && named(voided, "historyVoidedChip"));
        QVERIFY(!named(yesterday, "historyVoid"));
        QStringList chips;
        for (QLabel* label : today->findChildren<QLabel*>())
            chips << label->text();
        QVERIFY(chips.contains(QStringLiteral("ABA KHQR")));
        QVERIFY(chips.contains(QStringLiteral("Disc: 10%")));
        QVERIFY(chips.contains(QStringLiteral("2026-03-10 9:15 AM")));

        // The search narrows the list at each keystroke, by cashier as well.
        QTest::keyClicks(named<QLineEdit>(sheet, "historySearch"), QStringLiteral("DAR"));
        QTRY_COMPARE(labelText(sheet, "historyCount"), QStringLiteral("Total Invoices: 1"));
        QCOMPARE(ui.state.shifts().historySearchQuery, QStringLiteral("DAR"));
        named<QLineEdit>(sheet, "historySearch")->clear();
        QTest::keyClick(named<QLineEdit>(sheet, "historySearch"), Qt::Key_Space);
        QTRY_COMPARE(labelText(sheet, "historyCount"), QStringLiteral("Total Invoices: 3"));
        DateHelper::resetClock();
    }

    // Both print buttons of the sheet, its header's and its summary bar's, open the report dialog,
    // and the report of the listed orders reaches the Cashier Printer in the language pressed.
    void salesHistoryPrintButtonsPrintTheReport()
    {
        const InterfaceLanguage english(QLocale::English);
        DateHelper::setClock([] { return kHistoryNow; });
        Layers ui;
        m_backoffice.aim(ui.state.api());
        ui.state.settings().printerLocationConfigs = {
            kit::networkPrinter(QStringLiteral("Cashier Printer"), m_printer.port())};
        Shift open;
        open.id = 7;
        ui.state.shifts().activeShift = open;
        ui.state.shifts().historyFilter = Shifts::HistoryFilter::currentShift;
        ui.state.shifts().historySearchQuery.clear();
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", historyOrders().toStdString()}}));
        SalesHistorySheet::show(ui.page, ui.state);
        QWidget* sheet = ui.top();
        QTRY_VERIFY(named(sheet, "historySummary"));
        const int before = m_printer.settledJobCount();
        QVERIFY(before >= 0);

        const struct {
            const char* button;
            const char* print;
            const char* language;
            const char* period; // in the report's language
            bool inList;        // the summary bar scrolls with the list
        } presses[] = {{"salesHistoryPrint", "print_km", "km", "វេនបច្ចុប្បន្ន", false},
                       {"historySummaryPrint", "print_en", "en", "Current Shift", true}};
        int printed = before;
        for (const auto& press : presses) {
            clearToasts();
            // The list's kinetic scroller holds a press back: its button is pressed as tapInView does.
            if (press.inList)
                tapInView(sheet, QStringLiteral("historyList"), QString::fromLatin1(press.button));
            else
                tap(sheet, QString::fromLatin1(press.button));
            QTRY_VERIFY(qobject_cast<SalesHistoryPrintDialog*>(ui.top()));
            tap(ui.top(), QString::fromLatin1(press.print));
            QTRY_COMPARE(ui.top(), sheet);
            QVERIFY2(m_printer.waitForJobs(++printed), press.language);
            const QList<Json> listed = ui.state.shifts().filteredHistoryOrders;
            QCOMPARE(listed.size(), 3);
            QCOMPARE(m_printer.bytes(printed),
                     ui.state.shifts().generateSalesHistoryReportBytes(
                         listed, QString::fromUtf8(press.period), QString::fromLatin1(press.language), false,
                         SalesHistoryReportTemplateConfig::defaultPreset()));
            QTRY_COMPARE(toastTexts(),
                         (QStringList{QStringLiteral("Printing sales history report..."),
                                      QStringLiteral("Sales history report printed successfully")}));
        }
        QCOMPARE(m_printer.settledJobCount(), before + 2);
        DateHelper::resetClock();
    }

    void dateRangeStartsOnTheBusinessDate()
    {
        const InterfaceLanguage english(QLocale::English);
        // 23:30 UTC is already the next business day.
        DateHelper::setClock([] { return QDateTime(QDate(2026, 3, 9), QTime(23, 30), Qt::UTC); });
        Layers ui;
        m_backoffice.aim(ui.state.api());
        ui.state.shifts().historyFilter = Shifts::HistoryFilter::currentShift;
        ui.state.shifts().historyDateRange.reset();
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", historyOrders().toStdString()}}));
        SalesHistorySheet::show(ui.page, ui.state);
        QWidget* sheet = ui.top();
        QTRY_VERIFY(named(sheet, "historyEmpty")); // no open shift: nothing of the current shift
        QVERIFY(!named(sheet, "historyRangeRow")->isVisible());
        tap(sheet, QStringLiteral("historyDateRange"));
        QCOMPARE(ui.state.shifts().historyFilter, Shifts::HistoryFilter::dateRange);
        QVERIFY(ui.state.shifts().historyDateRange.has_value());
        QCOMPARE(ui.state.shifts().historyDateRange->first.date(), QDate(2026, 3, 10));
        QCOMPARE(named<QPushButton>(sheet, "historyRangeRow")->text(), QStringLiteral("2026-03-10 to 2026-03-10"));
        QTRY_COMPARE(labelText(sheet, "historyCount"), QStringLiteral("Total Invoices: 3"));

        // The picker: two taps make a range; Apply stores it and filters again.
        tap(sheet, QStringLiteral("historyRangeRow"));
        QWidget* picker = ui.top();
        QCOMPARE(picker->objectName(), QStringLiteral("dateRangeDialog"));
        auto* calendar = named<QCalendarWidget>(picker, "dateRangeCalendar");
        emit calendar->clicked(QDate(2026, 3, 10));
        emit calendar->clicked(QDate(2026, 3, 9));
        QCOMPARE(named<QLabel>(picker, "dateRangeSummary")->text(), QStringLiteral("2026-03-09 \u2192 2026-03-10"));
        tap(picker, QStringLiteral("dateRangeApply"));
        QTRY_COMPARE(named<QPushButton>(sheet, "historyRangeRow")->text(), QStringLiteral("2026-03-09 to 2026-03-10"));
        QTRY_COMPARE(labelText(sheet, "historyCount"), QStringLiteral("Total Invoices: 4"));
        DateHelper::resetClock();
    }

    void receiptShowsThePastOrder()
    {
        const InterfaceLanguage english(QLocale::English);
        DateHelper::setClock([] { return kHistoryNow; });
        clearToasts();
        Layers ui;
        const Json order = Json::parse(historyOrders().toStdString())[0];
        PastOrderReceipt::show(ui.page, ui.state, order, true);
        QWidget* view = ui.top();
        QCOMPARE(named<QLabel>(view, "receiptTitle")->text(), QStringLiteral("Receipt: INV-0501"));
        QVERIFY(!named(view, "receiptVoidedTag"));
        QCOMPARE(named<QLabel>(view, "receiptPayment")->text(), QStringLiteral("Payment Method: ABA KHQR"));
        QStringList lines;
        for (QLabel* label : view->findChildren<QLabel*>(QStringLiteral("receiptLine")))
            lines << label->text();
        QCOMPARE(lines, (QStringList{"Iced Latte x2", "Phone case x1.5", "Gift x1"}));
        const QList<QLabel*> serials = view->findChildren<QLabel*>(QStringLiteral("receiptSerial"));
        QCOMPARE(serials.size(), 1);
        QCOMPARE(serials[0]->text(), QStringLiteral("SN: SN-77"));
        QStringList summary;
        for (QWidget* row : view->findChildren<QWidget*>(QStringLiteral("receiptSummaryRow")))
            summary << named<QLabel>(row, "receiptSummaryLabel")->text() + QLatin1Char('=')
                    + named<QLabel>(row, "receiptSummaryValue")->text();
        const MoneyFormat money = ui.state.money();
        QCOMPARE(summary,
                 (QStringList{"Subtotal=" + money.formatPrice(100), "Discount (10%)=-" + money.formatPrice(3),
                              "Redeem (20 pts)=-" + money.formatPrice(2), "Tax (11%)=" + money.formatPrice(10),
                              "Total=" + money.formatDualPrice(105)}));
        tap(view, QStringLiteral("receiptReprint"));
        QCOMPARE(toastTexts(), QStringList{QStringLiteral("Printing receipt...")});
        QCOMPARE(ui.top(), view); // the view stays open
        tap(view, QStringLiteral("receiptClose"));
        QTRY_COMPARE(ui.stack.modalCount(), 0);

        // A voided order: the tag, and neither void nor reprint.
        Json voided = order;
        voided["status"] = "VOIDED";
        voided.erase("waitingNumber");
        ui.state.tables().orderWaitingNumbers.insert(501, QStringLiteral("A-12"));
        PastOrderReceipt::show(ui.page, ui.state, voided, false);
        view = ui.top();
        QVERIFY(named(view, "receiptVoidedTag"));
        QVERIFY(!named(view, "receiptVoid") && !named(view, "receiptReprint"));
        QCOMPARE(named<QLabel>(view, "receiptWaitingNumber")->text(), QStringLiteral("Waiting Number: A-12"));
        DateHelper::resetClock();
    }

    void voidFromTheReceiptIsConfirmedAndShownInTheList()
    {
        const InterfaceLanguage english(QLocale::English);
        clearToasts();
        Layers ui;
        m_backoffice.aim(ui.state.api());
        QVERIFY(m_backoffice.prepareOrders());
        ui.state.session().cashierId = QStringLiteral("history_void");
        ui.state.session().permissions = QStringList{QStringLiteral("void_invoice")};
        // An open shift on the stand-in: the void reads it again.
        awaitTask(ui.state.shifts().openShift(0, 0));
        QVERIFY(ui.state.shifts().activeShift.has_value());
        const int shiftId = ui.state.shifts().activeShift->id;
        const Json created = awaitTask(m_backoffice.api().createOrder(Json{{"serviceType", "Walk-in"},
                                                                           {"status", "Paid"},
                                                                           {"cashierId", "history_void"},
                                                                           {"totalAmount", 4.0},
                                                                           {"items", Json::array()}}));
        QCOMPARE(created["shiftId"], Json(shiftId));
        const int id = created["id"].get<int>();
        ui.state.shifts().historyFilter = Shifts::HistoryFilter::currentShift;
        ui.state.shifts().historySearchQuery.clear();
        SalesHistorySheet::show(ui.page, ui.state);
        QWidget* sheet = ui.top();
        const QString cardName = QStringLiteral("historyOrder%1").arg(id);
        QTRY_VERIFY(named(sheet, cardName));
        tap(named(sheet, cardName), QStringLiteral("historyReceipt"));
        QPointer<QWidget> view = ui.top();
        QCOMPARE(view->objectName(), QStringLiteral("pastOrderReceipt"));

        // A refusal by the back office is told without "Exception: ", and the order stays.
        QVERIFY(m_backoffice.script({{"method", "POST"},
                                     {"path", QStringLiteral("/api/orders/%1/void").arg(id).toStdString()},
                                     {"status", 409},
                                     {"body", "Order is locked"}}));
        tap(view, QStringLiteral("receiptVoid"));
        QTRY_VERIFY(ui.top() && ui.top()->objectName() == QLatin1String("voidOrderDialog"));
        QTRY_VERIFY(!view || !view->isVisible()); // the receipt view closed before the question
        tap(ui.top(), QStringLiteral("voidOrderConfirm"));
        QTRY_COMPARE(toastTexts(), QStringList{QStringLiteral("Failed to void order: Order is locked")});
        QVERIFY(!named(named(sheet, cardName), "historyVoidedChip"));

        // Voided from the card; the card then shows the chip and leaves the sum. The list is
        // drawn again after the refusal's notice, with the button enabled.
        clearToasts();
        QTRY_VERIFY(named(named(sheet, cardName), QStringLiteral("historyVoid"))
                    && named(named(sheet, cardName), QStringLiteral("historyVoid"))->isEnabled());
        tap(named(sheet, cardName), QStringLiteral("historyVoid"));
        QTRY_VERIFY(ui.top() && ui.top()->objectName() == QLatin1String("voidOrderDialog"));
        tap(ui.top(), QStringLiteral("voidOrderConfirm"));
        QTRY_VERIFY(named(sheet, cardName) && named(named(sheet, cardName), "historyVoidedChip"));
        QVERIFY(ui.state.shifts().activeShift.has_value());
        QVERIFY(!named(named(sheet, cardName), "historyVoid"));
        QCOMPARE(labelText(sheet, "historyTotal"), ui.state.money().formatPrice(0));
        QVERIFY(toastTexts().isEmpty());
    }

    // --- Shift history ---

    void shiftCashAmounts_data()
    {
        QTest::addColumn<bool>("dollarBase");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<double>("expected");
        QTest::addColumn<double>("difference");
        // Opening $10 + 40,000 riel, counted $30 + 20,000 riel. A dollar base sells $25 in cash;
        // a riel base sells 100,000 riel, which its back office writes into cashSales (as the
        // close form reads it), leaving cashSalesKhr at 0.
        QTest::newRow("dollar base") << true << 4000.0 << true << 45.0 << -10.0;
        QTest::newRow("dollar base, no rate") << true << 0.0 << true << 35.0 << -5.0;
        QTest::newRow("riel base") << false << 4000.0 << true << 180000.0 << -40000.0;
        QTest::newRow("nothing counted") << true << 4000.0 << false << 45.0 << -45.0;
    }
    void shiftCashAmounts()
    {
        QFETCH(bool, dollarBase);
        QFETCH(double, rate);
        QFETCH(bool, counted);
        QFETCH(double, expected);
        QFETCH(double, difference);
        Shift shift;
        shift.openingBalance = 10;
        shift.openingBalanceKhr = 40000;
        shift.cashSales = dollarBase ? 25 : 100000;
        shift.cashSalesKhr = 0;
        if (counted) {
            shift.closingBalance = 30;
            shift.closingBalanceKhr = 20000;
        }
        const ShiftDetailsDialog::Cash cash = ShiftDetailsDialog::cashFor(shift, rate, dollarBase);
        QCOMPARE(cash.expected, expected);
        QCOMPARE(cash.difference(), difference);
    }

    void shiftHistoryListsClosedShiftsAndTheirDetails()
    {
        const InterfaceLanguage english(QLocale::English);
        clearToasts();
        Layers ui;
        m_backoffice.aim(ui.state.api());
        ui.state.session().cashierId = QStringLiteral("cashier 1/2");
        const Json shifts = Json::array({
            Json{{"id", 12},
                 {"cashierId", "cashier 1/2"},
                 {"status", "Closed"},
                 {"startTime", "2026-03-09T01:05:00Z"},
                 {"endTime", "2026-03-09T11:30:00Z"},
                 {"openingBalance", 10},
                 {"openingBalanceKhr", 40000},
                 {"cashSales", 25},
                 {"cardSales", 4},
                 {"qrSales", 6},
                 {"totalSales", 35},
                 {"closingBalance", 30},
                 {"closingBalanceKhr", 20000},
                 {"notes", "Float short by a coin"}},
            Json{{"id", 11},
                 {"cashierId", "cashier 1/2"},
                 {"status", "Closed"},
                 {"startTime", "2026-03-08T01:00:00Z"},
                 {"openingBalance", 5},
                 {"totalSales", 0},
                 {"notes", ""}},
        });
        QVERIFY(m_backoffice.script({{"method", "GET"},
                                     {"path", "/api/shifts"},
                                     {"query", "status=Closed&cashierId=cashier%201%2F2"},
                                     {"status", 200},
                                     {"delayMs", 150},
                                     {"body", shifts.dump()}}));
        ShiftHistoryDialog::show(ui.page, ui.state);
        QWidget* dialog = ui.top();
        QVERIFY(named(dialog, "shiftHistorySpinner"));
        QTRY_VERIFY(named(dialog, "shiftCard12"));
        QCOMPARE(named<QLabel>(named(dialog, "shiftCard12"), "shiftCardEnd")->text(),
                 QStringLiteral("End: 2026-03-09 6:30 PM"));
        QCOMPARE(named<QLabel>(named(dialog, "shiftCard11"), "shiftCardEnd")->text(), QStringLiteral("End: Active"));
        QTRY_VERIFY(named(dialog, "shiftCard12")->mapTo(dialog, QPoint()).y()
                    < named(dialog, "shiftCard11")->mapTo(dialog, QPoint()).y());

        tap(dialog, QStringLiteral("shiftCard12"));
        QTRY_VERIFY(ui.top() && ui.top()->objectName() == QLatin1String("shiftDetailsDialog"));
        QWidget* details = ui.top();
        const MoneyFormat money = ui.state.money();
        const auto value = [&](const char* key) {
            QWidget* row = named(details, QStringLiteral("shiftDetail_") + QLatin1String(key));
            return row ? named<QLabel>(row, "shiftDetailValue")->text() : QString();
        };
        QCOMPARE(value("ended"), QStringLiteral("2026-03-09 6:30 PM"));
        QCOMPARE(value("opening_float"), money.formatPrice(10) + " & " + money.formatSecondaryPrice(40000));
        QCOMPARE(value("expected_cash"), money.formatPrice(45));
        QCOMPARE(value("difference"), money.formatPrice(-10));
        QCOMPARE(named<QLabel>(details, "shiftDetailNotes")->text(), QStringLiteral("Float short by a coin"));
        tap(details, QStringLiteral("shiftReprint_km"));
        tap(details, QStringLiteral("shiftReprint_en"));
        QCOMPARE(toastTexts(), (QStringList{"Reprinting report (Khmer)...", "Reprinting report (English)..."}));
        QCOMPARE(ui.top(), details);
        tap(details, QStringLiteral("shiftDetailsClose"));
        QTRY_COMPARE(ui.top(), dialog);

        tap(dialog, QStringLiteral("shiftCard11"));
        QTRY_VERIFY(ui.top() && ui.top()->objectName() == QLatin1String("shiftDetailsDialog"));
        details = ui.top();
        QVERIFY(!named(details, "shiftDetail_ended"));
        QVERIFY(!named(details, "shiftDetailNotes"));
        tap(details, QStringLiteral("shiftDetailsClose"));
        QTRY_COMPARE(ui.top(), dialog);
        tap(dialog, QStringLiteral("shiftHistoryClose"));
        QTRY_COMPARE(ui.stack.modalCount(), 0);
    }

    void emptyShiftHistory()
    {
        const InterfaceLanguage english(QLocale::English);
        Layers ui;
        m_backoffice.aim(ui.state.api());
        ui.state.shifts().closedShifts = {Shift{}};
        QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", "/api/shifts"}, {"status", 500}, {"body", "no"}}));
        ShiftHistoryDialog::show(ui.page, ui.state);
        QTRY_VERIFY(named(ui.top(), "shiftHistoryEmpty"));
        QCOMPARE(named<QLabel>(ui.top(), "shiftHistoryEmpty")->text(), QStringLiteral("No closed shifts found."));
    }

    void historyGrabs_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("km-light") << QLocale::Khmer << false << QSize(1366, 768);
        QTest::newRow("en-light") << QLocale::English << false << QSize(1366, 768);
        QTest::newRow("km-dark") << QLocale::Khmer << true << QSize(1366, 768);
        QTest::newRow("en-dark-narrow") << QLocale::English << true << QSize(560, 760);
    }
    void historyGrabs()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("pictures only when KIRRALO_SCREENSHOTS names a folder");
        const InterfaceLanguage chosen(language);
        DateHelper::setClock([] { return kHistoryNow; });
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        Layers ui(size, dark);
        m_backoffice.aim(ui.state.api());
        Shift open;
        open.id = 7;
        ui.state.shifts().activeShift = open;
        ui.state.shifts().historyFilter = Shifts::HistoryFilter::dateRange;
        ui.state.shifts().historyDateRange = std::pair(kHistoryNow.addDays(-1), kHistoryNow);
        ui.state.shifts().historySearchQuery.clear();
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", historyOrders().toStdString()}}));
        SalesHistorySheet::show(ui.page, ui.state);
        QWidget* sheet = ui.top();
        QTRY_VERIFY(named(sheet, "historySummary"));
        saveScreenshot(&ui.stack, QStringLiteral("sales-history-") + tag);
        // Pressed straight away: the pictures need the dialog, not the finger's path.
        named<QPushButton>(named(sheet, "historyOrder501"), "historyReceipt")->click();
        saveScreenshot(&ui.stack, QStringLiteral("past-receipt-") + tag);
        ui.top()->findChild<QPushButton*>(QStringLiteral("receiptClose"))->click();
        QTRY_COMPARE(ui.top(), sheet);
        tap(sheet, QStringLiteral("historyRangeRow"));
        saveScreenshot(&ui.stack, QStringLiteral("date-range-") + tag);
        tap(ui.top(), QStringLiteral("dateRangeCancel"));
        QTRY_COMPARE(ui.top(), sheet);
        tap(sheet, QStringLiteral("salesHistoryClose"));
        QTRY_COMPARE(ui.stack.modalCount(), 0);

        Shift closed;
        closed.id = 12;
        closed.startTime = QDateTime(QDate(2026, 3, 9), QTime(8, 5), Qt::UTC);
        closed.endTime = QDateTime(QDate(2026, 3, 9), QTime(18, 30), Qt::UTC);
        closed.openingBalance = 10;
        closed.openingBalanceKhr = 40000;
        closed.cashSales = 25;
        closed.cardSales = 4;
        closed.qrSales = 6;
        closed.totalSales = 35;
        closed.closingBalance = 30;
        closed.closingBalanceKhr = 20000;
        closed.notes = QStringLiteral("Float short by a coin; the rest counted twice.");
        QVERIFY(m_backoffice.script({{"method", "GET"},
                                     {"path", "/api/shifts"},
                                     {"status", 200},
                                     {"body", Json::array({closed.toJson(), closed.toJson()}).dump()}}));
        ShiftHistoryDialog::show(ui.page, ui.state);
        QTRY_VERIFY(named(ui.top(), "shiftCard12"));
        saveScreenshot(&ui.stack, QStringLiteral("shift-history-") + tag);
        ShiftDetailsDialog::show(ui.page, ui.state, closed);
        QTRY_VERIFY(ui.top() && ui.top()->objectName() == QLatin1String("shiftDetailsDialog"));
        saveScreenshot(&ui.stack, QStringLiteral("shift-details-") + tag);
        DateHelper::resetClock();
    }
};

KIRRALO_TEST_MAIN(TestShiftScreens)
} // namespace test_shift_screens
#include "test_shift_screens.moc"
