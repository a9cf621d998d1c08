#include "builders.h"
#include "ink_pixels.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "order_seed.h"
#include "screens/tables/chosen_quantity_list.h"
#include "screens/tables/move_dialog.h"
#include "screens/tables/split_order_dialog.h"
#include "services/api_service.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"
#include "ui/kit/app_theme.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

namespace test_move_split_dialogs {

// The move and split dialogs over a stand-alone window, driven by taps.
namespace {
using kit::table;

// A printed amount equal to the quantity means the kitchen already has the line. A lower one, such
// as 0 of 1, leaves something unsent and makes the split tool refuse.
CartItem line(int id, const QString& name, double price, double quantity, double printed)
{
    return kit::addedLine(id, name, price, quantity, printed);
}

// A missing button counts as disabled, so a check for a disabled button also holds when no button
// of that name exists.
bool enabled(QWidget* root, const QString& name)
{
    auto* button = named<QPushButton>(root, name);
    return button && button->isEnabled();
}

// A missing label gives an empty text, so comparing it with a wording fails the test instead of
// crashing on a null pointer.
QString labelText(QWidget* root, const QString& name)
{
    auto* label = named<QLabel>(root, name);
    return label ? label->text() : QString();
}

// Takes the last entry of the active list. The refusal tests read it straight after open(),
// without waiting, so the refusal has to be announced before open() returns.
QString lastToast()
{
    const QList<Toast> toasts = ToastService::instance()->activeToasts();
    return toasts.isEmpty() ? QString() : toasts.last().message;
}

// Searches the whole active list because a progress toast and a result toast can be up together.
// It is polled inside QTRY macros, so it must stay free of side effects.
bool toastShown(const QString& message)
{
    for (const Toast& toast : ToastService::instance()->activeToasts())
        if (toast.message == message)
            return true;
    return false;
}
} // namespace

class TestMoveSplitDialogs : public QObject {
    Q_OBJECT

    using Json = nlohmann::ordered_json;

    // Member order matters: m_backoffice is bound to a part of m_env and so must be declared after
    // it, and the window is declared after the state so that it is also destroyed first.
    IntegrationFixture m_env;
    BackofficeFixture& m_backoffice = m_env.backoffice();
    std::unique_ptr<PosState> m_state;
    std::unique_ptr<LayerStack> m_window;
    QWidget* m_page = nullptr;

    ModalDialog* top() const { return m_window->topModal(); }
    void grab(const QString& name) { saveScreenshot(m_window.get(), name); }

private slots:
    // The store on the stand-in's floors with the open order of T1 in its cart.
    int openTableOneWith(const Json& items)
    {
        // Qt Test runs only private slots that return void and take no arguments, so this helper
        // can sit among the slots without being run as a test. tableId 1 ties the order to the
        // table selected at the end.
        const Json document{{"cashierId", "c1"}, {"paymentMethod", "Cash"}, {"serviceType", "Dine-in"},
                            {"tableId", 1},      {"status", "Pending"},     {"items", items}};
        const int id = awaitTask(m_backoffice.orderWrites().createOrder(document))["id"].get<int>();
        // The floors seeded by init() are dropped first, so the table selected below can only come
        // from the refresh.
        kit::seed(m_state->tables()).floors.clear();
        kit::seed(m_state->tables()).selectedFloor.reset();
        // The order must exist before the refresh, and the refresh must finish before the
        // selection, since floors()[0].tables[0] is read from its result.
        awaitTask(m_state->tables().refreshTables());
        awaitTask(m_state->tables().selectTable(m_state->tables().floors()[0].tables[0]));
        return id;
    }

