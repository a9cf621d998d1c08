/*
 * Checks how ShownText builds the texts a user reads: a sentence joined to a detail, a client
 * error turned into a sentence with its reason, and a card ledger's kind in the screen's language.
 * QtTest calls each function ending in _data first, then runs the test function of the same name
 * once per row, which fetches the columns by name. Expected sentences come mostly from
 * AppLocalizations, so rewording the table seldom touches these tests. The calls on errors and
 * card kinds take no language, so those tests switch the process-wide default QLocale around them.
 */
#include "l10n/app_localizations.h"
#include "services/shown_text.h"
#include "test_registry.h"

#include <QRegularExpression>
#include <QtTest>

namespace test_shown_text {

// The interface language for one test row, put back after it.
struct DefaultLanguage {
    // A default-constructed QLocale copies the current default. As a member it is initialised
    // before the constructor body runs, so it holds the locale from before the switch.
    QLocale saved;
    explicit DefaultLanguage(const QString& code)
    {
        // Any code other than "km" or "zh" falls through to English, so a new language in the rows
        // needs its own branch here.
        QLocale::setDefault(QLocale(code == QLatin1String("km")       ? QLocale::Khmer
                                        : code == QLatin1String("zh") ? QLocale::Chinese
                                                                      : QLocale::English));
    }
    // Runs on a failed check too, because the QtTest macros leave the test function with a plain
    // return. No row passes its language on to the next.
    ~DefaultLanguage() { QLocale::setDefault(saved); }
};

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
        // A sentence that already ends in a colon keeps it, and the detail follows after a blank.
        QTest::newRow("Khmer colon stays") << "មិនអាចបញ្ចូលតុបានទេ៖"
                                           << "មិនអាចបញ្ចូលតុបានទេ៖ Offline";
        // The blank matters here: a full-width colon already in the text is followed by one, while
        // the colon put in for "。" or "！" above joins the detail directly.
        QTest::newRow("full-width colon stays") << "合并桌台失败："
                                                << "合并桌台失败： Offline";
        // The shortest input: nothing is left before the mark, yet the script is still told from
        // the mark itself and gives the Khmer colon.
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
        // Three languages by two keys give six rows, named like "km test_print_failed".
        for (const char* language : {"km", "en", "zh"})
            for (const char* key : {"test_print_failed", "kitchen_print_failed"})
                QTest::addRow("%s %s", language, key) << QString::fromLatin1(language) << QString::fromLatin1(key);
    }
    void designerFailuresJoinOnce()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        // The language is passed to the table directly and withDetail goes by the sentence's
        // script, so no DefaultLanguage is needed here.
        const QString text = AppLocalizations(language).translate(key);
        const QString joined = ShownText::withDetail(text, QStringLiteral("Connection refused"));
        QVERIFY(joined.endsWith(QLatin1String("Connection refused")));
        // Cuts the 18 characters of the detail, which the check above has proved to be there, then
        // trims the blank after the colon so that the mark is the last character.
        const QString head = joined.chopped(QStringLiteral("Connection refused").size()).trimmed();
        // Counts marks in the whole head, so a translation with a second mark inside the sentence
        // fails as well. A count of one also proves the head is not empty, which back() below
        // relies on.
        QCOMPARE(head.count(QRegularExpression(QStringLiteral("[.!?\u17D4\u17D5\u3002\uFF01\uFF1F:\u17D6\uFF1A]"))), 1);
        QVERIFY(QStringLiteral(":\u17D6\uFF1A").contains(head.back()));
    }

    // A client error as a Khmer, English or Chinese screen shows it: the client's sentence in the
    // screen's language, the back office's "message" as its reason, and never the raw body, a
    // status code or (on a Khmer or Chinese screen) the client's English sentence.
    void clientErrorsShowTheirReasonNotTheBody_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reason");
        // An empty key means no sentence of the table is expected, and an empty reason means the
        // error gives nothing fit to show.
        struct Row {
            const char* name;
            const char* error;
            const char* key;
            const char* reason;
        };
        const Row rows[] = {
            {"refused void", R"(Exception: Failed to void order: {"message":"Order locked"})", "failed_void_order",
             "Order locked"},
            {"refused void, status", "Exception: Failed to void order: Order locked (HTTP 409)", "failed_void_order",
             "Order locked"},
            {"update, empty body", "Failed to update order: ", "failed_update_order", ""},
            {"update, body without message", R"(Failed to update order: {"title":"Bad Request","status":400})",
             "failed_update_order", ""},
            {"create, a page", "Failed to create order: <html><body>502 Bad Gateway</body></html>",
             "failed_create_order", ""},
            {"shift, status code", "Exception: Failed to load the active shift (HTTP 500)", "failed_load_active_shift",
             ""},
            {"close shift, reason and status", "Exception: Failed to close shift: Shift already closed (HTTP 500)",
             "failed_close_shift", "Shift already closed"},
            {"close shift, status alone", "Exception: Failed to close shift (HTTP 500)", "failed_close_shift", ""},
            {"a body alone", R"({"message":"Order locked"})", "", "Order locked"},
            {"a body alone without message", R"({"errors":["x"]})", "back_office_refused", ""},
            // The exchange failed: what the client's network layer says stays in the log.
            {"no answer in time", "TimeoutError: no complete reply within 10000 ms", "back_office_no_reply", ""},
            {"no connection", "SocketError: Connection refused", "back_office_unreachable", ""},
        };
        // Each of the twelve errors runs in three languages, 36 rows in all. The reason is the
        // same in each, since the back office's words are not translated.
        for (const char* language : {"km", "en", "zh"})
            for (const Row& row : rows)
                QTest::addRow("%s %s", language, row.name)
                    << QString::fromLatin1(language) << QString::fromUtf8(row.error) << QString::fromLatin1(row.key)
                    << QString::fromLatin1(row.reason);
    }
    void clientErrorsShowTheirReasonNotTheBody()
    {
        QFETCH(QString, language);
        QFETCH(QString, error);
        QFETCH(QString, key);
        QFETCH(QString, reason);
        // ShownText::message receives only the error, so it can learn the language only from the
        // default locale. It must be set before the call and stay set until the last check.
        const DefaultLanguage screen(language);
        const QString shown = ShownText::message(error);
        const QString sentence = key.isEmpty() ? QString() : AppLocalizations(language).translate(key);
        // With an empty key or reason, startsWith or endsWith holds for any text. Those rows rest
        // on the checks for raw fragments and on the exact comparison of the reason at the end.
        QVERIFY2(shown.startsWith(sentence), qPrintable(shown));
        QVERIFY2(shown.endsWith(reason), qPrintable(shown));
        // The search is case-sensitive: "message" stands for the JSON key, "{" and "<" for a JSON
        // or HTML body.
        for (const char* raw : {"{", "<", "HTTP", "Exception", "message"})
            QVERIFY2(!shown.contains(QLatin1String(raw)), qPrintable(shown));
        // English is exempt because its own sentences may use the word, as in "Failed to print
        // test receipt."
        if (language != QLatin1String("en"))
            QVERIFY2(!shown.contains(QLatin1String("Failed")), qPrintable(shown));
        // A notice that already says what failed takes only the back office's reason.
        QCOMPARE(ShownText::reason(error), reason);
    }

    // A card ledger's kinds, however the back office spells them; a word of no kind stays.
    void cardActivityInTheScreensLanguage_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::newRow("Registration") << "Registration"
                                      << "registration";
        // "TopUp" and "Top-Up" share one key, so the hyphen must make no difference.
        QTest::newRow("TopUp") << "TopUp"
                               << "top_up";
        QTest::newRow("Top-Up") << "Top-Up"
                                << "top_up";
        QTest::newRow("Withdrawal") << "Withdrawal"
                                    << "withdraw";
        QTest::newRow("Payment") << "Payment"
                                 << "card_activity_payment";
        // The empty key marks a word without a translation: "Refund" must come back unchanged in
        // all three languages.
        QTest::newRow("unknown") << "Refund"
                                 << "";
    }
    void cardActivityInTheScreensLanguage()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        for (const char* language : {"km", "en", "zh"}) {
            // Scoped to one pass of the loop, so the earlier locale is back before the next
            // language is set.
            const DefaultLanguage screen(QString::fromLatin1(language));
            QCOMPARE(ShownText::cardActivity(type),
                     key.isEmpty() ? type : AppLocalizations(QString::fromLatin1(language)).translate(key));
        }
        // The comparison above would pass if the Khmer entry were still English, since both sides
        // would show the same text. Looking for Latin letters catches that. An unknown kind is
        // left out, as it stays as spelled.
        const DefaultLanguage khmer(QStringLiteral("km"));
        if (!key.isEmpty())
            QVERIFY(!ShownText::cardActivity(type).contains(QRegularExpression(QStringLiteral("[A-Za-z]"))));
    }
};

// Stands inside the namespace so that the class name resolves unqualified. The .moc file comes
// after it because a Q_OBJECT class declared in a .cpp needs its generated code included once the
// class is complete.
KIRRALO_TEST_MAIN(TestShownText)
} // namespace test_shown_text
#include "test_shown_text.moc"
