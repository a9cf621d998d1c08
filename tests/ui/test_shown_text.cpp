#include "l10n/app_localizations.h"
#include "test_registry.h"
#include "ui/kit/shown_text.h"

#include <QRegularExpression>
#include <QtTest>

namespace test_shown_text {

// A message with a detail appended: the colon of the sentence's script takes the place of its
// own full stop or exclamation, so no two marks meet ("។៖", "！：", ".: ").
class TestShownText : public QObject {
    Q_OBJECT
private slots:
    void sentenceMarkGivesWayToTheColon_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("joined");
        QTest::newRow("Khmer khan") << "មិនអាចបោះពុម្ពបង្កាន់ដៃសាកល្បងបានទេ។"
                                    << "មិនអាចបោះពុម្ពបង្កាន់ដៃសាកល្បងបានទេ៖ Offline";
        QTest::newRow("Khmer, ASCII exclamation") << "ការបោះពុម្ពទៅផ្ទះបាយបរាជ័យ!"
                                                  << "ការបោះពុម្ពទៅផ្ទះបាយបរាជ័យ៖ Offline";
        QTest::newRow("Chinese full stop") << "测试收据打印失败。"
                                           << "测试收据打印失败：Offline";
        QTest::newRow("Chinese exclamation") << "厨房打印失败！"
                                             << "厨房打印失败：Offline";
        QTest::newRow("English full stop") << "Failed to print test receipt."
                                           << "Failed to print test receipt: Offline";
        QTest::newRow("English exclamation, blank") << "Kitchen print failed! "
                                                    << "Kitchen print failed: Offline";
        QTest::newRow("Khmer colon stays") << "មិនអាចបញ្ចូលតុបានទេ៖"
                                           << "មិនអាចបញ្ចូលតុបានទេ៖ Offline";
        QTest::newRow("full-width colon stays") << "合并桌台失败："
                                                << "合并桌台失败： Offline";
        QTest::newRow("only a mark") << "។"
                                     << "៖ Offline";
    }
    void sentenceMarkGivesWayToTheColon()
    {
        QFETCH(QString, text);
        QFETCH(QString, joined);
        QCOMPARE(ShownText::withDetail(text, QStringLiteral("Offline")), joined);
        // Without a detail the sentence keeps its mark.
        QCOMPARE(ShownText::withDetail(text, QString()), text.trimmed());
    }

    // The designers' test-print failures in every language of the table.
    void designerFailuresJoinOnce_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        for (const char* language : {"km", "en", "zh"})
            for (const char* key : {"test_print_failed", "kitchen_print_failed"})
                QTest::addRow("%s %s", language, key) << QString::fromLatin1(language) << QString::fromLatin1(key);
    }
    void designerFailuresJoinOnce()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        const QString text = AppLocalizations(language).translate(key);
        const QString joined = ShownText::withDetail(text, QStringLiteral("Connection refused"));
        QVERIFY(joined.endsWith(QLatin1String("Connection refused")));
        const QString head = joined.chopped(QStringLiteral("Connection refused").size()).trimmed();
        QCOMPARE(head.count(QRegularExpression(QStringLiteral("[.!?\u17D4\u17D5\u3002\uFF01\uFF1F:\u17D6\uFF1A]"))), 1);
        QVERIFY(QStringLiteral(":\u17D6\uFF1A").contains(head.back()));
    }
};

KIRRALO_TEST_MAIN(TestShownText)
} // namespace test_shown_text
#include "test_shown_text.moc"
