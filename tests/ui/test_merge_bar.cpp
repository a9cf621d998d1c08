/*
 * Drives a MergeBar against a live PosState with Qt Test: the tests change merge mode through
 * state.tables() and read the outcome back from the bar's child widgets. Tests that need a bar
 * build their own state, so only the default locale and the ToastService singleton are shared
 * between them. The usual order is to switch merge mode on, toggle the sources, start target
 * selection and then set the target. The last bar test starts a merge run directly and collects
 * the toasts it raises.
 */
#include "builders.h"
#include "screens/tables/merge_bar.h"
#include "services/api_service.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QtTest>

namespace test_merge_bar {

// The merge bar below the floor plan: its two steps, what its buttons do to merge mode, and the
// notices of a merge run.
namespace {
TableModel table(int id, const QString& name, const QString& status = QStringLiteral("Occupied"))
{
    return kit::table(id, name, status);
}

// The object names tie these lookups to the bar: findChild matches both name and type and returns
// null otherwise, and the callers use the result directly. Rename them here and in the bar
// together.
QString title(const MergeBar& bar) { return bar.findChild<QLabel*>(QStringLiteral("mergeBarTitle"))->text(); }
QLabel* status(const MergeBar& bar) { return bar.findChild<QLabel*>(QStringLiteral("mergeBarStatus")); }
QPushButton* textButton(const MergeBar& bar)
{
    return bar.findChild<QPushButton*>(QStringLiteral("mergeBarTextButton"));
}
QPushButton* mainButton(const MergeBar& bar)
{
    return bar.findChild<QPushButton*>(QStringLiteral("mergeBarMainButton"));
}

// Saves the bar where screenshots are collected, when asked to.
void keepPicture(MergeBar& bar, const QString& name)
{
    // The picture is rendered on every run, so the null check holds even when nothing is saved. A
    // failing QVERIFY here returns only from this helper, which is why callers use it as their
    // last step.
    const QImage picture = bar.grab().toImage();
    QVERIFY(!picture.isNull());
    // An unset variable and an empty one both mean no file is written. The folder must already
    // exist, since QImage::save does not create it.
    if (const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS"); !folder.isEmpty())
        picture.save(QDir(folder).filePath(QStringLiteral("merge-bar-%1.png").arg(name)));
}
} // namespace

class TestMergeBar : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test, so a QLocale default-constructed later is
    // English whatever the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }

    void hiddenOutsideMergeMode()
    {
        PosState state;
        // Declared after the state so that it is destroyed first, taking its child bar with it
        // while the state the bar was given still exists.
        QWidget floorPlan;
        auto* bar = new MergeBar(state, &floorPlan);
        // A child counts as visible only when its parent is shown, so the later check needs this.
        // Showing a parent also shows children that were not explicitly hidden, so the next check
        // proves the bar hid itself.
        floorPlan.show();
        QVERIFY(!bar->isVisible());
        state.tables().toggleMergingTablesMode();
        QVERIFY(bar->isVisible());
        state.tables().toggleMergingTablesMode();
        QVERIFY(!bar->isVisible());
    }

    void steps_data()
    {
        QTest::addColumn<bool>("targetStep");
        // Counts sources in the first step and targets in the second; steps() only tells zero from
        // non-zero.
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("textButton");
        QTest::addColumn<QString>("mainButton");
        QTest::addColumn<bool>("mainEnabled");

        QTest::newRow("sources-none") << false << 0 << "Merge Tables (Select Sources)"
                                      << "Select source tables"
                                      << "Cancel"
                                      << "Next: Select Target" << false;
        QTest::newRow("sources-chosen") << false << 2 << "Merge Tables (Select Sources)"
                                        << "Sources selected: T1, T2"
                                        << "Cancel"
                                        << "Next: Select Target" << true;
        QTest::newRow("target-none") << true << 0 << "Merge Tables (Select Target)"
                                     << "Select target table to merge items into"
                                     << "Back"
                                     << "Confirm Merge" << false;
        QTest::newRow("target-chosen") << true << 1 << "Merge Tables (Select Target)"
                                       << "Consolidate sources into target: R4"
                                       << "Back"
                                       << "Confirm Merge" << true;
    }
    void steps()
    {
        QFETCH(bool, targetStep);
        QFETCH(int, chosen);
        PosState state;
        MergeBar bar(state);
        bar.resize(760, 76);
        bar.show();
        state.tables().toggleMergingTablesMode();
        state.tables().toggleTableSelectionForMerge(table(1, QStringLiteral("T1")));
        // A table in Billing must be accepted as a source too: the sources-chosen row expects "T1,
        // T2".
        state.tables().toggleTableSelectionForMerge(table(2, QStringLiteral("T2"), QStringLiteral("Billing")));
        if (targetStep) {
            state.tables().startSelectingMergeTarget();
            if (chosen)
                state.tables().setMergeTarget(table(10, QStringLiteral("R4"), QStringLiteral("Available")));
        } else if (!chosen) {
            // Toggling a table a second time takes it out again. T2 comes back with the default
            // status instead of Billing, so the removal must not depend on the status.
            state.tables().toggleTableSelectionForMerge(table(1, QStringLiteral("T1")));
            state.tables().toggleTableSelectionForMerge(table(2, QStringLiteral("T2")));
        }

        // QTEST compares with the named column of the current row, so these columns need no
        // QFETCH.
        QTEST(title(bar), "title");
        QTEST(status(bar)->text(), "status");
        QTEST(textButton(bar)->text(), "textButton");
        QTEST(mainButton(bar)->text(), "mainButton");
        QTEST(mainButton(bar)->isEnabled(), "mainEnabled");
        keepPicture(bar, QString::fromLatin1(QTest::currentDataTag()));
    }

