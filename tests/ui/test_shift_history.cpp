#include "builders.h"
#include "integration_fixture.h"
#include "models/money_format.h"
#include "printing/sales_history_report_layout.h"
#include "screens/shifts/past_order_receipt.h"
#include "screens/shifts/sales_history_print_dialog.h"
#include "screens/shifts/sales_history_sheet.h"
#include "screens/shifts/shift_details_dialog.h"
#include "screens/shifts/shift_history_dialog.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"
#include "virtual_printer_fixture.h"
#include "widget_taps.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace test_shift_history {

using Json = nlohmann::ordered_json;

namespace {
// A layer stack styled as the root view styles it, with a plain page standing in for the sale
// screen, for the history dialogs.
struct Layers {
    // Declared before the stack so that it is destroyed after it: members go in reverse order, and
    // the dialogs on the stack were opened with this state.
    PosState state;
    LayerStack stack;
    QWidget* page = nullptr;

    explicit Layers(QSize size = {1366, 768}, bool dark = false)
    {
        state.session().cashierId = QStringLiteral("history_cashier");
        state.settings().isDarkMode = dark;
        // Dollar base at 4000 riel to the dollar. The expected texts built with `state.money()`
        // and the converted cash figures rest on these two values, so changing them moves the
        // results of several tests.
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
    // The dialog opened last, so a test checks this again after a tap to learn whether a dialog
    // opened or closed.
    QWidget* top() const { return stack.topModal(); }
};

// Business noon of 2026-03-10 (UTC+7).
const QDateTime kHistoryNow(QDate(2026, 3, 10), QTime(5, 0), Qt::UTC);

// Orders of the open shift 7 (today's), one voided, one of another day, one of another shift.
QByteArray historyOrders()
{
    // The figures are chosen to tie together. For 501, 100 less 5 discount plus 10 tax gives 105,
    // and 2 of those 5 come from loyalty points, leaving 3 as the discount proper. One item has a
    // serial number padded with spaces and another has only spaces. Order 504 falls on the same
    // business day as 501 but in shift 6, which tells the shift filter from the date filter.
    // Changing an order here changes counts and sums in several tests.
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
    // Returned as JSON text so that the same orders can serve as a response body or be parsed
    // again and given straight to the receipt.
    return QByteArray::fromStdString(orders.dump());
}

// The text of the label of that name below `root`; empty while there is none.
QString labelText(QWidget* root, const char* name)
{
    // A null root or a missing label gives an empty text rather than a crash, which lets
    // QTRY_COMPARE keep polling while the list is being redrawn.
    auto* label = root ? root->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QString();
}
} // namespace

// What the shifts left behind: the sales-history sheet of the shift's orders, with its search,
// date range, report and past receipts (voided from there too), and the closed shifts' history
// with each one's details.
class TestShiftHistory : public QObject {
    Q_OBJECT
    // The stand-in back office, and a virtual printer serving the Cashier Printer.
    IntegrationFixture m_env{IntegrationOptions{.printers = 1}};
    // These references point into `m_env`, which must stay declared above them because members are
    // initialised in declaration order.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    VirtualPrinterFixture& m_printer = m_env.printer();

private slots:
    // Qt Test runs this before each test function and each data row; when the check fails, the
    // test itself is not run.
    void init() { QVERIFY(m_env.prepare()); }
    // Runs after a failed test too, because a failing QVERIFY only returns from the test function.
    void cleanup() { m_env.verifyNothingReopened(); }

    // --- Sales history ---

