#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

// What the command builder needs to know about a printer model.
struct EscPosProfile {
    QString name;
    int dotsPerLine = 576;
    // Most of our printers boot in a double-byte (Chinese) text mode; FS . before a raster
    // image keeps them from reading the pixel bytes as characters.
    bool cancelKanjiBeforeRaster = true;
    bool hasCutter = true;
    int maxRasterRows = 200;

    static const EscPosProfile& defaultProfile();
    static const QList<EscPosProfile>& all();
    static std::optional<EscPosProfile> byName(const QString& name);
};

// Builds ESC/POS command bytes. Each call returns the bytes of one command for the caller to
// append to its job; the builder only remembers the alignment it last sent, so that a raster
// image sends ESC a once rather than before every strip. One builder per job.
class EscPosBuilder {
public:
    enum class Align { left = 0, center = 1, right = 2 };

    explicit EscPosBuilder(EscPosProfile profile = EscPosProfile::defaultProfile());
    const EscPosProfile& profile() const { return m_profile; }

    // ESC @ (1B 40). The printer returns to left alignment, and so does the builder's memory.
    QByteArray reset();
    // ESC a n, or nothing when that alignment is already in force.
    QByteArray setAlign(Align align);
    // ESC d n: feeds n lines for n from 1 to 255; anything else sends nothing.
    QByteArray feed(qint64 lines);
    // Five line feeds to bring the last printed line past the blade, then GS V 0 (full cut).
    QByteArray cut();
    // Centred raster image: ESC a 1 (once), FS . when the profile asks, then GS v 0 with the
    // width in bytes and the height, then the packed rows. The caller keeps images within the
    // profile's maxRasterRows.
    QByteArray imageRaster(const QImage& image);
    // The same for rows [top, top + rows) of the image, without copying them out first.
    QByteArray imageRaster(const QImage& image, int top, int rows);
    // Plain text in the printer's single-byte code page (characters it lacks become '?'), then LF.
    QByteArray text(const QString& line);
    // ESC p m t1 t2: a drawer kick on connector pin m (0 = pin 2, 1 = pin 5).
    QByteArray drawerPulse(int pin, int onTime, int offTime);
    // DLE DC4 1 m t: the real-time drawer kick.
    QByteArray realtimeDrawerPulse(int pin, int time);

    // The dot rule: luma 0.299 R + 0.587 G + 0.114 B below 128 prints a dot. Transparent pixels
    // count as paper (white).
    static bool isDot(QRgb pixel)
    {
        // Integer weights keep the threshold exact: grey 128 is paper, grey 127 is a dot.
        return qAlpha(pixel) != 0 && 299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel) < 128000;
    }
    // Rows of ceil(width / 8) bytes, leftmost pixel in the most significant bit.
    static QByteArray packRows(const QImage& image);
    static QByteArray packRows(const QImage& image, int top, int rows);

private:
    EscPosProfile m_profile;
    std::optional<Align> m_align;
};
