#include "builders.h"
#include "counter_day.h"
#include "integration_fixture.h"
#include "models/membership_transaction.h"
#include "models/shift.h"
#include "printing/cash_drawer.h"
#include "printing/close_shift_report_figures.h"
#include "printing/close_shift_report_layout.h"
#include "printing/escpos_builder.h"
#include "printing/raster_canvas.h"
#include "root/my_app.h"
#include "screens/checkout/checkout_dialog.h"
#include "screens/checkout/payment_success_dialog.h"
#include "screens/sale/pos_screen.h"
#include "screens/sale/product_grid.h"
#include "screens/signin/client_code_screen.h"
#include "screens/signin/login_screen.h"
#include "screens/tables/floor_plan_canvas.h"
#include "services/rfid_nfc_service.h"
#include "shell/app_fonts.h"
#include "shell/date_helper.h"
#include "shell/installation_settings.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/tables/tables.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "ui/kit/look_ring.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QtTest>

namespace test_whole_day {

// A whole business day at the counter, through the real root view at 1366x768 by taps and keys
// only, against the stand-in back office and a virtual printer as the Cashier Printer. What the
// day leaves is read where it lands: the back office's records, and the printer's jobs decoded
// from the bytes it received.
namespace {
using Json = nlohmann::ordered_json;

// --- Reading the paper ---

// One raster image a job carried (GS v 0), as the printer's dots.
struct Dots {
    int widthBytes = 0;
    int height = 0;
    QByteArray rows; // widthBytes per row, leftmost dot in the most significant bit
    int width() const { return widthBytes * 8; }
    bool at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width() || y >= height)
            return false;
        return quint8(rows[y * widthBytes + x / 8]) & (0x80 >> (x % 8));
    }
    QByteArray row(int y) const { return rows.mid(y * widthBytes, widthBytes); }
};

// The raster images of a job in the order they print. Other commands are skipped byte by byte,
// which cannot meet a raster header inside pixel data since each image is jumped over whole.
QList<Dots> rasterImages(const QByteArray& job)
{
    QList<Dots> images;
    const QByteArray header("\x1D\x76\x30", 3);
    int at = 0;
    while ((at = job.indexOf(header, at)) >= 0 && at + 8 <= job.size()) {
        Dots dots;
        dots.widthBytes = quint8(job[at + 4]) | (quint8(job[at + 5]) << 8);
        dots.height = quint8(job[at + 6]) | (quint8(job[at + 7]) << 8);
        dots.rows = job.mid(at + 8, dots.widthBytes * dots.height);
        images << dots;
        at += 8 + dots.widthBytes * dots.height;
    }
    return images;
}

// A receipt's strips as one picture.
Dots paper(const QByteArray& job)
{
    Dots whole;
    for (const Dots& strip : rasterImages(job)) {
        whole.widthBytes = strip.widthBytes;
        whole.height += strip.height;
        whole.rows += strip.rows;
    }
    return whole;
}

Dots dotsOf(const QImage& picture)
{
    Dots dots;
    dots.widthBytes = (picture.width() + 7) / 8;
    dots.height = picture.height();
    dots.rows = EscPosBuilder::packRows(picture);
    return dots;
}

