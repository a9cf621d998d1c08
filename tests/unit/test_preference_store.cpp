#include "small_disk.h"
#include "state/local_file.h"
#include "state/pending_writes/sale_outbox.h"
#include "state/preference_store/preference_store.h"
#include "state/preference_store/preference_writer.h"
#include "state/preference_store/secret_protector.h"
#include "state/session/supervisor_lockout.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace test_preference_store {

QStringList g_logged; // what a test caught of the log

// The typed preference file: kinds kept apart, absent told from empty, whole-file writes.
class TestPreferenceStore : public QObject {
    Q_OBJECT

    static QByteArray fileText(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QByteArray fileText(const PreferenceStore& store) { return fileText(store.filePath()); }
    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), content.size());
    }

    // A row for each of the terminal's own files, by its name in the data folder.
    static void eachLocalFile()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"secret.key", "preferences.json", "sale_outbox.json", "supervisor_lockout.json"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

private slots:
    void cleanup()
    {
        LocalFile::setFreeSpaceForTesting(-1);
        PreferenceWriter::slowWritesForTesting(0);
    }

    void absentEmptyAndWrongKindAreTold()
    {
        QTemporaryDir dir;
        PreferenceStore store(dir.path());
        store.open();
        QCOMPARE(store.getText(QStringLiteral("client_code")), std::nullopt);
        store.setText(QStringLiteral("client_code"), QString());
        QCOMPARE(store.getText(QStringLiteral("client_code")), std::optional<QString>(QString()));
        store.setTextList(QStringLiteral("current_user_roles"), {});
        QCOMPARE(store.getTextList(QStringLiteral("current_user_roles")), std::optional<QStringList>(QStringList()));

        store.setBool(QStringLiteral("is_dark_mode"), true);
        QVERIFY_THROWS_EXCEPTION(PreferenceError, store.getText(QStringLiteral("is_dark_mode")));
        QVERIFY_THROWS_EXCEPTION(PreferenceError, store.getInt(QStringLiteral("is_dark_mode")));
        QCOMPARE(store.getBool(QStringLiteral("is_dark_mode")), std::optional<bool>(true));
    }

    void kindsSurviveTheFile_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("kind");
        QTest::newRow("whole") << "printer_port" << int(PreferenceStore::Kind::whole);
        QTest::newRow("real with no fraction") << "custom_exchange_rate" << int(PreferenceStore::Kind::real);
        QTest::newRow("text") << "tax_type" << int(PreferenceStore::Kind::text);
        QTest::newRow("truth") << "enable_tax" << int(PreferenceStore::Kind::truth);
        QTest::newRow("list") << "current_user_roles" << int(PreferenceStore::Kind::textList);
    }
    void kindsSurviveTheFile()
    {
        QFETCH(QString, key);
        QFETCH(int, kind);
        QTemporaryDir dir;
        {
            PreferenceStore writer(dir.path());
            writer.setInt(QStringLiteral("printer_port"), 9100);
            writer.setReal(QStringLiteral("custom_exchange_rate"), 4000.0);
            writer.setText(QStringLiteral("tax_type"), QStringLiteral("Inclusive"));
            writer.setBool(QStringLiteral("enable_tax"), false);
            writer.setTextList(QStringLiteral("current_user_roles"),
                               {QStringLiteral("Cashier"), QStringLiteral("ម៉ោង")});
        }
        PreferenceStore reader(dir.path());
        reader.open();
        QCOMPARE(int(*reader.kindOf(key)), kind);
        QCOMPARE(reader.getReal(QStringLiteral("custom_exchange_rate")), std::optional<double>(4000.0));
        // A whole number is not read as a real one, nor the other way round.
        QVERIFY_THROWS_EXCEPTION(PreferenceError, reader.getReal(QStringLiteral("printer_port")));
        QVERIFY_THROWS_EXCEPTION(PreferenceError, reader.getInt(QStringLiteral("custom_exchange_rate")));
        QCOMPARE(reader.getTextList(QStringLiteral("current_user_roles"))->last(), QStringLiteral("ម៉ោង"));
    }

    void writeReplacesTheWholeFileOrNothing()
    {
        QTemporaryDir dir;
        PreferenceStore store(dir.path());
        store.setText(QStringLiteral("client_code"), QStringLiteral("DEMO"));
        store.apply({{QStringLiteral("branch_id"), PreferenceValue(QStringLiteral("2"))},
                     {QStringLiteral("client_code"), std::nullopt}});
        QCOMPARE(store.getText(QStringLiteral("client_code")), std::nullopt);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("preferences.json")});

        // The file can no longer be replaced: the write fails and memory keeps what the file holds.
        QVERIFY(fileText(store).contains("\"branch_id\""));
        QVERIFY(QFile::remove(store.filePath()));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("preferences.json")));
        QVERIFY_THROWS_EXCEPTION(PreferenceError, store.setText(QStringLiteral("branch_id"), QStringLiteral("3")));
        QCOMPARE(store.getText(QStringLiteral("branch_id")), std::optional<QString>(QStringLiteral("2")));
    }

    // A sign-in sets a dozen values: in a burst each read sees its value at once and the file is
    // replaced once, when the last burst ends (without the caller waiting), holding the last
    // values. A store opened afterwards waits for that write, and so does the end of the store:
    // nothing set is lost at shutdown, whichever of the store and the burst ends first.
    void aBurstIsWrittenOnce_data()
    {
        QTest::addColumn<QString>("ending"); // how the burst and its store end
        QTest::newRow("burst, then a reader") << "reader";
        QTest::newRow("burst, then the store at once") << "store";
        QTest::newRow("the store while the burst is held") << "store first";
    }
    void aBurstIsWrittenOnce()
    {
        QFETCH(QString, ending);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("preferences.json"));
        const int writesBefore = PreferenceWriter::writesForTesting();
        std::optional<PreferenceStore> store(std::in_place, dir.path());
        store->open();
        std::optional<PreferenceStore::Burst> outer(store->holdWrites());
        {
            PreferenceStore::Burst inner = store->holdWrites();
            for (int i = 0; i < 14; ++i) {
                store->setInt(QStringLiteral("step"), i);
                QCOMPARE(store->getInt(QStringLiteral("step")), std::optional<qint64>(i));
            }
            store->setBool(QStringLiteral("is_logged_in"), true);
            store->setText(QStringLiteral("cashier_id"), QStringLiteral("sokha"));
            store->remove(QStringLiteral("cashier_id"));
            store->setText(QStringLiteral("cashier_id"), QStringLiteral("dara"));
            QCOMPARE(inner.end().result(), QString()); // another burst is still held
        }
        QCOMPARE(PreferenceWriter::writesForTesting(), writesBefore);
        QVERIFY(!QFileInfo::exists(path));

        // A disk that takes its time: the end of the burst does not wait for it.
        PreferenceWriter::slowWritesForTesting(300);
        QFuture<QString> written;
        if (ending == QLatin1String("store first")) {
            store.reset();
            QCOMPARE(outer->end().result(), QString());
        } else {
            written = outer->end();
            if (ending == QLatin1String("store"))
                store.reset();
        }
        outer.reset();
        if (ending == QLatin1String("reader")) {
            PreferenceStore reader(dir.path());
            reader.open();
            QCOMPARE(reader.getInt(QStringLiteral("step")), std::optional<qint64>(13));
            QCOMPARE(reader.getText(QStringLiteral("cashier_id")), std::optional<QString>(QStringLiteral("dara")));
            QCOMPARE(written.result(), QString());
        }
        // Read past the writer: what is on the disk now.
        const nlohmann::ordered_json onDisk = nlohmann::ordered_json::parse(fileText(path).toStdString());
        QCOMPARE(onDisk.value("step", -1), 13);
        QCOMPARE(onDisk.value("is_logged_in", false), true);
        QCOMPARE(onDisk.value("cashier_id", ""), std::string("dara"));
        QCOMPARE(PreferenceWriter::writesForTesting(), writesBefore + 1);
    }

    // A burst's write the disk refuses leaves the file as it was and says why; memory keeps what
    // was set, and the next write outside a burst still raises.
    void aRefusedBurstSaysWhy()
    {
        QTemporaryDir dir;
        PreferenceStore store(dir.path());
        store.setText(QStringLiteral("client_code"), QStringLiteral("DEMO"));
        const QByteArray before = fileText(store);
        LocalFile::setFreeSpaceForTesting(0);
        PreferenceStore::Burst burst = store.holdWrites();
        store.setText(QStringLiteral("client_code"), QStringLiteral("OTHER"));
        QVERIFY(!burst.end().result().isEmpty());
        QCOMPARE(store.getText(QStringLiteral("client_code")), std::optional<QString>(QStringLiteral("OTHER")));
        QCOMPARE(fileText(store), before);
        QVERIFY_THROWS_EXCEPTION(PreferenceError, store.setBool(QStringLiteral("is_dark_mode"), true));
        LocalFile::setFreeSpaceForTesting(-1);
        store.setBool(QStringLiteral("is_dark_mode"), true);
        PreferenceStore reopened(dir.path());
        QCOMPARE(reopened.getText(QStringLiteral("client_code")), std::optional<QString>(QStringLiteral("OTHER")));
    }

    // A file that is no JSON object is set aside, never read in part or written over: the store
    // starts empty, says so once, and the next write makes a sound file beside the old one.
    void damagedFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<folder>": a folder in the file's place
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("half written") << QByteArray("{\"client_code\": \"DEMO\", \"branch_");
        QTest::newRow("garbage") << QByteArray("\x00\x13garbage\xff");
        QTest::newRow("not an object") << QByteArray("[\"client_code\", \"DEMO\"]");
        QTest::newRow("not UTF-8") << QByteArray("{\"client_code\": \"D\xe9MO\"}");
        QTest::newRow("a folder") << QByteArray("<folder>");
    }
    void damagedFileIsSetAside()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("preferences.json"));
        if (content == "<folder>") {
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("preferences.json/inside")));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // One set aside before, which may hold what only a person can recover: it stays, and
        // this one takes the next number.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("preferences.json.bad/earlier")));

        PreferenceStore store(dir.path());
        store.open();
        QVERIFY(store.keys().isEmpty());
        QCOMPARE(store.takeSetAside(), path + QStringLiteral(".bad.1"));
        QCOMPARE(store.takeSetAside(), QString());
        QVERIFY(QFileInfo(path + QStringLiteral(".bad/earlier")).isDir());
        if (content == "<folder>")
            QVERIFY(QFileInfo(path + QStringLiteral(".bad.1/inside")).isDir());
        else
            QCOMPARE(fileText(path + QStringLiteral(".bad.1")), content);
        store.setText(QStringLiteral("client_code"), QStringLiteral("DEMO"));
        PreferenceStore reopened(dir.path());
        reopened.open();
        QCOMPARE(reopened.getText(QStringLiteral("client_code")), std::optional<QString>(QStringLiteral("DEMO")));
        QCOMPARE(reopened.takeSetAside(), QString());

        // Damaged once more: a third name, the two before untouched.
        writeFile(path, "{\"client_code\": ");
        PreferenceStore third(dir.path());
        third.open();
        QCOMPARE(third.takeSetAside(), path + QStringLiteral(".bad.2"));
        QCOMPARE(fileText(path + QStringLiteral(".bad.2")), QByteArray("{\"client_code\": "));
        QVERIFY(QFileInfo(path + QStringLiteral(".bad/earlier")).isDir());
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".bad.1")));
    }

    // A write the disk cannot take whole (a short write, no space at all, a real full tmpfs)
    // answers a failure and leaves the file as it was, with no half-written sibling: Qt's own
    // QSaveFile commits an empty file there and says it succeeded.
    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("preferences"); // else the sale outbox
        QTest::addColumn<QString>("disk");
        for (const bool preferences : {true, false}) {
            for (const char* disk : {"short write", "no space", "full tmpfs"})
                QTest::addRow("%s, %s", preferences ? "preferences" : "sale outbox", disk) << preferences << disk;
        }
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(bool, preferences);
        QFETCH(QString, disk);
        QTemporaryDir temp;
        std::optional<SmallDisk> small;
        QString folder = temp.path();
        if (disk == QLatin1String("full tmpfs")) {
            small.emplace();
            if (!small->isMounted())
                QSKIP(qPrintable(small->whyNot()));
            folder = small->path();
        }
        const nlohmann::ordered_json invoice = {{"status", "Invoice"}, {"paidAmount", 6.0}};
        PreferenceStore store(folder);
        SaleOutbox outbox(folder);
        const QString path = preferences ? store.filePath() : QDir(folder).filePath(SaleOutbox::fileName());
        if (preferences)
            store.setText(QStringLiteral("client_code"), QStringLiteral("DEMO"));
        else
            QVERIFY(outbox.put({QStringLiteral("a"), 4, invoice, {}}));
        const QByteArray before = fileText(path);
        QVERIFY(!before.isEmpty());

        if (disk == QLatin1String("short write"))
            LocalFile::setFreeSpaceForTesting(before.size() / 2);
        else if (disk == QLatin1String("no space"))
            LocalFile::setFreeSpaceForTesting(0);
        else
            QVERIFY(small->fill());
        bool written = true;
        if (preferences) {
            try {
                store.setText(QStringLiteral("client_code"), QStringLiteral("OTHER"));
            } catch (const PreferenceError&) {
                written = false;
            }
            QCOMPARE(store.getText(QStringLiteral("client_code")), std::optional<QString>(QStringLiteral("DEMO")));
        } else {
            written = outbox.put({QStringLiteral("b"), 5, invoice, {}});
        }
        LocalFile::setFreeSpaceForTesting(-1);
        QVERIFY(!written);
        QCOMPARE(fileText(path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(path).fileName()});
        if (preferences) {
            PreferenceStore reopened(folder);
            QCOMPARE(reopened.getText(QStringLiteral("client_code")), std::optional<QString>(QStringLiteral("DEMO")));
            QCOMPARE(reopened.takeSetAside(), QString());
        } else {
            SaleOutbox reopened(folder);
            QCOMPARE(reopened.entries().size(), 1);
            QCOMPARE(reopened.find(QStringLiteral("a"))->orderId, std::optional<int>(4));
            QCOMPARE(reopened.takeSetAside(), QString());
        }
    }

    // The terminal's files are its account's alone: the folder 0700, the files 0600, also when
    // the folder existed before with wider rights.
    void localFilesAreTheOwnersOnly()
    {
        QTemporaryDir root;
        const QString folder = QDir(root.path()).filePath(QStringLiteral("data"));
        PreferenceStore(folder).setText(QStringLiteral("client_code"), QStringLiteral("DEMO"));
        QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
        SaleOutbox outbox(folder);
        QVERIFY(outbox.put({QStringLiteral("a"), std::nullopt, nlohmann::ordered_json::object(), {}}));
        SupervisorLockout lockout;
        lockout.persistTo(QDir(folder).filePath(QStringLiteral("supervisor_lockout.json")));
        lockout.startLockout();
        SecretProtector(folder).protect(QStringLiteral("gateway key"));
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        for (const QString& name : {QStringLiteral("preferences.json"), SaleOutbox::fileName(),
                                    QStringLiteral("supervisor_lockout.json"), QStringLiteral("secret.key")}) {
            const QFile::Permissions rights = QFile::permissions(QDir(folder).filePath(name));
            QVERIFY2((rights & (owner | others | QFile::ExeOwner)) == owner, qPrintable(name));
        }
        QVERIFY(!(QFile::permissions(folder) & others));
    }

    // A file of the terminal left open to other accounts (by hand, or by an older terminal) is
    // closed to them when it is read, before any write: the key above all.
    void filesOpenToOthersAreClosedWhenRead_data() { eachLocalFile(); }
    void filesOpenToOthersAreClosedWhenRead()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const SecretProtector protector(dir.path());
        const QString sealed = protector.protect(QStringLiteral("gateway key"));
        const QString path = QDir(dir.path()).filePath(name);
        if (name != QLatin1String("secret.key"))
            writeFile(path, name == SaleOutbox::fileName() ? "[]" : "{}");
        QVERIFY(QFile::setPermissions(path, QFile::Permissions(0x6644)));

        if (name == QLatin1String("secret.key"))
            QCOMPARE(protector.unprotect(sealed), std::optional<QString>(QStringLiteral("gateway key")));
        else if (name == QLatin1String("preferences.json"))
            PreferenceStore(dir.path()).open();
        else if (name == SaleOutbox::fileName())
            (void)SaleOutbox(dir.path());
        else
            SupervisorLockout().persistTo(path);
        QCOMPARE(QFile::permissions(path) & QFile::Permissions(0x7777), QFile::Permissions(0x6600));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bad")));
    }

    // Another name of some file (a hard link) in the place of one of the terminal's files is set
    // aside as any odd file is: the file it shares is neither read, nor closed to its readers, nor
    // written over.
    void aHardLinkIsSetAside_data() { eachLocalFile(); }
    void aHardLinkIsSetAside()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("data"));
        QVERIFY(LocalFile::makePrivateFolder(folder));
        const QString path = QDir(folder).filePath(name);
        const QString other = QDir(dir.path()).filePath(QStringLiteral("someone_elses.txt"));
        const QByteArray content = name == QLatin1String("secret.key") ? QByteArray(32, 'k')
            : name == SaleOutbox::fileName()                           ? QByteArray("[]")
                                                                       : QByteArray("{}");
        writeFile(other, content);
        QVERIFY(QFile::setPermissions(other, QFile::Permissions(0x6644)));
        QCOMPARE(::link(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);

        QString aside;
        if (name == QLatin1String("secret.key")) {
            const SecretProtector protector(folder);
            QVERIFY(!protector.protect(QStringLiteral("gateway key")).isEmpty()); // a key of its own
        } else if (name == QLatin1String("preferences.json")) {
            PreferenceStore store(folder);
            store.open();
            aside = store.takeSetAside();
            store.setText(QStringLiteral("client_code"), QStringLiteral("DEMO"));
        } else if (name == SaleOutbox::fileName()) {
            SaleOutbox outbox(folder);
            aside = outbox.takeSetAside();
            QVERIFY(outbox.put({QStringLiteral("a"), 4, nlohmann::ordered_json::object(), {}}));
        } else {
            SupervisorLockout lockout;
            lockout.persistTo(path);
            aside = lockout.takeSetAside();
            lockout.startLockout();
        }
        if (name != QLatin1String("secret.key"))
            QCOMPARE(aside, path + QStringLiteral(".bad"));
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".bad")));
        QCOMPARE(fileText(other), content);
        QCOMPARE(QFile::permissions(other) & QFile::Permissions(0x7777), QFile::Permissions(0x6644));
        // The terminal's own file is a new one of a single name, and its account's alone.
        struct stat own { };
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &own), 0);
        QCOMPARE(own.st_nlink, nlink_t(1));
        QCOMPARE(own.st_mode & 0777, mode_t(0600));
    }

    // A write killed between making its sibling and the rename leaves that sibling; the next
    // start removes it, and nothing else that lies beside the file, whatever its name looks like.
    void leftoversOfKilledWritesAreRemovedAtStart_data() { eachLocalFile(); }
    void leftoversOfKilledWritesAreRemovedAtStart()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(name);
        const QStringList leftovers{name + QStringLiteral(".writing-a1B2c3"), name + QStringLiteral(".writing-ZZZZZZ"),
                                    name + QStringLiteral(".writing-000000")};
        // A person's copies beside it stay, six-letter ones too.
        const QStringList kept{name + QStringLiteral(".bad"),
                               name + QStringLiteral(".bad.12"),
                               name + QStringLiteral(".backup"),
                               name + QStringLiteral(".a1B2c3"),
                               name + QStringLiteral(".000000"),
                               name + QStringLiteral(".writing-a1B2c"),
                               name + QStringLiteral(".writing-a1B2c3d"),
                               name + QStringLiteral(".writing-a1-2c3"),
                               QStringLiteral("other.json.writing-a1B2c3"),
                               QStringLiteral("x") + name + QStringLiteral(".writing-a1B2c3")};
        for (const QString& file : leftovers + kept)
            writeFile(QDir(dir.path()).filePath(file), "{\"half\": ");
        QVERIFY(QDir(dir.path()).mkdir(name + QStringLiteral(".writing-Fo1der")));

        if (name == QLatin1String("secret.key"))
            QVERIFY(!SecretProtector(dir.path()).protect(QStringLiteral("gateway key")).isEmpty());
        else if (name == QLatin1String("preferences.json"))
            PreferenceStore(dir.path()).open();
        else if (name == SaleOutbox::fileName())
            (void)SaleOutbox(dir.path());
        else
            SupervisorLockout().persistTo(path);
        for (const QString& file : leftovers)
            QVERIFY2(!QFileInfo::exists(QDir(dir.path()).filePath(file)), qPrintable(file));
        for (const QString& file : kept)
            QVERIFY2(QFileInfo::exists(QDir(dir.path()).filePath(file)), qPrintable(file));
        QVERIFY(QFileInfo(QDir(dir.path()).filePath(name + QStringLiteral(".writing-Fo1der"))).isDir());
        if (name != QLatin1String("secret.key")) // the key is made when missing
            QVERIFY(!QFileInfo::exists(path));
    }

    void branchKeys_data()
    {
        QTest::addColumn<std::optional<QString>>("branch");
        QTest::addColumn<QString>("key");
        QTest::newRow("no branch") << std::optional<QString>() << "custom_store_name_1";
        QTest::newRow("empty branch") << std::optional<QString>(QString()) << "custom_store_name_";
        QTest::newRow("branch 7") << std::optional<QString>(QStringLiteral("7")) << "custom_store_name_7";
    }
    void branchKeys()
    {
        QFETCH(std::optional<QString>, branch);
        QFETCH(QString, key);
        QCOMPARE(PreferenceStore::branchKey(QStringLiteral("custom_store_name"), branch), key);
    }

    void branchReadTriesSuffixedThenPlain()
    {
        QTemporaryDir dir;
        PreferenceStore store(dir.path());
        store.setText(QStringLiteral("business_type"), QStringLiteral("RETAIL"));
        QCOMPARE(store.getBranchText(QStringLiteral("business_type"), QStringLiteral("_7")),
                 std::optional<QString>(QStringLiteral("RETAIL")));
        store.setText(QStringLiteral("business_type_7"), QStringLiteral("CAFE"));
        QCOMPARE(store.getBranchText(QStringLiteral("business_type"), QStringLiteral("_7")),
                 std::optional<QString>(QStringLiteral("CAFE")));
        QCOMPARE(store.getBranchText(QStringLiteral("tax_type"), QStringLiteral("_7")), std::nullopt);
    }

    // The held sales live beside the preferences: kept across a reopen, one entry per sale, and a
    // file that cannot be read is set aside, never written over.
    void saleOutboxKeepsOneEntryPerSale()
    {
        QTemporaryDir dir;
        const nlohmann::ordered_json invoice = {{"status", "Invoice"}, {"paidAmount", 6.0}};
        {
            SaleOutbox outbox(dir.path());
            QVERIFY(outbox.put({QStringLiteral("a"), std::nullopt, invoice, {}}));
            QVERIFY(outbox.put({QStringLiteral("b"), 4, invoice, {}}));
            QVERIFY(outbox.put({QStringLiteral("a"), 9, invoice, QStringLiteral("HTTP 500")}));
        }
        SaleOutbox reopened(dir.path());
        QCOMPARE(reopened.entries().size(), 2);
        QCOMPARE(reopened.find(QStringLiteral("a"))->orderId, std::optional<int>(9));
        QCOMPARE(reopened.find(QStringLiteral("a"))->lastError, QStringLiteral("HTTP 500"));
        QCOMPARE(reopened.find(QStringLiteral("b"))->document, invoice);
        QVERIFY(reopened.remove(QStringLiteral("b")));
        QCOMPARE(SaleOutbox(dir.path()).entries().size(), 1);

        const QString path = QDir(dir.path()).filePath(SaleOutbox::fileName());
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("[{\"key\": \"a\", \"document\": {");
        damaged.close();
        QVERIFY(SaleOutbox(dir.path()).isEmpty());
        QVERIFY(fileText(path + QStringLiteral(".bad")).startsWith("[{\"key\""));

        // A second damaged outbox in turn: set aside beside the first, which still holds its sale.
        QVERIFY(SaleOutbox(dir.path()).put({QStringLiteral("c"), 7, invoice, {}}));
        writeFile(path, "[{\"key\": \"c\", \"docu");
        SaleOutbox second(dir.path());
        QVERIFY(second.isEmpty());
        QCOMPARE(second.takeSetAside(), path + QStringLiteral(".bad.1"));
        QVERIFY(fileText(path + QStringLiteral(".bad")).startsWith("[{\"key\": \"a\""));
        QCOMPARE(fileText(path + QStringLiteral(".bad.1")), QByteArray("[{\"key\": \"c\", \"docu"));
    }

    // An answered order write leaves memory at once and the file with the next change, or when
    // flushed: never by a write of its own, and never lost from the file before it is answered.
    void answeredOrderWriteLeavesWithTheNextChange()
    {
        QTemporaryDir dir;
        const auto writeOf = [](const char* reference) {
            SaleOutbox::OrderWrite write;
            write.reference = QString::fromLatin1(reference);
            write.orderId = 4;
            write.sentAt = QDateTime::currentDateTimeUtc();
            return write;
        };
        const auto onDisk = [&dir] {
            const SaleOutbox reopened(dir.path());
            QStringList references;
            for (const SaleOutbox::OrderWrite& write : reopened.orderWrites())
                references << write.reference;
            return references.join(QLatin1Char(' '));
        };
        SaleOutbox outbox(dir.path());
        QVERIFY(outbox.flush()); // nothing owed
        QVERIFY(outbox.putOrderWrite(writeOf("w1")).result());
        QVERIFY(outbox.removeOrderWrite(QStringLiteral("w1"), SaleOutbox::Drop::later));
        QVERIFY(outbox.orderWrites().isEmpty());
        QCOMPARE(onDisk(), QStringLiteral("w1"));
        // Not waited for here: a reader of the file waits for the write.
        outbox.putOrderWrite(writeOf("w2"));
        QCOMPARE(onDisk(), QStringLiteral("w2"));
        QVERIFY(outbox.removeOrderWrite(QStringLiteral("w2"), SaleOutbox::Drop::later));
        QCOMPARE(onDisk(), QStringLiteral("w2"));
        QVERIFY(outbox.flush());
        QCOMPARE(onDisk(), QString());
        QVERIFY(outbox.putOrderWrite(writeOf("w3")).result());
        QVERIFY(outbox.removeOrderWrite(QStringLiteral("w3")));
        QCOMPARE(onDisk(), QString());
    }

    // An item of the outbox that cannot be read (fields of the wrong kinds, or without what finds
    // its sale) is not acted on with a guess, and never dropped: the sound items load, it is said
    // once at start, and every later write keeps it as it was. A file as the terminal writes it
    // loads whole.
    void outboxItemThatCannotBeReadIsKept_data()
    {
        QTest::addColumn<QByteArray>("item"); // empty: every item is sound
        QTest::newRow("every item sound") << QByteArray();
        QTest::newRow("key of the wrong kind") << QByteArray(R"({"key": 5, "document": {}})");
        QTest::newRow("no invoice") << QByteArray(R"({"key": "c"})");
        QTest::newRow("saved as a text") << QByteArray(R"({"key": "c", "document": {}, "saved": "true"})");
        QTest::newRow("order id as a text") << QByteArray(R"({"key": "c", "orderId": "12", "document": {}})");
        QTest::newRow("charge amount as a text")
            << QByteArray(R"({"key": "c", "document": {}, "charge": {"cardNumber": "MB-1", "amount": "6"}})");
        QTest::newRow("a time that is none") << QByteArray(R"({"key": "c", "document": {}, "saveSentAt": "today"})");
        QTest::newRow("card movement without its time")
            << QByteArray(R"({"kind": "cardMovement", "cardNumber": "MB-3", "transactionType": "TopUp", "amount": 5})");
        QTest::newRow("card movement of a type not known here")
            << QByteArray(R"({"kind": "cardMovement", "cardNumber": "MB-3", "transactionType": "Refund", "amount": 5,)"
                          R"( "sentAt": "2024-05-01T03:04:05.678Z"})");
        QTest::newRow("a kind not known here") << QByteArray(R"({"kind": "notYetKnown", "key": "c"})");
        QTest::newRow("not an object") << QByteArray("42");
        QTest::newRow("a customer's sale")
            << QByteArray(R"({"key": "c", "document": {"customerName": "Sophea Lim", "customerPhone": "012345678"},)"
                          R"( "saved": "yes"})");
    }
    void outboxItemThatCannotBeReadIsKept()
    {
        using Json = nlohmann::ordered_json;
        QFETCH(QByteArray, item);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(SaleOutbox::fileName());
        // A held card sale and a held top-up, as the terminal writes them.
        Json all = Json::parse(R"([
 {"key": "order-7", "orderId": 7, "document": {"status": "Invoice", "paidAmount": 6.0}, "lastError": "HTTP 500",
  "reference": "R-1", "createSentAt": null, "saveSent": true, "saveSentAt": "2024-05-01T03:04:05.678Z",
  "saved": false, "savedOrder": null, "baseline": [{"productId": 1, "quantity": 1.0}], "priorStatus": "Pending",
  "revertOwed": false, "charge": {"cardNumber": "MB-0001", "cardId": 3, "amount": 6.0, "balanceBefore": 25.0,
  "operatorId": "E001", "sentAt": null, "done": false, "newBalance": null}},
 {"kind": "cardMovement", "cardNumber": "MB-0002", "cardId": 4, "transactionType": "TopUp", "amount": 5.0,
  "paymentMethod": "Cash", "referenceNo": null, "notes": null, "operationBy": "E001", "balanceBefore": 20.0,
  "ledgerMark": 12, "sentAt": "2024-05-01T03:04:05.678Z", "lastError": ""}])");
        const Json unreadable = item.isEmpty() ? Json() : Json::parse(item.toStdString());
        if (!item.isEmpty())
            all.push_back(unreadable);
        writeFile(path, QByteArray::fromStdString(all.dump(1)));

        g_logged.clear();
        const QtMessageHandler handler = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { g_logged << message; });
        SaleOutbox outbox(dir.path());
        qInstallMessageHandler(handler);
        // Said by its kind and size alone: what it holds (a customer's name and phone) stays out
        // of the log.
        const QStringList said = g_logged.filter(QStringLiteral("Unreadable item of the sale outbox"));
        QCOMPARE(said.size(), item.isEmpty() ? 0 : 1);
        if (!item.isEmpty()) {
            QVERIFY2(said.first().endsWith(QStringLiteral(", %1 bytes").arg(unreadable.dump().size())),
                     qPrintable(said.first()));
            for (const char* held : {"Sophea", "012345678", "notYetKnown", "MB-3", "\"c\""})
                QVERIFY2(!said.first().contains(QLatin1String(held)), qPrintable(said.first()));
        }
        QCOMPARE(outbox.entries().size(), 1);
        const SaleOutbox::Entry& sale = outbox.entries().first();
        QCOMPARE(sale.orderId, std::optional<int>(7));
        QVERIFY(sale.saveSent && sale.saveSentAt && !sale.saved);
        QCOMPARE(sale.charge.value_or(SaleOutbox::CardCharge{}).amount, 6.0);
        QCOMPARE(outbox.movements().size(), 1);
        QCOMPARE(outbox.movements().first().ledgerMark, 12);
        QCOMPARE(outbox.takeUnreadable(), item.isEmpty() ? QString() : path);
        QCOMPARE(outbox.takeUnreadable(), QString());
        QCOMPARE(outbox.takeSetAside(), QString());

        // Written over twice, the sound items changing: the unreadable one stays as it was.
        QVERIFY(outbox.put({QStringLiteral("d"), 9, Json::object(), {}}));
        QVERIFY(outbox.remove(QStringLiteral("order-7")));
        const Json kept = Json::parse(fileText(path).toStdString());
        QCOMPARE(kept.size(), item.isEmpty() ? size_t(2) : size_t(3));
        if (!item.isEmpty())
            QCOMPARE(kept.back(), unreadable);
        SaleOutbox reopened(dir.path());
        QCOMPARE(reopened.entries().size(), 1);
        QCOMPARE(reopened.movements().size(), 1); // its type written back as it is read
        QVERIFY(reopened.movements().first().transactionType == MembershipTransactionType::topUp);
        QCOMPARE(reopened.takeUnreadable(), item.isEmpty() ? QString() : path);
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestPreferenceStore)
} // namespace test_preference_store
#include "test_preference_store.moc"