    void initTestCase()
    {
        // Done once before any window exists: later tests count drawn pixels and measure wrapped
        // text, and both depend on the fonts in use.
        AppFonts::registerBundledFonts();
        QLocale::setDefault(QLocale(QLocale::English)); // the interface language
        ToastService::instance()->setLeaveDurationForTesting(1);
    }
    // Runs before every test and every data row, so a test may change the state freely. If
    // prepare() fails, the test body is skipped.
    void init()
    {
        QVERIFY(m_env.prepare());
        m_state = std::make_unique<PosState>();
        m_backoffice.aim(m_state->api());
        m_state->order().presetServiceType(ServiceType::dineIn);
        FloorModel ground;
        ground.id = 1;
        ground.name = QStringLiteral("Ground");
        // The statuses differ in letter case on purpose: the move test expects T2 and T3 to raise
        // the merge warning all the same and T3 to read "Billing". T4 is the free target on this
        // floor, at index 3.
        ground.tables = {table(1, QStringLiteral("T1"), QStringLiteral("Occupied")),
                         table(2, QStringLiteral("T2"), QStringLiteral("OCCUPIED")),
                         table(3, QStringLiteral("T3"), QStringLiteral("billing")),
                         table(4, QStringLiteral("T4"), QStringLiteral("Available"))};
        FloorModel roof;
        roof.id = 2;
        roof.name = QStringLiteral("Roof");
        roof.tables = {table(7, QStringLiteral("R1"), QStringLiteral("Available"))};
        // A floor without tables, needed to bring up the move dialog's "no tables" message.
        FloorModel empty;
        empty.id = 3;
        empty.name = QStringLiteral("Terrace");
        // Assignments through the seed reach the live state, which is why other places can write
        // through a temporary seed in a single statement.
        TablesSeed plan = kit::seed(m_state->tables());
        plan.floors = {ground, roof, empty};
        plan.selectedFloor = ground;
        plan.selectedTable = ground.tables[0];
        kit::seed(m_state->order()).activeOrderId = 12;

        // The three lines cover different cases: index 0 has modifiers and a percentage discount,
        // index 1 has neither, index 2 is free of charge. Each is fully printed, so both tools
        // open unless a test adds something unsent.
        CartItem latte = line(1, QStringLiteral("Iced Latte"), 2.0, 3, 3);
        latte.discountValue = 10;
        latte.selectedModifiers = {CartItemModifier{21, QStringLiteral("Extra Shot"), 0.5},
                                   CartItemModifier{33, QStringLiteral("Cheese Foam"), 0.5}};
        kit::seed(m_state->order()).items = {latte, line(17, QStringLiteral("Banana Cake"), 1.5, 1, 1),
                                             line(40, QStringLiteral("Water"), 0, 2, 2)};

        m_window = std::make_unique<LayerStack>();
        m_window->resize(1024, 768);
        m_page = new QWidget;
        m_page->setAutoFillBackground(true);
        m_window->setPage(m_page);
        m_window->show();
    }
    void cleanup()
    {
        // The window goes before the state because its dialogs were built on that state and may
        // still be open, as after the split test that ends on the order selection.
        m_window.reset();
        m_state.reset();
        m_env.verifyNothingReopened();
    }

    // The last value is repeated in each row to show that a step at the limit stays there. For 2.5
    // the steps are 0 to 1, 2, then 2.5 rather than 3, and 2.5 again.
    void quantitySteps_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<QList<double>>("upwards");
        QTest::newRow("whole") << 3.0 << QList<double>{1, 2, 3, 3};
        QTest::newRow("fraction: the last step reaches it") << 2.5 << QList<double>{1, 2, 2.5, 2.5};
        QTest::newRow("below one") << 0.5 << QList<double>{0.5, 0.5};
    }
    void quantitySteps()
    {
        QFETCH(double, available);
        QFETCH(QList<double>, upwards);
        double chosen = 0;
        for (double expected : upwards) {
            // Each result feeds the next step, so one wrong value stops the row at the step where
            // it appears.
            chosen = ChosenQuantityList::stepUp(chosen, available);
            QCOMPARE(chosen, expected);
        }
        // And back down through whole numbers to 0.
        while (chosen > 0) {
            const double next = ChosenQuantityList::stepDown(chosen);
            // Demanding a strictly smaller number also guarantees that the loop ends. From 0.5 the
            // only whole number left that is not negative is 0.
            QVERIFY(next < chosen && next == std::floor(next));
            chosen = next;
        }
    }

    // At most three decimals, rounded, with no trailing zeros: 1.2346 becomes 1.235 and 3.0
    // becomes 3.
    void shortQuantity_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 3.0 << "3";
        QTest::newRow("half") << 2.5 << "2.5";
        QTest::newRow("three decimals") << 1.2346 << "1.235";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void shortQuantity()
    {
        QFETCH(double, quantity);
        QFETCH(QString, text);
        QCOMPARE(ChosenQuantityList::shortQuantity(quantity), text);
    }