// The text of a receipt's payment box, read from the paper: the box is the one frame whose top
// and bottom edges are solid runs a little over half the paper wide; each candidate is set as
// the receipt sets the box's label and laid over the box's left part where it fits best. The
// candidate that fits with the fewest differing dots is the text; empty when no box is found.
QString paymentBoxText(const Dots& receipt, const QStringList& candidates)
{
    const int w = receipt.width();
    const auto longestRun = [&](int y, int* start) {
        int best = 0;
        for (int x = 0, run = 0; x < w; ++x) {
            run = receipt.at(x, y) ? run + 1 : 0;
            if (run > best) {
                best = run;
                *start = x - run + 1;
            }
        }
        return best;
    };
    const int boxWidth = int(0.58 * w);
    int top = -1;
    int left = 0;
    int bottom = -1;
    for (int y = 0; y < receipt.height && bottom < 0; ++y) {
        int start = 0;
        const int run = longestRun(y, &start);
        if (run < boxWidth - 12 || run > boxWidth + 2)
            continue;
        if (top >= 0 && y - top > 30) {
            bottom = y;
        } else if (top < 0) {
            top = y;
            left = start - 3; // the run starts after the rounded corner
        }
    }
    if (top < 0 || bottom < 0)
        return {};

    QString best;
    double bestScore = 1e9;
    for (const QString& candidate : candidates) {
        QImage picture(w, bottom - top, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        {
            QPainter painter(&picture);
            RasterCanvas canvas(w, &painter);
            canvas.drawText(
                candidate,
                {.y = 0, .x = 8, .maxWidth = (boxWidth - 16) * 0.55, .isBold = true, .fontSize = canvas.pick(20, 24)});
        }
        const Dots set = dotsOf(picture);
        QRect ink;
        for (int y = 0; y < set.height; ++y)
            for (int x = 0; x < w; ++x)
                if (set.at(x, y))
                    ink |= QRect(x, y, 1, 1);
        if (ink.isEmpty())
            continue;
        // Every placement inside the box's left part: the fewest dots that differ, against the
        // dots the two pictures hold there together.
        for (int dy = 2 - ink.top(); dy + ink.bottom() < bottom - top - 2; ++dy) {
            for (int dx = left - 4; dx <= left + 4; ++dx) {
                int differ = 0;
                int inked = 0;
                for (int y = ink.top() - 1; y <= ink.bottom() + 1; ++y) {
                    for (int x = ink.left() - 1; x <= ink.right() + 1; ++x) {
                        const bool want = set.at(x, y);
                        const bool got = receipt.at(x + dx, top + y + dy);
                        differ += want != got;
                        inked += want || got;
                    }
                }
                const double score = inked ? double(differ) / inked : 1;
                if (score < bestScore) {
                    bestScore = score;
                    best = candidate;
                }
            }
        }
    }
    return bestScore < 0.35 ? best : QString();
}

// Rows of `printed` from its foot upwards that equal those of `expected`, and how many there are.
int sameRowsFromTheFoot(const Dots& printed, const Dots& expected)
{
    int same = 0;
    while (same < printed.height && same < expected.height
           && printed.row(printed.height - 1 - same) == expected.row(expected.height - 1 - same))
        ++same;
    return same;
}

// A helper's failed check ends the day there: later steps would only fail for it.
#define STEP(...)                                                                                                      \
    do {                                                                                                               \
        __VA_ARGS__;                                                                                                   \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// Keys as the platform sends them: to the window, where the card reader listens.
void typeAtWindow(QWidget* widget, const QString& typed)
{
    QWindow* window = widget->window()->windowHandle();
    const auto press = [window](int key, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(window, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(window, &up);
    };
    for (const QChar c : typed)
        press(c.toUpper().unicode(), QString(c));
    press(Qt::Key_Return, QStringLiteral("\r"));
}

// Clears a field and types into it from the keyboard.
void retype(QLineEdit* field, const QString& typed)
{
    QVERIFY(field);
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
}

double money(const QString& shown)
{
    QString digits;
    for (const QChar c : shown)
        if (c.isDigit() || c == QLatin1Char('.'))
            digits += c;
    return digits.toDouble();
}
} // namespace

class TestWholeDay : public QObject {
    Q_OBJECT
    IntegrationFixture m_env{{.printers = 1}};
    BackofficeFixture& m_backoffice = m_env.backoffice();
    VirtualPrinterFixture& m_printer = m_env.printer();

    std::unique_ptr<MyApp> m_app;
    PosState* m_state = nullptr; // read to wait for the back office's answers, never driven
    int m_job = 0;               // the number of the next job the printer will receive

    MyApp& app() { return *m_app; }
    QWidget* top() { return app().layers()->topModal(); }
    template <class T>
    T* topAs()
    {
        return qobject_cast<T*>(app().layers()->topModal());
    }
    PosScreen* screen() { return qobject_cast<PosScreen*>(app().layers()->page()); }
    // A tap on a control; one inside a kinetic scroll area scrolled into view and tapped as
    // tapInView taps.
    void press(QWidget* root, const QString& name)
    {
        auto* button = named<QAbstractButton>(root, name);
        QVERIFY2(button, qPrintable(name));
        for (QWidget* up = button->parentWidget(); up; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                scroll->ensureWidgetVisible(button);
                QCoreApplication::processEvents();
                QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(name));
                button->click();
                QCoreApplication::processEvents();
                return;
            }
        }
        tap(root, name);
    }

    // The keyboard's way to a table on the floor plan, which takes the focus when it shows: after
    // taps it wears no ring, so a first key only shows it; Tab until the keyboard is on the table
    // (the tables come in reading order), then Enter chooses it as a tap does.
    void chooseTableByKeys(FloorPlanCanvas* plan, int tableId)
    {
        QTRY_VERIFY(plan->hasFocus());
        if (!Look::ringShown(plan)) {
            QTest::keyClick(app().windowHandle(), Qt::Key_Return);
            QVERIFY2(!m_state->tables().selectedTable(), "Enter chose a table the plan showed no ring on");
        }
        for (int i = 0; i < 10 && plan->keyboardTableId() != tableId; ++i)
            QTest::keyClick(app().windowHandle(), Qt::Key_Tab);
        QVERIFY2(plan->hasFocus() && plan->keyboardTableId() == tableId, "Tab never reached the table");
        QTest::keyClick(app().windowHandle(), Qt::Key_Return);
    }

    // Every invoice and voided order the back office holds, by order number.
    Json orders()
    {
        Json out = Json::object();
        for (const Json& order : records("orders"))
            out[order.value("orderNumber", std::string())] = order;
        return out;
    }
    // One kind of record the back office holds (a copy: the loop must not outlive it).
    Json records(const char* kind) { return m_backoffice.data()[kind]; }
    Json orderWithNumber(const QString& number) { return orders().value(number.toStdString(), Json()); }
    // The id of the unpaid order the back office holds on a table, 0 when none.
    int openOrderOn(int tableId)
    {
        for (const Json& order : records("orders"))
            if (recordId(order.value("tableId", Json())) == tableId && order.value("status", Json()) != Json("Invoice"))
                return order["id"].get<int>();
        return 0;
    }

    // Each add pushes the order and the hub's echo of it reloads the cart: let both end.
    void settle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->order().isSyncingOrder() && !m_state->order().isLoadingOrder(), 15000);
    }
    void tapTile(int productId)
    {
        settle();
        ProductGrid* grid = screen()->productGrid();
        QWidget* viewport = grid->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
        QTRY_VERIFY(grid->tileRect(productId).isValid());
        const int lines = m_state->order().items().size();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFromGlobal(grid->tileRect(productId).center()));
        QTRY_VERIFY(m_state->order().items().size() > lines);
        settle();
    }
    void bakery(const QList<int>& products)
    {
        tapInView(screen(), QStringLiteral("categoryScroll"), QStringLiteral("category_4"));
        for (int product : products)
            tapTile(product);
    }
    // Opens the drop-down by a tap and taps the row.
    void chooseServiceType(const QString& type)
    {
        auto* chooser = named<QComboBox>(screen(), QStringLiteral("serviceTypeChooser"));
        QVERIFY(chooser);
        QTest::mouseClick(chooser, Qt::LeftButton);
        QAbstractItemView* list = chooser->view();
        QTRY_VERIFY(list->isVisible());
        const QModelIndex row = chooser->model()->index(chooser->findText(type), 0);
        QVERIFY(row.isValid());
        list->scrollTo(row);
        // The open list ignores a release that comes too soon after the tap that opened it (so
        // that tap cannot choose): a finger taps the row until the list takes it.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (list->isVisible())
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
                return !list->isVisible();
            },
            5000));
        QTRY_COMPARE(toText(m_state->order().serviceType()), type);
        settle();
    }
    // The store wants every line sent to the kitchen before a bill or the checkout.
    void sendToKitchen()
    {
        settle();
        if (!m_state->order().hasKitchenChanges())
            return;
        press(screen(), QStringLiteral("sendToKitchen"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->order().hasKitchenChanges(), 15000);
        settle();
    }
    CheckoutDialog* openCheckout(const QString& tender)
    {
        sendToKitchen();
        press(screen(), QStringLiteral("checkout"));
        if (!QTest::qWaitFor([&] { return topAs<CheckoutDialog>() != nullptr; }, 10000))
            return nullptr;
        CheckoutDialog* dialog = topAs<CheckoutDialog>();
        m_job = m_printer.settledJobCount() + 1; // the sale's receipt comes next
        auto* button = named<QAbstractButton>(dialog, QStringLiteral("tender_") + tender);
        if (!button)
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        return dialog;
    }
    // The success dialog's order number and amount; the keyboard closes it (`key`: Enter, Space
    // or Esc), after Tab has gone round the dialog's buttons without leaving it.
    QPair<QString, double> finishSale(const QString& shot, Qt::Key key = Qt::Key_Return)
    {
        if (!QTest::qWaitFor([&] { return topAs<PaymentSuccessDialog>() != nullptr; }, 20000))
            return {};
        auto* paid = topAs<PaymentSuccessDialog>();
        saveScreenshot(&app(), shot);
        const QPair<QString, double> sale{named<QLabel>(paid, QStringLiteral("paidOrderNumber"))->text(),
                                          money(named<QLabel>(paid, QStringLiteral("paidAmount"))->text())};
        QWidget* done = named<QWidget>(paid, QStringLiteral("paidDone"));
        if (!QTest::qWaitFor([&] { return done->hasFocus(); }, 5000))
            return {};
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(app().windowHandle(), Qt::Key_Tab);
            if (!paid->isAncestorOf(QApplication::focusWidget()))
                return {}; // Tab left the dialog for the screen behind
        }
        QTest::keyClick(app().windowHandle(), Qt::Key_Tab); // round to Done again
        if (!done->hasFocus())
            return {};
        QTest::keyClick(app().windowHandle(), key);
        if (!QTest::qWaitFor([&] { return app().layers()->modalCount() == 0; }, 10000))
            return {};
        return sale;
    }
    void payCash(const QStringList& keys, bool inRiel)
    {
        CheckoutDialog* dialog = openCheckout(QStringLiteral("Cash"));
        QVERIFY(dialog);
        QWidget* pane = named<QWidget>(dialog, QStringLiteral("cashPane"));
        QVERIFY(pane && pane->isVisible());
        // The dollar field holds the total (which the first key replaces) or nothing; riel go
        // into their own field, the dollars cleared.
        if (inRiel) {
            if (named<QWidget>(dialog, QStringLiteral("cashUsdClear"))->isVisible())
                tap(dialog, QStringLiteral("cashUsdClear"));
            tap(dialog, QStringLiteral("cashKhrField"));
        }
        for (const QString& key : keys)
            tap(pane, QStringLiteral("key_") + key);
        tap(dialog, QStringLiteral("checkoutProceed"));
    }
    void openDrawerRow(const QString& row)
    {
        QTRY_COMPARE(app().layers()->modalCount(), 0);
        tap(screen(), QStringLiteral("saleLogo")); // the logo opens the drawer on a wide window
        QTRY_VERIFY(top() && top()->objectName() == QLatin1String("drawerMenu"));
        tapInView(top(), QStringLiteral("drawerScroll"), row);
    }

    // The jobs the printer received from `first` on, once `count` of them are in.
    QList<QByteArray> jobs(int first, int count)
    {
        if (!m_printer.waitForJobs(first + count - 1, 20000))
            return {};
        QList<QByteArray> out;
        for (int i = first; i < first + count; ++i)
            out << m_printer.bytes(i);
        return out;
    }
    // A sale's receipt and, for cash, the drawer pulse after it: the payment box's text.
    QString printedTender(int first, bool withDrawer)
    {
        const QList<QByteArray> printed = jobs(first, withDrawer ? 2 : 1);
        if (printed.isEmpty())
            return QStringLiteral("(nothing printed)");
        if (withDrawer && printed.last() != CashDrawer::pulseSequence())
            return QStringLiteral("(no drawer pulse after the receipt)");
        return paymentBoxText(paper(printed.first()), kTenders);
    }
    inline static const QStringList kTenders{QStringLiteral("CASH"), QStringLiteral("QR PAY"), QStringLiteral("CARD"),
                                             QStringLiteral("MEMBERSHIPCARD"), QStringLiteral("UNPAID BILL")};

