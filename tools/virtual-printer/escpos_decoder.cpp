/*
 * Turns an ESC/POS byte stream into a list of commands and a list of paper blocks. Reader keeps
 * one position in the job; its loop picks a handler by the opening byte, and the handler checks
 * with need() that its bytes are there, records the command and moves the position on. Printable
 * bytes gather in a pending line, which becomes a text block when a feed, a command that must come
 * after it on paper, or the end of the job closes it. Alignment and bold last from command to
 * command within one job.
 */
#include "escpos_decoder.h"

#include "job_text.h"

#include <QStringDecoder>

namespace {
using Json = nlohmann::ordered_json;

QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')).toUpper(); }

// Reads one job front to back. Each handler consumes its command's bytes; when a command runs
// past the end of the job, the job is marked truncated and reading stops.
class Reader {
public:
    Reader(const QByteArray& bytes, DecodedJob& job) : m_bytes(bytes), m_job(job) { }

    void run()
    {
        while (m_pos < m_bytes.size() && !m_job.truncated) {
            const uchar b = byte(m_pos);
            switch (b) {
            case 0x1B: esc(); break;
            case 0x1D: gs(); break;
            case 0x1C: fs(); break;
            case 0x10: dle(); break;
            case 0x0A:
                ++m_pos;
                lineFeed();
                break;
            case 0x0C:
                ++m_pos;
                endLine();
                break;
            case 0x09:
                ++m_pos;
                m_line.append("    ");
                break;
            default:
                ++m_pos;
                // Other control bytes are dropped, so the CR of a CR LF pair leaves no mark in the
                // text; bytes from 0x80 up are kept for decodeText().
                if (b >= 0x20)
                    m_line.append(char(b));
                break;
            }
        }
        // Text without a closing line feed still reaches the paper, also when the job was cut
        // short after it.
        endLine();
    }

private:
    // Plain char may be signed, which would turn 0x9C into a negative number and spoil the length
    // sums.
    uchar byte(qsizetype at) const { return uchar(m_bytes.at(at)); }

    // True when n bytes from the current position exist; otherwise marks the job truncated.
    bool need(qsizetype n)
    {
        if (m_pos + n <= m_bytes.size())
            return true;
        m_job.truncated = true;
        // The hex is taken before m_pos moves to the end. A caller must return at once on false,
        // as its bytes are not there.
        m_job.commands.push_back({{"command", "truncated"}, {"hex", hex(m_bytes.mid(m_pos)).toStdString()}});
        m_pos = m_bytes.size();
        return false;
    }

    void command(const char* name, Json details = Json::object())
    {
        Json entry = {{"command", name}};
        for (auto& [key, value] : details.items())
            entry[key] = value;
        m_job.commands.push_back(std::move(entry));
    }

    // Consumes a fixed-length command with `args` parameter bytes after its two opening bytes.
    void fixed(const char* name, int args)
    {
        if (!need(2 + args))
            return;
        Json details = Json::object();
        if (args > 0)
            details["args"] = hex(m_bytes.mid(m_pos + 2, args)).toStdString();
        m_pos += 2 + args;
        command(name, details);
    }

    // Callers pass 2, the opening bytes, since the real length is not known; parameter bytes that
    // follow are then read as ordinary job bytes.
    void unknown(int length)
    {
        if (!need(length))
            return;
        command("unknown", {{"hex", hex(m_bytes.mid(m_pos, length)).toStdString()}});
        m_pos += length;
    }

    QString decodeText(const QByteArray& raw) const
    {
        // Stateless decoding also reports a sequence cut off at the end as an error. The whole
        // line then falls back to Latin-1, which has a character for each byte.
        auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(raw);
        return utf8.hasError() ? QString::fromLatin1(raw) : text;
    }

