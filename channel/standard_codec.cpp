/*
 * Turns QVariant values, method calls and reply envelopes into channel bytes and back. Each encode
 * function fills a fresh Writer and returns its buffer; the decode functions walk one Reader over
 * the message and finish with expectEnd, so that leftover bytes are refused. Writer::value and
 * Reader::value are the recursive centres: they handle one tagged value and call themselves for
 * nested elements, passing on a depth capped at maxDepth. Both sides count padding from the start
 * of the buffer, so an envelope byte or method name written first changes the padding after it.
 */
#include "standard_codec.h"

#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>
#include <cstring>
#include <limits>

namespace {
// These numbers are the wire format, so renumbering one breaks the exchange with the other end. 5
// is not assigned here, and the reader refuses it like any unknown tag.
enum Tag : quint8 {
    tagNull = 0,
    tagTrue = 1,
    tagFalse = 2,
    tagInt32 = 3,
    tagInt64 = 4,
    tagFloat64 = 6,
    tagString = 7,
    tagBytes = 8,
    tagInt32List = 9,
    tagInt64List = 10,
    tagFloat64List = 11,
    tagList = 12,
    tagMap = 13,
    tagFloat32List = 14,
};

// Appends to a single buffer and never goes back. A throw midway leaves a partial message in
// bytes, which is why the encode functions return it only after every write has succeeded.
class Writer {
public:
    QByteArray bytes;

    void byte(quint8 b) { bytes.append(char(b)); }

    template <typename T>
    void little(T value)
    {
        char raw[sizeof(T)];
        qToLittleEndian(value, raw);
        bytes.append(raw, sizeof(T));
    }

    // Must mirror Reader::size. 253 is the single byte FD, 254 becomes FE FE 00, and 300 becomes
    // FE 2C 01: the marker, then the count in little-endian order.
    void size(qsizetype n)
    {
        if (n < 254) {
            byte(quint8(n));
        } else if (n <= 0xFFFF) {
            byte(254);
            little<quint16>(quint16(n));
        } else if (quint64(n) <= 0xFFFFFFFFull) {
            byte(255);
            little<quint32>(quint32(n));
        } else {
            throw StandardCodecError("value too large for the channel");
        }
    }

    // Padding is counted from the start of the whole message, as the reader counts it.
    void align(int to)
    {
        // A double at the start of a message has its tag at offset 0, so seven zero bytes follow
        // and the number begins at 8. After an envelope byte the tag sits at 1 and only six are
        // needed.
        while (bytes.size() % to != 0)
            byte(0);
    }

    // The value picks the width, not the C++ type: a qlonglong of 5 goes out as int32 and comes
    // back as int, while 2147483648 needs int64.
    void integer(qint64 v)
    {
        if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) {
            byte(tagInt32);
            little<qint32>(qint32(v));
        } else {
            byte(tagInt64);
            little<qint64>(v);
        }
    }

    void text(const QString& s)
    {
        // The size counts UTF-8 bytes, not characters, so the text is converted before its size is
        // written: "é" has size 2.
        const QByteArray utf8 = s.toUtf8();
        byte(tagString);
        size(utf8.size());
        bytes.append(utf8);
    }

    template <typename T>
    void numbers(quint8 tag, const QList<T>& list)
    {
        byte(tag);
        size(list.size());
        // Padding goes between the size and the first element, where the reader skips it. Two
        // qint32 at the start of a message take tag, size, two zero bytes and eight bytes of
        // numbers, 12 in all.
        align(int(sizeof(T)));
        for (T n : list)
            little<T>(n);
    }

    // Types that have no fixed QMetaType id to switch on; false for any other.
    bool listOrKeyed(const QVariant& v, int depth)
    {
        const QMetaType type = v.metaType();
        if (type == QMetaType::fromType<QList<qint32>>())
            numbers(tagInt32List, v.value<QList<qint32>>());
        else if (type == QMetaType::fromType<QList<qint64>>())
            numbers(tagInt64List, v.value<QList<qint64>>());
        else if (type == QMetaType::fromType<QList<double>>())
            numbers(tagFloat64List, v.value<QList<double>>());
        else if (type == QMetaType::fromType<QList<float>>())
            numbers(tagFloat32List, v.value<QList<float>>());
        else if (type == QMetaType::fromType<StandardCodec::KeyedValues>()) {
            const auto entries = v.value<StandardCodec::KeyedValues>();
            byte(tagMap);
            size(entries.size());
            // Keys pass through value() like items, so they may be of any type the encoding
            // carries; order and repeated keys are kept.
            for (const auto& [key, item] : entries) {
                value(key, depth + 1);
                value(item, depth + 1);
            }
        } else
            return false;
        return true;
    }