private slots:
    void initTestCase()
    {
        AppFonts::registerBundledFonts();
        ToastService::instance()->setLeaveDurationForTesting(0);
        QString error;
        QVERIFY2(m_env.start(&error), qPrintable(error));
    }
    void cleanup() { m_env.verifyNothingReopened(); }

    void wholeDay()
    {
        QVERIFY(m_env.prepare());
        QVERIFY(m_backoffice.resetGateway());
        // The terminal's one receipt printer was set up before the day: the virtual printer.
        installCounterDay(m_env, {kit::networkPrinter(QStringLiteral("Cashier Printer"), m_printer.port())});
        m_app = std::make_unique<MyApp>(new PosState(PosState::Options{true, false, m_env.storeDir(), false}));
        m_state = &app().state();
        app().resize(1366, 768);
        app().show();
        QVERIFY(QTest::qWaitForWindowActive(&app()));

        // Client code: the demo tenant, then its first branch.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ClientCodeScreen*>(app().layers()->page()), 15000);
        auto* setup = qobject_cast<ClientCodeScreen*>(app().layers()->page());
        auto* code = named<QLineEdit>(setup, QStringLiteral("clientCodeInput"));
        QTest::mouseClick(code, Qt::LeftButton);
        QTest::keyClicks(code, QStringLiteral("demo"));
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(setup->isBranchStep(), 15000);
        tap(setup, QStringLiteral("finalizeButton"));

        // The PIN from the keyboard.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginScreen*>(app().layers()->page()), 15000);
        saveScreenshot(&app(), QStringLiteral("day_01_pin"));
        for (const Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4})
            QTest::keyClick(app().windowHandle(), key);
        QTRY_VERIFY_WITH_TIMEOUT(screen(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(screen()->route() != PosScreen::Route::loading, 15000);

        // The shift opens with $20 in the drawer.
        QCOMPARE(screen()->route(), PosScreen::Route::shiftOpening);
        STEP(retype(named<QLineEdit>(screen(), QStringLiteral("openingUsdInput")), QStringLiteral("20")));
        saveScreenshot(&app(), QStringLiteral("day_02_shift"));
        tap(screen(), QStringLiteral("openShiftButton"));
        QTRY_COMPARE_WITH_TIMEOUT(screen()->route(), PosScreen::Route::sale, 15000);
        STEP(settle());
        const Json shifts = m_backoffice.data()["shifts"];
        QCOMPARE(shifts.size(), size_t(1));
        const int shiftId = shifts[0]["id"].get<int>();
        QCOMPARE(shifts[0]["openingBalance"].get<double>(), 20.0);

        QMap<QString, QString> tenderOf; // order number: the tender it was paid with

        // A takeaway sale paid in dollars.
        STEP(chooseServiceType(QStringLiteral("Takeaway")));
        STEP(bakery({16, 17}));
        STEP(payCash({QStringLiteral("1"), QStringLiteral("0")}, false));
        const auto dollars = finishSale(QStringLiteral("day_03_paid_dollars"));
        QVERIFY(!dollars.first.isEmpty());
        QCOMPARE(printedTender(m_job, true), QStringLiteral("CASH"));

        // One paid in riel.
        STEP(bakery({18}));
        STEP(payCash(
            {QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")},
            true));
        const auto riel = finishSale(QStringLiteral("day_04_paid_riel"), Qt::Key_Space);
        QVERIFY(!riel.first.isEmpty());
        QCOMPARE(printedTender(m_job, true), QStringLiteral("CASH"));

        // A dine-in table: its bill, then the party moves to another table; paid later.
        STEP(chooseServiceType(QStringLiteral("Dine-in")));
        QTRY_VERIFY(screen()->findChild<FloorPlanCanvas*>() && screen()->findChild<FloorPlanCanvas*>()->isVisible());
        auto* plan = screen()->findChild<FloorPlanCanvas*>();
        QTRY_VERIFY(plan->tileRect(1).has_value());
        saveScreenshot(&app(), QStringLiteral("day_05_floor"));
        STEP(chooseTableByKeys(plan, 1));
        QTRY_VERIFY(m_state->tables().selectedTable().has_value());
        QCOMPARE(m_state->tables().selectedTable()->id, 1);
        STEP(settle());
        STEP(bakery({16, 18}));
        STEP(sendToKitchen());
        m_job = m_printer.settledJobCount() + 1;
        STEP(press(screen(), QStringLiteral("printBill")));
        QCOMPARE(printedTender(m_job, false), QStringLiteral("UNPAID BILL"));
        STEP(settle());
        STEP(press(screen(), QStringLiteral("moveTable")));
        QTRY_VERIFY(top() && top()->objectName() == QLatin1String("moveDialog"));
        tap(top(), QStringLiteral("moveTable2"));
        saveScreenshot(&app(), QStringLiteral("day_06_move"));
        tap(top(), QStringLiteral("moveConfirm"));
        QTRY_COMPARE_WITH_TIMEOUT(app().layers()->modalCount(), 0, 15000);
        STEP(settle());
        int tableOrder = 0;
        QTRY_VERIFY_WITH_TIMEOUT((tableOrder = openOrderOn(2)) != 0, 15000);
        QCOMPARE(openOrderOn(1), 0);

        // KHQR for a takeaway: the customer's bank pays at the gateway, the cashier confirms.
        STEP(chooseServiceType(QStringLiteral("Takeaway")));
        STEP(bakery({17}));
        CheckoutDialog* checkout = openCheckout(QStringLiteral("QR"));
        QVERIFY(checkout);
        QTRY_VERIFY_WITH_TIMEOUT(named<QLabel>(checkout, QStringLiteral("khqrCode"))->isVisible(), 15000);
        saveScreenshot(&app(), QStringLiteral("day_07_khqr"));
        const Json asked = m_backoffice.control("GET", QStringLiteral("gateway"));
        QCOMPARE(asked.size(), size_t(1));
        int status = 0;
        m_backoffice.control("POST", QStringLiteral("gateway/pay"), {{"tran_id", asked.begin().key()}}, &status);
        QCOMPARE(status, 204);
        tap(checkout, QStringLiteral("checkoutProceed"));
        const auto qr = finishSale(QStringLiteral("day_08_paid_khqr"), Qt::Key_Escape);
        QVERIFY(!qr.first.isEmpty());
        QCOMPARE(printedTender(m_job, false), QStringLiteral("QR PAY"));

        // The membership card, its number typed as a reader types it.
        STEP(bakery({16}));
        checkout = openCheckout(QStringLiteral("MembershipCard"));
        QVERIFY(checkout);
        QTRY_VERIFY(named<QWidget>(checkout, QStringLiteral("membershipPane"))->isVisible());
        QTRY_VERIFY(!RfidNfcService::instance()->isMuted());
        typeAtWindow(checkout, QStringLiteral("MB-0001"));
        const auto member = finishSale(QStringLiteral("day_09_paid_member"));
        QVERIFY(!member.first.isEmpty());
        QCOMPARE(printedTender(m_job, false), QStringLiteral("MEMBERSHIPCARD"));

        // The table pays now, in dollars.
        STEP(chooseServiceType(QStringLiteral("Dine-in")));
        plan = screen()->findChild<FloorPlanCanvas*>();
        QTRY_VERIFY(plan && plan->isVisible() && plan->tileRect(2).has_value());
        saveScreenshot(&app(), QStringLiteral("day_10_floor_later"));
        STEP(chooseTableByKeys(plan, 2));
        QTRY_VERIFY_WITH_TIMEOUT(m_state->order().items().size() == 2, 15000);
        STEP(settle());
        STEP(payCash({QStringLiteral("2"), QStringLiteral("0")}, false));
        const auto table = finishSale(QStringLiteral("day_11_paid_table"));
        QCOMPARE(recordId(orderWithNumber(table.first)["id"]), tableOrder);
        QCOMPARE(printedTender(m_job, true), QStringLiteral("CASH"));

        // Sales history: the dollar sale reprinted, the riel sale voided with a supervisor's PIN.
        STEP(openDrawerRow(QStringLiteral("drawerSalesHistory")));
        QTRY_VERIFY(top() && top()->objectName() == QLatin1String("salesHistorySheet"));
        QWidget* sheet = top();
        tap(sheet, QStringLiteral("historyCurrentShift"));
        const int dollarsId = orderWithNumber(dollars.first)["id"].get<int>();
        const int rielId = orderWithNumber(riel.first)["id"].get<int>();
        const QString dollarsCard = QStringLiteral("historyOrder%1").arg(dollarsId);
        QTRY_VERIFY_WITH_TIMEOUT(
            named(sheet, dollarsCard) && named(sheet, QStringLiteral("historyOrder%1").arg(rielId)), 15000);
        saveScreenshot(&app(), QStringLiteral("day_12_history"));
        STEP(press(named(sheet, dollarsCard), QStringLiteral("historyReceipt")));
        QTRY_VERIFY(top() && top()->objectName() == QLatin1String("pastOrderReceipt"));
        m_job = m_printer.settledJobCount() + 1;
        tap(top(), QStringLiteral("receiptReprint"));
        QCOMPARE(printedTender(m_job, false), QStringLiteral("CASH"));
        tap(top(), QStringLiteral("receiptClose"));
        QTRY_COMPARE(top(), sheet);

        const QString rielCard = QStringLiteral("historyOrder%1").arg(rielId);
        STEP(press(named(sheet, rielCard), QStringLiteral("historyVoid")));
        QTRY_VERIFY(top() && top()->objectName() == QLatin1String("supervisorPinDialog"));
        for (const char* key : {"key_5", "key_5", "key_5", "key_5"})
            tap(named(top(), QStringLiteral("supervisorKeypad")), QLatin1String(key));
        saveScreenshot(&app(), QStringLiteral("day_13_supervisor"));
        QTest::keyClick(app().windowHandle(), Qt::Key_Return); // Enter from the keyboard approves
        QTRY_VERIFY_WITH_TIMEOUT(top() && top()->objectName() == QLatin1String("voidOrderDialog"), 15000);
        QTest::keyClick(app().windowHandle(), Qt::Key_Return); // Enter confirms the void
        QTRY_VERIFY_WITH_TIMEOUT(named(sheet, rielCard) && named(named(sheet, rielCard), "historyVoidedChip"), 15000);
        QTest::mouseClick(sheet->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_COMPARE(app().layers()->modalCount(), 0);

        // What the back office holds: each sale an invoice of this shift with its tender, the
        // riel sale voided, the table's order on the table it moved to.
        const Json held = orders();
        const QList<QPair<QPair<QString, double>, QString>> sold{{dollars, QStringLiteral("Cash")},
                                                                 {qr, QStringLiteral("QR")},
                                                                 {member, QStringLiteral("MembershipCard")},
                                                                 {table, QStringLiteral("Cash")}};
        double soldTotal = 0;
        double soldCash = 0;
        for (const auto& [sale, tender] : sold) {
            const Json order = held.value(sale.first.toStdString(), Json());
            QVERIFY2(order.is_object(), qPrintable(sale.first));
            QCOMPARE(recordText(order["status"]), QStringLiteral("Invoice"));
            QCOMPARE(recordText(order["paymentMethod"]), tender);
            QCOMPARE(recordId(order["shiftId"]), shiftId);
            QCOMPARE(order["totalAmount"].get<double>(), sale.second);
            soldTotal += sale.second;
            soldCash += tender == QLatin1String("Cash") ? sale.second : 0;
        }
        QCOMPARE(recordId(held[riel.first.toStdString()]["shiftId"]), shiftId);
        QCOMPARE(recordText(held[riel.first.toStdString()]["status"]), QStringLiteral("Voided"));
        QCOMPARE(recordId(held[table.first.toStdString()]["tableId"]), 2);
        QCOMPARE(held[riel.first.toStdString()]["cashReceived"].get<double>(), 4.88); // 20,000 riel at 4,100
        for (const Json& card : records("membershipCards"))
            if (card["cardNumber"] == "MB-0001")
                QCOMPARE(card["balance"].get<double>(), 25.0 - member.second);

        // Close the shift from the drawer with the cash counted: the float and the cash sales.
        STEP(openDrawerRow(QStringLiteral("drawerCloseShift")));
        QTRY_VERIFY_WITH_TIMEOUT(top() && top()->objectName() == QLatin1String("closeShiftDialog"), 15000);
        const double counted = 20 + soldCash;
        STEP(retype(named<QLineEdit>(top(), QStringLiteral("countedUsdInput")), QString::number(counted, 'f', 2)));
        STEP(retype(named<QLineEdit>(top(), QStringLiteral("countedKhrInput")), QStringLiteral("0")));
        saveScreenshot(&app(), QStringLiteral("day_14_close"));
        m_job = m_printer.settledJobCount() + 1;
        tap(top(), QStringLiteral("closeShiftConfirm"));
        QTRY_VERIFY(top() && top()->objectName() == QLatin1String("cartChoiceDialog"));
        tap(top(), QStringLiteral("en"));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginScreen*>(app().layers()->page()), 15000);
        const Json closed = m_backoffice.data()["shifts"][0];
        QCOMPARE(closed["closingBalance"].get<double>(), counted);
        QVERIFY(!closed.value("endTime", Json()).is_null());

        // The close report as printed: its summary, membership and item pages are those of the
        // shift's orders and the count (the header's names and times aside), and its sales are
        // what was sold.
        const QList<QByteArray> report = jobs(m_job, 1);
        QVERIFY(!report.isEmpty());
        const QList<Dots> printed = rasterImages(report.first());
        CloseShiftFigures::Input input;
        input.shift = Shift::fromJson(closed);
        input.shift.endTime.reset();
        input.shift.cashSales = soldCash; // as the back office reported the shift to the close form
        for (const Json& order : records("orders"))
            if (recordId(order.value("shiftId", Json())) == shiftId)
                input.orders << order;
        for (const Json& movement : records("membershipTransactions"))
            input.transactions << MembershipTransaction::fromJson(movement);
        input.countedUsd = counted;
        input.baseCurrency = CurrencyCode::usd;
        input.exchangeRate = 4100;
        input.now = DateHelper::getNowInTz7();
        input.uncategorisedLabel = QStringLiteral("Uncategorized");
        input.categoryOf = [](int, const QString&, double) {
            return std::optional<QString>(QStringLiteral("Bakery នំ"));
        };
        const CloseShiftFigures figures = CloseShiftFigures::compute(input);
        QCOMPARE(figures.allTenders().amount, soldTotal);
        QCOMPARE(figures.cash.amount, soldCash);
        QCOMPARE(figures.qr.amount, qr.second);
        QCOMPARE(figures.membershipCard.amount, member.second);
        QCOMPARE(figures.grandTotal, soldTotal);
        CloseShiftReportLayout::Context context;
        context.language = QStringLiteral("English");
        const QList<QImage> expected = CloseShiftReportLayout::renderSections(figures, context);
        QCOMPARE(printed.size(), expected.size());
        for (int i = 1; i < expected.size(); ++i)
            QVERIFY2(printed[i].rows == dotsOf(expected[i]).rows,
                     qPrintable(QStringLiteral("report section %1").arg(i)));
        // The summary below its header: everything under the times equals the expected rows.
        CloseShiftReportLayout::Context other = context;
        other.storeName = QStringLiteral("Another store");
        other.userName = QStringLiteral("Someone else");
        other.start = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
        other.end = QDateTime(QDate(2011, 12, 13), QTime(14, 15, 16));
        const Dots summary = dotsOf(expected[0]);
        const int belowHeader =
            sameRowsFromTheFoot(summary, dotsOf(CloseShiftReportLayout::renderSections(figures, other)[0]));
        QVERIFY(belowHeader > summary.height / 2);
        QVERIFY(sameRowsFromTheFoot(printed[0], summary) >= belowHeader);
        QCOMPARE(m_printer.settledJobCount(), m_job);
    }
};

KIRRALO_TEST_MAIN(TestWholeDay)
} // namespace test_whole_day
#include "test_whole_day.moc"
