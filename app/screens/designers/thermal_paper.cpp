/*
 * Turns a description of a receipt or kitchen ticket into placed blocks and paints them as a strip
 * of paper. A ThermalSheet keeps a cursor that moves down as texts and boxes are added, and
 * finish() closes the list with the strip's total height. The view keeps that layout, takes its
 * size from it and hands it to ThermalPaper::paint, which draws shadow, paper, torn edges and then
 * the blocks in list order. Measuring and painting share layOutText, so a text breaks into the
 * same lines in both, and painting moves nothing.
 */
#include "screens/designers/thermal_paper.h"

#include "shell/app_fonts.h"
#include "shell/date_helper.h"
#include "state/pos_state.h"
#include "state/session.h"
#include "state/store_profile.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// Texts are measured and drawn against one 96 dpi device, so a pixel size is 0.75 pt whatever
// screen shows the preview, and measuring and painting agree to the fraction.
QPaintDevice* metricsDevice()
{
    // Built on the first call and kept until the program ends, so the pointer handed out stays
    // valid for later layouts.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        // Qt wants dots per metre: 3780 * 0.0254 is 96.01, which is 96 dpi.
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return &device;
}

// Sizes come in as pixels and are floored at 1, because Qt refuses a point size of zero or less;
// 14 px becomes 10.5 pt.
QFont fontOf(const ThermalBlock& b)
{
    // The bundled family has to be known to Qt before a font can resolve to it by name.
    AppFonts::registerBundledFonts();
    QFont font;
    if (!b.defaultFamily)
        font.setFamilies({QString::fromLatin1(AppFonts::family)});
    font.setPointSizeF(std::max(b.fontSize, 1.0) * 0.75);
    font.setWeight(QFont::Weight(b.weight));
    font.setItalic(b.italic);
    if (b.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, b.letterSpacing);
    // Hinting would snap glyph widths to whole pixels, and the measured widths would then differ
    // from what a scaled screen paints.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

struct Laid {
    std::unique_ptr<QTextLayout> layout;
    double height = 0;
    double width = 0; // the widest line
};

// Lays a text out in lines of `width` (one unbroken line when negative). A line height of its
// own spreads the extra space above and below the glyphs in the font's proportions.
Laid layOutText(const ThermalBlock& b, double width)
{
    Laid laid;
    QString body = b.text;
    // QTextLayout does not break at a newline character; a line separator makes it start a new
    // line within the same layout.
    body.replace(QLatin1Char('\n'), QChar::LineSeparator);
    laid.layout = std::make_unique<QTextLayout>(body, fontOf(b), metricsDevice());
    QTextOption option(b.alignment & Qt::AlignHorizontal_Mask);
    // Breaking anywhere is the fallback for a word wider than the line, such as a long number,
    // which would otherwise run off the paper.
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    laid.layout->setTextOption(option);
    laid.layout->beginLayout();
    for (QTextLine line = laid.layout->createLine(); line.isValid(); line = laid.layout->createLine()) {
        // With no wrapping the line still needs some width, so it gets one far beyond the strip;
        // naturalTextWidth() below reports the text's own extent, not this figure.
        line.setLineWidth(width >= 0 ? width : 1e6);
        double height = line.height();
        double shift = 0;
        // With fontSize 14 and lineHeight 1.5 the box is 21 px. If the font's own line is 17 px
        // with an ascent of 13, the 4 spare pixels put 4 * 13 / 17, about 3.1, above the glyphs
        // and the rest below. A box smaller than the font's line gives a negative shift, which
        // pulls the glyphs up.
        if (b.lineHeight > 0 && height > 0) {
            const double box = b.lineHeight * b.fontSize;
            shift = (box - height) * line.ascent() / height;
            height = box;
        }
        line.setPosition(QPointF(0, laid.height + shift));
        laid.height += height;
        laid.width = std::max(laid.width, line.naturalTextWidth());
    }
    laid.layout->endLayout();
    return laid;
}

// Paper looks the same in both themes.
const AppTheme& paper() { return AppTheme::light(); }

QColor toneColour(ThermalBlock::Tone tone)
{
    switch (tone) {
    case ThermalBlock::Tone::grey: return ThermalPaper::grey();
    case ThermalBlock::Tone::white: return paper().paperFace;
    case ThermalBlock::Tone::ink: break;
    }
    return ThermalPaper::ink();
}

// Fits whole dashes or dots to the width by stretching their spacing, so the pattern starts and
// ends evenly at both sides; a solid rule is simply its rect filled.
void paintTicketRule(QPainter& p, const ThermalBlock& b)
{
    const QRectF r = b.rect;
    p.setPen(Qt::NoPen);
    p.setBrush(ThermalPaper::ink());
    if (b.style == QLatin1String("solid")) {
        p.drawRect(r);
    } else if (b.style == QLatin1String("dashed")) {
        // A width of 266 gives 33 slots of about 8.06 px, each holding a dash with 1.5 px free on
        // either side. Below 8 px there is no slot and nothing is drawn, and the check on count
        // avoids a division by zero.
        const int count = int(std::floor(r.width() / 8));
        const double slot = count > 0 ? r.width() / count : 0;
        for (int i = 0; i < count; ++i)
            p.drawRect(QRectF(r.left() + i * slot + 1.5, r.top(), slot - 3, r.height()));
    } else {
        const int count = int(std::floor(r.width() / 7));
        const double d = 2.2;
        // The last dot must end exactly at the right edge, so its diameter comes off before
        // dividing by the gaps: 324 px holds 46 dots, 321.8 / 45 or about 7.15 px apart. A single
        // dot has no gap to divide by.
        const double step = count > 1 ? (r.width() - d) / (count - 1) : 0;
        for (int i = 0; i < count; ++i)
            p.drawEllipse(QRectF(r.left() + i * step, r.top(), d, d));
    }
}

// The painter is not saved and restored between blocks, so each kind has to set the pen and brush
// its shapes use; otherwise those of the block before would show through.
void paintBlock(QPainter& p, const ThermalBlock& b)
{
    switch (b.kind) {
    case ThermalBlock::Kind::text: {
        // Laid out afresh at the width stored in the rect, which has to be the width the height
        // was measured with, or the lines would break elsewhere and overlap the next block.
        const Laid laid = layOutText(b, b.rect.width());
        p.setPen(toneColour(b.tone));
        laid.layout->draw(&p, b.rect.topLeft());
        return;
    }
    case ThermalBlock::Kind::logo: {
        p.setPen(Qt::NoPen);
        p.setBrush(paper().thermalLogoPlate);
        p.drawEllipse(b.rect);
        // The icon is requested at the target's pixel ratio to stay sharp, then drawn from its
        // full pixel rect into 28 by 28 logical pixels.
        const qreal ratio = std::max<qreal>(p.device()->devicePixelRatioF(), 1);
        const QPixmap icon = AppIcons::pixmap(AppIcons::Kind::storefront, 28, paper().thermalLogoInk, ratio);
        p.drawPixmap(QRectF(b.rect.center() - QPointF(14, 14), QSizeF(28, 28)), icon, QRectF(icon.rect()));
        return;
    }
    // The solid rule is ink through the middle of its rect, while the other two are grey and
    // follow its top, so the same rect puts them at different heights.
    case ThermalBlock::Kind::rule:
        if (b.style == QLatin1String("solid")) {
            p.setPen(QPen(ThermalPaper::ink(), 1.3));
            p.drawLine(QPointF(b.rect.left(), b.rect.center().y()), QPointF(b.rect.right(), b.rect.center().y()));
        } else if (b.style == QLatin1String("dashed")) {
            DashedLinePainter().paint(p, b.rect);
        } else {
            DottedLinePainter().paint(p, b.rect);
        }
        return;
    case ThermalBlock::Kind::ticketRule: paintTicketRule(p, b); return;
    // A style that matches none of the three draws nothing, which leaves just the heading texts.
    case ThermalBlock::Kind::headerBar:
        if (b.style == QLatin1String("inverted_bar")) {
            p.setPen(Qt::NoPen);
            p.setBrush(paper().thermalBar);
            p.drawRoundedRect(b.rect, b.radius, b.radius);
        } else if (b.style == QLatin1String("bordered")) {
            p.setPen(QPen(ThermalPaper::ink(), 1.4));
            p.setBrush(Qt::NoBrush);
            // Half of the 1.4 px pen falls outside the outline, so the outline moves in by 0.7 to
            // keep the stroke within the block's rect.
            p.drawRoundedRect(b.rect.adjusted(0.7, 0.7, -0.7, -0.7), b.radius, b.radius);
        } else if (b.style == QLatin1String("underlined")) {
            // The line sits in the 4 px band at the bar's foot.
            p.setPen(QPen(ThermalPaper::ink(), 1.2));
            const double y = b.rect.bottom() - 2;
            p.drawLine(QPointF(b.rect.left(), y), QPointF(b.rect.right(), y));
        }
        return;
    case ThermalBlock::Kind::paymentBox:
        p.setPen(QPen(ThermalPaper::ink(), 1.4));
        p.setBrush(b.style == QLatin1String("shaded") ? QBrush(paper().thermalShade) : QBrush(Qt::NoBrush));
        p.drawRoundedRect(b.rect.adjusted(0.7, 0.7, -0.7, -0.7), b.radius, b.radius);
        return;
    }
}
} // namespace

