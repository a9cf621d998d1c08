#include "printing/raster_canvas.h"

#include "l10n/word_breaks.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <memory>

// A text laid out in lines, as drawn and measured.
struct RasterCanvasLaid {
    std::unique_ptr<QTextLayout> layout;
    double height = 0;
    double width = 0;   // the widest line
    QList<int> corners; // where a corner sign's two blanks begin in the laid-out text
};

struct RasterCanvasLayouts {
    using Laid = RasterCanvasLaid;
    struct Key {
        QString text;
        double fontSize;
        bool bold;
        double lineWidth;
        int align;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed = 0)
    {
        return qHashMulti(seed, key.text, key.fontSize, key.bold, key.lineWidth, key.align);
    }
    QHash<Key, std::shared_ptr<const Laid>> laid;
    QImage device{1, 1, QImage::Format_RGB32}; // what the layouts measure against; lives as long as they do
};

namespace {
using Laid = RasterCanvasLaid;

// The mark of an order's option lines ("  └ Oat milk"), which the receipt fonts lack.
constexpr QChar kCornerSign(0x2514);

QFont documentFont(double pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("NotoSansKhmer"), QStringLiteral("Arial"), QStringLiteral("monospace")});
    // The metrics device has 96 dots per inch: 0.75 pt is one pixel, so fractional sizes
    // (26 × 0.85) keep their size rather than rounding to whole pixels.
    font.setPointSizeF(std::max(pixelSize, 1.0) * 0.75);
    font.setWeight(bold ? QFont::Black : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Lays text out in lines of lineWidth (unlimited when negative); a line break starts a new line.
Laid layOutNew(const QString& text, const QFont& font, QPaintDevice* device, double lineWidth, Qt::Alignment align)
{
    Laid laid;
    QString body = WordBreaks::marked(text);
    // An amount and its currency sign are one figure ("40,999,959 ៛"): the blank between them
    // never breaks.
    const auto isCurrency = [](QChar c) { return c.category() == QChar::Symbol_Currency; };
    for (qsizetype at = 1; at + 1 < body.size(); ++at) {
        const QChar before = body.at(at - 1);
        const QChar after = body.at(at + 1);
        if (body.at(at) == QLatin1Char(' ')
            && ((before.isDigit() && isCurrency(after)) || (isCurrency(before) && after.isDigit())))
            body[at] = QChar::Nbsp;
    }
    body.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // Each corner sign keeps its place as two blanks that never break; paint draws it there.
    for (qsizetype at = body.indexOf(kCornerSign); at >= 0; at = body.indexOf(kCornerSign, at + 2)) {
        body.replace(at, 1, QStringLiteral("\u00A0\u00A0"));
        laid.corners.append(int(at));
    }
    laid.layout = std::make_unique<QTextLayout>(body, font, device);
    QTextOption option(align);
    option.setWrapMode(lineWidth < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    laid.layout->setTextOption(option);
    laid.layout->setCacheEnabled(true);
    laid.layout->beginLayout();
    for (QTextLine line = laid.layout->createLine(); line.isValid(); line = laid.layout->createLine()) {
        // Without a limit the line is set as wide as it wants (no wrapping), for measuring.
        line.setLineWidth(lineWidth >= 0 ? lineWidth : 1e6);
        line.setPosition(QPointF(0, laid.height));
        laid.height += line.height();
        laid.width = std::max(laid.width, line.naturalTextWidth());
    }
    laid.layout->endLayout();
    return laid;
}

// Whether a word must never be split across lines: a Khmer word (a cluster alone means nothing),
// a figure (an amount, a number, a time), or any word at all when `anyWord`.
bool staysWhole(QStringView word, bool anyWord)
{
    return anyWord
        || std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit() || WordBreaks::isKhmerLetter(c); });
}

bool endsAWord(QChar c)
{
    return (c.isSpace() && c != QChar::Nbsp) || c == WordBreaks::zeroWidthSpace || c == QChar::LineSeparator;
}

