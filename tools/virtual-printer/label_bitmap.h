#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <string>

struct DecodedJob;

// Pictures of the bitmaps that label languages carry: rows of bytes from the top, the leftmost
// dot in bit 7, a 1 bit printing a dot.
class LabelBitmap {
public:
    // What a real label printer accepts: copies as its counters allow, a label no wider than the
    // widest common head (168 mm at 203 dpi) and no longer than about a metre; beyond that it
    // refuses. We clamp, note it in the job, and draw a bounded number of labels per job.
    static constexpr int maxCopies = 999;
    static constexpr int maxWidth = 1344;
    static constexpr int maxLength = 8000;
    static constexpr int maxLabelsPerJob = 100;

    // asked, limited to [low, high]; a value above high is noted in the job's limits.
    static int bounded(DecodedJob& job, const std::string& command, const char* field, double asked, int low, int high);

    // The rows as a 1-bit image, widthBytes × 8 dots wide. Missing bytes are paper; what lies
    // beyond the widest and longest label is cut off.
    static QImage fromRows(const QByteArray& rows, int widthBytes, int height);
    struct Placed {
        QImage bitmap;
        QPoint at;
    };
    // A label of width × height dots (each at least 1) with each bitmap drawn where it was
    // placed; parts outside the label are cut off, as on paper.
    static QImage onLabel(const QList<Placed>& bitmaps, int width, int height);
    // Prints one label of the job: width × height dots (each clamped to the limits and noted),
    // drawn once with its copies; beyond maxLabelsPerJob labels it is only noted.
    static void print(DecodedJob& job, const std::string& command, const QList<Placed>& bitmaps, int width, int height,
                      int copies);
};