// The rect stays empty here; the sheet's methods fill it in once the cursor and the width are
// known. Designated initialisers must follow the order in which the struct declares its fields.
ThermalBlock ThermalBlock::textOf(const QString& body, double size, int weight, Qt::Alignment alignment, Tone tone)
{
    return {.text = body, .fontSize = size, .weight = weight, .alignment = alignment, .tone = tone};
}

// The result is a snapshot: a later change to the profile or session reaches the preview when
// facts are taken again and a new layout is displayed.
ThermalFacts ThermalFacts::of(const PosState& state)
{
    const StoreProfile& profile = state.profile();
    return {.storeName = profile.active.storeName,
            .storeAddress = profile.active.storeAddress,
            .storePhone = profile.active.storePhone,
            .hasLogo = profile.storeLogoImage.has_value(),
            .cashierId = state.session().cashierId,
            .time = DateHelper::getNowInTz7()}; // the business clock, as the paper prints it
}

bool ThermalPaper::isNarrow(const QString& paperWidth) { return paperWidth == QLatin1String("58mm"); }

int ThermalPaper::stripWidth(const QString& paperWidth) { return isNarrow(paperWidth) ? 290 : 360; }

double ThermalPaper::sideMargin(const QString& paperWidth) { return isNarrow(paperWidth) ? 12 : 18; }

