/*
 * Decodes a ZPL job by jumping from one ^ to the next, taking two characters as the command and
 * the rest as its arguments. ^XA resets the state, ^LH, ^FO and ^PQ change it, ^GF adds a bitmap
 * at the current position, and ^XZ measures what was placed and prints the label. Commands are
 * listed in decoded.commands in the order they came, drawn or not.
 */
#include "zpl_decoder.h"

#include "job_text.h"
#include "label_bitmap.h"

#include <QList>
#include <climits>

namespace {
using Json = nlohmann::ordered_json;

// Text that is no number counts as 0; callers read the list with value(), so a missing argument is
// 0 too.
QList<int> numbers(const QByteArray& args)
{
    QList<int> out;
    for (const QByteArray& part : args.split(','))
        out.append(part.trimmed().toInt());
    return out;
}
} // namespace

bool ZplDecoder::accepts(const QByteArray& job) const { return job.trimmed().startsWith("^XA"); }

DecodedJob ZplDecoder::decode(const QByteArray& job) const
{
    DecodedJob decoded;
    decoded.language = language();
    decoded.byteCount = job.size();

    QPoint home;
    QPoint origin;
    QList<LabelBitmap::Placed> placed;
    int copies = 1;
    bool open = false;

    qsizetype pos = job.indexOf('^');
    while (pos >= 0 && pos < job.size()) {
        const QByteArray name = job.mid(pos + 1, 2).toUpper();
        qsizetype next = job.indexOf('^', pos + 1);
        const qsizetype argsEnd = next < 0 ? job.size() : next;
        QByteArray args = job.mid(pos + 3, argsEnd - pos - 3).trimmed();

        if (name == "GF") {
            // ^GFA,total,total,bytesPerRow,<hex>: the data runs to the next ^ (rows may be split
            // by line breaks).
            const QList<QByteArray> parts = args.split(',');
            const int total = parts.value(1).trimmed().toInt();
            const int widthBytes = parts.value(3).trimmed().toInt();
            QByteArray hex;
            // The split on commas also cuts the data wherever it holds one, so the parts from the
            // fifth on are joined again.
            for (qsizetype i = 4; i < parts.size(); ++i)
                hex += parts[i];
            hex = hex.simplified().replace(' ', "");
            const QByteArray rows = QByteArray::fromHex(hex);
            // A count beyond the data sent draws only the rows that came: the rest is paper anyway.
            const qint64 claimedRows = widthBytes > 0 ? total / widthBytes : 0;
            // Rounded up so that a partly sent last row is drawn: 800 bytes at 10 per row claim 80
            // rows, but if 245 bytes came, (245 + 9) / 10 = 25 are drawn.
            const int drawnRows =
                int(std::min<qint64>(claimedRows, widthBytes > 0 ? (rows.size() + widthBytes - 1) / widthBytes : 0));
            decoded.commands.push_back({{"command", "^GF"},
                                        {"format", JobText::escaped(parts.value(0))},
                                        {"bytes", total},
                                        {"widthBytes", widthBytes},
                                        {"height", claimedRows}});
            if (rows.size() < total)
                decoded.truncated = true;
            // The position is fixed here, so a later ^LH or ^FO moves only later graphics: home
            // 10,20 and origin 30,40 give 40,60.
            placed.append({LabelBitmap::fromRows(rows, widthBytes, drawnRows), home + origin});
        } else {
            Json entry = {{"command", JobText::escaped("^" + name)}};
            if (!args.isEmpty())
                entry["args"] = JobText::escaped(args);
            decoded.commands.push_back(entry);
            if (name == "XA") {
                open = true;
                placed.clear();
                home = origin = QPoint();
                copies = 1;
            } else if (name == "LH") {
                const QList<int> n = numbers(args);
                home = QPoint(n.value(0), n.value(1));
            } else if (name == "FO") {
                const QList<int> n = numbers(args);
                origin = QPoint(n.value(0), n.value(1));
            } else if (name == "PQ") {
                copies = LabelBitmap::bounded(decoded, "^PQ", "copies", args.split(',').value(0).trimmed().toDouble(),
                                              1, LabelBitmap::maxCopies);
            } else if (name == "XZ" && open) {
                // Another ^XZ without a new ^XA then prints nothing.
                open = false;
                qint64 width = 0, height = 0;
                // No label size is read from the job, so the label reaches to the farthest bitmap
                // edge: 400 dots wide at x 40 makes 440.
                for (const auto& p : placed) {
                    width = std::max<qint64>(width, qint64(p.at.x()) + p.bitmap.width());
                    height = std::max<qint64>(height, qint64(p.at.y()) + p.bitmap.height());
                }
                LabelBitmap::print(decoded, "^XZ", placed, int(std::min<qint64>(width, INT_MAX)),
                                   int(std::min<qint64>(height, INT_MAX)), copies);
            }
        }
        // After the last command next is -1, which ends the loop.
        pos = next;
    }
    if (open)
        decoded.truncated = true; // no ^XZ: the printer would still be waiting
    return decoded;
}
