/*
 * Paints one keypad tile by hand from the theme and leaves pressing and clicking to
 * QAbstractButton. The value given to the constructor decides the object name and the look;
 * setDark and setTileHeight store what the next paintEvent reads and ask for a repaint. The tile
 * does not settle its own size: the keypad sets its geometry and passes in the matching height.
 */
#include "screens/signin/pin_key_button.h"

#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"

#include <QPainter>

PinKeyButton::PinKeyButton(const QString& value, QWidget* parent) : QAbstractButton(parent), m_value(value)
{
    setObjectName(value == QLatin1String("<") ? QStringLiteral("pinKey_back") : QStringLiteral("pinKey_") + value);
    setText(value);
    setCursor(Qt::PointingHandCursor);
    // Tapping a key must not take the focus from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    // Makes Qt repaint when the pointer enters or leaves, which paintEvent needs because it reads
    // underMouse().
    setAttribute(Qt::WA_Hover);
}

void PinKeyButton::setDark(bool dark)
{
    m_dark = dark;
    update();
}

void PinKeyButton::setTileHeight(int height, int fontPixelSize)
{
    m_tileHeight = height;
    m_fontPixelSize = fontPixelSize;
    updateGeometry();
    update();
}

QSize PinKeyButton::sizeHint() const { return {m_tileHeight, m_tileHeight}; }
QSize PinKeyButton::minimumSizeHint() const { return {40, 36}; }

void PinKeyButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::forMode(m_dark);
    const bool clear = m_value == QLatin1String("C");
    const bool back = m_value == QLatin1String("<");
    const bool down = isDown();
    const bool hot = underMouse() && isEnabled();

    QColor face, border, ink;
    if (clear) {
        face = down ? theme.dangerSoftPressed : theme.dangerSoft;
        border = theme.dangerBorder;
        ink = m_dark ? theme.dangerText : theme.danger;
    } else {
        face = theme.raised;
        border = theme.raisedBorder;
        ink = theme.title;
        if (hot) {
            face = theme.raisedHover;
            border = theme.brandSoft;
        }
        if (down) {
            face = theme.raisedPressed;
            border = theme.primary;
            if (m_dark)
                ink = theme.onBrand;
        }
    }
    // The alpha is scaled, not set, so a theme colour that is already translucent fades in
    // proportion.
    if (!isEnabled()) {
        face.setAlphaF(face.alphaF() * 0.55);
        ink.setAlphaF(ink.alphaF() * 0.45);
        border.setAlphaF(border.alphaF() * 0.5);
    }

    // The extra pixel at the bottom leaves room for the shadow, which is drawn 1.5 px lower.
    const QRectF tile = QRectF(rect()).adjusted(1, 1, -1, -2);
    const qreal radius = qMin(qreal(AppTheme::Radius::tile), tile.height() / 3.2);
    // A hairline under the tile gives it some lift.
    p.setPen(Qt::NoPen);
    p.setBrush(theme.liftShadow);
    p.drawRoundedRect(tile.translated(0, 1.5), radius, radius);
    p.setPen(QPen(border, 1));
    p.setBrush(face);
    p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    if (back) {
        // The icon follows the font within limits: 26 px gives int(27.3) = 27, while 18 px gives
        // 18 and is raised to 20.
        const int size = qBound(20, int(m_fontPixelSize * 1.05), 34);
        const QPixmap icon = AppIcons::pixmap(AppIcons::Kind::backspace, size, ink, devicePixelRatioF());
        p.drawPixmap(QPointF(tile.center().x() - size / 2.0, tile.center().y() - size / 2.0), icon);
        return;
    }
    QFont font(QString::fromLatin1(AppFonts::family));
    font.setPixelSize(m_fontPixelSize);
    font.setWeight(QFont::DemiBold);
    p.setPen(ink);
    p.setFont(font);
    p.drawText(tile, Qt::AlignCenter, m_value);
}
