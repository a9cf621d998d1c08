#pragma once

#include "models/divider_style.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <memory>

class QPainter;
struct RasterCanvasLayouts;
struct RasterCanvasLaid;

// Options are listed in the order designated initialisers must follow:
// RasterCanvas::drawText(text, {.y = y, .isCenter = true, .isBold = true, .fontSize = 28}).
struct CanvasText {
    double y = 0;
    double x = 0;
    double maxWidth = -1; // the paper width when negative
    bool isCenter = false;
    bool isRight = false;
    bool isBold = false;
    bool isStrikeThrough = false;
    double fontSize = 26;
    QColor color = Qt::black;
    bool draw = true;
    // Lines break between words only: a word wider than maxWidth sets the whole text smaller
    // until it fits, rather than splitting it ("Discoun" / "t" in a narrow column head). Khmer
    // words and figures are never split, whatever this says.
    bool wholeWords = false;
};
struct CanvasRow {
    double y = 0;
    bool isBold = false;
    bool isStrikeThrough = false;
    double fontSize = 26;
    QColor color = Qt::black;
    bool draw = true;
    // Column headings: a text wider than its column is set smaller to fit on one line rather
    // than wrapped (a wrapped heading is cut by its bar).
    bool shrinkToFit = false;
};

// A text a canvas painted, at the top left of its box (x is where the text's own box starts, so
// a right-aligned text sits at its left end). A transcript lists them in the order they were
// drawn, so a page can be read back as lines without reading pixels.
struct CanvasInk {
    QPointF at;
    QString text;
};
using CanvasTranscript = QList<CanvasInk>;

// The drawing primitives every document layout uses, one pixel per printer dot. A canvas
// without a painter measures only: every primitive returns the same height as when it paints,
// which is how the renderer learns the exact height of the picture before drawing it.
// Text is set in the packaged "NotoSansKhmer" family (fallbacks "Arial", "monospace"). The
// corner sign "└" that marks an order's option lines is drawn as two strokes rather than set:
// the receipt fonts have no glyph for it.
class RasterCanvas {
public:
    using Text = CanvasText;
    using Row = CanvasRow;

    // width is 384 (58 mm paper) or 576 (80 mm); painter null for the measure pass.
    RasterCanvas(int width, QPainter* painter);
    ~RasterCanvas();

    // Text laid out by `other` (the measure pass of the same document) is drawn from its layout
    // rather than shaped again.
    void reuseLayoutsOf(const RasterCanvas& other) { m_layouts = other.m_layouts; }

    double width() const { return m_width; }
    bool is58mm() const { return m_width <= 384; }
    // Every text painted from now on is also written to `transcript` (none when null), moved down
    // by `yOffset`: the place of this canvas on a page made of several pictures.
    void recordInto(CanvasTranscript* transcript, double yOffset = 0)
    {
        m_transcript = transcript;
        m_transcriptOffset = yOffset;
    }

    // Whether primitives paint (the draw pass) or only measure.
    bool painting() const { return m_painter != nullptr; }
    QPainter* painter() const { return m_painter; }
    // a on 58 mm paper, b on 80 mm paper.
    double pick(double a, double b) const { return is58mm() ? a : b; }

    // Wraps at maxWidth and at line breaks, between words; returns the height of all lines.
    double drawText(const QString& text, const Text& options = {});
    double drawTextColored(const QString& text, const Text& options = {}) { return drawText(text, options); }
    // Left text from the left edge, right text flush with the right edge; both wrap when they
    // do not fit. Returns the taller of the two.
    double drawLeftRight(const QString& left, const QString& right, const Row& options = {});
    double drawRow(const QString& label, const QString& value, const Row& options = {})
    {
        return drawLeftRight(label, value, options);
    }
    // Item, quantity and price columns; returns the tallest.
    double draw3Columns(const QString& first, const QString& second, const QString& third, const Row& options = {});
    // Centred on y + 8; always 16.
    double drawDividerLine(double y, DividerStyle style = DividerStyle::dotted, bool draw = true);
    // The store logo fitted into its box and centred; returns the fitted height.
    double drawLogo(const QImage& logo, double y);
    // A rounded rectangle (radius 3): filled when fill is valid, outlined when penWidth > 0.
    void drawBox(const QRectF& rect, const QColor& fill, double penWidth);

    // The lines drawText sets `text` in (a blank that must not break as a no-break space), and
    // the size it sets them at.
    QStringList lines(const QString& text, const Text& options, double* fontSize = nullptr) const;
    // The width of the widest line of text set without a width limit.
    double naturalWidth(const QString& text, double fontSize, bool bold) const;

private:
    void record(const QString& text, QPointF at);
    // `text` laid out as drawText sets it; `fontSize` receives the size it is set at.
    const RasterCanvasLaid& setText(const QString& text, const Text& options, double* fontSize = nullptr) const;
    // `size`, or smaller where a word that must stay whole is wider than `width` on its own.
    double sizeKeepingWords(const QString& text, double size, bool bold, double width, Qt::Alignment align,
                            bool anyWord) const;

    double m_width;
    QPainter* m_painter;
    CanvasTranscript* m_transcript = nullptr;
    double m_transcriptOffset = 0;
    // Each text, font and width is shaped once per canvas (and per document with reuseLayoutsOf),
    // against the device the layouts keep, so fonts measure the same in both passes.
    std::shared_ptr<RasterCanvasLayouts> m_layouts;
};
