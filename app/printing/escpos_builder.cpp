/*
 * Encodes printer commands, text and pictures as ESC/POS bytes. Both forms of imageRaster() end in
 * packRows(), which turns pixels into bits through packRow() and packEight() by the isDot() rule.
 * Because setAlign() leaves out a command it believes is in force, the bytes have to reach the
 * printer in the order they were built.
 */
#include "printing/escpos_builder.h"

// defaultProfile() returns the first entry, so the order matters. The list is static, which keeps
// the returned references valid.
const QList<EscPosProfile>& EscPosProfile::all()
{
    static const QList<EscPosProfile> profiles{
        {QStringLiteral("default"), 576, true, true, 200},
        {QStringLiteral("58mm"), 384, true, true, 200},
        {QStringLiteral("80mm"), 576, true, true, 200},
        // Plain ESC/POS printers without a double-byte mode or a blade.
        {QStringLiteral("simple"), 576, false, false, 200},
    };
    return profiles;
}

const EscPosProfile& EscPosProfile::defaultProfile() { return all().first(); }

std::optional<EscPosProfile> EscPosProfile::byName(const QString& name)
{
    for (const auto& p : all())
        if (p.name == name)
            return p;
    return std::nullopt;
}

// m_align starts empty, so the first setAlign() sends its command even for left.
EscPosBuilder::EscPosBuilder(EscPosProfile profile) : m_profile(std::move(profile)) { }

QByteArray EscPosBuilder::reset()
{
    m_align = Align::left;
    return QByteArray("\x1B\x40", 2);
}

QByteArray EscPosBuilder::setAlign(Align align)
{
    if (m_align == align)
        return {};
    m_align = align;
    QByteArray bytes("\x1B\x61", 2);
    // The alignment goes out as an ASCII digit, so center is the byte 0x31.
    bytes.append(char('0' + int(align)));
    return bytes;
}

QByteArray EscPosBuilder::feed(qint64 lines)
{
    // The count travels as one byte: without the upper limit, 256 would go out as 0.
    if (lines < 1 || lines > 255)
        return {};
    QByteArray bytes("\x1B\x64", 2);
    bytes.append(char(lines));
    return bytes;
}

QByteArray EscPosBuilder::cut() { return QByteArray("\x0A\x0A\x0A\x0A\x0A\x1D\x56\x30", 8); }

QByteArray EscPosBuilder::imageRaster(const QImage& image) { return imageRaster(image, 0, image.height()); }

QByteArray EscPosBuilder::imageRaster(const QImage& image, int top, int rows)
{
    QByteArray bytes = setAlign(Align::center);
    if (m_profile.cancelKanjiBeforeRaster)
        bytes.append("\x1C\x2E", 2);
    const int widthBytes = (image.width() + 7) / 8;
    // The explicit length keeps the zero that ends the command, which a plain C string would lose.
    // Width and height follow low byte first: 576 dots are 72 bytes, sent as 48 00, and 300 rows
    // are sent as 2C 01.
    bytes.append("\x1D\x76\x30\x00", 4);
    bytes.append(char(widthBytes & 0xFF));
    bytes.append(char((widthBytes >> 8) & 0xFF));
    bytes.append(char(rows & 0xFF));
    bytes.append(char((rows >> 8) & 0xFF));
    bytes.append(packRows(image, top, rows));
    return bytes;
}

QByteArray EscPosBuilder::text(const QString& line)
{
    QByteArray bytes;
    bytes.reserve(line.size() + 1);
    // The loop goes by UTF-16 unit, so a character stored as a surrogate pair becomes two question
    // marks.
    for (const QChar c : line)
        bytes.append(c.unicode() < 256 ? char(c.unicode()) : '?');
    bytes.append('\n');
    return bytes;
}

QByteArray EscPosBuilder::drawerPulse(int pin, int onTime, int offTime)
{
    QByteArray bytes("\x1B\x70", 2);
    bytes.append(char(pin));
    bytes.append(char(onTime));
    bytes.append(char(offTime));
    return bytes;
}

QByteArray EscPosBuilder::realtimeDrawerPulse(int pin, int time)
{
    QByteArray bytes("\x10\x14\x01", 3);
    bytes.append(char(pin));
    bytes.append(char(time));
    return bytes;
}

namespace {
constexpr QRgb kPaper = 0xFFFFFFFF;

// Eight pixels to one byte, the first in the most significant bit.
inline uchar packEight(const QRgb* pixels, int count)
{
    // Positions past count stay zero, which is paper: three dots with count 3 give 0xE0.
    uint bits = 0;
    for (int i = 0; i < count; ++i)
        bits |= uint(EscPosBuilder::isDot(pixels[i])) << (7 - i);
    return uchar(bits);
}

void packRow(const QRgb* pixels, int width, uchar* out)
{
    const int whole = width / 8;
    for (int byte = 0; byte < whole; ++byte) {
        // The AND is all ones only when each of the eight pixels is. A skipped byte keeps the zero
        // that packRows() filled in.
        const QRgb* eight = pixels + byte * 8;
        // Most of a receipt is blank paper: eight opaque white pixels need no arithmetic.
        if ((eight[0] & eight[1] & eight[2] & eight[3] & eight[4] & eight[5] & eight[6] & eight[7]) == kPaper)
            continue;
        out[byte] = packEight(eight, 8);
    }
    if (width % 8)
        out[whole] = packEight(pixels + whole * 8, width % 8);
}
} // namespace

QByteArray EscPosBuilder::packRows(const QImage& image) { return packRows(image, 0, image.height()); }

QByteArray EscPosBuilder::packRows(const QImage& source, int top, int rows)
{
    const bool direct = source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32;
    const QImage image =
        direct ? source : source.copy(0, top, source.width(), rows).convertToFormat(QImage::Format_ARGB32);
    // A converted strip starts at its own row 0, while a direct image is read in place from top.
    // The caller keeps top + rows within the image.
    const int first = direct ? top : 0;
    const int widthBytes = (image.width() + 7) / 8;
    QByteArray bytes(widthBytes * rows, '\0');
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    for (int row = 0; row < rows; ++row)
        packRow(reinterpret_cast<const QRgb*>(image.constScanLine(first + row)), image.width(), out + row * widthBytes);
    return bytes;
}