    // ---- split -------------------------------------------------------------------------

    void splitRefusesWhileTheKitchenLacksChanges()
    {
        // The cake line now has 1 ordered and 0 printed; this one unsent line is enough to keep
        // the dialog from opening.
        kit::seed(m_state->order()).items[1].printedQuantity = 0;
        SplitOrderDialog::open(m_page, m_state.get());
        QCOMPARE(m_window->modalCount(), 0);
        QCOMPARE(lastToast(), ::tr(QStringLiteral("send_pending_to_kitchen_before_split")));
    }

    void splitDialogTotalsTheChosenQuantities()
    {
        m_state->profile().active.baseCurrency = CurrencyCode::khr; // the split total stays in dollars
        auto* dialog = new SplitOrderDialog(*m_state);
        m_window->openModal(dialog); // the dialog alone: its Split button starts no split here
        QCOMPARE(dialog->size(), QSize(500, 550));
        QCOMPARE(labelText(dialog, "lineAvailable0"), QStringLiteral("Available Qty: 3"));
        QCOMPARE(labelText(dialog, "lineModifiers0"), QStringLiteral("Extra Shot, Cheese Foam"));
        // A line without modifiers gets no label at all, not an empty one.
        QVERIFY(!named(dialog, "lineModifiers1"));
        QCOMPARE(labelText(dialog, "splitTotal"), QStringLiteral("$0.00"));
        QVERIFY(!enabled(dialog, "splitConfirm"));
        QVERIFY(!enabled(dialog, "lineMinus0"));

        // Free items alone cannot be split off.
        tap(dialog, "linePlus2");
        // The choice itself is accepted, yet the total stays at zero, and that keeps the Split
        // button disabled.
        QCOMPARE(labelText(dialog, "lineChosen2"), QStringLiteral("1"));
        QVERIFY(!enabled(dialog, "splitConfirm"));
        // Water has to return to 0, because the split result below is expected to hold the latte
        // alone.
        tap(dialog, "lineMinus2");

        // (2.00 + 0.50 + 0.50) less 10 % = 2.70 a unit.
        tap(dialog, "linePlus0");
        tap(dialog, "linePlus0");
        // Two units at 2.70 make 5.40.
        QCOMPARE(labelText(dialog, "splitTotal"), QStringLiteral("$5.40"));
        QVERIFY(enabled(dialog, "splitConfirm"));
        tap(dialog, "linePlus0");
        QVERIFY(!enabled(dialog, "linePlus0")); // never above the line's quantity
        // Back from 3 to 2, so the confirmed split takes 2 lattes and leaves 1.
        tap(dialog, "lineMinus0");
        grab(QStringLiteral("split-dialog"));

        tap(dialog, "splitConfirm");
        // The results are read before waiting for the dialog to go, as the pointer must not be
        // used once it is gone. The split part lists just the chosen line, while the remainder
        // keeps all three: latte 3 - 2 = 1, plus the untouched cake and water.
        QCOMPARE(dialog->splitItems().size(), 1);
        QCOMPARE(dialog->splitItems()[0].quantity, 2.0);
        QCOMPARE(dialog->remainingItems().size(), 3);
        QCOMPARE(dialog->remainingItems()[0].quantity, 1.0);
        QTRY_COMPARE(m_window->modalCount(), 0);
    }

    // A unit is chosen before leaving, so the test shows that a pending choice is dropped, both by
    // the Cancel button and by the close button in the head.
    void splitDialogClosesWithoutChange()
    {
        for (const QString& button : {QStringLiteral("splitCancel"), QStringLiteral("splitClose")}) {
            SplitOrderDialog::open(m_page, m_state.get());
            QVERIFY(top());
            tap(top(), "linePlus0");
            tap(top(), button);
            QTRY_COMPARE(m_window->modalCount(), 0);
            QCOMPARE(m_state->order().items().size(), 3);
            QCOMPARE(m_state->order().activeOrderId(), std::optional<int>(12));
        }
    }

