#include "screens/signin/pin_keypad.h"

#include "screens/signin/signin_icons.h"
#include "screens/signin/signin_widgets.h"
#include "shell/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace {
QFont keyFont(int pixelSize, bool bold)
{
    QFont font(QString::fromLatin1(AppFonts::family));
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    return font;
}
} // namespace

// --- PinKeyButton ---

PinKeyButton::PinKeyButton(const QString& value, QWidget* parent) : QAbstractButton(parent), m_value(value)
{
    setObjectName(value == QLatin1String("<") ? QStringLiteral("pinKey_back") : QStringLiteral("pinKey_") + value);
    setText(value);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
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
    const QColor brand = AppColors::brand();

    QColor face, border, ink;
    if (clear) {
        face = SigninColors::dangerSoft(m_dark);
        border = SigninColors::dangerBorder(m_dark);
        ink = m_dark ? SigninColors::dangerText(true) : SigninColors::danger();
        if (down)
            face = m_dark ? QColor(239, 68, 68, 80) : QColor::fromRgba(0xFFFEE2E2);
    } else {
        face = m_dark ? QColor::fromRgba(0xFF273449) : QColor::fromRgba(0xFFF8FAFC);
        border = m_dark ? QColor(255, 255, 255, 22) : theme.divider;
        ink = m_dark ? QColor(Qt::white) : QColor::fromRgba(0xFF0F172A);
        if (hot) {
            QColor tint = brand;
            tint.setAlpha(m_dark ? 60 : 14);
            face = m_dark ? QColor::fromRgba(0xFF2F3D55) : QColor::fromRgba(0xFFF1F2FA);
            border = tint;
        }
        if (down) {
            face = m_dark ? brand : QColor::fromRgba(0xFFE4E5F4);
            border = brand;
            if (m_dark)
                ink = Qt::white;
        }
    }
    if (!isEnabled()) {
        face.setAlphaF(face.alphaF() * 0.55);
        ink.setAlphaF(ink.alphaF() * 0.45);
        border.setAlphaF(border.alphaF() * 0.5);
    }

    const QRectF tile = QRectF(rect()).adjusted(1, 1, -1, -2);
    const qreal radius = qMin(16.0, tile.height() / 3.2);
    // A hairline under the tile gives it some lift.
    p.setPen(Qt::NoPen);
    p.setBrush(m_dark ? QColor(0, 0, 0, 60) : QColor(15, 23, 42, 14));
    p.drawRoundedRect(tile.translated(0, 1.5), radius, radius);
    p.setPen(QPen(border, 1));
    p.setBrush(face);
    p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    if (back) {
        const int size = qBound(20, int(m_fontPixelSize * 1.05), 34);
        const QPixmap icon = SigninIcons::pixmap(SigninIcons::Kind::backspace, size, ink, devicePixelRatioF());
        p.drawPixmap(QPointF(tile.center().x() - size / 2.0, tile.center().y() - size / 2.0), icon);
        return;
    }
    p.setPen(ink);
    p.setFont(keyFont(m_fontPixelSize, true));
    p.drawText(tile, Qt::AlignCenter, m_value);
}

// --- PinKeypad ---

PinKeypad::PinKeypad(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pinKeypad"));
    const char* values[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", "<"};
    for (const char* v : values) {
        auto* key = new PinKeyButton(QString::fromLatin1(v), this);
        connect(key, &QAbstractButton::clicked, this, [this, key] { emit keyTapped(key->value()); });
        m_keys.append(key);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(heightForWidth(320));
}

void PinKeypad::setDark(bool dark)
{
    for (auto* key : m_keys)
        key->setDark(dark);
}

void PinKeypad::setTileAspect(double aspect, int fontPixelSize, int spacing)
{
    m_aspect = aspect;
    m_fontPixelSize = fontPixelSize;
    m_spacing = spacing;
    setFixedHeight(heightForWidth(width() > 0 ? width() : 320));
    layoutKeys();
}

PinKeyButton* PinKeypad::key(const QString& value) const
{
    for (auto* key : m_keys)
        if (key->value() == value)
            return key;
    return nullptr;
}

int PinKeypad::heightForWidth(int width) const
{
    const double tileWidth = (width - 2.0 * m_spacing) / 3.0;
    const int tileHeight = qMax(36, int(tileWidth / m_aspect));
    return tileHeight * 4 + m_spacing * 3;
}

QSize PinKeypad::sizeHint() const { return {320, heightForWidth(320)}; }

void PinKeypad::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A fixed height that follows the width keeps box layouts from squeezing the keys.
    const int wanted = heightForWidth(width());
    if (wanted != height())
        setFixedHeight(wanted);
    layoutKeys();
}

void PinKeypad::layoutKeys()
{
    const int w = width();
    const double tileWidth = (w - 2.0 * m_spacing) / 3.0;
    const int tileHeight = qMax(36, int(tileWidth / m_aspect));
    for (int i = 0; i < m_keys.size(); ++i) {
        const int row = i / 3, col = i % 3;
        const int x = int(col * (tileWidth + m_spacing));
        const int right = int(col * (tileWidth + m_spacing) + tileWidth);
        m_keys[i]->setGeometry(x, row * (tileHeight + m_spacing), right - x, tileHeight);
        m_keys[i]->setTileHeight(tileHeight, m_fontPixelSize);
    }
}

// --- PinDisplay ---

PinDisplay::PinDisplay(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pinDisplay"));
    m_spinner = new BusySpinner(26, AppColors::brand(), this);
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
    m_spinner->setColor(SigninColors::accent(dark));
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
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    QWidget::resizeEvent(event);
}

void PinDisplay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::forMode(m_dark);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool typing = m_digits > 0 && !m_loading;
    p.setPen(QPen(typing ? SigninColors::accent(m_dark) : (m_dark ? QColor(255, 255, 255, 28) : theme.divider),
                  typing ? 1.6 : 1.0));
    p.setBrush(m_dark ? theme.inputFill : theme.inputFill);
    p.drawRoundedRect(box, 14, 14);
    if (m_loading)
        return;
    if (m_digits == 0) {
        QFont font(QString::fromLatin1(AppFonts::family));
        font.setPixelSize(m_hintPixelSize);
        p.setFont(font);
        p.setPen(theme.bodyMedium);
        p.drawText(box.adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetrics(font).elidedText(m_hint, Qt::ElideRight, int(box.width()) - 24));
        return;
    }
    const qreal dot = qBound(10.0, height() / 4.2, 16.0);
    const qreal gap = dot * 1.3;
    const qreal total = m_digits * dot + (m_digits - 1) * gap;
    qreal x = box.center().x() - total / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(SigninColors::accent(m_dark));
    for (int i = 0; i < m_digits; ++i, x += dot + gap)
        p.drawEllipse(QRectF(x, box.center().y() - dot / 2, dot, dot));
}
