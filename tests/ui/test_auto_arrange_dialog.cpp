/*
 * Drives the dialog that sets how many tables go in a row, through real mouse clicks on its named
 * buttons, and checks the state, the stored preferences and the toasts afterwards. Each case first
 * builds a fresh scene: a temporary store, five tables at hand-set places in dragged mode, and a
 * layer stack for the dialog to open over. The cases then cover the choices and stepper while the
 * dialog is open, applying, and cancelling. Toasts live in a shared service that outlasts a scene,
 * so they are cleared before each test.
 */
#include "builders.h"
#include "screens/tables/auto_arrange_dialog.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/table_layout_store/table_layout_store.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "test_registry.h"
#include "ui/kit/app_theme.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace test_auto_arrange_dialog {

// The count-per-row dialog of the floor plan: its choices and stepper, and what "Apply Layout"
// and "Cancel" leave behind.
namespace {
// 0 stands for the auto choice, and each number is also the suffix of a button's object name, as
// in "choice7". Counts above 10 can be reached with the stepper alone.
const QList<int> choiceCounts{0, 2, 3, 4, 5, 6, 7, 8, 9, 10};

FloorModel floorOf(int firstTableId, int count)
{
    FloorModel floor = kit::floorOfTables(1, firstTableId, count);
    floor.name = QStringLiteral("Ground");
    return floor;
}

// The count whose choice is marked; -1 when none is.
int markedChoice(const AutoArrangeDialog& dialog)
{
    // -1 has to mean "none" here, because 0 is a real choice.
    int marked = -1;
    for (const int n : choiceCounts) {
        auto* chip = dialog.findChild<QPushButton*>(QStringLiteral("choice%1").arg(n));
        if (chip && chip->property("marked").toBool()) {
            // A second marked choice returns -2, which no data row expects, so two marks at once
            // fail the comparison.
            if (marked != -1)
                return -2; // more than one
            marked = n;
        }
    }
    return marked;
}

QPushButton* button(const QWidget& dialog, const QString& name) { return dialog.findChild<QPushButton*>(name); }
QString shownCount(const QWidget& dialog) { return dialog.findChild<QLabel*>(QStringLiteral("countValue"))->text(); }
} // namespace

class TestAutoArrangeDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the folder and before the stack, so that default destruction also takes down
    // the widgets first, then the state, then the folder.
    std::unique_ptr<PosState> m_state;
    std::unique_ptr<LayerStack> m_stack;

    // The stack over which the dialog opens, with a "Dragged" floor of five tables.
    void makeScene(int tablesPerRow)
    {
        // A test may build more than one scene, as grab() does. Without this, assigning the new
        // folder would delete the old one while the old state still existed.
        cleanup();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_dir->path()));
        m_state->tableLayouts().tablesPerRow = tablesPerRow;
        kit::seed(m_state->tables()).floors = {floorOf(1, 5)};
        // The ids match those of floorOf(1, 5). The x values 10, 20, 30, 40, 50 differ as a list
        // from both arranged results, so an apply that moved nothing is noticed.
        for (int id = 1; id <= 5; ++id) {
            TableLayoutInfo layout;
            layout.tableId = id;
            layout.x = 10.0 * id;
            layout.y = 40;
            m_state->tableLayouts().tableLayouts.insert(id, layout);
        }
        // Starts in the mode that applying must change and cancelling must keep.
        m_state->tableLayouts().tableArrangementMode = TableArrangement::dragged;
        m_stack = std::make_unique<LayerStack>();
        m_stack->setPage(new QWidget);
        m_stack->resize(900, 620);
        m_stack->show();
    }

    // Gives null when the top modal is missing or of another type, so callers verify the pointer
    // before using it.
    AutoArrangeDialog* openDialog()
    {
        AutoArrangeDialog::openOver(m_stack->page(), m_state.get()); // ends when the dialog does
        return qobject_cast<AutoArrangeDialog*>(m_stack->topModal());
    }