QColor ThermalPaper::ink() { return paper().thermalInk; }

QColor ThermalPaper::grey() { return paper().thermalGrey; }

// Works in strip coordinates after the translation, the same ones the blocks' rects use, and
// restores the painter so the caller's state is untouched.
void ThermalPaper::paint(QPainter& p, const ThermalLayout& layout, QPointF origin)
{
    p.save();
    p.translate(origin);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const double w = layout.width;
    // The layout's height counts both torn edges, so the plain body is what remains between them.
    const QRectF body(0, edgeHeight, w, layout.height - 2 * edgeHeight);

    // A soft shadow a little below the paper, in a few widening layers.
    p.setPen(Qt::NoPen);
    // The widest layer goes first and the body covers the middle afterwards. At i = 4 the shadow
    // reaches 3 px out at the sides and 4.5 px below the body, which stays inside shadowRoom.
    for (int i = 4; i >= 1; --i) {
        p.setBrush(paper().thermalShadow);
        p.drawRoundedRect(body.adjusted(-i * 0.75, -i * 0.25 + 1.5, i * 0.75, i * 0.75 + 1.5), cornerRadius + i,
                          cornerRadius + i);
    }
    p.setBrush(paper().paperFace);
    p.drawRoundedRect(body, cornerRadius, cornerRadius);
    TornEdgePainter(true, layout.trace).paint(p, QRectF(0, 0, w, edgeHeight));
    TornEdgePainter(false, layout.trace).paint(p, QRectF(0, body.bottom(), w, edgeHeight));

    for (const ThermalBlock& block : layout.blocks)
        paintBlock(p, block);
    p.restore();
}

// On "58mm" paper the content starts at x = 12 and is 290 - 24 = 266 px wide; on other paper it
// starts at 18 and is 324 px wide. The cursor begins at 6 + 14 = 20, below the torn edge and the
// top margin.
ThermalSheet::ThermalSheet(const QString& paperWidth, TornEdgeTrace trace)
    : m_narrow(ThermalPaper::isNarrow(paperWidth)), m_left(ThermalPaper::sideMargin(paperWidth)),
      m_innerWidth(ThermalPaper::stripWidth(paperWidth) - 2 * ThermalPaper::sideMargin(paperWidth)),
      m_y(ThermalPaper::edgeHeight + ThermalPaper::topMargin)
{
    m_layout.width = ThermalPaper::stripWidth(paperWidth);
    m_layout.trace = trace;
}

double ThermalSheet::textHeight(const ThermalBlock& text, double width) { return layOutText(text, width).height; }

