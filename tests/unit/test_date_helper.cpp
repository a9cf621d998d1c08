/*
 * Checks that textual times come out as wall-clock readings seven hours ahead of UTC, and that the
 * current time and the twelve-hour output follow the same convention. Expected values are built as
 * Qt::UTC date-times but hold UTC+7 readings, so date and time are compared separately from the
 * zone. Where the result depends on now, a FixedClock is set up before the helper is called.
 */
#include "shell/date_helper.h"
#include "test_registry.h"
#include "test_support.h"

#include <QtTest>

namespace test_date_helper {

namespace {
const QDateTime kNowUtc(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC);
QDateTime fields(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}
} // namespace

class TestDateHelper : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        // 25200 seconds is seven hours, so 03:04:05 becomes 10:04:05 on the same day; rows with
        // unreadable text expect this value.
        const QDateTime now = kNowUtc.addSecs(25200);
        QTest::newRow("empty") << QString() << now;
        QTest::newRow("bare date is midnight UTC") << "2024-03-05" << fields(2024, 3, 5, 7, 0);
        QTest::newRow("blank form is UTC") << "2024-03-05 10:00:00" << fields(2024, 3, 5, 17, 0);
        QTest::newRow("T form is UTC") << "2024-03-05T10:00:00" << fields(2024, 3, 5, 17, 0);
        QTest::newRow("Z crosses midnight") << "2024-03-05T23:30:00Z" << fields(2024, 3, 6, 6, 30);
        QTest::newRow("offset with colon") << "2024-03-05T10:00:00+07:00" << fields(2024, 3, 5, 10, 0);
        QTest::newRow("offset without colon") << "2024-03-05T10:00:00+0700" << fields(2024, 3, 5, 10, 0);
        // 10:00 at -02:00 is 12:00 UTC, which reads 19:00 at +07:00.
        QTest::newRow("negative offset") << "2024-03-05T10:00:00-02:00" << fields(2024, 3, 5, 19, 0);
        // Seven fractional digits are cut to QTime's millisecond precision: .1234567 leaves 123
        // ms.
        QTest::newRow("fraction") << "2024-03-05T10:00:00.1234567" << fields(2024, 3, 5, 17, 0).addMSecs(123);
        // Text with AM or PM counts as already being in UTC+7, so 09:30 PM stays 21:30.
        QTest::newRow("twelve-hour PM unshifted") << "2024-03-05 09:30 PM" << fields(2024, 3, 5, 21, 30);
        QTest::newRow("twelve-hour 12 AM") << "2024-03-05 12:15 AM" << fields(2024, 3, 5, 0, 15);
        QTest::newRow("twelve-hour noon") << "2024-03-05 12:00 PM" << fields(2024, 3, 5, 12, 0);
        QTest::newRow("blanks around") << "  2024-03-05T10:00:00Z  " << fields(2024, 3, 5, 17, 0);
        QTest::newRow("not a date") << "yesterday" << now;
        QTest::newRow("broken twelve-hour") << "2024-03 PM" << now;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        FixedClock clock(kNowUtc);
        const QDateTime got = DateHelper::parseUtcToTz7(text);
        // Comparing whole QDateTime values would compare instants, making the result depend on the
        // zone attached to each side.
        QCOMPARE(got.date(), expected.date());
        QCOMPARE(got.time(), expected.time());
        // The strict reading gives none exactly where the lenient one falls back to now.
        const std::optional<QDateTime> strict = DateHelper::tryParseUtcToTz7(text);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // The row name decides whether the strict reading must be empty, so a new unreadable row
        // needs one of these names or prefixes.
        const bool unreadable = tag == QLatin1String("empty") || tag.startsWith(QLatin1String("not a"))
            || tag.startsWith(QLatin1String("broken"));
        QCOMPARE(strict.has_value(), !unreadable);
        if (strict)
            QCOMPARE(*strict, got);
    }

    void nowIsUtcPlusSeven()
    {
        // 17:00 UTC plus seven hours is exactly midnight on New Year's Day; one second less falls
        // back to 31 December.
        FixedClock clock(QDateTime(QDate(2024, 12, 31), QTime(17, 0), Qt::UTC));
        const QDateTime now = DateHelper::getNowInTz7();
        QCOMPARE(now.date(), QDate(2025, 1, 1));
        QCOMPARE(now.time(), QTime(0, 0));
        clock.advanceSecs(-1);
        QCOMPARE(DateHelper::getNowInTz7().date(), QDate(2024, 12, 31));
    }

    void format_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("text");
        // Values need whole minutes: the text carries no seconds, and the round trip compares the
        // full time.
        QTest::newRow("evening") << fields(2024, 3, 5, 21, 7) << "2024-03-05 09:07 PM";
        QTest::newRow("midnight") << fields(2024, 3, 5, 0, 0) << "2024-03-05 12:00 AM";
        QTest::newRow("half past midnight") << fields(2024, 3, 5, 0, 30) << "2024-03-05 12:30 AM";
        QTest::newRow("noon") << fields(2024, 3, 5, 12, 0) << "2024-03-05 12:00 PM";
        QTest::newRow("one pm") << fields(2024, 11, 25, 13, 5) << "2024-11-25 01:05 PM";
    }
    void format()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, text);
        QCOMPARE(DateHelper::formatDateTime(value), text);
        // What the terminal writes it reads back unshifted.
        QCOMPARE(DateHelper::parseUtcToTz7(text).time(), value.time());
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestDateHelper)
} // namespace test_date_helper
#include "test_date_helper.moc"