    void value(const QVariant& v, int depth)
    {
        // The outermost value has depth 0, so a number inside 64 nested lists still passes and one
        // inside 65 throws.
        if (depth > StandardCodec::maxDepth)
            throw StandardCodecError("value nested too deeply");
        if (!v.isValid() || v.metaType().id() == QMetaType::Nullptr) {
            byte(tagNull);
            return;
        }
        // Has to run before the switch, whose default would refuse these types.
        if (listOrKeyed(v, depth))
            return;
        switch (v.metaType().id()) {
        case QMetaType::Bool: byte(v.toBool() ? tagTrue : tagFalse); return;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong: integer(v.toLongLong()); return;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const quint64 u = v.toULongLong();
            // The encoding has only signed integers; without this check the cast below would turn
            // a value of 2^63 or more into a negative number.
            if (u > quint64(std::numeric_limits<qint64>::max()))
                throw StandardCodecError("integer too large for the channel");
            integer(qint64(u));
            return;
        }
        // A float is widened and decodes as a double; only a QList<float> keeps single precision
        // on the wire.
        case QMetaType::Double:
        case QMetaType::Float: {
            byte(tagFloat64);
            align(8);
            little<double>(v.toDouble());
            return;
        }
        case QMetaType::QString: text(v.toString()); return;
        case QMetaType::QByteArray: {
            const QByteArray data = v.toByteArray();
            byte(tagBytes);
            size(data.size());
            bytes.append(data);
            return;
        }
        // Shares the tag of a general list, so it decodes as a QVariantList of texts, not as a
        // QStringList.
        case QMetaType::QStringList: {
            const QStringList list = v.toStringList();
            byte(tagList);
            size(list.size());
            for (const QString& s : list)
                text(s);
            return;
        }
        case QMetaType::QVariantList: {
            const QVariantList list = v.toList();
            byte(tagList);
            size(list.size());
            for (const QVariant& item : list)
                value(item, depth + 1);
            return;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap map = v.toMap();
            byte(tagMap);
            size(map.size());
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                text(it.key());
                value(it.value(), depth + 1);
            }
            return;
        }
        default: throw StandardCodecError(std::string("the channel cannot carry a value of type ") + v.typeName());
        }
    }
};

// Walks forward through one message. Reads check the bytes left before they touch the data, so a
// short message ends in StandardCodecError instead of a read past the end.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) { }

    bool atEnd() const { return m_pos == m_bytes.size(); }

    quint8 byte()
    {
        need(1);
        return quint8(m_bytes.at(m_pos++));
    }

    template <typename T>
    T little()
    {
        need(sizeof(T));
        const T v = qFromLittleEndian<T>(m_bytes.constData() + m_pos);
        m_pos += sizeof(T);
        return v;
    }

    qsizetype size()
    {
        const quint8 b = byte();
        if (b < 254)
            return b;
        if (b == 254)
            return little<quint16>();
        return qsizetype(little<quint32>());
    }

    QVariant value(int depth)
    {
        if (depth > StandardCodec::maxDepth)
            throw StandardCodecError("message nested too deeply");
        const quint8 tag = byte();
        switch (tag) {
        case tagNull: return QVariant();
        case tagTrue: return true;
        case tagFalse: return false;
        case tagInt32: return little<qint32>();
        case tagInt64: return qlonglong(little<qint64>());
        case tagFloat64: align(8); return little<double>();
        case tagString: return text();
        case tagBytes: {
            const qsizetype n = size();
            need(n);
            const QByteArray data = m_bytes.mid(m_pos, n);
            m_pos += n;
            return data;
        }
        case tagInt32List: return numbers<qint32>();
        case tagInt64List: return numbers<qint64>();
        case tagFloat64List: return numbers<double>();
        case tagFloat32List: return numbers<float>();
        case tagList: {
            const qsizetype n = size();
            need(n); // every element takes at least one byte: refuse impossible counts early
            QVariantList list;
            list.reserve(n);
            for (qsizetype i = 0; i < n; ++i)
                list.append(value(depth + 1));
            return list;
        }
        case tagMap: {
            const qsizetype n = size();
            // An entry takes at least two bytes, one tag for the key and one for the value, so a
            // count of 10 with fewer than 20 bytes left is refused before anything is reserved.
            need(2 * n);
            StandardCodec::KeyedValues entries;
            entries.reserve(n);
            bool textKeys = true;
            for (qsizetype i = 0; i < n; ++i) {
                QVariant key = value(depth + 1);
                // Looks at the key before it is moved into entries. One key that is not a text
                // makes the whole map come back as KeyedValues.
                textKeys = textKeys && key.metaType().id() == QMetaType::QString;
                entries.append({std::move(key), value(depth + 1)});
            }
            if (!textKeys)
                return QVariant::fromValue(entries);
            // QVariantMap sorts by key, so message order is lost here, and of repeated keys the
            // last one wins. An empty map also takes this path.
            QVariantMap map;
            for (const auto& [key, item] : entries)
                map.insert(key.toString(), item);
            return map;
        }
        default: throw StandardCodecError("unsupported value type " + std::to_string(tag));
        }
    }

    QString text()
    {
        const qsizetype n = size();
        need(n);
        // Stateless makes a sequence cut off at the end count as an error. The decoding itself
        // happens on conversion to QString, so hasError tells something only after s is built.
        auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString s = utf8.decode(QByteArrayView(m_bytes.constData() + m_pos, n));
        if (utf8.hasError())
            throw StandardCodecError("text is not valid UTF-8");
        m_pos += n;
        return s;
    }

