#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <stdexcept>

// The binary method-call encoding both ends of a native channel speak (the UI toolkit's
// standard codec). Values travel as QVariant:
//   null        QVariant() or nullptr            tag 0
//   true/false  bool                             tags 1, 2
//   int32       int (any integer that fits)      tag 3, 4 bytes
//   int64       qlonglong (wider integers)       tag 4, 8 bytes
//   float64     double                           tag 6, aligned to 8 from the message start
//   string      QString (UTF-8)                  tag 7
//   byte list   QByteArray                       tag 8
//   list        QVariantList / QStringList       tag 12
//   map         QVariantMap (text keys only)     tag 13
// All numbers little-endian. A size is one byte below 254, else 254 + uint16, else 255 + uint32.
// Decoding refuses anything else (typed number lists, maps with other keys, truncated or
// trailing bytes) with StandardCodecError rather than guessing.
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
