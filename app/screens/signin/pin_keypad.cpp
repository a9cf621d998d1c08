/*
 * Builds the twelve keys once, passes their clicks on as keyTapped and places them by hand,
 * without a layout. The height follows from the width, the aspect and the spacing. heightForWidth
 * and layoutKeys work out the tile height with the same formula and must change together, or the
 * last row would no longer end at the lower edge.
 */
#include "screens/signin/pin_keypad.h"

#include "screens/signin/pin_key_button.h"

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
    // With the defaults, (320 - 24) / 3 = 98.67 and 98.67 / 1.6 gives 61, so the height is 4 * 61
    // + 3 * 12 = 280.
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
    // Needed even though resizeEvent does the same: a new font or spacing can leave the height
    // unchanged, and then no resize event comes.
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
    // Setting the height brings another resize event. The wanted height depends on the width
    // alone, so the second pass finds it met and the recursion ends.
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
        // Both edges are cut from the exact position, so rounding does not add up: at 320 the
        // first key spans 0 to 98 and the second 110 to 209.
        const int x = int(col * (tileWidth + m_spacing));
        const int right = int(col * (tileWidth + m_spacing) + tileWidth);
        m_keys[i]->setGeometry(x, row * (tileHeight + m_spacing), right - x, tileHeight);
        m_keys[i]->setTileHeight(tileHeight, m_fontPixelSize);
    }
}
