/*
 * Checks JsonObjectStream::read, which walks the text of a JSON list and hands its objects one by
 * one to a callback. One group of tests compares the result with Json::parse of the same text,
 * another expects a refusal, and a third adds a Pass, which names a key and judges its text to
 * skip elements. The return value comes after the callbacks, so what a callback has collected is
 * complete only when read returns true.
 */
#include "models/json_object_stream.h"
#include "test_registry.h"

#include <QtTest>
#include <stdexcept>

namespace test_json_object_stream {

using Json = nlohmann::ordered_json;

// Lists read element by element must hand over exactly the objects a whole parse holds: the
// element object is reused, so anything left over from an earlier element is a fault.
class TestJsonObjectStream : public QObject {
    Q_OBJECT

    // Each element in its compact form, which keeps the order of keys.
    static QStringList streamed(const QByteArray& text, bool* read)
    {
        // The callback turns the element into text at once; a kept reference would show a later
        // element, because the object is used again.
        QStringList out;
        *read = JsonObjectStream::read(std::string_view(text.constData(), std::size_t(text.size())),
                                       [&out](const Json& e) { out << QString::fromStdString(e.dump()); });
        return out;
    }

private slots:
    void sameAsWholeParse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty list") << QByteArray("[]");
        QTest::newRow("same keys in the same order")
            << QByteArray(R"([{"id":1,"name":"Latte","price":2.5},{"id":2,"name":"Tea","price":1}])");
        // The keys are compared in order too: the second element must come out with b before a,
        // although the first had a before b.
        QTest::newRow("order changes between elements")
            << QByteArray(R"([{"a":1,"b":"x","c":true},{"b":"y","a":2},{"c":false,"b":"z","a":3}])");
        // A key that an element lacks must be gone from the reused object: the third element holds
        // b alone and the fourth holds nothing.
        QTest::newRow("keys come and go") << QByteArray(R"([{"a":1},{"a":2,"b":3},{"b":4},{},{"c":null,"a":5}])");
        // The first element has to come out as a with 3, then b with 2.
        QTest::newRow("repeated key keeps its first place and last value")
            << QByteArray(R"([{"a":1,"b":2,"a":3},{"a":"s","b":0,"a":null},{"b":1,"a":2}])");
        // The same slot takes text, unsigned, negative and real numbers, a boolean, null and a
        // list, so the old kind must be dropped each time.
        QTest::newRow("a key's kind changes")
            << QByteArray(R"([{"v":"text"},{"v":5},{"v":-5},{"v":1.5},{"v":true},{"v":null},{"v":"again"},{"v":[]}])");
        // When the room of a longer text is used again, none of its tail may remain behind the
        // shorter one.
        QTest::newRow("long text then short")
            << QByteArray(R"([{"s":"a text long enough to leave the string room of its own"},{"s":"ab"},{"s":""}])");
        QTest::newRow("nested values") << QByteArray(
            R"([{"n":{"x":[1,{"y":[]},"z"],"x":2,"w":{"q":{}}},"m":[[],[{}],[[1]]]},{"n":"flat","m":[]}])");
        QTest::newRow("text and escapes")
            << QByteArray("[{\"k\":\"\xe1\x9e\x80 \\u00e9 \\ud83d\\ude00 \\\"q\\\" \\n\"},{\"k\":\"\\/\"}]");
        // The first two are the largest unsigned and the smallest signed 64-bit numbers, which a
        // double could not hold exactly or tell from their neighbours. The values -0.0 and 5.0
        // must stay real numbers.
        QTest::newRow("numbers at the edges")
            << QByteArray(R"([{"n":18446744073709551615,"i":-9223372036854775808,"f":1e308,"z":-0.0,"e":5.0}])");
        QTest::newRow("blanks everywhere") << QByteArray(" \n[ { \"a\" : 1 } ,\t{ } ]\r\n");
    }
    void sameAsWholeParse()
    {
        QFETCH(QByteArray, text);
        QStringList whole;
        for (const Json& e : Json::parse(text.toStdString()))
            whole << QString::fromStdString(e.dump());
        // Starts as the opposite of the expected result, so the check depends on what read
        // reports. The refusal test below starts with true for the same reason.
        bool read = false;
        const QStringList elements = streamed(text, &read);
        QVERIFY(read);
        QCOMPARE(elements, whole);
    }

