/*
 * Measures and paints wrapped text with QTextLayout in place of QLabel's own layout. Text goes
 * through WordBreaks::marked before it is laid out, and lines() takes the zero-width spaces out
 * again. heightForWidth() and paintEvent() use the same wrap mode and take off the same frame and
 * margins, so the height asked for is the height drawn. The height and the widest word are cached,
 * and measured again once the text or font differs.
 */
#include "ui/kit/word_wrap_label.h"

#include "l10n/word_breaks.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace {
// Breaks between words; a word wider than the line may break between its letters.
QTextOption wrapOption(Qt::Alignment alignment = Qt::AlignLeft)
{
    // Vertical flags are masked off here; paintEvent() applies them by moving the whole block.
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Lays `layout` out `width` wide, each line under the one before; returns the height it takes.
qreal layOut(QTextLayout& layout, int firstWidth, int width)
{
    qreal y = 0;
    bool first = true;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The first line may have its own width, and a width below 1 is raised to 1.
        line.setLineWidth(qMax(1, first ? firstWidth : width));
        first = false;
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

QString withoutMarks(QString text) { return text.remove(WordBreaks::zeroWidthSpace); }
} // namespace

WordWrapLabel::WordWrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true); // for whoever asks; the label lays its text out itself
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList WordWrapLabel::lines(const QString& text, const QFont& font, int firstWidth, int width)
{
    // Text that fits `firstWidth` needs no layout and comes back whole, as it does before there is
    // a width.
    if (width <= 0 || QFontMetrics(font).horizontalAdvance(text) <= firstWidth)
        return {text};
    QTextLayout layout(WordBreaks::marked(text), font);
    layout.setTextOption(wrapOption());
    layOut(layout, firstWidth, width);
    QStringList shown;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        shown << withoutMarks(layout.text().mid(line.textStart(), line.textLength()));
    }
    return shown;
}

QStringList WordWrapLabel::shownLines() const
{
    const int room = width() - chrome().width();
    return lines(text(), font(), room, room);
}

QSize WordWrapLabel::chrome() const
{
    const QRect inside = contentsRect();
    // contentsRect() leaves out the frame and contents margins but not QLabel's margin(), which is
    // therefore added for both sides: a margin of 4 alone gives 8 by 8.
    return {width() - inside.width() + 2 * margin(), height() - inside.height() + 2 * margin()};
}

int WordWrapLabel::textHeight(int width) const
{
    // One result is kept, so asking for another width lays the text out again. The initial width
    // of -1 never matches, as heightForWidth() passes at least 1.
    if (width == m_measuredWidth && text() == m_measuredText && font() == m_measuredFont)
        return m_measuredHeight;
    QTextLayout layout(WordBreaks::marked(text()), font());
    layout.setTextOption(wrapOption());
    m_measuredHeight = int(std::ceil(layOut(layout, width, width)));
    m_measuredText = text();
    m_measuredFont = font();
    m_measuredWidth = width;
    return m_measuredHeight;
}

int WordWrapLabel::heightForWidth(int width) const
{
    const QSize around = chrome();
    return textHeight(qMax(1, width - around.width())) + around.height();
}

QSize WordWrapLabel::sizeHint() const
{
    // As wide as the text on one line, up to about 80 letters, as a wrapping QLabel asks.
    const QFontMetrics metrics(font());
    // With letters averaging 7 px the cap is 560 px; longer text wraps and gets its height from
    // heightForWidth().
    const int natural = qMin(metrics.horizontalAdvance(text()) + 1, 80 * metrics.averageCharWidth());
    const int width = natural + chrome().width();
    return {width, heightForWidth(width)};
}

QSize WordWrapLabel::minimumSizeHint() const
{
    // As narrow as its widest word, as a wrapping QLabel is: Khmer's words count one by one.
    if (text() != m_widestText || font() != m_widestFont) {
        QTextLayout layout(WordBreaks::marked(text()), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        qreal widest = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // At width 0 and with breaks only between words, each line holds one word, so its
            // natural width is that word's width.
            line.setLineWidth(0);
            widest = qMax(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        m_widest = int(std::ceil(widest));
        m_widestText = text();
        m_widestFont = font();
    }
    const QSize around = chrome();
    // The height is that of a single line; the height for a real width comes from
    // heightForWidth().
    return {m_widest + around.width(), QFontMetrics(font()).height() + around.height()};
}

void WordWrapLabel::paintEvent(QPaintEvent*)
{
    const int m = margin();
    const QRect room = contentsRect().adjusted(m, m, -m, -m);
    QTextLayout layout(WordBreaks::marked(text()), font());
    layout.setTextOption(wrapOption(alignment()));
    const qreal height = layOut(layout, room.width(), room.width());
    // Spare height is shared out by the alignment: 20 px of text centred in 40 px starts 10 px
    // down. Text taller than the room starts at its top.
    qreal top = room.top();
    if (alignment() & Qt::AlignVCenter)
        top += qMax<qreal>(0, (room.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom)
        top += qMax<qreal>(0, room.height() - height);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(room.left(), top));
}