// The negative width selects the unbroken layout: 41.2 px becomes 42 and 41.7 becomes 43. A
// newline in the text still splits it, and the widest part counts.
double ThermalSheet::naturalWidth(const ThermalBlock& text)
{
    // Rounded up so that the text fits again when laid out in exactly this width.
    return std::ceil(layOutText(text, -1).width + 0.5);
}

// The indent comes off the width as well as moving the left side, so the right side stays at the
// margin.
void ThermalSheet::line(ThermalBlock text, double indent)
{
    const double width = m_innerWidth - indent;
    text.rect = QRectF(m_left + indent, m_y, width, textHeight(text, width));
    place(std::move(text));
}

// Two empty texts add no row and leave the cursor where it was; with one empty, the other may use
// the full width.
void ThermalSheet::ends(ThermalBlock left, ThermalBlock right, double x, double width)
{
    const bool hasLeft = !left.text.isEmpty();
    const bool hasRight = !right.text.isEmpty();
    if (!hasLeft && !hasRight)
        return;
    double rightWidth = hasRight ? std::min(naturalWidth(right), width) : 0;
    double leftWidth = hasLeft ? std::min(naturalWidth(left), width) : 0;
    // Too long for one row: each end keeps its share and wraps.
    if (hasLeft && hasRight && leftWidth + rightWidth + 8 > width) {
        // In 266 px, ends of 200 and 150 do not fit beside the 8 px gap: the right is capped at
        // 129 and the left gets the remaining 129. A right end of 60 keeps its 60 and leaves 198
        // to the left.
        rightWidth = std::min(rightWidth, (width - 8) / 2);
        leftWidth = width - 8 - rightWidth;
    }
    const double lh = hasLeft ? textHeight(left, leftWidth) : 0;
    const double rh = hasRight ? textHeight(right, rightWidth) : 0;
    // Heights are taken after the widths are settled, since a narrowed end may wrap. The taller
    // end sets the row and the shorter is centred in it.
    const double height = std::max(lh, rh);
    if (hasLeft) {
        left.rect = QRectF(x, m_y + (height - lh) / 2, leftWidth, lh);
        add(std::move(left));
    }
    if (hasRight) {
        right.rect = QRectF(x + width - rightWidth, m_y + (height - rh) / 2, rightWidth, rh);
        add(std::move(right));
    }
    m_y += height;
}

// Cells and factors are paired by index, so flex needs an entry for each cell and a sum above
// zero. Factors 2, 1, 1 split 266 px into 133, 66.5 and 66.5.
double ThermalSheet::columns(QList<ThermalBlock> cells, const QList<int>& flex, double x, double width)
{
    int total = 0;
    for (int f : flex)
        total += f;
    QList<double> heights;
    double height = 0;
    // The first pass finds the tallest cell, because no cell can be centred before the row's
    // height is known.
    for (qsizetype i = 0; i < cells.size(); ++i) {
        heights.append(textHeight(cells[i], width * flex[i] / total));
        height = std::max(height, heights.last());
    }
    double at = x;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const double w = width * flex[i] / total;
        cells[i].rect = QRectF(at, m_y + (height - heights[i]) / 2, w, heights[i]);
        add(std::move(cells[i]));
        at += w;
    }
    m_y += height;
    return height;
}

void ThermalSheet::storeLogoAndName(bool showLogo, bool showName, const ThermalFacts& facts)
{
    if (showLogo && facts.hasLogo) {
        ThermalBlock circle;
        circle.kind = ThermalBlock::Kind::logo;
        // Centred in the content: with left 12 and inner width 266 the circle starts at 12 + 108 =
        // 120.
        circle.rect = QRectF(m_left + (m_innerWidth - 50) / 2, m_y, 50, 50);
        place(std::move(circle));
        gap(6);
    }
    if (showName) {
        line(ThermalBlock::textOf(facts.storeName.isEmpty() ? QStringLiteral("KIRRALO CAFE") : facts.storeName, 18,
                                  QFont::Black, Qt::AlignHCenter));
        gap(4);
    }
}

void ThermalSheet::title(const QString& text)
{
    ThermalBlock block = ThermalBlock::textOf(text, 14, QFont::Bold, Qt::AlignHCenter);
    block.letterSpacing = 1.2;
    line(std::move(block));
}

// The cursor jumps to the bottom of the block's rect instead of growing by its height, so the rect
// has to be set in strip coordinates beforehand.
void ThermalSheet::place(ThermalBlock block)
{
    m_y = block.rect.bottom();
    add(std::move(block));
}

