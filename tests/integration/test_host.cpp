#include "test_registry.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace test_host {

// Runs the real host program against a stand-in app library placed in its data folder.
class TestHost : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the copy inside m_dir, empty until initTestCase fills it in.
    QString m_host;

    // Returns without waiting, so the caller must call waitForFinished before reading the exit
    // code or an output file. The process is a child of the test object, which deletes it.
    QProcess* start(const QStringList& args, const QProcessEnvironment& extra = {})
    {
        auto* p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KIRRALO_FAKE_APP_OUT"), m_dir.filePath(QStringLiteral("args.txt")));
        // Inserted last, so a value from the caller replaces an inherited one of the same name.
        for (const QString& k : extra.keys())
            env.insert(k, extra.value(k));
        p->setProcessEnvironment(env);
        p->start(m_host, args);
        return p;
    }

private slots:
    void initTestCase()
    {
        const QString host = qEnvironmentVariable("KIRRALO_HOST");
        const QString fakeApp = qEnvironmentVariable("KIRRALO_FAKE_APP");
        // An unset variable reads as an empty path, which does not exist, so it fails here as
        // well. A failure in initTestCase keeps the tests from running.
        QVERIFY2(QFile::exists(host) && QFile::exists(fakeApp), "host or stand-in app library not built");
        m_host = m_dir.filePath(QStringLiteral("kirralo"));
        QVERIFY(QFile::copy(host, m_host));
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        QVERIFY(QFile::copy(fakeApp, m_dir.filePath(QStringLiteral("data/libapp.so"))));
    }

    void handsOverEveryArgumentButTheProgramName()
    {
        // The second argument holds Khmer text and a space, so it arrives intact only if it is
        // neither split nor garbled.
        QProcess* p = start({QStringLiteral("--alpha"), QStringLiteral("ស្វាគមន៍ two")});
        QVERIFY(p->waitForFinished(20000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        QFile out(m_dir.filePath(QStringLiteral("args.txt")));
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(out.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines,
                 QStringList({QStringLiteral("route=/"), QStringLiteral("--alpha"), QStringLiteral("ស្វាគមន៍ two")}));
    }

    // One borderless window titled "KIRRALO" over the whole primary screen.
    void windowCoversThePrimaryScreenWithoutFrame()
    {
        QProcessEnvironment env;
        const QString described = m_dir.filePath(QStringLiteral("window.txt"));
        env.insert(QStringLiteral("KIRRALO_FAKE_APP_WINDOW_OUT"), described);
        QProcess* p = start({}, env);
        QVERIFY(p->waitForFinished(20000));
        QCOMPARE(p->exitCode(), 0);
        QFile out(described);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QMap<QString, QString> seen;
        // Splits at the first equals sign only: "title=KIRRALO" gives title and KIRRALO, and a
        // value may itself contain the sign.
        for (const QString& line : QString::fromUtf8(out.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            seen.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
        QCOMPARE(seen.value(QStringLiteral("title")), QStringLiteral("KIRRALO"));
        QCOMPARE(seen.value(QStringLiteral("frameless")), QStringLiteral("1"));
        // A missing key reads as an empty string, so without this check two absent entries would
        // compare equal below.
        QVERIFY(!seen.value(QStringLiteral("screen")).isEmpty());
        QCOMPARE(seen.value(QStringLiteral("geometry")), seen.value(QStringLiteral("screen")));
    }

    void windowPlacedWhereTheEnvironmentSays()
    {
        QProcessEnvironment env;
        const QString described = m_dir.filePath(QStringLiteral("placed.txt"));
        env.insert(QStringLiteral("KIRRALO_FAKE_APP_WINDOW_OUT"), described);
        // Size comes first here and position second, while the report puts position first:
        // 640x480+100+50 is expected back as 100,50,640,480.
        env.insert(QStringLiteral("KIRRALO_WINDOW_GEOMETRY"), QStringLiteral("640x480+100+50"));
        QProcess* p = start({}, env);
        QVERIFY(p->waitForFinished(20000));
        QFile out(described);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(out.readAll()).contains(QStringLiteral("geometry=100,50,640,480")));
    }

    void initialRouteComesFromTheEnvironment()
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("KIRRALO_INITIAL_ROUTE"), QStringLiteral("/secondaryDisplayMain"));
        QProcess* p = start({}, env);
        QVERIFY(p->waitForFinished(20000));
        QFile out(m_dir.filePath(QStringLiteral("args.txt")));
        QVERIFY(out.open(QIODevice::ReadOnly));
        // The route is the first line, and trimmed drops the newline that readLine keeps. A
        // leftover file with route=/ would not match.
        QCOMPARE(out.readLine().trimmed(), QByteArray("route=/secondaryDisplayMain"));
    }

    void noViewEndsWithOne()
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("KIRRALO_FAKE_APP_NO_VIEW"), QStringLiteral("1"));
        QProcess* p = start({}, env);
        QVERIFY(p->waitForFinished(20000));
        QCOMPARE(p->exitCode(), 1);
    }

    void missingLibraryEndsWithOne()
    {
        // Renaming keeps the file at hand for restoring while its expected name is absent during
        // the run.
        QVERIFY(QFile::rename(m_dir.filePath(QStringLiteral("data/libapp.so")),
                              m_dir.filePath(QStringLiteral("data/gone.so"))));
        QProcess* p = start({});
        QVERIFY(p->waitForFinished(20000));
        QCOMPARE(p->exitCode(), 1);
        QVERIFY(QFile::rename(m_dir.filePath(QStringLiteral("data/gone.so")),
                              m_dir.filePath(QStringLiteral("data/libapp.so"))));
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestHost)
} // namespace test_host
#include "test_host.moc"
