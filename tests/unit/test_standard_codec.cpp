/*
 * Checks StandardCodec against byte strings written out in hex, in both directions: values, method
 * calls and reply envelopes. A value is a tag byte followed by its content; sizes and counts have
 * a variable length, and numbers are little-endian and sometimes padded to an alignment. Most
 * vectors are compared as bytes after encoding and also decoded again, so that an error made the
 * same way on both sides still shows. The later slots feed broken messages and unsupported values,
 * which must end in StandardCodecError.
 */
#include "standard_codec.h"
#include "test_registry.h"

#include <QtTest>

namespace test_standard_codec {

namespace {
// The spaces only group the vectors into tag, size, padding and content for the reader; they are
// removed before the conversion and stand for no bytes.
QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Builds the expected bytes of a long value: tag, the size header as given, then count filler
// bytes. sized(8, hex("fe fe00"), 254) gives 1 + 3 + 254 = 258 bytes. The header is passed in and
// not worked out from count, so the test does not repeat the codec's own arithmetic.
QByteArray sized(int tag, const QByteArray& header, int count)
{
    QByteArray out;
    out.append(char(tag));
    out.append(header);
    out.append(QByteArray(count, 'x'));
    return out;
}
} // namespace

// Byte vectors written by hand from the encoding's rules, then the refusals.
class TestStandardCodec : public QObject {
    Q_OBJECT

private slots:
    void encodesValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("null") << QVariant() << hex("00");
        QTest::newRow("nullptr") << QVariant::fromValue(nullptr) << hex("00");
        QTest::newRow("true") << QVariant(true) << hex("01");
        QTest::newRow("false") << QVariant(false) << hex("02");
        QTest::newRow("int32 1") << QVariant(1) << hex("03 01000000");
        QTest::newRow("int32 -1") << QVariant(-1) << hex("03 ffffffff");
        QTest::newRow("int32 max") << QVariant(2147483647) << hex("03 ffffff7f");
        // The value, not the C++ type, decides the width: 5 fits in 32 bits and takes tag 03 even
        // as a qlonglong. The next row, 2^31, is the first positive number that does not fit and
        // moves to tag 04 with eight bytes.
        QTest::newRow("small qlonglong stays int32") << QVariant(qlonglong(5)) << hex("03 05000000");
        QTest::newRow("int64 2^31") << QVariant(qlonglong(2147483648LL)) << hex("04 0000008000000000");
        QTest::newRow("int64 min") << QVariant(std::numeric_limits<qlonglong>::min()) << hex("04 0000000000000080");
        // The tag at offset 0, padding to offset 8, then the IEEE double little-endian.
        QTest::newRow("float64 1.5") << QVariant(1.5) << hex("06 00000000000000 000000000000f83f");
        // Differs from 0.0 only in the sign bit, the 80 in the last byte. As numbers the two
        // compare equal, so only a comparison of bytes can tell that the sign was kept.
        QTest::newRow("float64 -0.0") << QVariant(-0.0) << hex("06 00000000000000 0000000000000080");
        QTest::newRow("string") << QVariant(QStringLiteral("hello")) << hex("07 05 68656c6c6f");
        QTest::newRow("empty string") << QVariant(QString()) << hex("07 00");
        // The size counts UTF-8 bytes, not characters: this single character takes three.
        QTest::newRow("khmer string") << QVariant(QStringLiteral("\u1781")) << hex("07 03 e19e81");
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02\x03", 3)) << hex("08 03 010203");
        QTest::newRow("empty bytes") << QVariant(QByteArray()) << hex("08 00");
        // Reads as list tag 0c, count 2, then two complete values with tags of their own: 03
        // 01000000 for the number 1 and 07 01 61 for "a".
        QTest::newRow("list") << QVariant(QVariantList{1, QStringLiteral("a")}) << hex("0c 02 03 01000000 07 01 61");
        QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a")}) << hex("0c 01 07 01 61");
        // Offset 3 after list tag, count and float tag: five bytes of padding.
        QTest::newRow("list with float") << QVariant(QVariantList{2.5}) << hex("0c 01 06 0000000000 0000000000000440");
        // After tag 0d and the count, a map holds key and value in turn, and the key is a full
        // value with its own tag: 07 01 61 is "a", the last 01 is true.
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("a"), true}}) << hex("0d 01 07 01 61 01");
        QTest::newRow("nested map") << QVariant(QVariantMap{{QStringLiteral("k"), QVariantList{QVariant()}}})
                                    << hex("0d 01 07 01 6b 0c 01 00");
        // These four rows sit on the limits of the size header. Up to 253 the size is a single
        // byte; fe announces a two-byte size and ff a four-byte size, both little-endian. So 254
        // becomes fe fe00, and 65536, one more than two bytes can hold, becomes ff 00000100.
        QTest::newRow("size 253") << QVariant(QByteArray(253, 'x')) << sized(8, hex("fd"), 253);
        QTest::newRow("size 254") << QVariant(QByteArray(254, 'x')) << sized(8, hex("fe fe00"), 254);
        QTest::newRow("size 65535") << QVariant(QByteArray(65535, 'x')) << sized(8, hex("fe ffff"), 65535);
        QTest::newRow("size 65536") << QVariant(QByteArray(65536, 'x')) << sized(8, hex("ff 00000100"), 65536);
    }

    void encodesValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, bytes);
        // Compared as spaced hex so that a failure prints readable bytes.
        QCOMPARE(StandardCodec::encodeValue(value).toHex(' '), bytes.toHex(' '));
        const QVariant back = StandardCodec::decodeValue(bytes);
        // The round trip compares bytes because the decoded variant need not have the type that
        // went in: qlonglong 5 is written with tag 03 and comes back as an int.
        QCOMPARE(StandardCodec::encodeValue(back), bytes);
    }

    void decodesToQtTypes()
    {
        // The tag fixes the Qt type: 03 gives an int and 04 a qlonglong, which a handler that
        // inspects the type depends on.
        QCOMPARE(StandardCodec::decodeValue(hex("03 07000000")).metaType().id(), QMetaType::Int);
        QCOMPARE(StandardCodec::decodeValue(hex("04 0000008000000000")).metaType().id(), QMetaType::LongLong);
        QCOMPARE(StandardCodec::decodeValue(hex("08 01 ff")).toByteArray(), QByteArray("\xff", 1));
        QVERIFY(!StandardCodec::decodeValue(hex("00")).isValid());
        // Two entries: "a" with true (01), then "b" with the string "z" (07 01 7a). With text keys
        // only, the result is a plain QVariantMap.
        const QVariantMap map = StandardCodec::decodeValue(hex("0d 02 07 01 61 01 07 01 62 07 01 7a")).toMap();
        QCOMPARE(map.value(QStringLiteral("a")), QVariant(true));
        QCOMPARE(map.value(QStringLiteral("b")), QVariant(QStringLiteral("z")));
    }

    // Typed number lists and maps with other keys are values of the encoding too: they decode,
    // so that a handler can refuse them as arguments instead of failing to read the call.
    void decodesEveryKind_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVariant>("value");
        using Keyed = StandardCodec::KeyedValues;
        // Tag and count take two bytes: two bytes of padding reach 4, six reach 8.
        QTest::newRow("int32 list") << hex("09 02 0000 01000000 ffffffff") << QVariant::fromValue(QList<qint32>{1, -1});
        // The padding is there even when no element follows it, so an empty list takes four bytes,
        // not two.
        QTest::newRow("empty int32 list") << hex("09 00 0000") << QVariant::fromValue(QList<qint32>{});
        QTest::newRow("int64 list") << hex("0a 01 000000000000 0000008000000000")
                                    << QVariant::fromValue(QList<qint64>{2147483648LL});
        QTest::newRow("float64 list") << hex("0b 02 000000000000 000000000000f83f 0000000000000080")
                                      << QVariant::fromValue(QList<double>{1.5, -0.0});
        QTest::newRow("float32 list") << hex("0e 01 0000 0000c03f") << QVariant::fromValue(QList<float>{1.5f});
        // In a map the padding counts from the message start: the list tag sits at offset 5.
        QTest::newRow("int32 list in a map") << hex("0d 01 07 01 62 09 01 00 01000000")
                                             << QVariant(QVariantMap{{"b", QVariant::fromValue(QList<qint32>{1})}});
        // A key that is not text cannot go into a QVariantMap, so the entries come back as
        // KeyedValues, a sequence of key and value pairs.
        QTest::newRow("number key") << hex("0d 01 03 01000000 01") << QVariant::fromValue(Keyed{{1, true}});
        QTest::newRow("null key") << hex("0d 01 00 07 01 61") << QVariant::fromValue(Keyed{{QVariant(), "a"}});
        // One key that is not a text keeps the whole map as it came, text keys and order included.
        QTest::newRow("mixed keys") << hex("0d 02 07 01 7a 01 03 02000000 02")
                                    << QVariant::fromValue(Keyed{{"z", true}, {2, false}});
        QTest::newRow("list key") << hex("0d 01 0c 00 00") << QVariant::fromValue(Keyed{{QVariantList{}, QVariant()}});
        QTest::newRow("keyed map in a list")
            << hex("0c 01 0d 01 01 01") << QVariant(QVariantList{QVariant::fromValue(Keyed{{true, true}})});
    }

    void decodesEveryKind()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QVariant, value);
        const QVariant decoded = StandardCodec::decodeValue(bytes);
        // The types are compared separately because QVariant can find two numbers of different
        // types equal, which would hide a wrong type in the line below.
        QCOMPARE(decoded.metaType(), value.metaType());
        QCOMPARE(decoded, value);
        // Also catches what equality lets through, such as the sign of -0.0 in the float64 list.
        QCOMPARE(StandardCodec::encodeValue(value).toHex(' '), bytes.toHex(' '));
        // Padding is counted from the start of the whole message, envelope byte included.
        const MethodReply reply = StandardCodec::decodeEnvelope(StandardCodec::encodeSuccessEnvelope(value));
        // The envelope byte moves the value along by one, so the padding changes. The int32 list
        // has its tag at offset 1 and its count at 2, and needs one byte of padding to reach 4
        // where the bare value needs two.
        QCOMPARE(reply.result, value);
    }

    void encodesMethodCall()
    {
        const QByteArray bytes = StandardCodec::encodeMethodCall(
            {QStringLiteral("printReceipt"), QVariantMap{{QStringLiteral("data"), QByteArray("\x1b\x40", 2)}}});
        // A call is two values in a row: the name as a string (size 0c, 12 bytes), then the
        // argument, here a map whose "data" entry holds two raw bytes under tag 08.
        QCOMPARE(bytes.toHex(' '), hex("07 0c 7072696e7452656365697074 0d 01 07 04 64617461 08 02 1b40").toHex(' '));
        const MethodCall call = StandardCodec::decodeMethodCall(bytes);
        QCOMPARE(call.method, QStringLiteral("printReceipt"));
        QCOMPARE(call.arguments.toMap().value(QStringLiteral("data")).toByteArray(), QByteArray("\x1b\x40", 2));
        // A call without an argument carries null.
        QCOMPARE(StandardCodec::encodeMethodCall({QStringLiteral("m"), {}}), hex("07 01 6d 00"));
    }

    void encodesEnvelopes()
    {
        QCOMPARE(StandardCodec::encodeSuccessEnvelope(true), hex("00 01"));
        // Float alignment counts the envelope byte too: tag at offset 1, value at offset 8.
        QCOMPARE(StandardCodec::encodeSuccessEnvelope(1.5), hex("00 06 000000000000 000000000000f83f"));
        // An error is the byte 01 followed by three values: code, message and details. The details
        // were not given, so the last byte is a null.
        QCOMPARE(StandardCodec::encodeErrorEnvelope(QStringLiteral("NO_WINDOW"), QStringLiteral("HWND is null")),
                 hex("01 07 09 4e4f5f57494e444f57 07 0c 48574e44206973206e756c6c 00"));

        const MethodReply ok = StandardCodec::decodeEnvelope(hex("00 01"));
        QVERIFY(ok.isSuccess());
        QCOMPARE(ok.result, QVariant(true));
        const MethodReply error =
            StandardCodec::decodeEnvelope(hex("01 07 09 4e4f5f57494e444f57 07 0c 48574e44206973206e756c6c 00"));
        QCOMPARE(error.kind, MethodReply::Kind::error);
        QCOMPARE(error.errorCode, QStringLiteral("NO_WINDOW"));
        QCOMPARE(error.errorMessage, QVariant(QStringLiteral("HWND is null")));
        QVERIFY(!error.errorDetails.isValid());
        // A null message and a trailing stack trace are both allowed.
        QCOMPARE(StandardCodec::decodeEnvelope(hex("01 07 01 45 00 00 07 01 74")).kind, MethodReply::Kind::error);
        // An empty reply is a valid answer meaning that the method is not implemented, whereas
        // decodeValue() refuses empty input.
        QCOMPARE(StandardCodec::decodeEnvelope({}).kind, MethodReply::Kind::notImplemented);
    }

    void refusesMalformed_data()
    {
        // Selects the decoder in refusesMalformed(), since the same bytes can be valid for one and
        // broken for another: 00 01 is a success envelope, but as a value it is a null with a byte
        // left over.
        QTest::addColumn<int>("what"); // 0 value, 1 method call, 2 envelope
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty value") << 0 << QByteArray();
        QTest::newRow("truncated int32") << 0 << hex("03 0100");
        QTest::newRow("truncated int64") << 0 << hex("04 01000000");
        QTest::newRow("float without padding") << 0 << hex("06 000000f83f");
        QTest::newRow("large int tag") << 0 << hex("05 01 31");
        QTest::newRow("int32 list cut short") << 0 << hex("09 02 0000 01000000");
        // The two bytes after the count are skipped as padding, which leaves only two of the four
        // bytes that the element needs.
        QTest::newRow("int32 list without padding") << 0 << hex("09 01 01000000");
        // The header and padding are correct and end at offset 8, so the count is what is wrong:
        // it claims 4294967295 elements where eight bytes remain.
        QTest::newRow("float64 list count too big") << 0 << hex("0b ff ffffffff 0000 0000000000000000");
        QTest::newRow("float32 list cut in a value") << 0 << hex("0e 01 0000 0000c0");
        QTest::newRow("unknown tag") << 0 << hex("ee");
        QTest::newRow("string past end") << 0 << hex("07 05 6162");
        // c3 opens a two-byte UTF-8 sequence, but 28 is not a continuation byte.
        QTest::newRow("invalid utf-8") << 0 << hex("07 02 c328");
        QTest::newRow("size header cut") << 0 << hex("08 fe 01");
        QTest::newRow("huge size") << 0 << hex("08 ff ffffffff 00");
        // The count c8 promises 200 elements and only two nulls follow.
        QTest::newRow("list count too big") << 0 << hex("0c c8 00 00");
        QTest::newRow("number key without value") << 0 << hex("0d 01 03 01000000");
        QTest::newRow("tag 15") << 0 << hex("0f 00");
        QTest::newRow("map missing value") << 0 << hex("0d 01 07 01 61");
        // A complete true with one byte left over: a message must be used up exactly by its value.
        QTest::newRow("trailing bytes") << 0 << hex("01 01");
        // The bytes pair up as list tag 0c and count 0c (12), so 20000 of them open 10000 lists,
        // one inside the other, before the null. The refusal has to arrive as an exception, not as
        // an exhausted stack.
        QTest::newRow("deep nesting") << 0 << QByteArray(20000, '\x0c').append('\x00');
        QTest::newRow("call name not text") << 1 << hex("03 01000000 00");
        QTest::newRow("call without argument") << 1 << hex("07 01 6d");
        QTest::newRow("call trailing") << 1 << hex("07 01 6d 00 00");
        QTest::newRow("envelope kind 2") << 2 << hex("02 01");
        QTest::newRow("success trailing") << 2 << hex("00 01 01");
        QTest::newRow("error code not text") << 2 << hex("01 03 01000000 00 00");
        // 01 in the message's place is the value true. The message may be text or null, nothing
        // else.
        QTest::newRow("error message not text") << 2 << hex("01 07 01 45 01 00");
        QTest::newRow("error truncated") << 2 << hex("01 07 01 45");
    }

    void refusesMalformed()
    {
        QFETCH(int, what);
        QFETCH(QByteArray, bytes);
        // The three decoders must fail with the same exception type, so a caller needs only one
        // handler.
        if (what == 0)
            QVERIFY_THROWS_EXCEPTION(StandardCodecError, StandardCodec::decodeValue(bytes));
        else if (what == 1)
            QVERIFY_THROWS_EXCEPTION(StandardCodecError, StandardCodec::decodeMethodCall(bytes));
        else
            QVERIFY_THROWS_EXCEPTION(StandardCodecError, StandardCodec::decodeEnvelope(bytes));
    }

    void refusesUnencodable()
    {
        // A date has no tag in the encoding, and it must be refused rather than quietly turned
        // into text or null.
        QVERIFY_THROWS_EXCEPTION(StandardCodecError, StandardCodec::encodeValue(QVariant(QDate(2026, 1, 1))));
        // 2^64 - 1 is beyond the signed 64-bit range, the widest integer written here; a plain
        // cast would send it as -1.
        QVERIFY_THROWS_EXCEPTION(StandardCodecError,
                                 StandardCodec::encodeValue(QVariant(std::numeric_limits<qulonglong>::max())));
        // The message parameter is a QVariant so that it can be null, which also lets a number in.
        // The encoder has to refuse it, just as the decoder refuses such an envelope.
        QVERIFY_THROWS_EXCEPTION(StandardCodecError,
                                 StandardCodec::encodeErrorEnvelope(QStringLiteral("E"), QVariant(5)));
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestStandardCodec)
} // namespace test_standard_codec
#include "test_standard_codec.moc"
