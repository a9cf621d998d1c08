/*
 * Walks a TSPL job once from front to back, reading text lines and stepping over the raw rows
 * inside BITMAP commands. Size, reference point and placed bitmaps are held as state between
 * commands; PRINT turns that state into a label through LabelBitmap::print. Commands that draw
 * nothing are still listed in decoded.commands for the summary.
 */
#include "tspl_decoder.h"

#include "job_text.h"
#include "label_bitmap.h"

#include <QList>
#include <QRegularExpression>
#include <climits>
#include <cmath>

namespace {
using Json = nlohmann::ordered_json;

// The next line from pos, without its CR LF; pos moves past the line end.
QByteArray readLine(const QByteArray& job, qsizetype& pos)
{
    qsizetype end = job.indexOf('\n', pos);
    if (end < 0)
        end = job.size();
    QByteArray line = job.mid(pos, end - pos);
    // Without a line feed this is job.size() + 1, which still ends the caller's loop.
    pos = end + 1;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// "50 mm" or "50" (millimetres) or "400 dot" to dots, unbounded (the caller bounds it).
double toDots(const QByteArray& text)
{
    const QByteArray t = text.trimmed();
    const double value = t.split(' ').value(0).toDouble();
    // Eight dots per millimetre: "50 mm" gives 400, "50.8" gives 406, and "400 dot" stays 400.
    // Text that is no number gives 0.
    return t.endsWith("dot") ? value : std::round(value * 8);
}
} // namespace

bool TsplDecoder::accepts(const QByteArray& job) const
{
    return job.startsWith("SIZE ") || job.startsWith("CLS\r\n") || job.startsWith("CLS\n");
}

DecodedJob TsplDecoder::decode(const QByteArray& job) const
{
    DecodedJob decoded;
    decoded.language = language();
    decoded.byteCount = job.size();

    int labelWidth = 0;
    int labelHeight = 0;
    int referenceX = 0;
    int referenceY = 0;
    QList<LabelBitmap::Placed> placed;

    qsizetype pos = 0;
    while (pos < job.size()) {
        // BITMAP is tested before a line is read, because its rows are binary and may hold line
        // feed bytes.
        if (job.mid(pos, 7) == "BITMAP ") {
            // BITMAP x,y,widthBytes,height,mode, followed at once by the raw rows.
            static const QRegularExpression header(QStringLiteral("^BITMAP (-?\\d+),(-?\\d+),(\\d+),(\\d+),(\\d+),"));
            // Latin-1 maps each byte to one character, so the matched length can be added to pos
            // as a byte count.
            const auto m = header.match(QString::fromLatin1(job.mid(pos, 64)));
            if (!m.hasMatch()) {
                decoded.commands.push_back({{"command", "BITMAP"}, {"error", "bad header"}});
                readLine(job, pos);
                continue;
            }
            const int x = m.captured(1).toInt(), y = m.captured(2).toInt();
            const int widthBytes = m.captured(3).toInt(), height = m.captured(4).toInt();
            const qsizetype length = qsizetype(widthBytes) * height;
            pos += m.capturedLength(0);
            decoded.commands.push_back({{"command", "BITMAP"},
                                        {"x", x},
                                        {"y", y},
                                        {"widthBytes", widthBytes},
                                        {"height", height},
                                        {"mode", m.captured(5).toInt()}});
            // With fewer bytes left than the header claims, decoding stops and this bitmap is not
            // placed; labels printed earlier stay in the job.
            if (pos + length > job.size()) {
                decoded.truncated = true;
                break;
            }
            placed.append({LabelBitmap::fromRows(job.mid(pos, length), widthBytes, height), QPoint(x, y)});
            pos += length;
            continue;
        }
        const QByteArray line = readLine(job, pos);
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype space = line.indexOf(' ');
        const QByteArray name = space < 0 ? line : line.left(space);
        const QByteArray args = space < 0 ? QByteArray() : line.mid(space + 1);
        Json entry = {{"command", JobText::escaped(name)}};
        if (!args.isEmpty())
            entry["args"] = JobText::escaped(args);
        decoded.commands.push_back(entry);
        if (name == "SIZE") {
            const QList<QByteArray> parts = args.split(',');
            // A missing or unreadable number becomes 0, which PRINT takes as not set: "SIZE 50 mm"
            // alone fixes the width at 400 dots and leaves the height to the bitmaps.
            labelWidth =
                LabelBitmap::bounded(decoded, "SIZE", "width", toDots(parts.value(0)), 0, LabelBitmap::maxWidth);
            labelHeight =
                LabelBitmap::bounded(decoded, "SIZE", "length", toDots(parts.value(1)), 0, LabelBitmap::maxLength);
        } else if (name == "REFERENCE") {
            const QList<QByteArray> parts = args.split(',');
            referenceX = parts.value(0).trimmed().toInt();
            referenceY = parts.value(1).trimmed().toInt();
        } else if (name == "CLS") {
            // Only CLS empties the list, so a second PRINT without it draws the same bitmaps
            // again.
            placed.clear();
        } else if (name == "PRINT") {
            const int copies = LabelBitmap::bounded(
                decoded, "PRINT", "copies", args.split(',').value(0).trimmed().toDouble(), 1, LabelBitmap::maxCopies);
            // Without a SIZE line the label is as large as what was placed on it.
            qint64 width = labelWidth, height = labelHeight;
            // The offset goes into a copy, so placed keeps its own positions and a later PRINT
            // does not shift them twice.
            QList<LabelBitmap::Placed> shifted;
            for (const auto& p : placed) {
                if (labelWidth <= 0)
                    width = std::max<qint64>(width, qint64(p.at.x()) + p.bitmap.width());
                if (labelHeight <= 0)
                    height = std::max<qint64>(height, qint64(p.at.y()) + p.bitmap.height());
                shifted.append({p.bitmap, p.at + QPoint(referenceX, referenceY)});
            }
            // Position plus size can exceed int, so the sums are 64-bit and cut to INT_MAX before
            // the cast; print then applies the label limits.
            LabelBitmap::print(decoded, "PRINT", shifted, int(std::min<qint64>(width, INT_MAX)),
                               int(std::min<qint64>(height, INT_MAX)), copies);
        }
    }
    return decoded;
}