    void salesHistoryListsTheShiftsOrdersWithTheirTotal()
    {
        // Held until the test ends, as the label texts compared below are the English ones.
        const InterfaceLanguage english(QLocale::English);
        DateHelper::setClock([] { return kHistoryNow; });
        Layers ui;
        m_backoffice.aim(ui.state.api());
        // The open shift is put straight into the state, with no request to open one. Only its id
        // matters here: the current-shift filter matches it against each order's `shiftId`.
        Shift open;
        open.id = 7;
        ui.state.shifts().activeShift = open;
        ui.state.shifts().historyFilter = Shifts::HistoryFilter::currentShift;
        ui.state.shifts().historySearchQuery.clear();
        // The 200 ms delay keeps the request pending long enough for the spinner to be seen before
        // the list replaces it.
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
        // 105 of order 501 plus 7.5 of order 503 make 112.5; the 40 of the voided order 502 stays
        // out.
        QCOMPARE(labelText(sheet, "historyTotal"), ui.state.money().formatPrice(112.5));
        QWidget* today = named(sheet, "historyOrder501");
        QWidget* voided = named(sheet, "historyOrder502");
        QWidget* yesterday = named(sheet, "historyOrder503");
        QVERIFY(today && voided && yesterday);
        // Order 504 is in the same answer but belongs to shift 6, so the sheet itself has to
        // filter it out.
        QVERIFY(!named(sheet, "historyOrder504"));
        // Positions are mapped into the sheet's coordinates, and polled because the layout may not
        // be settled yet. Order 502 of 03:00 UTC must stand above order 501 of 02:15 UTC.
        QTRY_VERIFY(voided->mapTo(sheet, QPoint()).y() < today->mapTo(sheet, QPoint()).y());
        QVERIFY(named(today, "historyVoid"));
        QVERIFY(!named(voided, "historyVoid") && named(voided, "historyVoidedChip"));
        // Order 503 is paid and of shift 7 just as 501 is, but dated a day earlier, and its card
        // offers no void button.
        QVERIFY(!named(yesterday, "historyVoid"));
        QStringList chips;
        // The chips are looked for among all label texts of the card, so their order does not
        // matter. The time 02:15 UTC appears as 9:15 AM at UTC+7, and a discount of type
        // Percentage with value 10 as 10%.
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
        // A search of a single space must count as no search and bring back all three orders, not
        // look for a space in them.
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
        // Points the location "Cashier Printer" at the port of the virtual printer, where the
        // printed bytes can be read back.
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
        // The count so far is the baseline, so the test holds whatever the printer received
        // earlier; a negative count fails at once.
        const int before = m_printer.settledJobCount();
        QVERIFY(before >= 0);

        // One row for each print button, pairing it with a language and with the period text
        // expected in that language. The period goes through `fromUtf8` because the Khmer text is
        // not Latin-1; the other strings are plain ASCII.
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
            // Empties the notices of the previous press, since the check at the end of the pass
            // compares the whole list.
            clearToasts();
            // The list's kinetic scroller holds a press back: its button is pressed as tapInView does.
            if (press.inList)
                tapInView(sheet, QStringLiteral("historyList"), QString::fromLatin1(press.button));
            else
                tap(sheet, QString::fromLatin1(press.button));
            QTRY_VERIFY(qobject_cast<SalesHistoryPrintDialog*>(ui.top()));
            tap(ui.top(), QString::fromLatin1(press.print));
            // The print dialog has to close by itself after the language is pressed, which leaves
            // the sheet on top for the next pass.
            QTRY_COMPARE(ui.top(), sheet);
            // `printed` is both the total to wait for and the number of the job to read. With a
            // baseline of 0, the first pass waits for one job and reads job 1, the second waits
            // for two and reads job 2.
            QVERIFY2(m_printer.waitForJobs(++printed), press.language);
            const QList<Json> listed = ui.state.shifts().filteredHistoryOrders;
            QCOMPARE(listed.size(), 3);
            // The expected bytes come from the same report generator, given the listed orders, the
            // period and the language. This proves that the dialog passes the right arguments and
            // that the bytes arrive whole; it says nothing about the layout itself.
            QCOMPARE(m_printer.bytes(printed),
                     ui.state.shifts().generateSalesHistoryReportBytes(
                         listed, QString::fromUtf8(press.period), QString::fromLatin1(press.language), false,
                         SalesHistoryReportTemplateConfig::defaultPreset()));
            QTRY_COMPARE(toastTexts(),
                         (QStringList{QStringLiteral("Printing sales history report..."),
                                      QStringLiteral("Sales history report printed successfully")}));
        }
        // Exactly one job for each press: a report sent twice would show up here.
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
        // With no range stored, the sheet has to work out its own default when the date filter is
        // chosen.
        ui.state.shifts().historyDateRange.reset();
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", historyOrders().toStdString()}}));
        SalesHistorySheet::show(ui.page, ui.state);
        QWidget* sheet = ui.top();
        QTRY_VERIFY(named(sheet, "historyEmpty")); // no open shift: nothing of the current shift
        QVERIFY(!named(sheet, "historyRangeRow")->isVisible());
        tap(sheet, QStringLiteral("historyDateRange"));
        // One tap does two things: it switches the filter and fills in the missing range.
        QCOMPARE(ui.state.shifts().historyFilter, Shifts::HistoryFilter::dateRange);
        QVERIFY(ui.state.shifts().historyDateRange.has_value());
        // 23:30 UTC on 9 March is 06:30 on 10 March at UTC+7. A default taken from the UTC date
        // would start a day early.
        QCOMPARE(ui.state.shifts().historyDateRange->first.date(), QDate(2026, 3, 10));
        QCOMPARE(named<QPushButton>(sheet, "historyRangeRow")->text(), QStringLiteral("2026-03-10 to 2026-03-10"));
        // Orders 501, 502 and 504 fall on 10 March. The date filter does not look at the shift, so
        // 504 of shift 6 is listed now, while 503 of the day before is not.
        QTRY_COMPARE(labelText(sheet, "historyCount"), QStringLiteral("Total Invoices: 3"));