    void buttonsLeadThroughTheSteps()
    {
        PosState state;
        MergeBar bar(state);
        bar.show();
        state.tables().toggleMergingTablesMode();
        state.tables().toggleTableSelectionForMerge(table(3, QStringLiteral("T3")));

        // click() does nothing on a disabled button, so this step relies on the source chosen
        // above.
        mainButton(bar)->click(); // Next: Select Target
        QVERIFY(state.tables().isSelectingMergeTarget());
        state.tables().setMergeTarget(table(4, QStringLiteral("T4")));
        textButton(bar)->click(); // Back: the sources stay, the target goes
        QVERIFY(!state.tables().isSelectingMergeTarget());
        QVERIFY(!state.tables().mergeTargetTable());
        QCOMPARE(state.tables().mergeSourceTables().size(), 1);
        textButton(bar)->click(); // Cancel
        QVERIFY(!state.tables().isMergingTables());
        QVERIFY(state.tables().mergeSourceTables().isEmpty());
        // The bar has no parent here, and isHidden() asks whether it was hidden explicitly.
        QVERIFY(bar.isHidden());
    }

    // Ten sources do not widen the bar: the status line is cut with an ellipsis.
    void longStatusIsCut()
    {
        PosState state;
        MergeBar bar(state);
        bar.resize(560, 76);
        bar.show();
        state.tables().toggleMergingTablesMode();
        for (int id = 1; id <= 10; ++id)
            state.tables().toggleTableSelectionForMerge(table(id, QStringLiteral("Terrace table %1").arg(id)));
        QVERIFY(bar.minimumSizeHint().width() <= 560);
        QCOMPARE(bar.width(), 560);
        // The label's text must still hold the last name, so the cut may affect only what is
        // drawn.
        QVERIFY(status(bar)->text().endsWith(QLatin1String("Terrace table 10")));
        keepPicture(bar, QStringLiteral("long"));
    }

    // A key's text joined with a detail gets one separator, whether or not the text ends in one.
    void detailJoinsOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("joined");
        QTest::newRow("ends in a colon") << "Failed to merge tables:"
                                         << "Offline"
                                         << "Failed to merge tables: Offline";
        QTest::newRow("colon and blank") << "Connection error: "
                                         << "Offline"
                                         << "Connection error: Offline";
        QTest::newRow("Khmer colon") << "មិនអាចបញ្ចូលតុបានទេ៖"
                                     << "Offline"
                                     << "មិនអាចបញ្ចូលតុបានទេ៖ Offline";
        // An ending colon is kept and followed by one blank, even a full-width one. Without a
        // colon, the Chinese row below gets a full-width colon and no blank.
        QTest::newRow("full-width colon") << "合并桌台失败："
                                          << "Offline"
                                          << "合并桌台失败： Offline";
        QTest::newRow("no colon") << "Failed to move table items"
                                  << "Offline"
                                  << "Failed to move table items: Offline";
        QTest::newRow("Khmer, no colon") << "មិនអាចបញ្ចូលតុបានទេ"
                                         << "Offline"
                                         << "មិនអាចបញ្ចូលតុបានទេ៖ Offline";
        QTest::newRow("Chinese, no colon") << "合并桌台失败"
                                           << "Offline"
                                           << "合并桌台失败：Offline";
        // With an empty detail the trailing blank goes but the colon stays.
        QTest::newRow("no detail") << "Failed to merge tables: "
                                   << ""
                                   << "Failed to merge tables:";
    }
    void detailJoinsOnce()
    {
        QFETCH(QString, text);
        QFETCH(QString, detail);
        QFETCH(QString, joined);
        QCOMPARE(ShownText::withDetail(text, detail), joined);
    }

    // A failed run tells why and keeps the bar on its confirming step.
    void failedRunShowsTheReason()
    {
        PosState state;
        // Nothing normally listens on port 1 of the local machine, so the request fails without a
        // server.
        state.api().setBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
        MergeBar bar(state);
        bar.show();
        state.tables().toggleMergingTablesMode();
        state.tables().toggleTableSelectionForMerge(table(1, QStringLiteral("T1")));
        state.tables().startSelectingMergeTarget();
        state.tables().setMergeTarget(table(2, QStringLiteral("T2")));
        QList<Toast> added;
        // The lambda writes to a local list while the singleton outlives this test, so the
        // connection must be cut before the list goes away.
        const auto connection = QObject::connect(ToastService::instance(), &ToastService::toastAdded,
                                                 [&added](const Toast& toast) { added.append(toast); });

        awaitTask(MergeBar::runMerge(&state));
        QObject::disconnect(connection);

        // Checked before at() is used: one toast announces the run and one reports its failure.
        QCOMPARE(added.size(), 2);
        const Toast first = added.at(0);
        QCOMPARE(first.message, QStringLiteral("Merging tables..."));
        QCOMPARE(first.type, ToastType::info);
        const Toast second = added.at(1);
        QCOMPARE(second.type, ToastType::error);
        // Only the start is compared, because the reason after it comes from the failed request.
        QVERIFY2(second.message.startsWith(QStringLiteral("Failed to merge tables: ")), qPrintable(second.message));
        // Merge mode, target and an enabled main button all survive the failure, so the merge can
        // be confirmed again.
        QVERIFY(state.tables().isMergingTables());
        QVERIFY(state.tables().mergeTargetTable());
        QVERIFY(mainButton(bar)->isEnabled());
    }
};

// The Q_OBJECT class lives in a .cpp file, so its moc output has to be included after the class,
// outside the namespace.
KIRRALO_TEST_MAIN(TestMergeBar)
} // namespace test_merge_bar
#include "test_merge_bar.moc"
