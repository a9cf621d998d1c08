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
        QTest::newRow("order changes between elements")
            << QByteArray(R"([{"a":1,"b":"x","c":true},{"b":"y","a":2},{"c":false,"b":"z","a":3}])");
        QTest::newRow("keys come and go") << QByteArray(R"([{"a":1},{"a":2,"b":3},{"b":4},{},{"c":null,"a":5}])");
        QTest::newRow("repeated key keeps its first place and last value")
            << QByteArray(R"([{"a":1,"b":2,"a":3},{"a":"s","b":0,"a":null},{"b":1,"a":2}])");
        QTest::newRow("a key's kind changes")
            << QByteArray(R"([{"v":"text"},{"v":5},{"v":-5},{"v":1.5},{"v":true},{"v":null},{"v":"again"},{"v":[]}])");
        QTest::newRow("long text then short")
            << QByteArray(R"([{"s":"a text long enough to leave the string room of its own"},{"s":"ab"},{"s":""}])");
        QTest::newRow("nested values") << QByteArray(
            R"([{"n":{"x":[1,{"y":[]},"z"],"x":2,"w":{"q":{}}},"m":[[],[{}],[[1]]]},{"n":"flat","m":[]}])");
        QTest::newRow("text and escapes")
            << QByteArray("[{\"k\":\"\xe1\x9e\x80 \\u00e9 \\ud83d\\ude00 \\\"q\\\" \\n\"},{\"k\":\"\\/\"}]");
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
        QTest::newRow("ill-formed UTF-8") << QByteArray("[{\"a\":\"caf\xe9\"}]");
        QTest::newRow("number out of range") << QByteArray(R"([{"a":1e400}])");
    }
    void refused()
    {
        QFETCH(QByteArray, text);
        bool read = true;
        streamed(text, &read);
        QVERIFY(!read);
    }

    void stopsAtTheElementThatThrows()
    {
        int calls = 0;
        const QByteArray text(R"([{"a":1},{"a":2},{"a":3}])");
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
