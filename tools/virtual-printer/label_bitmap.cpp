#include "label_bitmap.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

QImage LabelBitmap::fromRows(const QByteArray& rows, int widthBytes, int height)
{
    if (widthBytes <= 0 || height <= 0)
        return {};
    QImage image(widthBytes * 8, height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int row = 0; row < height; ++row) {
        const qsizetype at = qsizetype(row) * widthBytes;
        if (at >= rows.size())
            break;
        const qsizetype n = std::min<qsizetype>(widthBytes, rows.size() - at);
        memcpy(image.scanLine(row), rows.constData() + at, size_t(n));
    }
    return image;
}

QImage LabelBitmap::onLabel(const QList<Placed>& bitmaps, int width, int height)
{
    QImage label(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    label.fill(Qt::white);
    QPainter painter(&label);
    for (const Placed& p : bitmaps)
        if (!p.bitmap.isNull())
            painter.drawImage(p.at, p.bitmap);
    painter.end();
    return label.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}