    // Does nothing without pending text, so handlers can call it freely before anything that must
    // follow the text on paper. The block takes the alignment and bold in force at this moment,
    // for the whole line.
    void endLine()
    {
        if (m_line.isEmpty())
            return;
        const QString text = decodeText(m_line);
        command("text", {{"text", text.toStdString()}});
        JobBlock block;
        block.kind = JobBlock::textLine;
        block.text = text;
        block.alignment = m_align;
        block.bold = m_bold;
        m_job.blocks.append(block);
        m_line.clear();
    }

    // A text block already takes up a line's height, so only a feed with no pending text adds
    // blank space.
    void lineFeed()
    {
        if (!m_line.isEmpty()) {
            endLine();
            return;
        }
        command("LF");
        blank(EscPosDecoder::lineHeight);
    }

    void blank(int dots)
    {
        JobBlock block;
        block.kind = JobBlock::blankSpace;
        block.height = dots;
        m_job.blocks.append(block);
    }

    void note(const QString& text)
    {
        JobBlock block;
        block.kind = JobBlock::note;
        block.text = text;
        m_job.blocks.append(block);
    }

    void esc()
    {
        if (!need(2))
            return;
        const uchar c = byte(m_pos + 1);
        // Styles apply to the line being set; these end it first.
        if (c == '@' || c == 'a' || c == 'd' || c == 'J' || c == 'p' || c == '*')
            endLine();
        switch (c) {
        case '@':
            m_pos += 2;
            m_align = 0;
            m_bold = false;
            command("ESC @");
            break;
        case 'a':
            if (!need(3))
                return;
            // Both the numbers 0 to 2 and the digits '0' to '2' work: '1' is 49, and 49 % 48 gives
            // 1. Other remainders, such as 5, are clamped to 2.
            m_align = std::clamp(byte(m_pos + 2) % 48, 0, 2);
            command("ESC a", {{"align", m_align}});
            m_pos += 3;
            break;
        case 'd':
            if (!need(3))
                return;
            command("ESC d", {{"lines", byte(m_pos + 2)}});
            blank(byte(m_pos + 2) * EscPosDecoder::lineHeight);
            m_pos += 3;
            break;
        case 'J':
            if (!need(3))
                return;
            command("ESC J", {{"dots", byte(m_pos + 2)}});
            blank(byte(m_pos + 2));
            m_pos += 3;
            break;
        case 'E':
            if (!need(3))
                return;
            // Only the lowest bit counts, so 1 and the digit '1' (49) switch bold on, 0 and '0'
            // (48) off.
            m_bold = byte(m_pos + 2) & 1;
            command("ESC E", {{"bold", m_bold}});
            m_pos += 3;
            break;
        case 'p': {
            if (!need(5))
                return;
            // The lowest bit picks the connector pin: 0 or '0' gives pin 2, 1 or '1' gives pin 5.
            const int pin = byte(m_pos + 2) & 1;
            command("ESC p", {{"pin", pin == 0 ? 2 : 5}, {"on", byte(m_pos + 3)}, {"off", byte(m_pos + 4)}});
            note(QStringLiteral("[drawer pulse, pin %1]").arg(pin == 0 ? 2 : 5));
            ++m_job.drawerPulses;
            m_pos += 5;
            break;
        }
        case '*': { // bit image: m nL nH, then columns of 1 or 3 bytes
            if (!need(5))
                return;
            const int m = byte(m_pos + 2);
            // The count is low byte first: 64 and 1 mean 64 + 256 = 320 columns. In mode 33 each
            // takes 3 bytes, so 960 data bytes follow.
            const int columns = byte(m_pos + 3) | (byte(m_pos + 4) << 8);
            const int length = columns * (m == 0 || m == 1 ? 1 : 3);
            if (!need(5 + length))
                return;
            command("ESC *", {{"mode", m}, {"columns", columns}});
            m_pos += 5 + length;
            break;
        }
        case '$':
        case '\\': fixed(c == '$' ? "ESC $" : "ESC \\", 2); break;
        case 'c': fixed("ESC c", 2); break;
        case 'D': { // tab stops up to NUL
            const qsizetype end = m_bytes.indexOf('\0', m_pos + 2);
            if (end < 0) {
                // Asking for one byte more than is left always fails, which marks the job
                // truncated and moves to its end.
                need(m_bytes.size() - m_pos + 1);
                return;
            }
            command("ESC D");
            m_pos = end + 1;
            break;
        }
        case 'B': fixed("ESC B", 2); break;
        case '2': fixed("ESC 2", 0); break;
        case '!':
        case '-':
        case '3':
        case 'G':
        case 'M':
        case 'R':
        case 'V':
        case 'r':
        case 't':
        case '{':
        case ' ':
        case 'U':
        case 'e':
        case 'S':
        case 'T':
        case 'L':
        case 'i':
        case 'm': {
            const bool noArg = c == 'S' || c == 'L' || c == 'i' || c == 'm';
            const char name[] = {'E', 'S', 'C', ' ', char(c), '\0'};
            fixed(name, noArg ? 0 : 1);
            break;
        }
        default: unknown(2); break;
        }
    }