bool isFigurePart(QChar c)
{
    return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char(':')
        || c == QLatin1Char('-') || c == QLatin1Char('/') || c.category() == QChar::Symbol_Currency;
}

// The words that a line of the layout ends inside of and that must stay whole. Qt breaks where
// no line may break only when the word alone is wider than the line; and it may break a figure
// at its full stops or dashes, which is no place either.
QStringList splitWords(const Laid& laid, bool anyWord)
{
    QStringList words;
    const QString& body = laid.layout->text();
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, body);
    for (int i = 0; i + 1 < laid.layout->lineCount(); ++i) {
        const QTextLine line = laid.layout->lineAt(i);
        const int end = line.textStart() + line.textLength();
        if (end <= 0 || end >= body.size() || endsAWord(body.at(end - 1)))
            continue;
        breaks.setPosition(end);
        const bool mayBreak =
            breaks.isAtBoundary() && breaks.boundaryReasons().testFlag(QTextBoundaryFinder::BreakOpportunity);
        if (mayBreak && !(isFigurePart(body.at(end - 1)) && isFigurePart(body.at(end))))
            continue;
        qsizetype from = end;
        while (from > 0 && !endsAWord(body.at(from - 1)))
            --from;
        qsizetype to = end;
        while (to < body.size() && !endsAWord(body.at(to)))
            ++to;
        const QStringView word = QStringView(body).mid(from, to - from);
        if (mayBreak || staysWhole(word, anyWord))
            words << word.toString();
    }
    return words;
}

// The layout of a text in a font and width, made on first use.
const Laid& layOut(RasterCanvasLayouts& layouts, const QString& text, double fontSize, bool bold, QPaintDevice* device,
                   double lineWidth, Qt::Alignment align)
{
    const RasterCanvasLayouts::Key key{text, fontSize, bold, lineWidth, int(align)};
    auto it = layouts.laid.constFind(key);
    if (it == layouts.laid.cend())
        it = layouts.laid.insert(
            key, std::make_shared<const Laid>(layOutNew(text, documentFont(fontSize, bold), device, lineWidth, align)));
    return **it;
}