    // What the ordinary reading must see instead: no list, a list of something else, text that
    // does not parse (ill-formed UTF-8 included) and anything after the list.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("nothing") << QByteArray("");
        QTest::newRow("an object") << QByteArray(R"({"a":[]})");
        QTest::newRow("a scalar") << QByteArray("null");
        QTest::newRow("a list of numbers") << QByteArray("[1]");
        QTest::newRow("an element that is no object") << QByteArray(R"([{"a":1},2])");
        QTest::newRow("a list of lists") << QByteArray("[[]]");
        QTest::newRow("text after the list") << QByteArray("[{}] x");
        QTest::newRow("cut short") << QByteArray(R"([{"a":1})");
        // The byte e9 opens a three-byte sequence in UTF-8, but a quote follows it.
        QTest::newRow("ill-formed UTF-8") << QByteArray("[{\"a\":\"caf\xe9\"}]");
        // A double ends near 1.8e308, so this number is a parse error and must not become
        // infinity.
        QTest::newRow("number out of range") << QByteArray(R"([{"a":1e400}])");
    }
    void refused()
    {
        QFETCH(QByteArray, text);
        bool read = true;
        streamed(text, &read);
        QVERIFY(!read);
    }

    // Elements whose top-level "status" is a plain text the caller refuses are passed over unread;
    // everything else reaches the caller as a whole parse holds it.
    void passesOverRefusedElements_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The ids of the elements that must reach the callback, in their order.
        QTest::addColumn<QList<int>>("read");
        QTest::newRow("empty list") << QByteArray(" [ ] ") << QList<int>{};
        QTest::newRow("closed passed over, open read")
            << QByteArray(R"([{"id":1,"status":"Invoice"},{"id":2,"status":"Pending"}])") << QList<int>{2};
        // Only a status that is text is put to the caller's test. The third element holds Invoice
        // one level down, inside an object, and is read.
        QTest::newRow("no status, or one that is no text")
            << QByteArray(R"([{"id":1},{"id":2,"status":null},{"id":3,"status":{"x":"Invoice"}}])")
            << QList<int>{1, 2, 3};
        // Both elements carry a misleading inner status: the first is skipped despite an inner
        // Pending, the second is read despite an inner Invoice.
        QTest::newRow("nested statuses are not the order's")
            << QByteArray(R"([{"id":1,"items":[{"status":"Pending"}],"status":"Invoice"},)"
                          R"({"id":2,"pay":{"status":"Invoice"},"status":"Pending"}])")
            << QList<int>{2};
        // The first status found does not settle the matter, so the element has to be scanned to
        // its end before it is skipped or read.
        QTest::newRow("a repeated key's last value counts")
            << QByteArray(R"([{"id":1,"status":"Pending","status":"Invoice"},)"
                          R"({"id":2,"status":"Invoice","status":"Billing"}])")
            << QList<int>{2};
        // The length is given because QByteArray would otherwise stop at the NUL. The list takes
        // 29 bytes, then come the NUL and four more bytes, which must not count as text after the
        // list.
        QTest::newRow("a NUL ends the text, as for the parser")
            << QByteArray("[{\"id\":1,\"status\":\"Pending\"}]\0 },\"x", 34) << QList<int>{1};
        // An escaped status is not judged by its raw form, so element 1 is read although it
        // decodes to Invoice. In element 2 the escaped key is status once more, and its later
        // value, Pending, counts.
        QTest::newRow("escapes are read to know")
            << QByteArray("[{\"id\":1,\"status\":\"Inv\\u006fice\"},"
                          "{\"id\":2,\"status\":\"Invoice\",\"st\\u0061tus\":\"Pending\"}]")
            << QList<int>{1, 2};
        // Brackets and a whole status pair inside the note are text, and a value that reads status
        // is not a key. In element 2 the note is one escaped backslash, so the quote after it does
        // close the text.
        QTest::newRow("marks inside texts")
            << QByteArray("[{\"id\":1,\"note\":\"} { [ \\\" ,\\\"status\\\":\\\"Pending\",\"label\":\"status\","
                          "\"status\":\"Invoice\"},{\"id\":2,\"note\":\"\\\\\",\"status\":\"Editing\"}]")
            << QList<int>{2};
        QTest::newRow("blanks everywhere")
            << QByteArray(" [ {\"status\" : \"Invoice\" , \"id\":1} ,\n{\"id\":2 , \"status\"\t:\"Billing\"} ] ")
            << QList<int>{2};
    }
    void passesOverRefusedElements()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, read);
        // The function returns true for an element that is to be read, so Invoice is the one text
        // it refuses.
        const JsonObjectStream::Pass open{"status", [](std::string_view status) { return status != "Invoice"; }};
        QList<int> seen;
        QVERIFY(JsonObjectStream::read(
            std::string_view(text.constData(), std::size_t(text.size())),
            [&seen](const Json& e) { seen << e.at("id").get<int>(); }, open));
        QCOMPARE(seen, read);
    }

    // The list's shape is checked where elements are passed over too; inside a read element, all of it.
    void passingOverStillRefuses_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("an object") << QByteArray(R"({"status":"Invoice"})");
        QTest::newRow("an element that is no object") << QByteArray(R"([{"status":"Invoice"},2])");
        QTest::newRow("cut short") << QByteArray(R"([{"status":"Invoice"})");
        // The closing brace and bracket belong to the open text, so neither the element nor the
        // list ends.
        QTest::newRow("text not closed") << QByteArray("[{\"status\":\"Invoice\",\"a\":\"x}]");
        QTest::newRow("one closing too many") << QByteArray(R"([{"status":"Invoice"}}])");
        QTest::newRow("a comma too many") << QByteArray(R"([{"status":"Invoice"},])");
        QTest::newRow("text after the list") << QByteArray(R"([{"status":"Invoice"}] x)");
        // Pending is not refused, so this element is parsed in full and the broken literal is
        // found.
        QTest::newRow("a fault in a read element") << QByteArray(R"([{"status":"Pending","a":tru}])");
    }
    void passingOverStillRefuses()
    {
        QFETCH(QByteArray, text);
        const JsonObjectStream::Pass open{"status", [](std::string_view status) { return status != "Invoice"; }};
        QVERIFY(!JsonObjectStream::read(
            std::string_view(text.constData(), std::size_t(text.size())), [](const Json&) {}, open));
    }

    void stopsAtTheElementThatThrows()
    {
        int calls = 0;
        const QByteArray text(R"([{"a":1},{"a":2},{"a":3}])");
        // The exception does not leave read: it turns into a false result, and the third element
        // is not handed over.
        const bool read = JsonObjectStream::read(std::string_view(text.constData(), std::size_t(text.size())),
                                                 [&calls](const Json& e) {
                                                     ++calls;
                                                     if (e.at("a") == 2)
                                                         throw std::runtime_error("refused");
                                                 });
        QVERIFY(!read);
        QCOMPARE(calls, 2);
    }
};

KIRRALO_TEST_APPLESS_MAIN(TestJsonObjectStream)
} // namespace test_json_object_stream
#include "test_json_object_stream.moc"
