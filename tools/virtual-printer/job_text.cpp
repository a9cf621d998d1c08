/*
 * Copies bytes to a string while keeping it valid UTF-8: at each position it measures the sequence
 * that starts there, copies it whole if well formed, and otherwise writes one byte as an escape
 * and tries again at the next.
 */
#include "job_text.h"

namespace {
// The length of the well-formed UTF-8 sequence at `at`, or 0 when there is none.
int sequenceLength(const unsigned char* b, qsizetype at, qsizetype size)
{
    const unsigned char lead = b[at];
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // The size is tested first, so a lead byte at the end of the data reads nothing beyond it.
    if (at + length > size || b[at + 1] < low || b[at + 1] > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if (b[at + i] < 0x80 || b[at + i] > 0xBF)
            return 0;
    return length;
}
} // namespace

std::string JobText::escaped(const QByteArray& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    std::string out;
    out.reserve(size_t(bytes.size()));
    for (qsizetype at = 0; at < bytes.size();) {
        if (const int length = sequenceLength(b, at, bytes.size())) {
            out.append(bytes.constData() + at, size_t(length));
            at += length;
        } else {
            // A Latin-1 é at the end, byte 0xE9, announces three bytes that are not there, so it
            // becomes the four characters \xE9.
            out += "\\x";
            out += digits[b[at] >> 4];
            out += digits[b[at] & 0xF];
            ++at;
        }
    }
    return out;
}
