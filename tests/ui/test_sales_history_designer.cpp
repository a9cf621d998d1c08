/*
 * Drives the sales-history report designer the way a manager would, inside a real window, and
 * checks both what the screen shows and what ends up in the settings and the preference folder.
 * Opened builds the window and starts the screen's task; a test then presses controls by object
 * name, reads the working copy or the preview lines, and waits for the task, which yields true
 * after a save and false after Back. PrintGate and heldPrint replace the printer so that a test
 * print can be kept waiting. The tests share the toast list and the default locale, while state,
 * window and folders are made anew inside the test.
 */
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "printing/sales_history_report_template_config.h"
#include "screens/common/drawer_menu.h"
#include "screens/designers/designer_frame.h"
#include "screens/designers/paper_preview.h"
#include "screens/designers/sales_history_designer_preview.h"
#include "screens/designers/sales_history_template_designer_screen.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/session/session.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "widget_taps.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <qcorosignal.h>
#include <stdexcept>

namespace test_sales_history_designer {

// The sales-history report designer as a manager uses it: presets, paper width and sections on a
// working copy, the sample report that follows them, the save that says "saved" only when the
// layout was stored, and the test print that runs once at a time.
namespace {
using Config = SalesHistoryReportTemplateConfig;

// Holds test prints open until released, and answers as told.
class PrintGate : public QObject {
    Q_OBJECT
public:
    // A printer can say no in two ways, by returning false or by throwing, and the screen words
    // the two differently, so both are answers here.
    enum class Answer { printed, failed, raised };
    Answer answer = Answer::printed;
    // Filled before the wait begins, so its size counts the prints that were started, finished or
    // not.
    QList<Config> received;
    // Wakes only the prints already waiting: a signal is not remembered, so a print that starts
    // after this call waits for the next one.
    void release() { emit released(); }
signals:
    void released();
};

// The config is taken by value because the coroutine goes on after its caller has returned, and a
// reference could dangle by then. The gate is only pointed to, so it has to outlive the wait.
QCoro::Task<bool> heldPrint(PrintGate* gate, Config config)
{
    gate->received.append(config);
    // The gate's answer is read after this wait, so a test may set it at any time before
    // release().
    co_await qCoro(gate, &PrintGate::released);
    if (gate->answer == PrintGate::Answer::raised)
        throw std::runtime_error("Exception: paper out");
    co_return gate->answer == PrintGate::Answer::printed;
}

// The designer opened over a page of a window; `state` is the caller's.
struct Opened {
    explicit Opened(PosState& state, QSize size = {1366, 768})
    {
        // The theme is taken from the state at this moment, so a test that wants dark colours sets
        // isDarkMode before it builds Opened.
        const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
        window.setPalette(Look::palette(theme));
        Look::use(theme);
        window.resize(size);
        window.setPage(new QWidget);
        window.show();
        // The task can only be made once the window has a page to open over, hence the optional
        // filled here. It is kept because it carries the outcome that result() hands out.
        task.emplace(SalesHistoryTemplateDesignerScreen::open(window.page(), state));
        // Work posted while opening is run before the screen is looked up and before a test reads
        // it.
        QCoreApplication::processEvents();
        screen = named<SalesHistoryTemplateDesignerScreen>(&window, QStringLiteral("salesHistoryTemplateDesigner"));
    }
    // Presses a control of the settings column; the column's kinetic scroller would hold a
    // synthetic mouse press back, so the button is clicked as the tap it lets through.
    void press(const QString& name)
    {
        // A failed check here returns from press() alone. The test is marked as failed, but the
        // lines after the call still run.
        auto* button = named<QAbstractButton>(screen, name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(name));
        button->click();
    }
    // The button has to exist, as its state is read without a check; use shown() to ask about a
    // control that may be absent.
    bool checked(const QString& name) const { return named<QAbstractButton>(screen, name)->isChecked(); }
    // A missing widget counts as not shown, like a hidden one. Visibility also depends on the
    // parents, so a control inside a hidden section is not shown either.
    bool shown(const QString& name) const
    {
        auto* widget = named<QWidget>(screen, name);
        return widget && widget->isVisible();
    }
    // One string for each line of the sample report, with tabs between the columns, so a whole
    // report can be compared as a list.
    QStringList preview() const
    {
        return named<SalesHistoryDesignerPreview>(screen, QStringLiteral("salesHistoryPreview"))->texts();
    }
    // Moves the task out, so it can be asked once only. It waits until the designer is done: a
    // test must have pressed Save or Back first, or the wait has nothing to end it.
    bool result() { return awaitTask(std::move(*task)); }

