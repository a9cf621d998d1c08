#include "printing/escpos_builder.h"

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

const EscPosProfile& EscPosProfile::defaultProfile()
{
    return all().first();
}

std::optional<EscPosProfile> EscPosProfile::byName(const QString& name)
{
    for (const auto& p : all())
        if (p.name == name)
            return p;
    return std::nullopt;
}

EscPosBuilder::EscPosBuilder(EscPosProfile profile)
    : m_profile(std::move(profile))
{
}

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
    bytes.append(char('0' + int(align)));
    return bytes;
}

QByteArray EscPosBuilder::feed(qint64 lines)
{
    if (lines < 1 || lines > 255)
        return {};
    QByteArray bytes("\x1B\x64", 2);
    bytes.append(char(lines));
    return bytes;
}

QByteArray EscPosBuilder::cut()
{
    return QByteArray("\x0A\x0A\x0A\x0A\x0A\x1D\x56\x30", 8);
}

QByteArray EscPosBuilder::imageRaster(const QImage& image)
{
    QByteArray bytes = setAlign(Align::center);
    if (m_profile.cancelKanjiBeforeRaster)
        bytes.append("\x1C\x2E", 2);
    const int widthBytes = (image.width() + 7) / 8;
    const int height = image.height();
    bytes.append("\x1D\x76\x30\x00", 4);
    bytes.append(char(widthBytes & 0xFF));
    bytes.append(char((widthBytes >> 8) & 0xFF));
    bytes.append(char(height & 0xFF));
    bytes.append(char((height >> 8) & 0xFF));
    bytes.append(packRows(image));
    return bytes;
}

QByteArray EscPosBuilder::text(const QString& line)
{
    QByteArray bytes;
    bytes.reserve(line.size() + 1);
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

bool EscPosBuilder::isDot(QRgb pixel)
{
    if (qAlpha(pixel) == 0)
        return false;
    // Integer weights keep the threshold exact: grey 128 is paper, grey 127 is a dot.
    return 299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel) < 128000;
}

QByteArray EscPosBuilder::packRows(const QImage& source)
{
    const QImage image = source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32
        ? source
        : source.convertToFormat(QImage::Format_ARGB32);
    const int widthBytes = (image.width() + 7) / 8;
    QByteArray bytes(widthBytes * image.height(), '\0');
    for (int row = 0; row < image.height(); ++row) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        char* out = bytes.data() + row * widthBytes;
        for (int x = 0; x < image.width(); ++x)
            if (isDot(pixels[x]))
                out[x / 8] = char(uchar(out[x / 8]) | (0x80 >> (x % 8)));
    }
    return bytes;
}