    // ---- both --------------------------------------------------------------------------

    // The head's close glyph shows on the dialog's card and closes it, in Khmer and English at the
    // till's two windows (pictures for a person with KIRRALO_SCREENSHOTS=folder).
    void closeGlyphShowsAndCloses_data() { addTillWindowRows(); }
    void closeGlyphShowsAndCloses()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const LookRow row(language, false, size);
        // Language and window size are set before the dialogs open, so they are built for the
        // row's look from the start.
        m_state->settings().setLanguage(language);
        m_window->resize(size);
        const AppTheme& theme = AppTheme::light();
        for (const char* name : {"move", "split"}) {
            if (QByteArray(name) == "move")
                MoveDialog::open(m_page, m_state.get());
            else
                SplitOrderDialog::open(m_page, m_state.get());
            QCOMPARE(m_window->modalCount(), 1);
            saveScreenshot(m_window.get(), QStringLiteral("%1-%2").arg(QLatin1String(name), row.tag));
            auto* close = named<QPushButton>(top(), QLatin1String(name) + QStringLiteral("Close"));
            QVERIFY2(close, name);
            // Finding the button is not enough: a glyph that is missing or drawn in the card's
            // colour would still take clicks. The count of drawn pixels covers that.
            QVERIFY2(inkPixels(close, theme.bodyMedium, theme.card) >= 8, name);
            QTest::mouseClick(close, Qt::LeftButton);
            QTRY_COMPARE(m_window->modalCount(), 0);
        }
    }

    // ---- move --------------------------------------------------------------------------

    void moveRefusesWhileTheKitchenLacksChanges()
    {
        // An empty object will do: a waiting cancellation blocks the move by being there, even
        // though every cart line is fully printed.
        kit::seed(m_state->order()).pendingCancellations.append(PosState::Json::object());
        MoveDialog::open(m_page, m_state.get());
        QCOMPARE(m_window->modalCount(), 0);
        QCOMPARE(lastToast(), ::tr(QStringLiteral("send_pending_to_kitchen_before_move")));
    }

    void moveDialogChoosesFloorTargetAndWarns()
    {
        MoveDialog::open(m_page, m_state.get());
        auto* dialog = qobject_cast<MoveDialog*>(top());
        QVERIFY(dialog);
        QCOMPARE(dialog->size(), QSize(600, 480));
        // Floor and table buttons are named by id, not by position, so R1 on the Roof is
        // moveTable7. Cart rows are named by their index instead.
        QVERIFY(named<QPushButton>(dialog, "moveFloor1")->isChecked());
        // Every table of the shown floor, the current one too, with its status.
        QCOMPARE(named<QPushButton>(dialog, "moveTable1")->text(), QStringLiteral("T1 (Occupied)"));
        // The status word in any case is shown as the table writes it.
        QCOMPARE(named<QPushButton>(dialog, "moveTable3")->text(), QStringLiteral("T3 (Billing)"));
        QVERIFY(!enabled(dialog, "moveConfirm"));

        // The party's own table stays in the row but is no target.
        QVERIFY(!enabled(dialog, "moveTable1"));
        // Clicks the disabled button directly to show that the dialog's target and warning stay
        // untouched, not merely that the button looks disabled.
        QTest::mouseClick(named<QPushButton>(dialog, "moveTable1"), Qt::LeftButton);
        QVERIFY(!dialog->target());
        QVERIFY(!enabled(dialog, "moveConfirm"));
        QVERIFY(!dialog->warningShown());
        // Another occupied table, whatever the case of its status.
        tap(dialog, "moveTable2");
        QVERIFY(dialog->warningShown());
        QCOMPARE(labelText(dialog, "moveWarning"),
                 QStringLiteral("Warning: Target table T2 is occupied. Items will be merged."));
        QVERIFY(named<QPushButton>(dialog, "moveTable2")->isChecked());
        // A table being billed counts as occupied too, so its items would be merged and the
        // warning stays up until the free T4 is tapped.
        tap(dialog, "moveTable3");
        QVERIFY(dialog->warningShown());
        tap(dialog, "moveTable4");
        QVERIFY(!dialog->warningShown());
        grab(QStringLiteral("move-dialog-whole"));

        // Another floor clears the target.
        tap(dialog, "moveFloor2");
        QVERIFY(!dialog->target());
        QVERIFY(!enabled(dialog, "moveConfirm"));
        QVERIFY(named<QPushButton>(dialog, "moveTable7"));
        // The row holds the shown floor's tables only, so T4's button is gone after the switch to
        // the Roof.
        QVERIFY(!named<QPushButton>(dialog, "moveTable4"));
        tap(dialog, "moveFloor3");
        QVERIFY(named(dialog, "moveNoTables")->isVisibleTo(dialog));

        tap(dialog, "moveCancel");
        QTRY_COMPARE(m_window->modalCount(), 0);
    }

    // From the keyboard: the dialog opens on the first table it can take, Enter chooses a table and
    // the floor already shown keeps it; only another floor clears it.
    void moveDialogByKeys()
    {
        // Without an active window QApplication::focusWidget() is null, and the key clicks below
        // would have no widget to go to.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        MoveDialog::open(m_page, m_state.get());
        auto* dialog = qobject_cast<MoveDialog*>(top());
        QVERIFY(dialog);
        // T1 is the party's own table and disabled, so T2 is the first one that can take the
        // focus.
        QTRY_COMPARE(QApplication::focusWidget(), named(dialog, "moveTable2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog->target()->id, 2);
        // The button is looked up by name again on each try, since choosing a table replaces the
        // widget and a stored pointer would go stale.
        QTRY_COMPARE(QApplication::focusWidget(), named(dialog, "moveTable2")); // the chip made anew keeps it
        // Walks backwards to the floor buttons without fixing how many stops lie between. The
        // limit of 10 keeps a broken tab order from looping for ever; the comparison after it then
        // reports the failure.
        for (int i = 0; i < 10 && QApplication::focusWidget() != named(dialog, "moveFloor1"); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), named(dialog, "moveFloor1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog->target()->id, 2);
        QVERIFY(named<QPushButton>(dialog, "moveFloor1")->isChecked());
        QVERIFY(enabled(dialog, "moveConfirm"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), named(dialog, "moveFloor2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!dialog->target());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(m_window->modalCount(), 0);
    }

    void moveDialogChosenLinesMode()
    {
        auto* dialog = new MoveDialog(*m_state);
        m_window->openModal(dialog); // the dialog alone: its Move button starts no move here
        QVERIFY(!named(dialog, "chosenQuantityList")->isVisibleTo(dialog));
        // The target is set first, so the disabled Move button further down can only be due to no
        // lines being chosen.
        tap(dialog, "moveTable4");
        tap(dialog, "moveChosenTile");
        QCOMPARE(dialog->size(), QSize(600, 650));
        QVERIFY(named(dialog, "chosenQuantityList")->isVisibleTo(dialog));
        QCOMPARE(labelText(dialog, "lineAvailable0"), QStringLiteral("Available Qty: 3"));
        QVERIFY(!enabled(dialog, "moveConfirm")); // nothing chosen yet

        tap(dialog, "linePlus0");
        tap(dialog, "linePlus0");
        QVERIFY(enabled(dialog, "moveConfirm"));
        // The chosen quantities outlive a switch of mode.
        tap(dialog, "moveWholeTile");
        // Whole-order mode brings the height back from 650 to 480, as the quantity list is hidden
        // again.
        QCOMPARE(dialog->size(), QSize(600, 480));
        tap(dialog, "moveChosenTile");
        QCOMPARE(labelText(dialog, "lineChosen0"), QStringLiteral("2"));
        grab(QStringLiteral("move-dialog-lines"));

        tap(dialog, "moveConfirm");
        // Read right after the tap, while the dialog still exists. A moved line is a copy of the
        // cart line cut to the chosen amount: 2 of 3 units, with 2 counted as printed and both
        // modifiers kept. cartIndex points back to the line it came from.
        const QList<Tables::MovedLine> moved = dialog->movedLines();
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved[0].cartIndex, 0);
        QCOMPARE(moved[0].line.quantity, 2.0);
        QCOMPARE(moved[0].line.printedQuantity, 2.0);
        QCOMPARE(moved[0].line.selectedModifiers.size(), 2);
        QVERIFY(!dialog->wholeOrder());
        QCOMPARE(dialog->target()->id, 4);
    }

    // A name with no space wraps, whole, and leaves the line's steppers inside both dialogs, at
    // the till's two windows: a code between any two letters, Khmer between its words only.
    void unbreakableNameKeepsTheSteppersInside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("pieces"); // what the name may break between
        QTest::addColumn<QString>("language");
        QString letters;
        // Runs through the alphabet twice and on to E: 52 + 5 = 57 letters without a space.
        for (int i = 0; i < 57; ++i)
            letters += QChar(u'A' + i % 26);
        const QStringList words{"ការ៉េម", "ក្រែម", "កាហ្វេ", "ទឹកដោះគោ", "ទឹកកក", "ជាមួយ", "ស្ករត្នោត", "និង", "ការ៉េម", "ក្រែម"};
        for (const QSize size : {QSize(1024, 768), QSize(1366, 768)}) {
            // Splitting on an empty separator gives single letters plus an empty piece at both
            // ends; SkipEmptyParts drops those two, leaving 57 pieces.
            QTest::addRow("letters %d", size.width())
                << letters << size << letters.split(QString(), Qt::SkipEmptyParts) << "en";
            QTest::addRow("khmer %d", size.width()) << words.join(QString()) << size << words << "km";
        }
    }
    void unbreakableNameKeepsTheSteppersInside()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QStringList, pieces);
        QFETCH(QString, language);
        m_state->settings().setLanguage(language);
        m_window->resize(size);
        // The name is replaced before either dialog is constructed, so both build their rows from
        // it.
        kit::seed(m_state->order()).items[0].product.name = name;
        for (const char* which : {"split", "move"}) {
            ModalDialog* dialog = nullptr;
            if (QByteArray(which) == "split") {
                dialog = new SplitOrderDialog(*m_state);
                m_window->openModal(dialog);
            } else {
                dialog = new MoveDialog(*m_state);
                m_window->openModal(dialog);
                // The move dialog shows its quantity list in chosen-lines mode only, while the
                // split dialog shows it at once.
                tap(dialog, "moveTable4");
                tap(dialog, "moveChosenTile");
            }
            // Lets pending layout work run, so the positions measured below are the final ones.
            QCoreApplication::processEvents();
            auto* list = named<QScrollArea>(dialog, QStringLiteral("chosenQuantityList"));
            QVERIFY2(list && list->isVisibleTo(dialog), which);
            const QWidget* viewport = list->viewport();
            for (const char* button : {"lineMinus0", "linePlus0"}) {
                auto* stepper = named<QWidget>(dialog, QLatin1String(button));
                // Measured in the viewport's coordinates, because a button can lie inside the
                // scrolled content and still be out of sight. Both its left and right edges must
                // fall within the visible width.
                const int left = stepper->mapTo(viewport, QPoint(0, 0)).x();
                QVERIFY2(left >= 0 && left + stepper->width() <= viewport->width(),
                         qPrintable(QStringLiteral("%1 %2 at %3 of %4")
                                        .arg(QLatin1String(which), QLatin1String(button))
                                        .arg(left)
                                        .arg(viewport->width())));
            }
            auto* shown = named<QLabel>(dialog, QStringLiteral("lineName0"));
            // The label marks allowed breaks with zero-width spaces (U+200B). Splitting there must
            // return exactly the expected pieces, which shows that no character is lost and no
            // break falls inside a Khmer word.
            QCOMPARE(shown->text().split(QChar(0x200B)), pieces);
            QVERIFY(shown->height() > 2 * shown->fontMetrics().height()); // wrapped, not cut
            grab(QStringLiteral("%1-long-name-%2").arg(QLatin1String(which), QTest::currentDataTag()));
            // Closes the dialog without confirming, so the cart is unchanged when the loop opens
            // the next one.
            dialog->done();
            QTRY_COMPARE(m_window->modalCount(), 0);
        }
    }

    void moveDialogFollowsTableRefreshes()
    {
        MoveDialog::open(m_page, m_state.get());
        auto* dialog = qobject_cast<MoveDialog*>(top());
        QVERIFY(dialog);
        tap(dialog, "moveTable4");
        QVERIFY(!dialog->warningShown());
        // T4 becomes occupied while it is the chosen target. The warning is checked straight after
        // notify(), so the dialog has to update within that call and keep its target while doing
        // so.
        kit::seed(m_state->tables()).floors[0].tables[3].status = TableStatus::occupied;
        m_state->notify();
        QVERIFY(dialog->warningShown());
        QCOMPARE(named<QPushButton>(dialog, "moveTable4")->text(), QStringLiteral("T4 (Occupied)"));
        tap(dialog, "moveClose");
        QTRY_COMPARE(m_window->modalCount(), 0);
    }

    // ---- the tools end to end, against the stand-in back office ------------------------

    void moveToolMovesAndTellsSo()
    {
        // Quantity and printed quantity match, otherwise the tool would refuse to open for unsent
        // items.
        const int id = openTableOneWith(Json::array(
            {Json{{"productId", 1}, {"productName", "Iced Latte"}, {"quantity", 2}, {"printedQuantity", 2}}}));
        MoveDialog::open(m_page, m_state.get());
        QVERIFY(top());
        tap(top(), "moveTable4");
        tap(top(), "moveConfirm");
        QTRY_VERIFY(toastShown(QStringLiteral("Moving table items...")));
        // The longer limit leaves room for the requests behind the move; the QTRY default is 5
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(toastShown(::tr(QStringLiteral("table_items_moved_success"))), 10000);
        // The selection follows the party to T4 under the same order id: the order changes its
        // table and is not created anew.
        QCOMPARE(m_state->tables().selectedTable()->id, 4);
        QCOMPARE(m_state->order().activeOrderId(), std::optional<int>(id));
        QCOMPARE(m_window->modalCount(), 0);
    }

    void aFailedMoveShowsTheErrorAsItRendersItself()
    {
        const int id = openTableOneWith(Json::array(
            {Json{{"productId", 1}, {"productName", "Iced Latte"}, {"quantity", 1}, {"printedQuantity", 1}}}));
        QVERIFY(m_backoffice.script(Json{{"method", "PUT"},
                                         {"path", QStringLiteral("/api/orders/%1").arg(id).toStdString()},
                                         {"status", 500},
                                         {"body", "database busy"},
                                         {"contentType", "text/plain"}}));
        MoveDialog::open(m_page, m_state.get());
        tap(top(), "moveTable4");
        tap(top(), "moveConfirm");
        // The toast joins the translated headline to the error's own text, which carries the
        // server's body and the status code.
        const QString expected = ::tr(QStringLiteral("failed_move_table_items"))
            + QStringLiteral(": Exception: Failed to update order: database busy (HTTP 500)");
        QTRY_VERIFY_WITH_TIMEOUT(toastShown(expected), 10000);
        // The back office fixture is shared by the tests of this class, so the scripted failure
        // must not stay behind for the next one.
        QVERIFY(m_backoffice.clearScripts());
    }

    void splitToolSplitsThenOffersTheTablesOrders()
    {
        openTableOneWith(Json::array(
            {Json{{"productId", 1}, {"productName", "Iced Latte"}, {"quantity", 3}, {"printedQuantity", 3}}}));
        SplitOrderDialog::open(m_page, m_state.get());
        QVERIFY(top());
        // One of three lattes is split off, leaving two orders on the table.
        tap(top(), "linePlus0");
        tap(top(), "splitConfirm");
        QTRY_VERIFY_WITH_TIMEOUT(toastShown(::tr(QStringLiteral("order_split_success"))), 10000);
        // Polls with a null check because there may be no modal at all between the split dialog
        // closing and the order selection opening.
        QTRY_VERIFY(top() && top()->objectName() == QLatin1String("orderSelectionDialog"));
        // The orders are keyed by table id, here T1's. The cart stays empty until one of the two
        // is picked.
        QCOMPARE(m_state->tables().tableOrders().value(1).size(), 2);
        QVERIFY(m_state->order().items().isEmpty());
        grab(QStringLiteral("split-then-choose"));
    }
};

KIRRALO_TEST_MAIN(TestMoveSplitDialogs)
} // namespace test_move_split_dialogs
#include "test_move_split_dialogs.moc"