        // The picker: two taps make a range; Apply stores it and filters again.
        tap(sheet, QStringLiteral("historyRangeRow"));
        QWidget* picker = ui.top();
        QCOMPARE(picker->objectName(), QStringLiteral("dateRangeDialog"));
        auto* calendar = named<QCalendarWidget>(picker, "dateRangeCalendar");
        // The calendar's signal is emitted directly, which avoids having to find a day's cell on
        // the screen. The later day is picked first on purpose: the picker must put the two ends
        // in order.
        emit calendar->clicked(QDate(2026, 3, 10));
        emit calendar->clicked(QDate(2026, 3, 9));
        QCOMPARE(named<QLabel>(picker, "dateRangeSummary")->text(), QStringLiteral("2026-03-09 \u2192 2026-03-10"));
        tap(picker, QStringLiteral("dateRangeApply"));
        QTRY_COMPARE(named<QPushButton>(sheet, "historyRangeRow")->text(), QStringLiteral("2026-03-09 to 2026-03-10"));
        // Widening the range by one day brings in order 503, so all four orders are listed.
        QTRY_COMPARE(labelText(sheet, "historyCount"), QStringLiteral("Total Invoices: 4"));
        DateHelper::resetClock();
    }

    void receiptShowsThePastOrder()
    {
        const InterfaceLanguage english(QLocale::English);
        DateHelper::setClock([] { return kHistoryNow; });
        clearToasts();
        Layers ui;
        // Element 0 is order 501, the one with items, a serial number, a discount and redeemed
        // points. The receipt is given the order itself, so nothing is fetched here.
        const Json order = Json::parse(historyOrders().toStdString())[0];
        PastOrderReceipt::show(ui.page, ui.state, order, true);
        QWidget* view = ui.top();
        QCOMPARE(named<QLabel>(view, "receiptTitle")->text(), QStringLiteral("Receipt: INV-0501"));
        QVERIFY(!named(view, "receiptVoidedTag"));
        QCOMPARE(named<QLabel>(view, "receiptPayment")->text(), QStringLiteral("Payment Method: ABA KHQR"));
        QStringList lines;
        for (QLabel* label : view->findChildren<QLabel*>(QStringLiteral("receiptLine")))
            lines << label->text();
        // Quantities carry no needless decimals: 2 prints as "x2" while 1.5 keeps its fraction.
        QCOMPARE(lines, (QStringList{"Iced Latte x2", "Phone case x1.5", "Gift x1"}));
        const QList<QLabel*> serials = view->findChildren<QLabel*>(QStringLiteral("receiptSerial"));
        // Of the three items only the phone case gets a serial line, trimmed of its spaces. The
        // gift's serial number is only spaces and must count as none.
        QCOMPARE(serials.size(), 1);
        QCOMPARE(serials[0]->text(), QStringLiteral("SN: SN-77"));
        QStringList summary;
        for (QWidget* row : view->findChildren<QWidget*>(QStringLiteral("receiptSummaryRow")))
            summary << named<QLabel>(row, "receiptSummaryLabel")->text() + QLatin1Char('=')
                    + named<QLabel>(row, "receiptSummaryValue")->text();
        const MoneyFormat money = ui.state.money();
        // The order's discount amount of 5 includes the 2 from loyalty points, so the receipt
        // splits it into 3 and 2 and the rows still add up: 100 - 3 - 2 + 10 = 105. The tax rate
        // shown fits 10 over the discounted 95, which is 10.53% and rounds to 11%; over the full
        // 100 it would read 10%.
        QCOMPARE(summary,
                 (QStringList{"Subtotal=" + money.formatPrice(100), "Discount (10%)=-" + money.formatPrice(3),
                              "Redeem (20 pts)=-" + money.formatPrice(2), "Tax (11%)=" + money.formatPrice(10),
                              "Total=" + money.formatDualPrice(105)}));
        tap(view, QStringLiteral("receiptReprint"));
        // Compared without polling: the notice has to be there as soon as the tap returns, before
        // any printing is done.
        QCOMPARE(toastTexts(), QStringList{QStringLiteral("Printing receipt...")});
        QCOMPARE(ui.top(), view); // the view stays open
        tap(view, QStringLiteral("receiptClose"));
        QTRY_COMPARE(ui.stack.modalCount(), 0);

        // A voided order: the tag, and neither void nor reprint.
        Json voided = order;
        // Written in capitals here and as "Voided" in the order list: both spellings must be taken
        // as voided.
        voided["status"] = "VOIDED";
        voided.erase("waitingNumber");
        // The order carries no waiting number of its own, so the receipt has to find A-12 in the
        // tables state, which is keyed by the order id 501.
        kit::seed(ui.state.tables()).orderWaitingNumbers.insert(501, QStringLiteral("A-12"));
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
        // The signed-in cashier is given the permission to void, on which the void buttons used
        // below depend.
        ui.state.session().permissions = QStringList{QStringLiteral("void_invoice")};
        // An open shift on the stand-in: the void reads it again.
        awaitTask(ui.state.shifts().openShift(0, 0));
        QVERIFY(ui.state.shifts().activeShift.has_value());
        const int shiftId = ui.state.shifts().activeShift->id;
        const Json created = awaitTask(m_backoffice.orderWrites().createOrder(Json{{"serviceType", "Walk-in"},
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
        // A QPointer turns null when the widget is deleted. The receipt closes while the test
        // still holds it, and a plain pointer would then dangle.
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
        // The notice is the fixed opening followed by the body of the 409 answer, with nothing of
        // the exception's own wording in between.
        QTRY_COMPARE(toastTexts(), QStringList{QStringLiteral("Failed to void order: Order is locked")});
        QVERIFY(!named(named(sheet, cardName), "historyVoidedChip"));

        // Voided from the card; the card then shows the chip and leaves the sum. The list is
        // drawn again after the refusal's notice, with the button enabled.
        clearToasts();
        // The card is looked up by name on each try and not kept in a variable, because redrawing
        // the list can replace its widgets.
        QTRY_VERIFY(named(named(sheet, cardName), QStringLiteral("historyVoid"))
                    && named(named(sheet, cardName), QStringLiteral("historyVoid"))->isEnabled());
        tap(named(sheet, cardName), QStringLiteral("historyVoid"));
        QTRY_VERIFY(ui.top() && ui.top()->objectName() == QLatin1String("voidOrderDialog"));
        tap(ui.top(), QStringLiteral("voidOrderConfirm"));
        // The card may be missing for a moment during the redraw, so its presence is tested before
        // the chip is looked for inside it.
        QTRY_VERIFY(named(sheet, cardName) && named(named(sheet, cardName), "historyVoidedChip"));
        QVERIFY(ui.state.shifts().activeShift.has_value());
        QVERIFY(!named(named(sheet, cardName), "historyVoid"));
        // The order of 4.0 was the shift's only one, so voiding it brings the sum down to 0.
        QCOMPARE(labelText(sheet, "historyTotal"), ui.state.money().formatPrice(0));
        // A successful void is shown by the card alone, without a notice.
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
        // Without a rate the riel cannot be converted and drop out of both sides: expected 10 + 25
        // = 35, counted 30, so 5 short. There must be no division by zero.
        QTest::newRow("dollar base, no rate") << true << 0.0 << true << 35.0 << -5.0;
        // Here the dollars are turned into riel: expected 10 x 4000 + 40,000 + 100,000 = 180,000,
        // counted 30 x 4000 + 20,000 = 140,000, so 40,000 short.
        QTest::newRow("riel base") << false << 4000.0 << true << 180000.0 << -40000.0;
        // A shift closed without a count is taken as zero cash, so the whole expected 45 is
        // missing.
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
        // `cashFor` takes the rate and the base as arguments, so the sums can be checked without a
        // dialog, a state or a store profile.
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
        // The space and the slash are there to test the query: they must arrive as %20 and %2F, as
        // the scripted query below spells them.
        ui.state.session().cashierId = QStringLiteral("cashier 1/2");
        // Shift 12 has all its figures, an end and notes; shift 11 lacks an end and has empty
        // notes, which covers the rows that must be left out of the details.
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
        // Checked at once, without polling: the 150 ms delay of the answer means the dialog must
        // already be showing its spinner.
        QVERIFY(named(dialog, "shiftHistorySpinner"));
        QTRY_VERIFY(named(dialog, "shiftCard12"));
        QCOMPARE(named<QLabel>(named(dialog, "shiftCard12"), "shiftCardEnd")->text(),
                 QStringLiteral("End: 2026-03-09 6:30 PM"));
        // The card goes by the end time and not by the status: shift 11 is Closed but has no
        // `endTime`, so it reads "Active". For shift 12, 11:30 UTC becomes 6:30 PM at UTC+7.
        QCOMPARE(named<QLabel>(named(dialog, "shiftCard11"), "shiftCardEnd")->text(), QStringLiteral("End: Active"));
        QTRY_VERIFY(named(dialog, "shiftCard12")->mapTo(dialog, QPoint()).y()
                    < named(dialog, "shiftCard11")->mapTo(dialog, QPoint()).y());

        tap(dialog, QStringLiteral("shiftCard12"));
        QTRY_VERIFY(ui.top() && ui.top()->objectName() == QLatin1String("shiftDetailsDialog"));
        QWidget* details = ui.top();
        const MoneyFormat money = ui.state.money();
        // Reads the value label inside the row of that key. A missing row gives an empty text, so
        // the comparison fails with a readable message instead of a crash.
        const auto value = [&](const char* key) {
            QWidget* row = named(details, QStringLiteral("shiftDetail_") + QLatin1String(key));
            return row ? named<QLabel>(row, "shiftDetailValue")->text() : QString();
        };
        QCOMPARE(value("ended"), QStringLiteral("2026-03-09 6:30 PM"));
        // The opening float shows both currencies as they were counted, whereas the expected cash
        // below is a single converted sum.
        QCOMPARE(value("opening_float"), money.formatPrice(10) + " & " + money.formatSecondaryPrice(40000));
        // 10 + 25 + 40,000 / 4000 = 45. The card sales of 4 and the QR sales of 6 are not in the
        // drawer and stay out. The count of 30 + 20,000 / 4000 = 35 then gives the difference of
        // -10.
        QCOMPARE(value("expected_cash"), money.formatPrice(45));
        QCOMPARE(value("difference"), money.formatPrice(-10));
        QCOMPARE(named<QLabel>(details, "shiftDetailNotes")->text(), QStringLiteral("Float short by a coin"));
        tap(details, QStringLiteral("shiftReprint_km"));
        tap(details, QStringLiteral("shiftReprint_en"));
        // Both notices are expected together and in the order pressed, as the list was last
        // cleared at the start of the test.
        QCOMPARE(toastTexts(), (QStringList{"Reprinting report (Khmer)...", "Reprinting report (English)..."}));
        QCOMPARE(ui.top(), details);
        tap(details, QStringLiteral("shiftDetailsClose"));
        QTRY_COMPARE(ui.top(), dialog);

        tap(dialog, QStringLiteral("shiftCard11"));
        QTRY_VERIFY(ui.top() && ui.top()->objectName() == QLatin1String("shiftDetailsDialog"));
        details = ui.top();
        // Without an end time or notes, the rows are left out altogether rather than shown blank.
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
        // A shift is left in the state from before, so the test also proves that a failed load
        // does not go on showing the old list. The answer of 500 must end in the same message as
        // an empty history.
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
        // The one narrow size, to picture how the dialogs fit a window of 560 pixels.
        QTest::newRow("en-dark-narrow") << QLocale::English << true << QSize(560, 760);
    }
    void historyGrabs()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        // Skipped when the variable is unset or empty. This stands before the clock is fixed, so a
        // skipped row leaves nothing to put back.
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
        // From noon of the day before to noon of today, so the pictured list holds orders of both
        // days.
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
        // The sheet must be on top again before the next tap, or the tap would be aimed at a
        // widget still covered by the closing dialog.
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
        // The same shift is sent twice simply to fill the picture with two cards, both named
        // `shiftCard12`; the lookup below is content with either.
        QVERIFY(m_backoffice.script({{"method", "GET"},
                                     {"path", "/api/shifts"},
                                     {"status", 200},
                                     {"body", Json::array({closed.toJson(), closed.toJson()}).dump()}}));
        ShiftHistoryDialog::show(ui.page, ui.state);
        QTRY_VERIFY(named(ui.top(), "shiftCard12"));
        saveScreenshot(&ui.stack, QStringLiteral("shift-history-") + tag);
        // Opened straight from the shift built above rather than by tapping a card, and on top of
        // the history dialog, which is still open.
        ShiftDetailsDialog::show(ui.page, ui.state, closed);
        QTRY_VERIFY(ui.top() && ui.top()->objectName() == QLatin1String("shiftDetailsDialog"));
        saveScreenshot(&ui.stack, QStringLiteral("shift-details-") + tag);
        DateHelper::resetClock();
    }
};

// The test class is declared in a .cpp file, so the code moc generates for it has to be included
// at the end, after the class is complete. That include stands outside the namespace because moc
// writes the class name with its namespace.
KIRRALO_TEST_MAIN(TestShiftHistory)
} // namespace test_shift_history
#include "test_shift_history.moc"
