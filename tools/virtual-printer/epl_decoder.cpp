#include "epl_decoder.h"

#include "label_bitmap.h"

#include <QList>
#include <QRegularExpression>

namespace {
using Json = nlohmann::ordered_json;

QByteArray readLine(const QByteArray& job, qsizetype& pos)
{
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
        decoded.commands.push_back({{"command", line.left(1).toStdString()}, {"args", line.mid(1).toStdString()}});
        if (line == "N") {
            placed.clear();
        } else if (line.startsWith('P')) {
            const int copies = std::max(1, line.mid(1).split(',').value(0).toInt());
            int width = 0, height = 0;
            for (const auto& p : placed) {
                width = std::max(width, std::max(0, p.at.x()) + p.bitmap.width());
                height = std::max(height, std::max(0, p.at.y()) + p.bitmap.height());
            }
            for (int copy = 0; copy < copies; ++copy) {
                JobBlock block;
                block.kind = JobBlock::image;
                block.picture = LabelBitmap::onLabel(placed, width, height);
                decoded.blocks.append(block);
            }
        }
    }
    return decoded;
}
