/*
 * Draws a printed page as a strip of paper with torn edges and a soft shadow. printedDocument()
 * renders a document to a picture and a transcript of its texts, and showPage() stores that page,
 * scales it and fixes its height. Size hint, page position and painting all rest on that height,
 * so a new page has to come in through showPage().
 */
#include "screens/designers/paper_preview.h"

#include "printing/document_renderer.h"
#include "ui/kit/app_theme.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace {
// Paper looks the same in both themes.
const AppTheme& paper() { return AppTheme::light(); }

// A row of teeth 8 px wide and 4 px deep along the band, pointing up on the top edge and down on
// the bottom one; the paper's white fills it.
QPolygonF tornEdge(bool top, double width, double h)
{
    // Rounded up so the teeth reach the far end: 290 px gives 36.25, hence 37 teeth ending at 296,
    // and the painter's clip cuts off the last 6 px. 360 px gives exactly 45.
    const int teeth = int(std::ceil(width / 8));
    QPolygonF points;
    points << QPointF(0, top ? h : 0);
    for (int i = 0; i < teeth; ++i) {
        if (top)
            points << QPointF(8 * i + 4, 0) << QPointF(8 * i + 8, 4);
        else
            points << QPointF(8 * i + 4, h) << QPointF(8 * i + 8, h - 4);
    }
    points << QPointF(width, top ? h : 0);
    return points;
}
} // namespace

PaperPreview::PaperPreview(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

PaperPreview::Page PaperPreview::printedDocument(const ReceiptData& document, const StoredWord<PaperWidth>& paperWidth,
                                                 bool isReceipt, const DocumentRenderContext& context)
{
    const bool narrow = isNarrowPaper(paperWidth, false);
    Page page;
    page.stripWidth = narrow ? 290 : 360;
    page.sideMargin = narrow ? 12 : 18;
    page.picture = DocumentRenderer::renderImage(document, narrow, isReceipt, context, &page.transcript);
    return page;
}

void PaperPreview::showPage(Page page)
{
    m_page = std::move(page);
    m_scaled = shownPage(devicePixelRatioF());
    // Back from device pixels to widget units, rounded up so no part row is lost: 601 pixels at a
    // ratio of 1.5 make 401. An empty page has height 0.
    m_shownHeight = m_page.picture.isNull() ? 0 : int(std::ceil(m_scaled.height() / m_scaled.devicePixelRatio()));
    // The vertical size policy is fixed, so the layout takes the height from sizeHint() and must
    // be told that it changed.
    updateGeometry();
    update();
}

QImage PaperPreview::shownPage(qreal devicePixelRatio) const
{
    if (m_page.picture.isNull() || innerWidth() <= 0)
        return {};
    // Scaled in device pixels to stay sharp: an inner width of 200 at a ratio of 1.5 gives 300
    // pixels, which the ratio set below makes 200 units wide again.
    QImage shown =
        m_page.picture.scaledToWidth(int(std::lround(innerWidth() * devicePixelRatio)), Qt::SmoothTransformation);
    shown.setDevicePixelRatio(devicePixelRatio);
    return shown;
}

QRect PaperPreview::pageRect() const
{
    // Centres the strip: a 400 px widget leaves 55 px on each side of a 290 px one. In a narrower
    // widget it starts at 0 and is cut off on the right.
    const int left = std::max((width() - m_page.stripWidth) / 2, 0);
    return {left + m_page.sideMargin, shadowRoom + edgeHeight + paperMargin, innerWidth(), m_shownHeight};
}

QStringList PaperPreview::texts() const
{
    // The cells of one row share their top; the rows come in the order they were drawn.
    QList<CanvasInk> inks = m_page.transcript;
    std::stable_sort(inks.begin(), inks.end(), [](const CanvasInk& a, const CanvasInk& b) {
        return a.at.y() < b.at.y() || (a.at.y() == b.at.y() && a.at.x() < b.at.x());
    });
    QStringList lines;
    double lineTop = -1;
    for (const CanvasInk& ink : inks) {
        // Only an exactly equal top joins a row, with a tab between cells; the sort above has put
        // them left to right. The empty check starts the first line whatever its top is.
        if (lines.isEmpty() || ink.at.y() != lineTop)
            lines.append(ink.text);
        else
            lines.last() += QLatin1Char('\t') + ink.text;
        lineTop = ink.at.y();
    }
    return lines;
}

QSize PaperPreview::sizeHint() const
{
    const int strip = 2 * edgeHeight + 2 * paperMargin + m_shownHeight;
    return {m_page.stripWidth + 2 * shadowRoom, strip + 2 * shadowRoom};
}

void PaperPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRect print = pageRect();
    const double w = m_page.stripWidth;
    const QPointF origin(print.left() - m_page.sideMargin, shadowRoom);
    const QRectF body(origin.x(), origin.y() + edgeHeight, w, 2 * paperMargin + m_shownHeight);

    // A soft shadow a little below the paper, in a few widening layers.
    p.setPen(Qt::NoPen);
    p.setBrush(paper().thermalShadow);
    // Widest layer first: i = 4 reaches 3 px out at the sides and 4.5 px below, i = 1 only 0.75
    // and 2.25, so the layers overlap most close to the paper.
    for (int i = 4; i >= 1; --i)
        p.drawRoundedRect(body.adjusted(-i * 0.75, -i * 0.25 + 1.5, i * 0.75, i * 0.75 + 1.5), 4 + i, 4 + i);
    p.setBrush(paper().paperFace);
    p.drawRoundedRect(body, 4, 4);
    for (const bool top : {true, false}) {
        const QRectF band(origin.x(), top ? origin.y() : body.bottom(), w, edgeHeight);
        p.save();
        // Keeps a last tooth that runs past the strip's width from showing beside the paper.
        p.setClipRect(band);
        p.translate(band.topLeft());
        p.drawPolygon(tornEdge(top, w, edgeHeight));
        p.restore();
    }

    // Without a picture the blank strip is still drawn.
    if (m_page.picture.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    // The ratio can change after showPage(), as when the window moves to another screen; the
    // picture is then scaled again from the full page, not from the scaled copy.
    if (m_scaled.isNull() || m_scaled.devicePixelRatio() != ratio)
        m_scaled = shownPage(ratio);
    p.drawImage(print.topLeft(), m_scaled);
}