// The corner sign over its two blanks: a stroke down from the capital height to the middle of
// the small letters, then right to the end of its room; strokes thick enough to survive the
// 1-bit threshold.
void paintCorners(QPainter* painter, const Laid& laid, QPointF at, const QColor& color)
{
    const QFontMetricsF metrics(laid.layout->font(), painter->device());
    const double stroke = std::max(2.0, metrics.height() / 12);
    painter->save();
    painter->setPen(QPen(color, stroke, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    for (const int position : laid.corners) {
        const QTextLine line = laid.layout->lineForTextPosition(position);
        if (!line.isValid())
            continue;
        const double left = at.x() + line.cursorToX(position);
        const double right = at.x() + line.cursorToX(position + 2);
        const double baseline = at.y() + line.y() + line.ascent();
        const double x = left + (right - left) * 0.3;
        const double bottom = baseline - metrics.xHeight() / 2;
        const QPointF corner[] = {{x, baseline - metrics.capHeight()}, {x, bottom}, {right - stroke / 2, bottom}};
        painter->drawPolyline(corner, 3);
    }
    painter->restore();
}

void paint(QPainter* painter, const Laid& laid, QPointF at, const QColor& color, bool strikeThrough)
{
    painter->setPen(color);
    laid.layout->draw(painter, at);
    if (!laid.corners.isEmpty())
        paintCorners(painter, laid, at, color);
    if (!strikeThrough)
        return;
    // A heavier line-through than the font's own, so it survives the 1-bit threshold.
    const QFontMetricsF metrics(laid.layout->font(), painter->device());
    painter->save();
    painter->setPen(QPen(color, 2.5));
    for (int i = 0; i < laid.layout->lineCount(); ++i) {
        const QTextLine line = laid.layout->lineAt(i);
        if (line.naturalTextWidth() <= 0)
            continue;
        const double y = at.y() + line.y() + line.ascent() - metrics.strikeOutPos();
        const double x = at.x() + line.x() + line.cursorToX(0);
        painter->drawLine(QPointF(x, y), QPointF(x + line.naturalTextWidth(), y));
    }
    painter->restore();
}
} // namespace

RasterCanvas::RasterCanvas(int width, QPainter* painter)
    : m_width(width), m_painter(painter), m_layouts(std::make_shared<RasterCanvasLayouts>())
{ }

RasterCanvas::~RasterCanvas() = default;

const RasterCanvasLaid& RasterCanvas::setText(const QString& text, const Text& o, double* fontSize) const
{
    const double maxWidth = o.maxWidth < 0 ? m_width : o.maxWidth;
    const Qt::Alignment align = o.isCenter ? Qt::AlignHCenter : o.isRight ? Qt::AlignRight : Qt::AlignLeft;
    const double size =
        maxWidth > 0 ? sizeKeepingWords(text, o.fontSize, o.isBold, maxWidth, align, o.wholeWords) : o.fontSize;
    if (fontSize)
        *fontSize = size;
    return layOut(*m_layouts, text, size, o.isBold, &m_layouts->device, std::max(maxWidth, 0.0), align);
}

double RasterCanvas::drawText(const QString& text, const Text& o)
{
    const Laid& laid = setText(text, o);
    if (o.draw && m_painter) {
        paint(m_painter, laid, QPointF(o.x, o.y), o.color, o.isStrikeThrough);
        record(text, QPointF(o.x, o.y));
    }
    return laid.height;
}

QStringList RasterCanvas::lines(const QString& text, const Text& o, double* fontSize) const
{
    const Laid& laid = setText(text, o, fontSize);
    QStringList shown;
    for (int i = 0; i < laid.layout->lineCount(); ++i) {
        const QTextLine line = laid.layout->lineAt(i);
        shown << laid.layout->text().mid(line.textStart(), line.textLength()).remove(WordBreaks::zeroWidthSpace);
    }
    return shown;
}

double RasterCanvas::sizeKeepingWords(const QString& text, double size, bool bold, double width, Qt::Alignment align,
                                      bool anyWord) const
{
    for (int attempt = 0; attempt < 8 && size > 1.0; ++attempt) {
        const Laid& trial = layOut(*m_layouts, text, size, bold, &m_layouts->device, width, align);
        double widest = 0;
        for (const QString& word : splitWords(trial, anyWord))
            widest = std::max(widest, naturalWidth(word, size, bold));
        if (widest <= 0)
            break;
        // Straight to the size the widest split word needs; a little more where the shaping of
        // the word alone and in its text differ.
        size = std::max(1.0, size * std::min(0.96, width / widest * 0.98));
    }
    return size;
}

void RasterCanvas::record(const QString& text, QPointF at)
{
    if (m_transcript)
        m_transcript->append({at + QPointF(0, m_transcriptOffset), text});
}

double RasterCanvas::naturalWidth(const QString& text, double fontSize, bool bold) const
{
    return layOut(*m_layouts, text, fontSize, bold, &m_layouts->device, -1, Qt::AlignLeft).width;
}

double RasterCanvas::drawLeftRight(const QString& left, const QString& right, const Row& o)
{
    const double lw = naturalWidth(left, o.fontSize, o.isBold);
    const double rw = naturalWidth(right, o.fontSize, o.isBold);
    const double usable = m_width - 8;
    double leftWidth;
    double rightWidth;
    if (lw + rw > usable) {
        rightWidth = std::clamp(rw + 2, 0.35 * m_width, 0.75 * m_width);
        leftWidth = std::max(0.0, usable - rightWidth);
    } else {
        leftWidth = lw + 2;
        rightWidth = usable - leftWidth;
    }
    const double leftSize = sizeKeepingWords(left, o.fontSize, o.isBold, leftWidth, Qt::AlignLeft, false);
    const double rightSize = sizeKeepingWords(right, o.fontSize, o.isBold, rightWidth, Qt::AlignLeft, false);
    const Laid& l = layOut(*m_layouts, left, leftSize, o.isBold, &m_layouts->device, leftWidth, Qt::AlignLeft);
    const Laid& r = layOut(*m_layouts, right, rightSize, o.isBold, &m_layouts->device, rightWidth, Qt::AlignLeft);
    if (o.draw && m_painter) {
        paint(m_painter, l, QPointF(0, o.y), o.color, o.isStrikeThrough);
        paint(m_painter, r, QPointF(m_width - r.width, o.y), o.color, o.isStrikeThrough);
        record(left, QPointF(0, o.y));
        record(right, QPointF(m_width - r.width, o.y));
    }
    return std::max(l.height, r.height);
}

double RasterCanvas::draw3Columns(const QString& first, const QString& second, const QString& third, const Row& o)
{
    const double w = m_width;
    const double secondX = is58mm() ? 0.58 * w : 0.62 * w;
    const double secondW = is58mm() ? 0.16 * w : 0.15 * w;
    const double thirdX = is58mm() ? 0.74 * w : 0.77 * w;
    auto column = [&](const QString& text, double x, double width, bool center, bool right) {
        double size = o.fontSize;
        if (o.shrinkToFit) {
            const double natural = naturalWidth(text, size, o.isBold);
            if (natural > width && natural > 0)
                size = std::max(1.0, size * width / natural * 0.98);
        }
        return drawTextColored(text,
                               {.y = o.y,
                                .x = x,
                                .maxWidth = width,
                                .isCenter = center,
                                .isRight = right,
                                .isBold = o.isBold,
                                .isStrikeThrough = o.isStrikeThrough,
                                .fontSize = size,
                                .color = o.color,
                                .draw = o.draw});
    };
    const double a = column(first, 2, secondX - 4, false, false);
    const double b = column(second, secondX, secondW, true, false);
    const double c = column(third, thirdX, w - thirdX - 2, false, true);
    return std::max({a, b, c});
}

double RasterCanvas::drawDividerLine(double y, DividerStyle style, bool draw)
{
    if (!draw || !m_painter)
        return 16;
    QPainter& p = *m_painter;
    p.save();
    const double cy = y + 8;
    switch (style) {
    case DividerStyle::solid:
        p.setPen(QPen(Qt::black, 1.6));
        p.drawLine(QPointF(0, cy), QPointF(m_width, cy));
        break;
    case DividerStyle::dashed:
        p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::FlatCap));
        for (double x = 4; x < m_width - 4; x += 16)
            p.drawLine(QPointF(x, cy), QPointF(std::min(x + 9, m_width - 4), cy));
        break;
    case DividerStyle::dotted:
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (double x = 4; x < m_width - 4; x += 10)
            p.drawEllipse(QPointF(x, cy), 1.5, 1.5);
        break;
    }
    p.restore();
    return 16;
}

double RasterCanvas::drawLogo(const QImage& logo, double y)
{
    if (logo.isNull() || logo.width() <= 0 || logo.height() <= 0)
        return 0;
    const double box = pick(120, 180);
    double w;
    double h;
    if (logo.width() > logo.height()) {
        w = box;
        h = box * logo.height() / logo.width();
    } else {
        h = box;
        w = box * logo.width() / logo.height();
    }
    if (m_painter) {
        m_painter->save();
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
        m_painter->drawImage(QRectF((m_width - w) / 2, y, w, h), logo);
        m_painter->restore();
    }
    return h;
}

void RasterCanvas::drawBox(const QRectF& rect, const QColor& fill, double penWidth)
{
    if (!m_painter)
        return;
    QPainter& p = *m_painter;
    p.save();
    if (fill.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(rect, 3, 3);
    }
    if (penWidth > 0) {
        p.setPen(QPen(Qt::black, penWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(rect, 3, 3);
    }
    p.restore();
}
