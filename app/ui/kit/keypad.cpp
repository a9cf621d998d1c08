/*
 * Turns taps on a grid of keys and events from a hardware keyboard into the same signals, so a
 * listener need not know where a digit came from. The pad keeps no entered text; it only reports
 * keys. The key set passed to the constructor decides both the tenth key of the grid and whether
 * type takes a decimal sign. Each key paints itself in the colours of the mode it was built with,
 * so a change of mode needs new keys.
 */
#include "ui/kit/keypad.h"

#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int keyRadius = AppTheme::Radius::tile;

// One key: a label on the key face, or the backspace mark on the brand gradient. It sinks a
// little while held, so a tap is seen.
class KeypadKey : public QAbstractButton {
public:
    KeypadKey(const QString& label, bool backspace, bool dark, QWidget* parent)
        : QAbstractButton(parent), m_backspace(backspace), m_dark(dark)
    {
        setText(label);
        // A tap leaves the focus where it was, for instance in the entry being filled.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {64, Keypad::keyHeight}; }
    QSize minimumSizeHint() const override { return {AppTheme::Size::touch, Keypad::keyHeight}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = AppTheme::forMode(m_dark);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The extra pixel at the bottom leaves room for the shadow, which is drawn 1.5 lower than
        // the face.
        QRectF face = QRectF(rect()).adjusted(1, 1, -1, -2);
        if (isDown()) {
            // A held face loses 5 % on each side about the same centre: 100 by 60 becomes 90 by
            // 54. The shadow is drawn from the changed face and shrinks with it.
            const qreal inset = 0.05;
            face.adjust(face.width() * inset, face.height() * inset, -face.width() * inset, -face.height() * inset);
        }
        // A soft shadow below the face.
        p.setPen(Qt::NoPen);
        p.setBrush(theme.liftShadow);
        p.drawRoundedRect(face.translated(0, 1.5), keyRadius, keyRadius);
        // The text of this key is not painted. The early return keeps the plain face below from
        // covering the gradient.
        if (m_backspace) {
            QLinearGradient gradient(face.topLeft(), face.topRight());
            gradient.setColorAt(0, theme.tabInkStart);
            gradient.setColorAt(1, theme.tabInkEnd);
            p.setBrush(gradient);
            p.drawRoundedRect(face, keyRadius, keyRadius);
            const int icon = 22;
            p.drawPixmap(QRectF(face.center().x() - icon / 2.0, face.center().y() - icon / 2.0, icon, icon).toRect(),
                         AppIcons::pixmap(AppIcons::Kind::backspace, icon, theme.onBrand));
            return;
        }
        // The pen is still off from the shadow, so a dark face gets no border.
        p.setBrush(theme.keyFace);
        if (!m_dark)
            p.setPen(QPen(theme.raisedBorder, 1));
        p.drawRoundedRect(face, keyRadius, keyRadius);
        QFont f = font();
        f.setFamily(theme.fontFamily);
        f.setPixelSize(AppTheme::Type::title + 4);
        f.setBold(true);
        p.setFont(f);
        p.setPen(theme.keyInk);
        p.drawText(face, Qt::AlignCenter, text());
    }

private:
    bool m_backspace;
    bool m_dark;
};
} // namespace

// The key comes without an object name or a connection; the caller wires its click and places it.
QAbstractButton* Keypad::makeKey(const QString& label, bool dark, QWidget* parent)
{
    auto* key = new KeypadKey(label, false, dark, parent);
    // Replaces the expanding width set in the constructor, so a layout can size the key without
    // regard to its width hint; the height stays fixed.
    key->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return key;
}

Keypad::Keypad(bool dark, Keys keys, QWidget* parent) : QWidget(parent), m_keys(keys)
{
    setObjectName(QStringLiteral("keypad"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(AppTheme::Space::md);
    // The order is that of the grid, row by row. The empty string at the end marks the backspace
    // key, and the tenth place holds "C" for a pin or the dot otherwise.
    const QStringList labels{QStringLiteral("1"), QStringLiteral("2"),
                             QStringLiteral("3"), QStringLiteral("4"),
                             QStringLiteral("5"), QStringLiteral("6"),
                             QStringLiteral("7"), QStringLiteral("8"),
                             QStringLiteral("9"), keys == Keys::pin ? QStringLiteral("C") : QStringLiteral("."),
                             QStringLiteral("0"), QString()};
    for (int i = 0; i < labels.size(); ++i) {
        const QString& label = labels[i];
        const bool back = label.isEmpty();
        const bool clear = label == QLatin1String("C");
        auto* key = new KeypadKey(back ? QStringLiteral("⌫") : label, back, dark, this);
        // Keys can be found by name: a digit uses its label, so 7 becomes key_7, while the others
        // have a word.
        key->setObjectName(back                              ? QStringLiteral("key_back")
                               : clear                       ? QStringLiteral("key_clear")
                               : label == QLatin1String(".") ? QStringLiteral("key_dot")
                                                             : QStringLiteral("key_") + label);
        // Each key is wired to one signal. The digit and dot handler captures its own copy of the
        // label, since the list ends with the constructor.
        if (back)
            connect(key, &QAbstractButton::clicked, this, &Keypad::backspacePressed);
        else if (clear)
            connect(key, &QAbstractButton::clicked, this, &Keypad::clearPressed);
        else
            connect(key, &QAbstractButton::clicked, this, [this, label] { emit keyPressed(label); });
        // Three keys to a row: index 9 falls in row 3, column 0, and index 11 in row 3, column 2.
        grid->addWidget(key, i / 3, i % 3);
    }
}

// Tells whether the key was used, so that the caller can pass on the others; the event itself is
// not changed.
bool Keypad::type(const QKeyEvent& event)
{
    // A disabled pad takes nothing, nor does a key held with Shift, Ctrl or the like. The keypad
    // modifier is masked out because digits from the number block carry it.
    if (!isEnabled() || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const int key = event.key();
    // Qt numbers the digit keys in sequence, so Key_7 is 7 past Key_0 and gives "7". A comma is
    // sent as a dot, so listeners get one decimal sign; outside the amount set neither is taken.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        emit keyPressed(QString(QChar(u'0' + (key - Qt::Key_0))));
    else if (m_keys == Keys::amount && (key == Qt::Key_Period || key == Qt::Key_Comma))
        emit keyPressed(QStringLiteral("."));
    else if (key == Qt::Key_Backspace)
        emit backspacePressed();
    else
        return false;
    return true;
}
