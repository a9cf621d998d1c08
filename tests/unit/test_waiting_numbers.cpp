/*
 * Checks how waiting numbers are issued, reset, saved and linked to orders, with a new temporary
 * preference folder and PosState for each run. Tests that depend on the date pin the time with
 * FixedClock, prepare earlier state through the preference store or by seeding fields, then await
 * tasks on tables() or order(). Results are compared in memory and, where saving matters, through
 * a second store opened on the same folder. Numbers restart at 001 on each UTC+7 business day and
 * are saved under a key with a branch suffix and under a plain key.
 */
#include "order_seed.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/tables/tables.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace test_waiting_numbers {

namespace {
// Business day 2025-03-10 runs from 2025-03-09 17:00:00 UTC to 2025-03-10 16:59:59 UTC.
QDateTime utc(int day, int hour, int minute = 0, int second = 0)
{
    // Year and month are fixed, so the arguments only move within March 2025. utc(9, 16, 59, 59)
    // is 23:59:59 on the 9th at UTC+7, and one second later utc(9, 17) is already the 10th.
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second), Qt::UTC);
}
} // namespace

// Waiting numbers of the business day, from a preference file in a temporary folder.
class TestWaitingNumbers : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir so that it is destroyed first, while the folder its preferences live in
    // still exists.
    std::unique_ptr<PosState> m_state;

    PosState& state() { return *m_state; }
    PreferenceStore& prefs() { return m_state->preferences(); }
    // What another process would read from the file on disk.
    PreferenceStore reread()
    {
        // This store shares no memory with the one in m_state, so a value that was changed but not
        // saved shows up as a mismatch.
        PreferenceStore fresh(m_dir->path());
        fresh.open();
        return fresh;
    }

