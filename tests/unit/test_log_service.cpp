#include "shell/log_service.h"

#include <QSignalSpy>
#include <QtTest>

class TestLogService : public QObject {
    Q_OBJECT
private slots:
    void init() { LogService::clear(); }

    void keepsTheNewest500()
    {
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
        const auto before = LogService::logs();
        QSignalSpy spy(LogService::logNotifier(), &LogNotifier::changed);
        LogService::clear();
        QCOMPARE(spy.count(), 1);
        QVERIFY(LogService::logs().isEmpty());
        QCOMPARE(before.size(), 1);
        LogService::info(QStringLiteral("b"));
        QCOMPARE(spy.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLogService)
#include "test_log_service.moc"
