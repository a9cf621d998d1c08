/*
 * Walks an EPL job with one position that switches between binary and text: a GW header is
 * followed by raw rows taken by their length, while anything else is read as a line. Bitmaps
 * gather in a list, which N empties and each P line prints as one label. Rows must be taken by
 * length because their bytes may contain line ends.
 */
#include "epl_decoder.h"

#include "job_text.h"
#include "label_bitmap.h"

#include <QList>
#include <QRegularExpression>
#include <climits>

namespace {
using Json = nlohmann::ordered_json;

QByteArray readLine(const QByteArray& job, qsizetype& pos)
{
    // The last line may lack its line end; pos then goes one past the job's size, which the
    // caller's loop condition takes as the end.
    qsizetype end = job.indexOf('\n', pos);
    if (end < 0)
        end = job.size();
    QByteArray line = job.mid(pos, end - pos);
    pos = end + 1;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}
} // namespace

bool EplDecoder::accepts(const QByteArray& job) const
{
    return job.startsWith("\r\nN\r\n") || job.startsWith("\nN\n") || job.startsWith("N\r\n") || job.startsWith("N\n");
}

DecodedJob EplDecoder::decode(const QByteArray& job) const
{
    DecodedJob decoded;
    decoded.language = language();
    decoded.byteCount = job.size();
    QList<LabelBitmap::Placed> placed;

    qsizetype pos = 0;
    while (pos < job.size()) {
        if (job.mid(pos, 2) == "GW") {
            // GWx,y,widthBytes,height, followed at once by the raw rows.
            static const QRegularExpression header(QStringLiteral("^GW(-?\\d+),(-?\\d+),(\\d+),(\\d+),"));
            // Latin-1 turns each byte into one character, so the match length further down is also
            // the number of bytes to skip.
            const auto m = header.match(QString::fromLatin1(job.mid(pos, 48)));
            if (!m.hasMatch()) {
                decoded.commands.push_back({{"command", "GW"}, {"error", "bad header"}});
                readLine(job, pos);
                continue;
            }
            const int x = m.captured(1).toInt(), y = m.captured(2).toInt();
            const int widthBytes = m.captured(3).toInt(), height = m.captured(4).toInt();
            const qsizetype length = qsizetype(widthBytes) * height;
            pos += m.capturedLength(0);
            decoded.commands.push_back(
                {{"command", "GW"}, {"x", x}, {"y", y}, {"widthBytes", widthBytes}, {"height", height}});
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
        decoded.commands.push_back(
            {{"command", JobText::escaped(line.left(1))}, {"args", JobText::escaped(line.mid(1))}});
        if (line == "N") {
            placed.clear();
        } else if (line.startsWith('P')) {
            // A bare P gives an empty count, which converts to 0 and so falls below the lower
            // bound of 1.
            const int copies =
                LabelBitmap::bounded(decoded, "P", "copies", line.mid(1).split(',').value(0).trimmed().toDouble(), 1,
                                     LabelBitmap::maxCopies);
            qint64 width = 0, height = 0;
            for (const auto& p : placed) {
                // The page is made just large enough for the bitmaps: one 80 dots wide at x 16
                // needs 96, and at x -16 it counts as 80.
                width = std::max<qint64>(width, std::max(0, p.at.x()) + qint64(p.bitmap.width()));
                height = std::max<qint64>(height, std::max(0, p.at.y()) + qint64(p.bitmap.height()));
            }
            LabelBitmap::print(decoded, "P", placed, int(std::min<qint64>(width, INT_MAX)),
                               int(std::min<qint64>(height, INT_MAX)), copies);
        }
    }
    return decoded;
}
