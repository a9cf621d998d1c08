/*
 * Turns packed dot rows into images and composes them into the labels of a decoded job. The
 * decoders call fromRows for each bitmap and keep the results with their positions; print then
 * bounds the size, paints them through onLabel and appends the blocks to the job. Values that
 * bounded cuts to an upper limit are recorded in job.limits.
 */
#include "label_bitmap.h"

#include "decoded_job.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

QImage LabelBitmap::fromRows(const QByteArray& rows, int widthBytes, int height)
{
    if (widthBytes <= 0 || height <= 0)
        return {};
    // Only the copy is narrowed; the source stride stays widthBytes. At 200 bytes per row, 168 are
    // copied, yet row 1 still starts at byte 200.
    const int drawnBytes = std::min(widthBytes, maxWidth / 8);
    const int drawnRows = std::min(height, maxLength);
    QImage image(drawnBytes * 8, drawnRows, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int row = 0; row < drawnRows; ++row) {
        const qsizetype at = qsizetype(row) * widthBytes;
        if (at >= rows.size())
            break;
        // The last row may arrive in part: its missing bytes keep the white of fill(0).
        const qsizetype n = std::min<qsizetype>(drawnBytes, rows.size() - at);
        memcpy(image.scanLine(row), rows.constData() + at, size_t(n));
    }
    return image;
}

QImage LabelBitmap::onLabel(const QList<Placed>& bitmaps, int width, int height)
{
    // print can pass 0, which would give a null image that cannot be painted on, hence the lower
    // bound of 1.
    QImage label(std::clamp(width, 1, maxWidth), std::clamp(height, 1, maxLength), QImage::Format_RGB32);
    label.fill(Qt::white);
    QPainter painter(&label);
    for (const Placed& p : bitmaps)
        if (!p.bitmap.isNull())
            painter.drawImage(p.at, p.bitmap);
    painter.end();
    return label.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

int LabelBitmap::bounded(DecodedJob& job, const std::string& command, const char* field, double asked, int low,
                         int high)
{
    if (!(asked >= low)) // also NaN
        return low;
    if (asked <= high)
        return int(asked);
    job.limits.push_back({{"command", command}, {"field", field}, {"asked", asked}, {"used", high}});
    return high;
}

void LabelBitmap::print(DecodedJob& job, const std::string& command, const QList<Placed>& bitmaps, int width,
                        int height, int copies)
{
    width = bounded(job, command, "width", width, 0, maxWidth);
    height = bounded(job, command, "length", height, 0, maxLength);
    // The count goes on past the limit, so job.labels is the number asked for; label 101 and later
    // add no block.
    if (++job.labels > maxLabelsPerJob) {
        if (job.labels == maxLabelsPerJob + 1)
            job.limits.push_back(
                {{"command", command}, {"field", "labels"}, {"asked", job.labels}, {"used", maxLabelsPerJob}});
        else
            job.limits.back()["asked"] = job.labels;
        return;
    }
    JobBlock block;
    block.kind = JobBlock::image;
    block.picture = onLabel(bitmaps, width, height);
    block.copies = copies;
    job.blocks.append(block);
    if (copies > 1) {
        JobBlock note;
        note.kind = JobBlock::note;
        note.text = QStringLiteral("× %1 copies").arg(copies);
        job.blocks.append(note);
    }
}