private slots:
    // Qt Test runs this before every test function and every data row, so no sequence, map or file
    // carries over from one row to the next.
    void init()
    {
        // The folder has to come first because PosState is given its path. Replacing m_dir also
        // deletes the previous folder, which is why cleanup() drops the state beforehand.
        m_dir = std::make_unique<QTemporaryDir>();
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_dir->path()));
    }
    void cleanup() { m_state.reset(); }

    // Each row gives the time, the last issue before it, and the number and business date expected
    // after one more issue.
    void issue_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("lastDate"); // empty: nothing issued before
        QTest::addColumn<int>("lastSeq");
        QTest::addColumn<bool>("inStore"); // else only in the fields, as before the first save
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("date");
        QTest::newRow("fresh terminal") << utc(10, 3) << "" << 0 << true << "001"
                                        << "2025-03-10";
        QTest::newRow("yesterday's 57") << utc(10, 3) << "2025-03-09" << 57 << true << "001"
                                        << "2025-03-10";
        // Three digits are a minimum width, not a limit: 999 + 1 gives "1000" and does not wrap or
        // get cut.
        QTest::newRow("999 grows a digit") << utc(10, 3) << "2025-03-10" << 999 << true << "1000"
                                           << "2025-03-10";
        QTest::newRow("fields when nothing stored") << utc(10, 3) << "2025-03-10" << 8 << false << "009"
                                                    << "2025-03-10";
        // This row and the next differ by one second. At 16:59:59 UTC the day is still the 9th, so
        // 4 becomes 005; at 17:00:00 it is the 10th and the count restarts at 001.
        QTest::newRow("last second before midnight UTC+7") << utc(9, 16, 59, 59) << "2025-03-09" << 4 << true << "005"
                                                           << "2025-03-09";
        QTest::newRow("midnight UTC+7") << utc(9, 17) << "2025-03-09" << 4 << true << "001"
                                        << "2025-03-10";
    }
    void issue()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, lastDate);
        QFETCH(int, lastSeq);
        QFETCH(bool, inStore);
        QFETCH(QString, number);
        QFETCH(QString, date);
        FixedClock clock(now);
        // The "fresh terminal" row has an empty date, so it takes the else branch and seeds the
        // fields with an empty date and 0.
        if (!lastDate.isEmpty() && inStore) {
            // The suffix is "_1" because no branch id is set in this test; branchKeys() covers the
            // others.
            prefs().setText(QStringLiteral("waiting_number_date_1"), lastDate);
            prefs().setInt(QStringLiteral("waiting_number_seq_1"), lastSeq);
        } else {
            kit::seed(state().tables()).waitingNumberDate = lastDate;
            kit::seed(state().tables()).waitingNumberSeq = lastSeq;
        }
        // The spy is created after the setup, so the count of 1 belongs to the issue alone.
        QSignalSpy changed(m_state.get(), &PosState::changed);

        QCOMPARE(awaitTask(state().tables().getNextWaitingNumber()), number);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(state().tables().waitingNumberDate(), date);
        // toInt() drops the padding: "009" is compared as 9.
        QCOMPARE(state().tables().waitingNumberSeq(), number.toInt());
        const PreferenceStore stored = reread();
        // The empty suffix stands for the plain key, so both copies must hold the same date and
        // sequence.
        for (const QString& suffix : {QStringLiteral("_1"), QString()}) {
            QCOMPARE(stored.getText(QStringLiteral("waiting_number_date") + suffix), date);
            QCOMPARE(stored.getInt(QStringLiteral("waiting_number_seq") + suffix), number.toInt());
        }
    }

    void currentNumberFollowsTheDay()
    {
        FixedClock clock(utc(10, 3));
        // Reading does not use up a number: 001 is shown before anything is issued, and the five
        // issues below still end at 005, not 006.
        QCOMPARE(state().tables().getCurrentWaitingNumber(), QStringLiteral("001"));
        for (int i = 0; i < 5; ++i)
            awaitTask(state().tables().getNextWaitingNumber());
        QCOMPARE(state().tables().getCurrentWaitingNumber(), QStringLiteral("005"));
        // 17:00 UTC on the 10th is midnight at UTC+7 on the 11th, so the stored 5 belongs to a
        // past day and the display returns to 001.
        clock.set(utc(10, 17));
        QCOMPARE(state().tables().getCurrentWaitingNumber(), QStringLiteral("001"));
    }

    // A reset saves today's date with sequence 0 and leaves the order map alone. Order 41
    // therefore keeps 003 although the numbers start over.
    void resetStartsAgainAndKeepsOrders()
    {
        FixedClock clock(utc(10, 3));
        for (int i = 0; i < 3; ++i)
            awaitTask(state().tables().getNextWaitingNumber());
        awaitTask(state().tables().associateOrderWithWaitingNumber(41, QStringLiteral("003")));
        QSignalSpy changed(m_state.get(), &PosState::changed);

        awaitTask(state().tables().resetWaitingNumber());
        QCOMPARE(changed.count(), 1);
        // Sequence 0 is also shown as 001, the same text as after the first issue that follows.
        QCOMPARE(state().tables().getCurrentWaitingNumber(), QStringLiteral("001"));
        const PreferenceStore stored = reread();
        for (const QString& suffix : {QStringLiteral("_1"), QString()}) {
            QCOMPARE(stored.getText(QStringLiteral("waiting_number_date") + suffix), QStringLiteral("2025-03-10"));
            QCOMPARE(stored.getInt(QStringLiteral("waiting_number_seq") + suffix), 0);
        }
        QCOMPARE(awaitTask(state().tables().getNextWaitingNumber()), QStringLiteral("001"));
        QCOMPARE(state().tables().orderWaitingNumbers().value(41), QStringLiteral("003"));
    }

    void branchKeys_data()
    {
        QTest::addColumn<QString>("branch"); // empty: no branch known
        QTest::addColumn<int>("branchSeq");  // 0: branch key absent
        QTest::addColumn<int>("plainSeq");   // 0: plain key absent
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("number");
        QTest::newRow("no branch") << "" << 0 << 0 << "_1"
                                   << "001";
        // The branch's own sequence wins when both are stored: 3 + 1 gives 004 and the plain 20 is
        // ignored.
        QTest::newRow("branch key before plain key") << "7" << 3 << 20 << "_7"
                                                     << "004";
        // With nothing under "_7" the plain key is the fallback: 20 + 1 gives 021, which is then
        // saved under both keys.
        QTest::newRow("plain key when the branch has none") << "7" << 0 << 20 << "_7"
                                                            << "021";
    }
    void branchKeys()
    {
        QFETCH(QString, branch);
        QFETCH(int, branchSeq);
        QFETCH(int, plainSeq);
        QFETCH(QString, suffix);
        QFETCH(QString, number);
        FixedClock clock(utc(10, 3));
        if (!branch.isEmpty())
            state().api().setBranchId(branch);
        const QString today = QStringLiteral("2025-03-10");
        // Zero means the key is never written, which is a different case from a stored sequence of
        // 0.
        if (branchSeq > 0) {
            prefs().setText(QStringLiteral("waiting_number_date") + suffix, today);
            prefs().setInt(QStringLiteral("waiting_number_seq") + suffix, branchSeq);
        }
        if (plainSeq > 0) {
            prefs().setText(QStringLiteral("waiting_number_date"), today);
            prefs().setInt(QStringLiteral("waiting_number_seq"), plainSeq);
        }

        QCOMPARE(awaitTask(state().tables().getNextWaitingNumber()), number);
        awaitTask(state().tables().associateOrderWithWaitingNumber(5, number));
        const PreferenceStore stored = reread();
        QCOMPARE(stored.getInt(QStringLiteral("waiting_number_seq") + suffix), number.toInt());
        // The plain key is overwritten even when it was not the source: in the "branch key before
        // plain key" row it goes from 20 to 4.
        QCOMPARE(stored.getInt(QStringLiteral("waiting_number_seq")), number.toInt());
        const QString map = QStringLiteral(R"({"5":"%1"})").arg(number);
        QCOMPARE(stored.getText(QStringLiteral("order_waiting_numbers_map") + suffix), map);
        QCOMPARE(stored.getText(QStringLiteral("order_waiting_numbers_map")), map);
    }

    void savedMapKeepsTheNewest200()
    {
        awaitTask(state().tables().associateOrderWithWaitingNumber(15, QStringLiteral("003")));
        awaitTask(state().tables().associateOrderWithWaitingNumber(3, QStringLiteral("001")));
        // The pairs are saved in the order they were recorded; sorting by numeric id would put 3
        // before 15.
        QCOMPARE(reread().getText(QStringLiteral("order_waiting_numbers_map_1")),
                 QStringLiteral(R"({"15":"003","3":"001"})"));

        // Ids 100 to 298 are 199 orders, which with 15 and 3 makes 201, one over the limit.
        for (int id = 100; id < 299; ++id)
            awaitTask(state().tables().associateOrderWithWaitingNumber(id, QString::number(id)));
        // 201 recorded: the first one is gone.
        QCOMPARE(state().tables().orderWaitingNumbers().size(), 200);
        QVERIFY(!state().tables().orderWaitingNumbers().contains(15));
        // Recording 3 again keeps it oldest, so it is the next to go.
        awaitTask(state().tables().associateOrderWithWaitingNumber(3, QStringLiteral("009")));
        // The new number replaces the old one in place, so entry 3 stays at the front and the size
        // stays 200.
        QCOMPARE(state().tables().orderWaitingNumbers().entries().first(),
                 (OrderWaitingNumbers::Entry{3, QStringLiteral("009")}));
        // Order 299 is again one too many and pushes out 3, leaving exactly ids 100 to 299, as the
        // saved text confirms below.
        awaitTask(state().tables().associateOrderWithWaitingNumber(299, QStringLiteral("299")));
        QVERIFY(!state().tables().orderWaitingNumbers().contains(3));

        const auto text = reread().getText(QStringLiteral("order_waiting_numbers_map"));
        QVERIFY(text);
        const auto saved = PosState::Json::parse(text->toStdString());
        QCOMPARE(saved.size(), size_t(200));
        QCOMPARE(saved.begin().key(), std::string("100"));
        QCOMPARE((--saved.end()).key(), std::string("299"));
    }

    void overlappingIssuesGetDifferentNumbers()
    {
        FixedClock clock(utc(10, 3));
        // Both calls are made before either is awaited. If the second worked from the sequence as
        // it was before the first, both would return 001.
        auto first = state().tables().getNextWaitingNumber();
        auto second = state().tables().getNextWaitingNumber();
        QCOMPARE(awaitTask(std::move(first)), QStringLiteral("001"));
        QCOMPARE(awaitTask(std::move(second)), QStringLiteral("002"));
        QCOMPARE(reread().getInt(QStringLiteral("waiting_number_seq_1")), 2);
    }

    // Issue and reset report a failed save by throwing PreferenceError, while recording an order's
    // number does not throw and keeps the pair in memory.
    void storeFailures()
    {
        // A preference folder that cannot be made: every write fails.
        QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
        // Opening for writing creates an ordinary file, and a path below a file cannot become a
        // folder.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PosState broken(PosState::Options::quiet(blocker.fileName() + QStringLiteral("/prefs")));
        FixedClock clock(utc(10, 3));

        QVERIFY_THROWS_EXCEPTION(PreferenceError, awaitTask(broken.tables().getNextWaitingNumber()));
        // The sequence in memory has moved on to 1 even though the save failed and the caller got
        // no number.
        QCOMPARE(broken.tables().waitingNumberSeq(), 1);
        QVERIFY_THROWS_EXCEPTION(PreferenceError, awaitTask(broken.tables().resetWaitingNumber()));
        awaitTask(broken.tables().associateOrderWithWaitingNumber(8, QStringLiteral("002")));
        QCOMPARE(broken.tables().orderWaitingNumbers().value(8), QStringLiteral("002"));
    }

    // The rows follow the order of choice: a non-empty number in the cart, then the one remembered
    // for the active order, and only then a newly issued one.
    void takeForTheActiveOrder_data()
    {
        QTest::addColumn<bool>("inCart");
        QTest::addColumn<QString>("cartNumber");
        QTest::addColumn<int>("activeOrder"); // 0: none
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("issued");
        QTest::newRow("the cart's number") << true << "042" << 5 << "042" << false;
        QTest::newRow("remembered for the order") << false << "" << 5 << "007" << false;
        // A cart number that is present but empty counts as missing, so order 5 falls back to its
        // remembered 007.
        QTest::newRow("empty cart number") << true << "" << 5 << "007" << false;
        QTest::newRow("order not remembered") << false << "" << 9 << "001" << true;
        QTest::newRow("no active order") << false << "" << 0 << "001" << true;
    }
    void takeForTheActiveOrder()
    {
        QFETCH(bool, inCart);
        QFETCH(QString, cartNumber);
        QFETCH(int, activeOrder);
        QFETCH(QString, number);
        QFETCH(bool, issued);
        FixedClock clock(utc(10, 3));
        // Only order 5 has a remembered number, so the row with order 9 has to issue one.
        kit::seed(state().tables()).orderWaitingNumbers.insert(5, QStringLiteral("007"));
        if (inCart)
            kit::seed(state().order()).waitingNumber = cartNumber;
        if (activeOrder)
            kit::seed(state().order()).activeOrderId = activeOrder;

        QCOMPARE(awaitTask(state().order().takeWaitingNumber()), number);
        // The chosen number is also kept on the order, whichever source it came from.
        QCOMPARE(state().order().waitingNumber(), std::optional<QString>(number));
        // Reusing a number must not advance the sequence: it stays 0 unless the row expects a new
        // issue.
        QCOMPARE(state().tables().waitingNumberSeq(), issued ? 1 : 0);
        // Recording the pair is the caller's step.
        QCOMPARE(state().tables().orderWaitingNumbers(), (OrderWaitingNumbers{{5, QStringLiteral("007")}}));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included below, after the
// class.
KIRRALO_TEST_GUILESS_MAIN(TestWaitingNumbers)
} // namespace test_waiting_numbers
#include "test_waiting_numbers.moc"