private slots:
    void initTestCase()
    {
        AppFonts::registerBundledFonts();
        QLocale::setDefault(QLocale(QLocale::English));
        // Shortens the time a dismissed toast takes to leave, which init() waits out before every
        // test.
        ToastService::instance()->setLeaveDurationForTesting(1);
    }
    void init()
    {
        for (const Toast& toast : ToastService::instance()->activeToasts())
            ToastService::instance()->dismiss(toast.id);
        // Dismissed toasts may stay listed while they leave. One left over would break the checks
        // for exactly one toast, or none, at the end of a case.
        QTRY_VERIFY(ToastService::instance()->activeToasts().isEmpty());
    }
    void cleanup()
    {
        // The dialog was given a raw pointer to the state, so the widgets go first. The folder
        // goes last because the state was opened on its path.
        m_stack.reset();
        m_state.reset();
        m_dir.reset();
    }

    void choicesAndStepper_data()
    {
        QTest::addColumn<int>("start");    // the store's tablesPerRow
        QTest::addColumn<QString>("taps"); // +, - or c<n> (a choice), separated by blanks
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("marked"); // -1: no choice marked
        QTest::addColumn<bool>("minusEnabled");

        // An empty taps column makes no clicks, so this row and the next check the dialog just as
        // it opens.
        QTest::newRow("opens on the stored count") << 4 << "" << 4 << "4" << 4 << true;
        QTest::newRow("opens on auto") << 0 << "" << 0 << "Auto" << 0 << false;
        QTest::newRow("plus from auto gives five") << 0 << "+" << 5 << "5" << 5 << true;
        // The first tap goes from 19 to 20 and the second must change nothing. In the next row, 2
        // drops to 1 and stays there.
        QTest::newRow("plus stops at twenty") << 19 << "+ +" << 20 << "20" << -1 << true;
        QTest::newRow("minus to one: nothing marked, minus off") << 2 << "- -" << 1 << "1" << -1 << false;
        QTest::newRow("past ten no choice marks") << 10 << "+" << 11 << "11" << -1 << true;
        QTest::newRow("a choice sets the count") << 15 << "c7" << 7 << "7" << 7 << true;
        QTest::newRow("auto default goes back to 0") << 3 << "+ c0" << 0 << "Auto" << 0 << false;
    }
    void choicesAndStepper()
    {
        QFETCH(int, start);
        QFETCH(QString, taps);
        QFETCH(int, count);
        QFETCH(QString, shown);
        QFETCH(int, marked);
        QFETCH(bool, minusEnabled);

        makeScene(start);
        AutoArrangeDialog* dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(button(*dialog, QStringLiteral("countPlus"))->isEnabled());
        for (const QString& tap : taps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Turns a tap into a button name: "c7" loses its first letter and becomes "choice7".
            const QString name = tap == QLatin1String("+") ? QStringLiteral("countPlus")
                : tap == QLatin1String("-")                ? QStringLiteral("countMinus")
                                                           : QStringLiteral("choice") + tap.mid(1);
            QVERIFY2(button(*dialog, name), qPrintable(name));
            QTest::mouseClick(button(*dialog, name), Qt::LeftButton);
        }

        QCOMPARE(dialog->count(), count);
        QCOMPARE(shownCount(*dialog), shown);
        QCOMPARE(markedChoice(*dialog), marked);
        QCOMPARE(button(*dialog, QStringLiteral("countMinus"))->isEnabled(), minusEnabled);
        // Nothing is applied while the dialog is open.
        QCOMPARE(m_state->tableLayouts().tablesPerRow, start);
        QCOMPARE(m_state->tableLayouts().tableArrangementMode, TableArrangement::dragged);
    }

    void applyArrangesAndTells_data()
    {
        QTest::addColumn<QString>("taps");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QList<double>>("xs"); // the five tables after arranging

        // Five tables on auto make four columns 29 apart: 6.5, 35.5, 64.5, 93.5. The fifth table
        // starts a new row, back at 6.5.
        QTest::newRow("auto by the table count")
            << "c0" << 0 << "Tables auto-arranged (Auto (Default))" << QList<double>{6.5, 35.5, 64.5, 93.5, 6.5};
        // With seven per row the step is 14.5, so all five tables fit in the first row and none
        // wraps.
        QTest::newRow("seven per row") << "c7" << 7 << "Tables auto-arranged (7 items per row)"
                                       << QList<double>{6.5, 6.5 + 14.5, 6.5 + 29, 6.5 + 43.5, 6.5 + 58};
    }
    void applyArrangesAndTells()
    {
        QFETCH(QString, taps);
        QFETCH(int, count);
        QFETCH(QString, notice);
        QFETCH(QList<double>, xs);

        makeScene(3);
        AutoArrangeDialog* dialog = openDialog();
        QVERIFY(dialog);
        QTest::mouseClick(button(*dialog, QStringLiteral("choice") + taps.mid(1)), Qt::LeftButton);
        QTest::mouseClick(button(*dialog, QStringLiteral("arrangeApply")), Qt::LeftButton);

        // Closing may take a few turns of the event loop, so the results are read only once the
        // modal is gone.
        QTRY_COMPARE(m_stack->modalCount(), 0);
        QCOMPARE(m_state->tableLayouts().tableArrangementMode, TableArrangement::automatic);
        QCOMPARE(m_state->tableLayouts().tablesPerRow, count);
        // The map iterates in key order, so the x values come out by table id, 1 to 5, as the data
        // rows list them.
        QList<double> arranged;
        for (const TableLayoutInfo& layout : m_state->tableLayouts().tableLayouts)
            arranged << layout.x;
        QCOMPARE(arranged, xs);
        PreferenceStore& prefs = m_state->preferences();
        // Auto has to be stored as an explicit 0; a missing key would give an empty optional and
        // fail.
        QCOMPARE(prefs.getInt(QStringLiteral("auto_arrange_tables_per_row")), std::optional<qint64>(count));
        QCOMPARE(prefs.getText(QStringLiteral("table_arrangement_mode")),
                 std::optional<QString>(QStringLiteral("Auto")));
        QVERIFY(prefs.contains(QStringLiteral("tamvel_table_layouts")));

        const QList<Toast> toasts = ToastService::instance()->activeToasts();
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().message, notice);
        QCOMPARE(toasts.first().type, ToastType::info);
    }

    void cancelLeavesEverything()
    {
        makeScene(4);
        const QMap<int, TableLayoutInfo> before = m_state->tableLayouts().tableLayouts;
        AutoArrangeDialog* dialog = openDialog();
        QVERIFY(dialog);
        // Moves the count from 4 to 5 and then to 9, so that cancelling has a pending change to
        // drop.
        QTest::mouseClick(button(*dialog, QStringLiteral("countPlus")), Qt::LeftButton);
        QTest::mouseClick(button(*dialog, QStringLiteral("choice9")), Qt::LeftButton);
        QTest::mouseClick(button(*dialog, QStringLiteral("arrangeCancel")), Qt::LeftButton);

        QTRY_COMPARE(m_stack->modalCount(), 0);
        QCOMPARE(m_state->tableLayouts().tablesPerRow, 4);
        QCOMPARE(m_state->tableLayouts().tableArrangementMode, TableArrangement::dragged);
        QCOMPARE(m_state->tableLayouts().tableLayouts, before);
        // The scene sets its fields directly in a new folder, so any key found here would have
        // been written by the dialog.
        QVERIFY(m_state->preferences().keys().isEmpty());
        QVERIFY(ToastService::instance()->activeToasts().isEmpty());
    }

    // A picture for a person to look at (KIRRALO_SCREENSHOTS=folder).
    void grab()
    {
        // The folder must already exist, since saving a pixmap does not create it.
        const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("KIRRALO_SCREENSHOTS is not set");
        for (const bool dark : {false, true}) {
            makeScene(6);
            // Set after makeScene(), which builds a new state each time, and before the dialog
            // opens.
            m_state->settings().isDarkMode = dark;
            QVERIFY(openDialog());
            // Lets the event loop run so that pending layout and painting can finish before the
            // picture is taken.
            QTest::qWait(50);
            const QString name =
                dark ? QStringLiteral("/auto_arrange_dark.png") : QStringLiteral("/auto_arrange_light.png");
            QVERIFY(m_stack->grab().save(folder + name));
        }
    }
};

KIRRALO_TEST_MAIN(TestAutoArrangeDialog)
} // namespace test_auto_arrange_dialog
#include "test_auto_arrange_dialog.moc"
