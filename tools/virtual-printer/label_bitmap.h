#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>

// Pictures of the bitmaps that label languages carry: rows of bytes from the top, the leftmost
// dot in bit 7, a 1 bit printing a dot.
class LabelBitmap {
public:
    // The rows as a 1-bit image, widthBytes × 8 dots wide. Missing bytes are paper.
    static QImage fromRows(const QByteArray& rows, int widthBytes, int height);
    struct Placed {
        QImage bitmap;
        QPoint at;
    };
    // A label of width × height dots (each at least 1) with each bitmap drawn where it was
    // placed; parts outside the label are cut off, as on paper.
    static QImage onLabel(const QList<Placed>& bitmaps, int width, int height);
};