    // Members are destroyed in reverse order, so the task handle goes before the window whose page
    // it was opened over.
    LayerStack window;
    std::optional<QCoro::Task<bool>> task;
    // Turns null by itself when the screen is deleted, which is how tests see that it has really
    // gone and not just been hidden.
    QPointer<SalesHistoryTemplateDesignerScreen> screen;
};

// Field names of the config that double as the endings of the switches' object names. The full
// preset turns on all nine, so a loop over this list checks that preset.
const char* const kSwitches[] = {"showSalesByItems", "showCategorySubtotals", "showServiceTypes",
                                 "showInvoiceList",  "showSummary",           "showPaymentMethods",
                                 "showHeader",       "showCashier",           "showVoidedInvoices"};

// A separator of the report on 58 mm paper: the default Cashier Printer is the built-in 58 mm one.
const QString kRule(56, QLatin1Char('-'));

// For example "showSummary" gives "salesHistorySwitch_showSummary".
QString switchName(const char* field) { return QStringLiteral("salesHistorySwitch_") + QString::fromLatin1(field); }

// The sample report's lines for `config`, in English, as the preview shows them.
QStringList sampleTexts(const Config& config)
{
    // No window or designer is needed: the preview is fed directly. The state has no store texts,
    // so the head holds the sample ones and callers compare only the sections below it.
    PosState state;
    state.settings().selectedLanguage = QStringLiteral("en");
    SalesHistoryDesignerPreview preview(state);
    preview.setConfig(config);
    return preview.texts();
}

// A preference folder that cannot be made: every write fails.
struct BlockedFolder {
    // Has to live as long as the state that uses the path, since the folder is removed with this
    // object.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("blocker/prefs")); }
    BlockedFolder()
    {
        // A plain file sits where the parent folder would have to be, so "blocker/prefs" cannot be
        // created under it. Unlike a write-protected folder, this also stops a user with full
        // rights.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        blocker.open(QIODevice::WriteOnly);
    }
};
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which runs once for each row; initTestCase runs once at the start and init before
// each run, rows included.
class TestSalesHistoryDesigner : public QObject {
    Q_OBJECT

private slots:
    // Applies to the whole process. Several tests expect English toasts without choosing a
    // language themselves.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }
    // The toast service is one shared instance, so toasts of an earlier test would still be
    // listed, and the tests compare the whole list.
    void init() { clearToasts(); }

    void drawerRowAsksForTheSettingsRight()
    {
        // The entry exists only after registration, so this comes before the lookup by name.
        SalesHistoryTemplateDesignerScreen::registerDrawerEntry();
        const auto entry = DrawerMenu::entry(QStringLiteral("drawerSalesHistoryDesigner"));
        QVERIFY(entry);
        QCOMPARE(entry->rank, int(DrawerMenu::salesReportDesigner));
        QCOMPARE(entry->textKey, QStringLiteral("sales_history_template_designer"));
        QCOMPARE(entry->permission, QStringLiteral("manage_settings"));
        PosState state;
        LayerStack window;
        window.setPage(new QWidget);
        window.resize(1024, 768);
        window.show();
        auto task = entry->open(window.page(), state);
        QCoreApplication::processEvents();
        QVERIFY(named<QWidget>(&window, QStringLiteral("salesHistoryTemplateDesigner")));
        // Back closes the designer and so lets the entry's task finish; the window is expected to
        // hold no modal only after that task has been awaited.
        tap(&window, QStringLiteral("salesHistoryDesignerBack"));
        awaitTask(std::move(task));
        QCOMPARE(window.modalCount(), 0);
    }