    void gs()
    {
        if (!need(2))
            return;
        const uchar c = byte(m_pos + 1);
        // Pending text is closed first, so its block stands ahead of the picture, cut or barcode
        // that follows it.
        if (c == 'v' || c == 'V' || c == 'k' || c == '(')
            endLine();
        switch (c) {
        case 'v': raster(); break;
        case 'V': {
            if (!need(3))
                return;
            const int m = byte(m_pos + 2);
            // These modes carry a feed byte after m, making the command 4 bytes long instead of 3;
            // taking the wrong length would leave that byte to be read as text or as a command.
            const bool withFeed = m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104;
            if (withFeed && !need(4))
                return;
            command("GS V", {{"mode", m}});
            ++m_job.cuts;
            JobBlock block;
            block.kind = JobBlock::cutMark;
            m_job.blocks.append(block);
            m_pos += withFeed ? 4 : 3;
            break;
        }
        case '(': { // GS ( fn pL pH data
            if (!need(5))
                return;
            // Five bytes must exist before the length can be read, then the data it announces; 3
            // and 0 mean 8 bytes in all.
            const int length = byte(m_pos + 3) | (byte(m_pos + 4) << 8);
            if (!need(5 + length))
                return;
            // The function byte names the command; one that is no text is written as \xHH, so the
            // summary stays JSON.
            const std::string name = "GS ( " + JobText::escaped(m_bytes.mid(m_pos + 2, 1));
            command(name.c_str(), {{"length", length}});
            m_pos += 5 + length;
            break;
        }
        case 'k': { // barcode: m 0-6 data up to NUL; m 65-73 n data
            if (!need(3))
                return;
            const int m = byte(m_pos + 2);
            if (m <= 6) {
                const qsizetype end = m_bytes.indexOf('\0', m_pos + 3);
                if (end < 0) {
                    need(m_bytes.size() - m_pos + 1);
                    return;
                }
                command("GS k", {{"type", m}});
                m_pos = end + 1;
            } else {
                if (!need(4))
                    return;
                const int n = byte(m_pos + 3);
                if (!need(4 + n))
                    return;
                command("GS k", {{"type", m}, {"data", JobText::escaped(m_bytes.mid(m_pos + 4, n))}});
                note(QStringLiteral("[barcode %1]").arg(QString::fromLatin1(m_bytes.mid(m_pos + 4, n))));
                m_pos += 4 + n;
            }
            break;
        }
        case 'L':
        case 'W':
        case 'P': fixed(c == 'L' ? "GS L" : c == 'W' ? "GS W" : "GS P", 2); break;
        case '!':
        case 'B':
        case 'H':
        case 'h':
        case 'w':
        case 'f':
        case 'b':
        case 'a':
        case 'r':
        case 'I': {
            const char name[] = {'G', 'S', ' ', char(c), '\0'};
            fixed(name, 1);
            break;
        }
        default: unknown(2); break;
        }
    }

