#include "state/preference_store.h"
#include "state/sale_outbox.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace test_preference_store {

// The typed preference file: kinds kept apart, absent told from empty, whole-file writes.
class TestPreferenceStore : public QObject {
    Q_OBJECT

    static QByteArray fileText(const PreferenceStore& store)
    {
        QFile file(store.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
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
        // An older file set aside makes room for this one.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("preferences.json.bad")));

        PreferenceStore store(dir.path());
        store.open();
        QVERIFY(store.keys().isEmpty());
        QCOMPARE(store.takeSetAside(), path + QStringLiteral(".bad"));
        QCOMPARE(store.takeSetAside(), QString());
        if (content == "<folder>") {
            QVERIFY(QFileInfo(path + QStringLiteral(".bad/inside")).isDir());
        } else {
            QFile aside(path + QStringLiteral(".bad"));
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QCOMPARE(aside.readAll(), content);
        }
        store.setText(QStringLiteral("client_code"), QStringLiteral("DEMO"));
        PreferenceStore reopened(dir.path());
        reopened.open();
        QCOMPARE(reopened.getText(QStringLiteral("client_code")), std::optional<QString>(QStringLiteral("DEMO")));
        QCOMPARE(reopened.takeSetAside(), QString());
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
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        for (const QString& name : {QStringLiteral("preferences.json"), SaleOutbox::fileName()}) {
            const QFile::Permissions rights = QFile::permissions(QDir(folder).filePath(name));
            QVERIFY2((rights & owner) == owner && !(rights & others), qPrintable(name));
        }
        QVERIFY(!(QFile::permissions(folder) & others));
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
        QFile aside(path + QStringLiteral(".bad"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QVERIFY(aside.readAll().startsWith("[{\"key\""));
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestPreferenceStore)
} // namespace test_preference_store
#include "test_preference_store.moc"