    // The preview is the printed report of a fixed sample in the interface's language; the
    // store's texts and the signed-in user's name come from the store, with sample ones where it
    // has none.
    void previewTakesTheStore_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QStringList>("head"); // the lines down to the first separator
        // Name and user fall back to sample texts, but an empty address or phone drops its line
        // altogether: six lines down to the separator here, eight in the row where all is known.
        QTest::newRow("nothing known") << ""
                                       << ""
                                       << ""
                                       << ""
                                       << QStringList{"Sales History Report",
                                                      "TAMVEL STORE",
                                                      "Username: admin",
                                                      "Period: Today (Current Shift)",
                                                      "Printed At: 04-11-2026 3:30:00 PM",
                                                      kRule};
        // The period and the printing time belong to the sample, so they read the same in both
        // rows.
        QTest::newRow("all known") << "Kirralo Café"
                                   << "St 271, Phnom Penh"
                                   << "012 345 678"
                                   << "Sokha Chan"
                                   << QStringList{"Sales History Report",
                                                  "Kirralo Café",
                                                  "St 271, Phnom Penh",
                                                  "Tel: 012 345 678",
                                                  "Username: Sokha Chan",
                                                  "Period: Today (Current Shift)",
                                                  "Printed At: 04-11-2026 3:30:00 PM",
                                                  kRule};
    }