// Adds the bottom margin and lower torn edge below the cursor: content ending at 300 gives a strip
// 320 high. The sheet's own layout is copied and keeps its height unset.
ThermalLayout ThermalSheet::finish()
{
    ThermalLayout done = m_layout;
    done.height = m_y + ThermalPaper::topMargin + ThermalPaper::edgeHeight;
    return done;
}

QPolygonF TornEdgePainter::polygon(bool top, TornEdgeTrace trace, double width, double h)
{
    // Rounded up so that teeth reach the right edge: 290 px needs 37, which end at 296, and
    // paint() clips the surplus.
    const int n = int(std::ceil(width / 8));
    QPolygonF points;
    // The ticket's outline rises from the band's corners and its lower teeth hang to the full
    // height h; the receipt's top begins at 4 px and its lower teeth are 4 px deep from the band's
    // top.
    if (trace == TornEdgeTrace::ticket) {
        points << QPointF(0, top ? h : 0);
        for (int i = 0; i < n; ++i) {
            if (top)
                points << QPointF(8 * i + 4, 0) << QPointF(8 * i + 8, 4);
            else
                points << QPointF(8 * i + 4, h) << QPointF(8 * i + 8, h - 4);
        }
        points << QPointF(width, top ? h : 0);
    } else if (top) {
        points << QPointF(0, 4);
        for (int i = 0; i < n; ++i)
            points << QPointF(8 * i + 4, 0) << QPointF(8 * i + 8, 4);
        points << QPointF(width, h) << QPointF(0, h);
    } else {
        points << QPointF(0, 0) << QPointF(width, 0);
        // Runs from right to left to close the outline begun along the top; the last step, k = 0,
        // lies left of the band and is clipped away.
        for (int k = n; k >= 0; --k)
            points << QPointF(8 * k - 4, 4) << QPointF(8 * k - 8, 0);
    }
    return points;
}

void TornEdgePainter::paint(QPainter& p, const QRectF& band) const
{
    p.save();
    // The clip is given in the caller's coordinates, so it has to come before the translation,
    // which would shift it.
    p.setClipRect(band);
    p.translate(band.topLeft());
    p.setPen(Qt::NoPen);
    p.setBrush(paper().paperFace);
    p.drawPolygon(polygon(m_top, m_trace, band.width(), band.height()));
    p.restore();
}

// The spacing is fixed, not fitted to the width as in a ticket rule; in 266 px the last dash
// begins at 260.
void DashedLinePainter::paint(QPainter& p, const QRectF& band) const
{
    p.save();
    p.setPen(QPen(ThermalPaper::grey(), 1.2));
    for (double x = 0; x < band.width(); x += 10)
        p.drawLine(QPointF(band.left() + x, band.top()), QPointF(band.left() + x + 6, band.top()));
    p.restore();
}

void DottedLinePainter::paint(QPainter& p, const QRectF& band) const
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(ThermalPaper::grey());
    for (double x = 2; x < band.width(); x += 6)
        p.drawEllipse(QPointF(band.left() + x, band.top() + 1), 1, 1);
    p.restore();
}

// Keeps a reference to the state, which therefore has to outlive the widget. The fixed vertical
// policy makes a parent layout follow sizeHint().
ThermalStripView::ThermalStripView(const PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The size hint depends on the layout just stored, so the parent must be told to ask again; a
// repaint alone would leave a longer strip cut off.
void ThermalStripView::display(ThermalLayout layout)
{
    m_layout = std::move(layout);
    updateGeometry();
    update();
}

QSize ThermalStripView::sizeHint() const
{
    // Room for the shadow on both sides: a 290 px strip asks for 306. The height is rounded up so
    // a fractional end is not cut.
    const int room = int(2 * ThermalPaper::shadowRoom);
    return {m_layout.width + room, int(std::ceil(m_layout.height)) + room};
}

// Equal to the size hint, so a parent layout does not squeeze the strip below its own size.
QSize ThermalStripView::minimumSizeHint() const { return sizeHint(); }

void ThermalStripView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // At 306 px wide the strip starts at x = 8; in a widget narrower than the strip it starts at
    // 0, so the left side stays visible.
    ThermalPaper::paint(p, m_layout,
                        QPointF(std::max((width() - m_layout.width) / 2.0, 0.0), ThermalPaper::shadowRoom));
}