private:
    template <typename T>
    QVariant numbers()
    {
        const qsizetype n = size();
        align(int(sizeof(T)));
        // Checked before reserve, so a false count cannot ask for more memory than the message
        // could fill: five doubles need 40 bytes left.
        need(n * qsizetype(sizeof(T)));
        QList<T> list;
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            list.append(little<T>());
        return QVariant::fromValue(list);
    }

    void need(qsizetype n) const
    {
        // Compares with what is left rather than adding n to m_pos, a sum that a huge n could
        // overflow.
        if (n < 0 || n > m_bytes.size() - m_pos)
            throw StandardCodecError("message truncated");
    }

    void align(int to)
    {
        // At position 10 with alignment 8, mod is 2 and six bytes are skipped to reach 16. Their
        // content is not looked at.
        const qsizetype mod = m_pos % to;
        if (mod != 0) {
            need(to - mod);
            m_pos += to - mod;
        }
    }

    // Held by reference, so the message must outlive the Reader.
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
};

void expectEnd(const Reader& reader)
{
    if (!reader.atEnd())
        throw StandardCodecError("unexpected bytes after the message");
}
} // namespace

QByteArray StandardCodec::encodeValue(const QVariant& value)
{
    Writer w;
    w.value(value, 0);
    return w.bytes;
}

QByteArray StandardCodec::encodeMethodCall(const MethodCall& call)
{
    // The name and the arguments are two values back to back with no envelope byte;
    // decodeMethodCall reads them in the same order.
    Writer w;
    w.text(call.method);
    w.value(call.arguments, 0);
    return w.bytes;
}

QByteArray StandardCodec::encodeSuccessEnvelope(const QVariant& result)
{
    Writer w;
    w.byte(0);
    w.value(result, 0);
    return w.bytes;
}

QByteArray StandardCodec::encodeErrorEnvelope(const QString& code, const QVariant& message, const QVariant& details)
{
    // decodeEnvelope refuses any other kind of message, so it is stopped here, at the sender.
    if (message.isValid() && message.metaType().id() != QMetaType::QString)
        throw StandardCodecError("an error message must be a text or null");
    Writer w;
    w.byte(1);
    w.text(code);
    w.value(message, 0);
    w.value(details, 0);
    return w.bytes;
}

QVariant StandardCodec::decodeValue(const QByteArray& message)
{
    Reader r(message);
    QVariant v = r.value(0);
    expectEnd(r);
    return v;
}

MethodCall StandardCodec::decodeMethodCall(const QByteArray& message)
{
    Reader r(message);
    const QVariant method = r.value(0);
    if (method.metaType().id() != QMetaType::QString)
        throw StandardCodecError("method name is not a text");
    // Braces evaluate left to right, and the arguments are read after the name has been checked. A
    // call without arguments still carries a null value; a message that ends after the name throws
    // as truncated.
    MethodCall call{method.toString(), r.value(0)};
    expectEnd(r);
    return call;
}

MethodReply StandardCodec::decodeEnvelope(const QByteArray& message)
{
    MethodReply reply;
    if (message.isEmpty())
        return reply; // notImplemented
    Reader r(message);
    const quint8 kind = r.byte();
    if (kind == 0) {
        reply.kind = MethodReply::Kind::success;
        reply.result = r.value(0);
        expectEnd(r);
        return reply;
    }
    if (kind != 1)
        throw StandardCodecError("invalid reply envelope");
    // The three values have no names on the wire, only their order: code, message, details. Their
    // types are checked once all are read.
    const QVariant code = r.value(0);
    const QVariant errorMessage = r.value(0);
    const QVariant details = r.value(0);
    // Some hosts append a stack trace (a text or null) after the details.
    if (!r.atEnd()) {
        const QVariant trace = r.value(0);
        if (trace.isValid() && trace.metaType().id() != QMetaType::QString)
            throw StandardCodecError("invalid reply envelope");
    }
    expectEnd(r);
    if (code.metaType().id() != QMetaType::QString
        || (errorMessage.isValid() && errorMessage.metaType().id() != QMetaType::QString))
        throw StandardCodecError("invalid reply envelope");
    // Filled in only after every check, so a malformed envelope throws and never yields a
    // half-filled error reply.
    reply.kind = MethodReply::Kind::error;
    reply.errorCode = code.toString();
    reply.errorMessage = errorMessage;
    reply.errorDetails = details;
    return reply;
}