    void previewTakesTheStore()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, phone);
        QFETCH(QString, fullName);
        QFETCH(QStringList, head);
        PosState state;
        state.settings().selectedLanguage = QStringLiteral("en");
        state.profile().active.storeName = name;
        state.profile().active.storeAddress = address;
        state.profile().active.storePhone = phone;
        state.session().loggedInUserFullName = fullName;
        Opened shown(state);
        const QStringList lines = shown.preview();
        // The head ends with the separator, so a line too many or too few shifts it and fails the
        // comparison, while the sections below are left out of it.
        QCOMPARE(lines.mid(0, head.size()), head);
        if (phone.isEmpty())
            QVERIFY(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("Tel: ")));
        // The end mark the printer leaves above the cut.
        QCOMPARE(lines.last(), QStringLiteral("-"));
        // The widget asks for the paper strip plus room for its shadow on both the left and the
        // right, hence the factor of two.
        QCOMPARE(named<QWidget>(shown.screen, QStringLiteral("salesHistoryPreview"))->sizeHint().width(),
                 SalesHistoryDesignerPreview::stripWidth + 2 * PaperPreview::shadowRoom);
    }

    void paperWidthAfterAPresetMakesItCustom()
    {
        PosState state;
        Opened shown(state);
        // The store's layout is the working copy, its chip chosen.
        QVERIFY(shown.checked(QStringLiteral("salesHistoryPreset_default")));
        // The default layout leaves the paper width to "auto", which has a chip of its own beside
        // the two widths.
        QVERIFY(shown.checked(QStringLiteral("salesHistoryPaper_auto")));
        QCOMPARE(named<QAbstractButton>(shown.screen, QStringLiteral("salesHistoryPaper_58mm"))->text(),
                 QStringLiteral("58mm POS"));
        // Starts from full, where every switch is on, so that any section lost when the paper
        // changes is noticed below.
        shown.press(QStringLiteral("salesHistoryPreset_full"));
        QVERIFY(shown.checked(QStringLiteral("salesHistoryPreset_full")));
        for (const char* field : kSwitches)
            QVERIFY2(shown.checked(switchName(field)), field);
        shown.press(QStringLiteral("salesHistoryPaper_58mm"));
        // The expected layout is the full preset with two fields changed. Comparing whole configs
        // shows that choosing the paper touches the width and the preset name and nothing else.
        Config expected = Config::full();
        expected.presetName = QStringLiteral("custom");
        expected.paperWidth = PaperWidth::mm58;
        QCOMPARE(shown.screen->config(), expected);
        for (const char* field : kSwitches)
            QVERIFY2(shown.checked(switchName(field)), field);
        // A "custom" layout matches none of the three preset chips, so the choice of paper alone
        // must clear the lit one.
        for (const char* preset : {"default", "summary", "full"})
            QVERIFY2(!shown.checked(QStringLiteral("salesHistoryPreset_") + QString::fromLatin1(preset)), preset);
        QVERIFY(shown.checked(QStringLiteral("salesHistoryPaper_58mm")));
        QVERIFY(!shown.checked(QStringLiteral("salesHistoryPaper_auto")));
        // Nothing stored before Save.
        QCOMPARE(state.settings().salesHistoryTemplate, Config::defaultPreset());
    }

    void summaryPresetShowsOnlyItsSections()
    {
        PosState state;
        state.settings().selectedLanguage = QStringLiteral("en");
        state.profile().active.storeName = QStringLiteral("Kirralo");
        Opened shown(state);
        // The subtotals switch belongs to the item section and is visible while that section is
        // on, as in the default layout. The summary preset turns the section off, and its switch
        // goes with it.
        QVERIFY(shown.shown(switchName("showCategorySubtotals")));
        shown.press(QStringLiteral("salesHistoryPreset_summary"));
        QCOMPARE(shown.screen->config(), Config::summary());
        QVERIFY(!shown.shown(switchName("showCategorySubtotals")));
        // The sample adds up: gross 150.00 less discount 5.00 is net 145.00, and the payments
        // 85.00, 45.00 and 15.00 make 145.00 over 7 + 4 + 1 = 12 invoices. Riel is 4000 to the
        // dollar, so 145.00 becomes 580.000 with a dot between thousands. The voided invoice
        // stands apart from the 12. An empty quantity leaves two tabs in a row.
        const QStringList expected{"Sales History Report",
                                   "Kirralo",
                                   "Username: admin",
                                   "Period: Today (Current Shift)",
                                   "Printed At: 04-11-2026 3:30:00 PM",
                                   kRule,
                                   "Summary Report",
                                   "Description\tQty\tUSD\tKHR",
                                   "Total Invoices\t12\t145.00\t580.000",
                                   "Gross Sales\t\t150.00\t600.000",
                                   "Total Invoice Discount\t\t5.00\t20.000",
                                   "Net Sales\t\t145.00\t580.000",
                                   "Voided Invoices\t1\t10.00\t40.000",
                                   kRule,
                                   "Payment Method",
                                   "Method\tQty\tUSD\tKHR",
                                   "Cash\t7\t85.00\t340.000",
                                   "ABA KHQR\t4\t45.00\t180.000",
                                   "Card\t1\t15.00\t60.000",
                                   kRule,
                                   "-"};
        QCOMPARE(shown.preview(), expected);
    }

    // The item section's rows follow the two switches; the invoice list has its own head.
    void itemAndInvoiceSections()
    {
        // Each subtotal sums the rows above it: 10 + 6 + 4 = 20 pieces and 35 + 24 + 10 = 69.00
        // for beverages, 12 + 8 = 20 and 30 + 20 = 50.00 for bakery. Together they give the 40
        // pieces and 119.00 of the total line.
        const QStringList items{"Sale by Items (by Category)",
                                "Description\tQty\tUSD\tKHR",
                                "[BEVERAGES]",
                                "Iced Latte\t10\t35.00\t140.000",
                                "Green Tea Frappe\t6\t24.00\t96.000",
                                "Americano\t4\t10.00\t40.000",
                                "Category Subtotal:\t20\t69.00\t276.000",
                                "[BAKERY]",
                                "Croissant\t12\t30.00\t120.000",
                                "Chocolate Muffin\t8\t20.00\t80.000",
                                "Category Subtotal:\t20\t50.00\t200.000"};
        const QStringList full = sampleTexts(Config::full());
        const qsizetype at = full.indexOf(items.first());
        // indexOf gives -1 when the heading is missing, and 0 would mean that no head was printed
        // above it.
        QVERIFY(at > 0);
        QCOMPARE(full.mid(at, items.size()), items);
        // The 11 item lines are followed by one line that is stepped over, so the total is read 12
        // lines after the heading. Taking it with mid() yields an empty list, not a bad access, if
        // the report is too short.
        QCOMPARE(full.mid(at + items.size() + 1, 1), QStringList{"Total Items Sold\t40\t119.00\t476.000"});
        // On 58 mm paper an invoice's time goes under its number.
        QVERIFY(full.contains(QStringLiteral("INV-003 [VOID]\n10:00 AM\tCard\t$10.00")));
        QVERIFY(full.contains(QStringLiteral("INV / Time\tMethod\tTotal")));

        // A patch changes only the fields it sets; the other sections stay as in the full preset.
        SalesHistoryReportTemplatePatch patch;
        patch.showCategorySubtotals = false;
        const QStringList plain = sampleTexts(Config::full().copyWith(patch));
        // Searching the whole report for the word catches a subtotal left under either category,
        // while the grand total has to stay.
        QVERIFY(!plain.join(QLatin1Char('\n')).contains(QStringLiteral("Subtotal")));
        QVERIFY(plain.contains(QStringLiteral("Total Items Sold\t40\t119.00\t476.000")));
    }

    void saveStoresTheWorkingCopy_data()
    {
        QTest::addColumn<QString>("button");
        // The button in the bar and the one in the settings column must do the same thing, so both
        // go through one test.
        QTest::newRow("bar") << "salesHistoryDesignerSave";
        QTest::newRow("save as default") << "salesHistorySaveAsDefault";
    }

    void saveStoresTheWorkingCopy()
    {
        QFETCH(QString, button);
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        state.preferences().open();
        Opened shown(state);
        QVERIFY(shown.checked(switchName("showCategorySubtotals")));
        // Turning the item section off hides the subtotals switch but must not change its value;
        // the stored record is checked for that below.
        shown.press(switchName("showSalesByItems"));
        QVERIFY(!shown.shown(switchName("showCategorySubtotals")));
        shown.press(button);
        QVERIFY(shown.result());
        // The screen may be deleted a little after its task has finished, so this polls until the
        // pointer turns null.
        QTRY_VERIFY(!shown.screen);
        QCOMPARE(toastTexts(), QStringList{"Sales history template saved successfully"});
        // A second store opened on the same folder reads what was really written, independent of
        // what the running state holds in memory.
        const auto stored = PreferenceStore(dir.path()).getText(QStringLiteral("sales_history_template"));
        QVERIFY(stored);
        const auto record = Config::fromJsonString(*stored);
        QVERIFY(record);
        QCOMPARE(record->showSalesByItems, false);
        // Still true although its switch was hidden at the time of saving, so turning the items
        // back on brings the subtotals back too.
        QCOMPARE(record->showCategorySubtotals, true);
        QCOMPARE(record->presetName, QStringLiteral("custom"));
        QCOMPARE(state.settings().salesHistoryTemplate, *record);
    }

    void restoreAppliesTheDefaultWithoutSaving()
    {
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        state.preferences().open();
        SalesHistoryReportTemplatePatch patch;
        patch.showInvoiceList = true;
        patch.paperWidth = PaperWidth::mm80;
        // Differs from the default in preset, invoice list and paper width, so the checks after
        // the restore cannot pass on a layout that was left as it was.
        const Config stored = Config::summary().copyWith(patch);
        // Put into the settings only, not into the preference folder, so a stored key at the end
        // could only come from the designer.
        state.settings().salesHistoryTemplate = stored;
        Opened shown(state);
        QVERIFY(shown.checked(switchName("showInvoiceList")));
        shown.press(QStringLiteral("salesHistoryDesignerRestore"));
        QCOMPARE(shown.screen->config(), Config::defaultPreset());
        QVERIFY(!shown.checked(switchName("showInvoiceList")));
        QVERIFY(shown.checked(QStringLiteral("salesHistoryPreset_default")));
        QVERIFY(shown.checked(QStringLiteral("salesHistoryPaper_auto")));
        shown.press(QStringLiteral("salesHistoryDesignerBack"));
        // Back gives false even though the working copy was changed by the restore; settings and
        // folder must both be untouched.
        QVERIFY(!shown.result());
        QCOMPARE(state.settings().salesHistoryTemplate, stored);
        QVERIFY(!PreferenceStore(dir.path()).contains(QStringLiteral("sales_history_template")));
        QVERIFY(toastTexts().isEmpty());
    }

    void failedSaveKeepsTheScreen()
    {
        BlockedFolder folder;
        PosState state(PosState::Options::quiet(folder.path()));
        Opened shown(state);
        shown.press(QStringLiteral("salesHistoryPreset_full"));
        shown.press(QStringLiteral("salesHistoryDesignerSave"));
        // Lets the save run to its failure, so that the toast is there to be compared.
        QCoreApplication::processEvents();
        QCOMPARE(toastTexts(), QStringList{"Could not save the template."});
        QCOMPARE(ToastService::instance()->activeToasts().last().type, ToastType::error);
        QVERIFY(shown.screen && shown.screen->isVisible());
        // A failed save must leave the task open, or the caller would take the designer for closed
        // while it is still on screen.
        QVERIFY(!shown.task->isReady());
        // The edits stay for another try.
        QCOMPARE(shown.screen->config(), Config::full());
        // Closes the designer so that its task can end; the outcome is false, as nothing was
        // stored.
        shown.press(QStringLiteral("salesHistoryDesignerBack"));
        QVERIFY(!shown.result());
    }

    void testPrintRunsOnceAtATime_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("type");
        QTest::newRow("printed") << int(PrintGate::Answer::printed) << "Sales history report printed successfully"
                                 << int(ToastType::success);
        QTest::newRow("failed") << int(PrintGate::Answer::failed) << "Failed to print test receipt."
                                << int(ToastType::error);
        // A thrown error adds its own text to the notice, whereas a plain false in the row above
        // gives the short sentence with a full stop.
        QTest::newRow("raised") << int(PrintGate::Answer::raised)
                                << "Failed to print test receipt: Exception: paper out" << int(ToastType::error);
    }

    void testPrintRunsOnceAtATime()
    {
        QFETCH(int, answer);
        QFETCH(QString, notice);
        QFETCH(int, type);
        PosState state;
        Opened shown(state);
        // Declared after the designer and therefore destroyed before it. That holds because the
        // print is released, and seen to end, before the test returns.
        PrintGate gate;
        gate.answer = PrintGate::Answer(answer);
        shown.screen->setTestPrinter([&gate](Config config) { return heldPrint(&gate, std::move(config)); });
        shown.press(switchName("showInvoiceList")); // unsaved: the print still takes it
        // Looked up separately because press() insists on an enabled button, and this one has to
        // be pressed again while it is disabled.
        auto* button = named<QAbstractButton>(shown.screen, QStringLiteral("salesHistoryDesignerTestPrint"));
        shown.press(QStringLiteral("salesHistoryDesignerTestPrint"));
        QVERIFY(!button->isEnabled());
        QVERIFY(shown.shown(QStringLiteral("salesHistoryDesignerTestPrintBusy")));
        // click() does nothing on a disabled button, so it tests the button's state only. Emitting
        // the signal by hand skips that and reaches the handler, which must refuse a second print
        // by itself.
        button->click();
        emit button->clicked(); // even a press that reaches it is turned away
        QCOMPARE(gate.received.size(), 1);
        QCOMPARE(gate.received.first().showInvoiceList, true);
        QCOMPARE(gate.received.first().presetName, QStringLiteral("custom"));
        QVERIFY(toastTexts().isEmpty());
        gate.release();
        // The button is enabled again only when the print has ended, so waiting for it also makes
        // sure that the notice can be checked.
        QTRY_VERIFY(button->isEnabled());
        QVERIFY(!shown.shown(QStringLiteral("salesHistoryDesignerTestPrintBusy")));
        QCOMPARE(toastTexts(), QStringList{notice});
        QCOMPARE(int(ToastService::instance()->activeToasts().last().type), type);
        QVERIFY(shown.screen->isVisible());
        // The print used the unsaved invoice list, yet the stored layout is still the default:
        // printing a test is not saving.
        QCOMPARE(state.settings().salesHistoryTemplate, Config::defaultPreset());
    }

    void printLeftOpenWhenTheScreenCloses()
    {
        PosState state;
        auto shown = std::make_unique<Opened>(state);
        PrintGate gate;
        shown->screen->setTestPrinter([&gate](Config config) { return heldPrint(&gate, std::move(config)); });
        shown->press(QStringLiteral("salesHistoryDesignerTestPrint"));
        shown->press(QStringLiteral("salesHistoryDesignerBack"));
        QVERIFY(!shown->result());
        // The screen must be gone before the gate opens, so that the print resumes with nobody
        // left to report to. No notice may appear then.
        QTRY_VERIFY(!shown->screen);
        gate.release();
        QCoreApplication::processEvents();
        QVERIFY(toastTexts().isEmpty());
    }

    // The preset and paper cards are titled in the cashier's language, and no paper chip is cut,
    // at the two usual window sizes.
    void cardTitlesAndChipsInEveryLanguage_data() { addTillWindowRows({"km", "en", "zh"}); }
    void cardTitlesAndChipsInEveryLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const LookRow row(language, false, size);
        PosState state;
        state.settings().setLanguage(language);
        Opened shown(state, size);
        // Built separately from the screen's own texts, so that the titles are compared with the
        // language's table.
        const AppLocalizations texts(language);
        QCOMPARE(named<QLabel>(shown.screen, QStringLiteral("salesHistoryPresetCardTitle"))->text(),
                 texts.translate(QStringLiteral("preset")));
        QCOMPARE(named<QLabel>(shown.screen, QStringLiteral("salesHistoryPaperCardTitle"))->text(),
                 texts.translate(QStringLiteral("paper_width")));
        // Both keys have to exist in this language; otherwise the comparisons above could pass on
        // a text that both sides fall back to.
        QVERIFY(texts.contains(QStringLiteral("preset")) && texts.contains(QStringLiteral("paper_width")));
        for (const char* name :
             {"salesHistoryPaper_auto", "salesHistoryPaper_58mm", "salesHistoryPaper_80mm",
              "salesHistoryPreset_default", "salesHistoryPreset_summary", "salesHistoryPreset_full"}) {
            auto* chip = named<QPushButton>(shown.screen, QLatin1String(name));
            QVERIFY2(chip, name);
            // The size hint is what the chip asks for with its text and margins. A layout may give
            // less, and the text would then be cut.
            const QSize wanted = chip->sizeHint();
            QVERIFY2(chip->width() >= wanted.width() && chip->height() >= wanted.height(),
                     qPrintable(QStringLiteral("%1: %2x%3 for %4x%5")
                                    .arg(QLatin1String(name))
                                    .arg(chip->width())
                                    .arg(chip->height())
                                    .arg(wanted.width())
                                    .arg(wanted.height())));
            // Measures the text itself with the chip's font, so a size hint that is too small
            // cannot hide a cut label.
            const int text = chip->fontMetrics().horizontalAdvance(chip->text());
            QVERIFY2(text < chip->width(), name);
        }
        saveScreenshot(&shown.window, QStringLiteral("sales-history-designer-cards-") + row.tag);
    }

    // Pictures for a person to look at (KIRRALO_SCREENSHOTS names the folder).
    void look_data() { addLookRows(QSize(800, 900), true); }

    void look()
    {
        // Without a folder there is nothing to produce, so the run is reported as skipped and not
        // as passed.
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const LookRow row(language, dark, size);
        PosState state;
        state.settings().setLanguage(language);
        state.settings().isDarkMode = dark;
        state.profile().active.storeName = QStringLiteral("Kirralo Café");
        state.profile().active.storeAddress = QStringLiteral("St 271, Phnom Penh");
        state.profile().active.storePhone = QStringLiteral("012 345 678");
        state.session().loggedInUserFullName = QStringLiteral("Sokha Chan");
        Opened shown(state, size);
        saveScreenshot(&shown.window, QStringLiteral("sales-history-designer-settings-") + row.tag);
        // The settings column can be longer than the window, so it is pictured twice: from the top
        // and, after moving the bar to its maximum, at the end.
        auto* scroll = named<DesignerFrame>(shown.screen, QStringLiteral("salesHistoryDesignerFrame"))->optionsScroll();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        saveScreenshot(&shown.window, QStringLiteral("sales-history-designer-settings-end-") + row.tag);
        // The full preset puts every section on the paper, so the last picture shows the longest
        // report.
        shown.press(QStringLiteral("salesHistoryPreset_full"));
        tap(shown.screen, QStringLiteral("salesHistoryDesignerTabPreview"));
        saveScreenshot(&shown.window, QStringLiteral("sales-history-designer-preview-") + row.tag);
    }
};

KIRRALO_TEST_MAIN(TestSalesHistoryDesigner)
} // namespace test_sales_history_designer
#include "test_sales_history_designer.moc"
