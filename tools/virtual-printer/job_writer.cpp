/*
 * Draws a decoded job as a picture of the paper and describes it as JSON, then saves both under
 * one numbered name. write() drives the rest: picture() stacks the blocks from top to bottom on a
 * page sized by pageSize(), and summary() reports that same size beside the job's commands and
 * counters. blockHeight() serves both the sizing and the drawing, so the two agree on where each
 * block lies.
 */
#include "job_writer.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>

namespace {
// Page width in dots when the job has no image to set it.
constexpr int kDefaultWidth = 576;
constexpr int kTextLine = 30;
constexpr int kNoteLine = 24;
constexpr int kCutBand = 24;

// A new kind of block needs its height here, or it gets 0 and the next block is drawn over it.
int blockHeight(const JobBlock& block)
{
    switch (block.kind) {
    case JobBlock::image: return block.picture.height();
    case JobBlock::textLine: return kTextLine;
    case JobBlock::blankSpace: return block.height;
    case JobBlock::cutMark: return kCutBand;
    case JobBlock::note: return kNoteLine;
    }
    return 0;
}

QFont monospace(int pixels, bool bold)
{
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::TypeWriter);
    // Sizes are in pixels, not points, so the text fits its fixed line height whatever the
    // screen's resolution.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Example: a picture 384 wide on a page of 576 starts at 96 when centred and at 192 when set
// right.
int alignedX(int width, int pageWidth, int alignment)
{
    if (alignment == 1)
        return (pageWidth - width) / 2;
    if (alignment == 2)
        return pageWidth - width;
    return 0;
}
} // namespace

// Pads to four digits: 7 gives job-0007, while 12345 keeps all its digits.
QString JobWriter::baseName(int number) { return QStringLiteral("job-%1").arg(number, 4, 10, QLatin1Char('0')); }

QSize JobWriter::pageSize(const DecodedJob& job)
{
    int width = 0;
    int height = 0;
    for (const JobBlock& block : job.blocks) {
        if (block.kind == JobBlock::image)
            width = std::max(width, block.picture.width());
        height += blockHeight(block);
    }
    // An empty job still gets a height of 1, as an image with no rows would be null and could not
    // be painted or saved.
    return {width == 0 ? kDefaultWidth : width, std::max(height, 1)};
}

QImage JobWriter::picture(const DecodedJob& job)
{
    const QSize size = pageSize(job);
    const int width = size.width();
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    int y = 0;
    for (const JobBlock& block : job.blocks) {
        const int h = blockHeight(block);
        switch (block.kind) {
        case JobBlock::image:
            painter.drawImage(alignedX(block.picture.width(), width, block.alignment), y, block.picture);
            break;
        case JobBlock::textLine:
            painter.setPen(Qt::black);
            painter.setFont(monospace(22, block.bold));
            painter.drawText(QRect(0, y, width, h),
                             Qt::AlignVCenter
                                 | (block.alignment == 1       ? Qt::AlignHCenter
                                        : block.alignment == 2 ? Qt::AlignRight
                                                               : Qt::AlignLeft),
                             block.text);
            break;
        case JobBlock::cutMark:
            painter.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
            painter.drawLine(0, y + h / 2, width, y + h / 2);
            painter.setFont(monospace(14, false));
            painter.drawText(QRect(0, y, width - 4, h), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("cut"));
            break;
        case JobBlock::note:
            painter.setPen(QColor(150, 150, 150));
            painter.setFont(monospace(16, false));
            painter.drawText(QRect(0, y, width, h), Qt::AlignCenter, block.text);
            break;
        case JobBlock::blankSpace: break;
        }
        y += h;
    }
    // Painting must end before the page is returned, since an image should not be moved or copied
    // out while a painter is active on it.
    painter.end();
    return page;
}

nlohmann::ordered_json JobWriter::summary(const DecodedJob& job, int number)
{
    using Json = nlohmann::ordered_json;
    Json images = Json::array();
    Json text = Json::array();
    for (const JobBlock& block : job.blocks) {
        if (block.kind == JobBlock::image) {
            Json image = {{"width", block.picture.width()}, {"height", block.picture.height()}};
            // Copies are drawn once, so the number is told here, and only when above 1.
            if (block.copies > 1)
                image["copies"] = block.copies;
            images.push_back(image);
        } else if (block.kind == JobBlock::textLine)
            text.push_back(block.text.toStdString());
    }
    const QSize page = pageSize(job);
    return Json{
        {"job", number},
        {"language", job.language.toStdString()},
        {"bytes", job.byteCount},
        {"truncated", job.truncated},
        {"limits", job.limits},
        {"commands", job.commands},
        {"images", images},
        {"cuts", job.cuts},
        {"drawerPulses", job.drawerPulses},
        {"text", text},
        {"png", (baseName(number) + QStringLiteral(".png")).toStdString()},
        {"pngWidth", page.width()},
        {"pngHeight", page.height()},
    };
}

bool JobWriter::write(const DecodedJob& job, const QString& directory, int number, QString* error)
{
    const QDir dir(directory);
    const QString base = dir.filePath(baseName(number));
    QSaveFile png(base + QStringLiteral(".png"));
    // QSaveFile replaces the target only at commit(), so a failed step leaves an earlier file of
    // that name as it was.
    if (!png.open(QIODevice::WriteOnly) || !picture(job).save(&png, "PNG") || !png.commit()) {
        if (error)
            *error = QStringLiteral("cannot write ") + png.fileName();
        return false;
    }
    // With the default handler dump() throws on invalid UTF-8; replace puts U+FFFD in its place,
    // so the summary is still written.
    const QByteArray json =
        QByteArray::fromStdString(
            summary(job, number).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
        + '\n';
    QSaveFile summaryFile(base + QStringLiteral(".json"));
    // When this step fails, the picture saved above stays on disk.
    if (!summaryFile.open(QIODevice::WriteOnly) || summaryFile.write(json) != json.size() || !summaryFile.commit()) {
        if (error)
            *error = QStringLiteral("cannot write ") + summaryFile.fileName();
        return false;
    }
    return true;
}
