/*
 * Paints the PIN box by hand from the digit count, loading flag and hint given to present(). The
 * setters store their values and ask for a repaint, and paintEvent then draws the bare box under
 * the spinner, the hint, or a centred row of dots.
 */
#include "screens/signin/pin_display.h"

#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"

#include <QPainter>
#include <QResizeEvent>

PinDisplay::PinDisplay(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pinDisplay"));
    m_spinner = new BusySpinner(26, AppTheme::light().accent, this);
    m_spinner->setObjectName(QStringLiteral("pinSpinner"));
    m_spinner->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(m_boxHeight);
}

void PinDisplay::present(int digits, bool loading, const QString& hint)
{
    m_digits = digits;
    m_loading = loading;
    m_hint = hint;
    m_spinner->setVisible(loading);
    update();
}

void PinDisplay::setDark(bool dark)
{
    m_dark = dark;
    m_spinner->setColor(AppTheme::forMode(dark).accent);
    update();
}

void PinDisplay::setBoxHeight(int height, int hintPixelSize)
{
    m_boxHeight = height;
    m_hintPixelSize = hintPixelSize;
    setFixedHeight(height);
    update();
}

void PinDisplay::resizeEvent(QResizeEvent* event)
{
    // The spinner is in no layout, so it has to be centred again at each resize.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    QWidget::resizeEvent(event);
}

void PinDisplay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::forMode(m_dark);
    // The half-pixel inset puts the 1.0 wide outline on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool typing = m_digits > 0 && !m_loading;
    p.setPen(QPen(typing ? theme.accent : theme.raisedBorder, typing ? 1.6 : 1.0));
    p.setBrush(theme.inputFill);
    p.drawRoundedRect(box, AppTheme::Radius::tile, AppTheme::Radius::tile);
    // The spinner is a child widget and paints itself over the box.
    if (m_loading)
        return;
    if (m_digits == 0) {
        QFont font(QString::fromLatin1(AppFonts::family));
        font.setPixelSize(m_hintPixelSize);
        p.setFont(font);
        p.setPen(theme.bodyMedium);
        // The 24 taken off the elide width equals the two 12 pixel side margins.
        p.drawText(box.adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetrics(font).elidedText(m_hint, Qt::ElideRight, int(box.width()) - 24));
        return;
    }
    // A height of 56 gives dots of 13.3 and gaps of 17.3, so four digits span about 105 pixels; a
    // height of 72 would be capped at 16.
    const qreal dot = qBound(10.0, height() / 4.2, 16.0);
    const qreal gap = dot * 1.3;
    const qreal total = m_digits * dot + (m_digits - 1) * gap;
    qreal x = box.center().x() - total / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(theme.accent);
    for (int i = 0; i < m_digits; ++i, x += dot + gap)
        p.drawEllipse(QRectF(x, box.center().y() - dot / 2, dot, dot));
}
