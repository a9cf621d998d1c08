/*
 * Exercises the process-wide log: a list kept newest first, with a cap, optional details and a
 * change signal. Entries arrive either by direct calls on LogService or through Qt logging
 * categories, whose message severity decides the entry's level. The log is static and outlives
 * each test, so it is emptied before every one and the counts below start from zero.
 */
#include "shell/log_categories.h"
#include "shell/log_service.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace test_log_service {

class TestLogService : public QObject {
    Q_OBJECT
private slots:
    void init() { LogService::clear(); }

    void keepsTheNewest500()
    {
        // One entry over the cap of 500: "entry 1" is pushed out, which leaves "entry 501" first
        // and "entry 2" last.
        for (int i = 1; i <= 501; ++i)
            LogService::info(QStringLiteral("entry %1").arg(i));
        const auto logs = LogService::logs();
        QCOMPARE(logs.size(), 500);
        QCOMPARE(logs.first().message, QStringLiteral("entry 501"));
        QCOMPARE(logs.last().message, QStringLiteral("entry 2"));
    }

    void errorDetails()
    {
        LogService::error(QStringLiteral("no details"));
        QVERIFY(!LogService::logs().first().details);
        // A stack trace of blanks only adds nothing, not even a trailing line break after the
        // error text.
        LogService::error(QStringLiteral("with error"), QStringLiteral("Socket closed"), QStringLiteral("  "));
        QCOMPARE(LogService::logs().first().details.value(), QStringLiteral("Socket closed"));
        LogService::error(QStringLiteral("both"), QStringLiteral("E"), QStringLiteral("#0 main"));
        QCOMPARE(LogService::logs().first().details.value(), QStringLiteral("E\n#0 main"));
        QCOMPARE(LogService::logs().first().level, LogLevel::error);
        LogService::warn(QStringLiteral("w"));
        QCOMPARE(LogService::logs().first().level, LogLevel::warn);
    }

    void clearNotifiesAndKeepsSnapshots()
    {
        LogService::info(QStringLiteral("a"));
        // The list is a snapshot: it must still hold its one entry after the log is cleared.
        const auto before = LogService::logs();
        // The spy starts after the first entry, so its count of 1 belongs to clear() alone.
        QSignalSpy spy(LogService::logNotifier(), &LogNotifier::changed);
        LogService::clear();
        QCOMPARE(spy.count(), 1);
        QVERIFY(LogService::logs().isEmpty());
        QCOMPARE(before.size(), 1);
        LogService::info(QStringLiteral("b"));
        QCOMPARE(spy.count(), 2);
    }

    void categoriesFeedTheLogByLevel()
    {
        qCInfo(lcPrint).noquote() << QStringLiteral("routed");
        qCWarning(lcHub).noquote() << QStringLiteral("hub late");
        qCCritical(lcApi).noquote() << QStringLiteral("api down");
        const auto logs = LogService::logs();
        QCOMPARE(logs.size(), 3);
        // Newest first, so the first message sent sits at the highest index.
        QCOMPARE(logs.at(2).message, QStringLiteral("routed"));
        QCOMPARE(logs.at(2).level, LogLevel::info);
        QCOMPARE(logs.at(1).message, QStringLiteral("hub late"));
        QCOMPARE(logs.at(1).level, LogLevel::warn);
        QCOMPARE(logs.at(0).message, QStringLiteral("api down"));
        QCOMPARE(logs.at(0).level, LogLevel::error);
    }

    void consoleLinesAndForeignCategoriesStayOutOfTheLog()
    {
        QSignalSpy spy(LogService::logNotifier(), &LogNotifier::changed);
        qCDebug(lcState).noquote() << QStringLiteral("console only");
        static const QLoggingCategory foreign("elsewhere.module");
        // The foreign warning still reaches Qt's normal output. ignoreMessage has to come before
        // it, and the test fails if that exact text never appears.
        QTest::ignoreMessage(QtWarningMsg, "not ours");
        qCWarning(foreign) << "not ours";
        qCInfo(lcUi).noquote() << QStringLiteral("ours");
        // Three messages were sent, but only the info from lcUi may change the log.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(LogService::logs().size(), 1);
        QCOMPARE(LogService::logs().first().message, QStringLiteral("ours"));
    }

    void otherThreadsLogThroughTheMainThread()
    {
        QThread* worker = QThread::create([] { qCWarning(lcPrint).noquote() << QStringLiteral("from a worker"); });
        worker->start();
        // The thread must have finished before it is deleted, as destroying a running QThread
        // aborts the program.
        QVERIFY(worker->wait(5000));
        delete worker;
        // The main thread was blocked in wait(), so the entry may still be pending; QTRY_COMPARE
        // processes events and retries until it shows up.
        QTRY_COMPARE(LogService::logs().size(), 1);
        QCOMPARE(LogService::logs().first().message, QStringLiteral("from a worker"));
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestLogService)
} // namespace test_log_service
#include "test_log_service.moc"
