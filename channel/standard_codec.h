#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <stdexcept>
#include <utility>

// The binary method-call encoding both ends of a native channel speak (the UI toolkit's
// standard codec). Values travel as QVariant:
//   null        QVariant() or nullptr            tag 0
//   true/false  bool                             tags 1, 2
//   int32       int (any integer that fits)      tag 3, 4 bytes
//   int64       qlonglong (wider integers)       tag 4, 8 bytes
//   float64     double                           tag 6, aligned to 8 from the message start
//   string      QString (UTF-8)                  tag 7
//   byte list   QByteArray                       tag 8
//   int32 list  QList<qint32>                    tag 9, aligned to 4
//   int64 list  QList<qint64>                    tag 10, aligned to 8
//   float64 list QList<double>                   tag 11, aligned to 8
//   list        QVariantList / QStringList       tag 12
//   map         QVariantMap (text keys)          tag 13
//               StandardCodec::KeyedValues (any other keys)
//   float32 list QList<float>                    tag 14, aligned to 4
// All numbers little-endian. A size is one byte below 254, else 254 + uint16, else 255 + uint32.
// Every value the encoding defines decodes, so that a handler can answer an argument of the wrong
// shape as such; only malformed messages (unknown tags, truncated or trailing bytes) throw
// StandardCodecError.
class StandardCodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MethodCall {
    QString method;
    QVariant arguments;
};

// What came back for one call. An empty reply message means nobody implements the method.
struct MethodReply {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    QVariant result;       // success
    QString errorCode;     // error
    QVariant errorMessage; // error: a text or null
    QVariant errorDetails; // error: any value

    bool isSuccess() const { return kind == Kind::success; }
};

class StandardCodec {
public:
    // A map whose keys are not all texts, its entries in message order. Nothing on our channel
    // sends one, but a peer may.
    using KeyedValues = QList<std::pair<QVariant, QVariant>>;

    // Nesting deeper than this is refused on decoding, so a hostile message cannot exhaust the stack.
    static constexpr int maxDepth = 64;

    // Throw StandardCodecError for a value the encoding cannot carry.
    static QByteArray encodeValue(const QVariant& value);
    static QByteArray encodeMethodCall(const MethodCall& call);
    static QByteArray encodeSuccessEnvelope(const QVariant& result);
    static QByteArray encodeErrorEnvelope(const QString& code, const QVariant& message = {},
                                          const QVariant& details = {});

    // Throw StandardCodecError on a malformed message.
    static QVariant decodeValue(const QByteArray& message);
    static MethodCall decodeMethodCall(const QByteArray& message);
    // An empty message decodes as notImplemented.
    static MethodReply decodeEnvelope(const QByteArray& message);
};