    // GS v 0 m xL xH yL yH, then yH·256+yL rows of xH·256+xL bytes, leftmost dot in the high bit.
    void raster()
    {
        if (!need(8))
            return;
        const int mode = byte(m_pos + 3);
        const int widthBytes = byte(m_pos + 4) | (byte(m_pos + 5) << 8);
        const int height = byte(m_pos + 6) | (byte(m_pos + 7) << 8);
        // Both factors can reach 65535 and their product would overflow int, so one is widened
        // first.
        const qsizetype length = qsizetype(widthBytes) * height;
        if (!need(8 + length))
            return;
        if (length == 0) { // no dots: nothing reaches the paper
            command("GS v 0", {{"mode", mode}, {"width", widthBytes * 8}, {"height", height}});
            m_pos += 8;
            return;
        }
        QImage picture(widthBytes * 8, height, QImage::Format_Mono);
        // Format_Mono stores a colour index per dot: a 1 bit, a printed dot, shows black and a 0
        // bit white.
        picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        const char* data = m_bytes.constData() + m_pos + 8;
        // QImage pads each scan line to a multiple of 4 bytes, so rows are copied one by one: 9
        // job bytes go into a 12-byte line.
        for (int row = 0; row < height; ++row)
            memcpy(picture.scanLine(row), data + qsizetype(row) * widthBytes, widthBytes);
        command("GS v 0", {{"mode", mode}, {"width", widthBytes * 8}, {"height", height}});
        JobBlock block;
        block.kind = JobBlock::image;
        block.picture = picture;
        block.alignment = m_align;
        m_job.blocks.append(block);
        m_pos += 8 + length;
    }

    // None of these closes the pending line, so text before and after them ends up in one block.
    void fs()
    {
        if (!need(2))
            return;
        const uchar c = byte(m_pos + 1);
        switch (c) {
        case '.': fixed("FS .", 0); break;
        case '&': fixed("FS &", 0); break;
        case '!':
        case 'C':
        case '-':
        case 'W': {
            const char name[] = {'F', 'S', ' ', char(c), '\0'};
            fixed(name, 1);
            break;
        }
        case 'S':
        case 'p': fixed(c == 'S' ? "FS S" : "FS p", 2); break;
        default: unknown(2); break;
        }
    }

    // Unlike ESC p, a pulse asked for here does not close the pending line, so its note comes
    // ahead of text still being collected.
    void dle()
    {
        if (!need(2))
            return;
        const uchar c = byte(m_pos + 1);
        if (c == 0x14) {
            if (!need(3))
                return;
            // The third byte selects the function; function 1 is the pulse, with a pin and a time
            // after it. Others are taken as the same 5 bytes and only listed.
            const int fn = byte(m_pos + 2);
            if (fn == 1) {
                if (!need(5))
                    return;
                const int pin = byte(m_pos + 3) & 1;
                command("DLE DC4", {{"function", 1}, {"pin", pin == 0 ? 2 : 5}, {"time", byte(m_pos + 4)}});
                note(QStringLiteral("[drawer pulse, pin %1]").arg(pin == 0 ? 2 : 5));
                ++m_job.drawerPulses;
                m_pos += 5;
            } else {
                fixed("DLE DC4", 3);
            }
        } else if (c == 0x04 || c == 0x05) {
            fixed(c == 0x04 ? "DLE EOT" : "DLE ENQ", 1);
        } else {
            unknown(2);
        }
    }

    const QByteArray& m_bytes;
    DecodedJob& m_job;
    qsizetype m_pos = 0;
    // Raw bytes, decoded only when the line ends, so that a multi-byte character is decoded whole.
    QByteArray m_line;
    int m_align = 0;
    bool m_bold = false;
};
} // namespace

DecodedJob EscPosDecoder::decode(const QByteArray& job) const
{
    DecodedJob decoded;
    decoded.language = language();
    decoded.byteCount = job.size();
    // A fresh Reader per job starts left-aligned and not bold, so no style carries over from the
    // job before.
    Reader(job, decoded).run();
    return decoded;
}
