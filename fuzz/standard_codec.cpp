// The method-call codec on arbitrary bytes, read as a value, a call and a reply envelope. What
// decodes must encode, and decoding that again gives the same bytes once more (the first encoding
// may differ from the input: wider size headers, padding bytes and repeated keys are not kept).
#include "standard_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void sameAfterRoundTrip(const QVariant& value)
{
    const QByteArray once = StandardCodec::encodeValue(value);
    const QByteArray twice = StandardCodec::encodeValue(StandardCodec::decodeValue(once));
    if (once != twice)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        sameAfterRoundTrip(StandardCodec::decodeValue(bytes));
    } catch (const StandardCodecError&) { }
    try {
        const MethodCall call = StandardCodec::decodeMethodCall(bytes);
        if (StandardCodec::decodeMethodCall(StandardCodec::encodeMethodCall(call)).method != call.method)
            std::abort();
        sameAfterRoundTrip(call.arguments);
    } catch (const StandardCodecError&) { }
    try {
        const MethodReply reply = StandardCodec::decodeEnvelope(bytes);
        if (reply.kind == MethodReply::Kind::success)
            sameAfterRoundTrip(reply.result);
        else if (reply.kind == MethodReply::Kind::error)
            (void)StandardCodec::encodeErrorEnvelope(reply.errorCode, reply.errorMessage, reply.errorDetails);
    } catch (const StandardCodecError&) { }
    return 0;
}
