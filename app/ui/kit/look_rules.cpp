/*
 * Builds the style sheet text of the kit's looks from colours and pixel sizes, touching no widget
 * and keeping no state, so the same arguments give the same text. Some builders return whole rules
 * with a selector and states; others return bare declarations. Each template has numbered markers
 * filled by chained arg calls, and arg takes the lowest number still left: the order of the calls
 * must follow the numbers, not the places in the text. Colours arrive as arguments or are read
 * from the theme, and pass through rgba. Of state rules with equal weight the later wins, so their
 * order matters.
 */
#include "ui/kit/look_rules.h"

#include "ui/kit/look_sheet.h"

using T = AppTheme;

namespace LookRules {
using LookSheet::rgba;

namespace {
// The colours of a kit button of one kind, as sheet values: at rest, under the pointer, pressed
// and disabled (look.qss writes the same for the sizes it lists).
struct ButtonInks {
    // buttonInks fills these by position, and since all are strings a swapped pair would still
    // compile: keep this order and that of its returns alike.
    QString face, ink, border, hover, pressed, disabledFace, disabledInk;
};

// The secondary kind leaves the switch and takes the return at the end, so a value no case names
// would get the secondary colours too.
ButtonInks buttonInks(Look::Button kind, const AppTheme& theme)
{
    switch (kind) {
    case Look::Button::primary:
        // The border has the face's colour, so no frame shows at rest. Hover and press change only
        // the background, which leaves a one-pixel rim of the resting colour round the button.
        return {rgba(theme.primary),      rgba(theme.onBrand),      rgba(theme.primary),    rgba(theme.brandHover),
                rgba(theme.brandPressed), rgba(theme.disabledFace), rgba(theme.disabledInk)};
    case Look::Button::danger:
        return {rgba(theme.danger),        rgba(theme.onBrand),      rgba(theme.danger),     rgba(theme.dangerHover),
                rgba(theme.dangerPressed), rgba(theme.disabledFace), rgba(theme.disabledInk)};
    case Look::Button::secondary: break;
    }
    // With a transparent disabled face the frame goes too, since button() uses that colour for the
    // disabled border: a disabled secondary button is its text alone.
    return {QStringLiteral("transparent"), rgba(secondaryButtonInk(theme)), rgba(theme.outline),   rgba(theme.hover),
            rgba(theme.pressed),           QStringLiteral("transparent"),   rgba(theme.bodyMedium)};
}

} // namespace

// Kept out of the unnamed namespace, so code elsewhere can use the same ink. buttonInks calls it
// above this definition and relies on the header's declaration.
QColor secondaryButtonInk(const AppTheme& theme) { return theme.dark ? theme.title : theme.bodyLarge; }

// `height` is the outer height: a sheet's min-height and max-height leave the border out, so its
// two pixels are taken off first. For 48 the content is 46, and 46 + 1 + 1 gives 48 again.
QString button(Look::Button kind, const AppTheme& theme, int height, int fontPixelSize)
{
    const ButtonInks c = buttonInks(kind, theme);
    // Pressed stands after hover because a pressed button is usually under the pointer as well,
    // and disabled comes last so that it beats both. The radius is %10, the highest marker, and so
    // is filled by the last arg.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %10px;"
                          " min-height: %6px; max-height: %6px; padding: 0 18px; font-size: %7px; font-weight: 600; }"
                          "QPushButton:hover { background: %4; }"
                          "QPushButton:pressed { background: %5; }"
                          "QPushButton:disabled { background: %8; border-color: %8; color: %9; }")
        .arg(c.face, c.ink, c.border, c.hover, c.pressed)
        .arg(height - 2)
        .arg(fontPixelSize)
        .arg(c.disabledFace, c.disabledInk)
        .arg(T::Radius::control);
}

// There is no border, so `height` goes in unchanged. The hover and pressed faces are worked out
// from `face`: darker(110) divides its brightness by 1.1 and darker(125) by 1.25, so a brightness
// of 220 becomes 200, then 176.
QString solidButton(const QColor& face, const QColor& ink, int height, int fontPixelSize, int radius)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %5px;"
                          " min-height: %6px; max-height: %6px; padding: 0 16px; font-size: %7px; font-weight: 700; }"
                          "QPushButton:hover { background: %3; }"
                          "QPushButton:pressed { background: %4; }")
        .arg(rgba(face), rgba(ink), rgba(face.darker(110)), rgba(face.darker(125)))
        .arg(radius)
        .arg(height)
        .arg(fontPixelSize);
}

// A valid `restFace` makes this a tab: it rests on that face and shows the gradient once checked.
// An invalid colour stands for "not given", and the button then wears the gradient from the start.
QString gradientButton(const QColor& start, const QColor& end, const QColor& ink, int height, int fontPixelSize,
                       int radius, const QColor& restFace, const QColor& restInk)
{
    // Used as a template twice: arg returns a new string, so the resting and the pressed gradient
    // both start from the same unfilled text.
    const QString gradient = QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)");
    const QString face = gradient.arg(rgba(start), rgba(end));
    const QString pressedFace = gradient.arg(rgba(start.darker(115)), rgba(end.darker(115)));
    QString sheet =
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                       " min-height: %4px; max-height: %4px; padding: 0 12px; font-size: %5px; font-weight: 700; }"
                       "QPushButton:pressed { background: %6; }"
                       "QPushButton:disabled { background: %7; }")
            .arg(restFace.isValid() ? rgba(restFace) : face, restInk.isValid() ? rgba(restInk) : rgba(ink))
            .arg(radius)
            .arg(height)
            .arg(fontPixelSize)
            .arg(pressedFace, rgba(T::tinted(start, T::Tint::half)));
    // Added last, so on a checked tab it wins over the pressed and disabled rules, which weigh the
    // same: the tab keeps its full gradient in those states.
    if (restFace.isValid())
        sheet += QStringLiteral("QPushButton:checked { background: %1; color: %2; }").arg(face, rgba(ink));
    return sheet;
}

// Told from the overload above by its five colours in a row before the sizes. While pressed, the
// gradient gives way to a flat fill of `end`.
QString gradientButton(const QColor& start, const QColor& end, const QColor& idleFace, const QColor& idleInk,
                       const QColor& ink, int height, int fontPixelSize)
{
    return QStringLiteral("QPushButton { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2);"
                          " color: %5; border: none; border-radius: %6px; min-height: %7px; max-height: %7px;"
                          " padding: 0 12px; font-size: %8px; font-weight: 700; }"
                          "QPushButton:pressed { background: %2; }"
                          "QPushButton:disabled { background: %3; color: %4; }")
        .arg(rgba(start), rgba(end), rgba(idleFace), rgba(idleInk), rgba(ink))
        .arg(T::Radius::control)
        .arg(height)
        .arg(fontPixelSize);
}

// Only a least height is set, so the button may grow with its text. The disabled ink is worked out
// from `ink` as a tint, so it follows whatever colour is passed.
QString toolButton(const QColor& face, const QColor& ink, const QColor& border, int radius, int height,
                   int fontPixelSize)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %5px; "
                          "padding: 0 14px; min-height: %6px; font-size: %7px; font-weight: 600; }"
                          "QPushButton:disabled { color: %4; }")
        .arg(rgba(face), rgba(ink), rgba(border), rgba(T::tinted(ink, T::Tint::edge)))
        .arg(radius)
        .arg(height)
        .arg(fontPixelSize);
}

// The disabled ink comes from the theme and not from `ink`, so a red action and an accent one look
// alike while disabled.
QString textButton(const QColor& ink, const AppTheme& theme, int height, int fontPixelSize)
{
    return QStringLiteral("QPushButton { border: none; background: transparent; padding: 0 14px; "
                          "min-height: %3px; font-size: %4px; font-weight: 600; color: %1; }"
                          "QPushButton:disabled { color: %2; }")
        .arg(rgba(ink), rgba(theme.bodyMedium))
        .arg(height)
        .arg(fontPixelSize);
}

// `diameter` sets only the corner here, not the size: the shape is a circle only if the widget
// itself is `diameter` wide and high.
QString glyphButton(const QColor& ink, const QColor& hover, int diameter, int fontPixelSize)
{
    return QStringLiteral("QPushButton { border: none; border-radius: %3px; padding: 0; font-size: %4px; color: %1; "
                          "background: transparent; } QPushButton:hover { background: %2; }")
        .arg(rgba(ink), rgba(hover))
        .arg(diameter / 2)
        .arg(fontPixelSize);
}

// Hover recolours the glyph itself and leaves the ground clear, whereas glyphButton keeps the
// glyph and fills the ground.
QString quietGlyph(const QColor& ink, const QColor& hover, int fontPixelSize)
{
    return QStringLiteral("QToolButton { color: %1; border: none; background: transparent; font-size: %3px; }"
                          "QToolButton:hover { color: %2; }")
        .arg(rgba(ink), rgba(hover))
        .arg(fontPixelSize);
}

// As in glyphButton, only the corner comes from `diameter`; the widget's size has to match it.
QString roundIconButton(const QColor& face, const QColor& border, const QColor& hover, int diameter)
{
    return QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: %4px; }"
                          "QToolButton:hover { background: %3; }")
        .arg(rgba(face), rgba(border), rgba(hover))
        .arg(diameter / 2);
}

// Frame and glyph share one marker in each state, so they cannot drift apart in colour.
QString outlinedGlyphButton(const AppTheme& theme, int radius, int fontPixelSize)
{
    return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %3px; font-size: %4px; font-weight: 700; "
                          "color: %1; background: transparent; } "
                          "QPushButton:disabled { color: %2; border-color: %2; }")
        .arg(rgba(theme.primary), rgba(theme.divider))
        .arg(radius)
        .arg(fontPixelSize);
}

// Here the sheet fixes the size as well: least and greatest width and height are all `diameter`,
// and the corner is half of it, so 44 gives a corner of 22. Zero padding leaves the whole circle
// to the glyph.
QString roundStepper(const AppTheme& theme, int diameter)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %5px;"
                          " min-width: %6px; max-width: %6px; min-height: %6px; max-height: %6px;"
                          " font-size: %7px; font-weight: 700; padding: 0; }"
                          "QPushButton:disabled { background: %3; color: %4; }")
        .arg(rgba(theme.brandSoft), rgba(theme.accent), rgba(theme.hover), rgba(theme.outline))
        .arg(diameter / 2)
        .arg(diameter)
        .arg(T::Type::titleLarge);
}

// The content height leaves room for the two-pixel focus frame. A `height` of 52 gives 48 of
// content: 48 + 4 is 52 with the focus, while the one-pixel frame at rest makes 50.
QString lineEdit(const AppTheme& theme, int fontPixelSize, int height)
{
    // Without a size the entry keeps its own font (entries with letter spacing set it themselves).
    const QString size = fontPixelSize > 0 ? QStringLiteral(" font-size: %1px;").arg(fontPixelSize) : QString();
    // `size` fills %6 even when it is empty; leaving that arg out would shift the ink and radius
    // after it to the wrong markers.
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %8px;"
                          " padding: 0 14px; min-height: %5px; max-height: %5px;%6"
                          " selection-background-color: %4; lineedit-password-character: 8226; }"
                          "QLineEdit:focus { border: 2px solid %4; }"
                          "QLineEdit:disabled { color: %7; }")
        .arg(rgba(theme.inputFill), rgba(theme.onSurface), rgba(theme.outline), rgba(theme.accent))
        .arg(height - 4)
        .arg(size)
        .arg(rgba(theme.bodyMedium))
        .arg(T::Radius::control);
}

// `selector` should match the box alone, or widgets inside it would be framed too. QLabel is a
// QFrame, so a selector by that type would catch the labels as well.
QString box(const QString& selector, const QColor& face, const QColor& border, int borderWidth, int radius)
{
    return QStringLiteral("%1 { background: %2; border-radius: %4px; border: %5px solid %3; }"
                          "QLabel { background: transparent; }")
        .arg(selector, rgba(face), rgba(border))
        .arg(radius)
        .arg(borderWidth);
}

// Bare declarations with no selector: set as a widget's own sheet they reach its children too, so
// they suit a widget without any, or a rule whose braces the caller writes.
QString text(int pixelSize, const QColor& color, int weight)
{
    return QStringLiteral("font-size: %1px; font-weight: %2; color: %3;").arg(pixelSize).arg(weight).arg(rgba(color));
}

// `selector` is joined straight onto QLabel, so it must be a suffix such as an object name with
// its "#"; a type name there would run into the word.
QString snackBar(const QString& selector, const QColor& face, const AppTheme& theme)
{
    return QStringLiteral("QLabel%1 { background: %2; color: %3; border-radius: %4px; padding: %5px 18px;"
                          " font-size: %6px; font-weight: %7; }")
        .arg(selector, rgba(face), rgba(theme.onBrand))
        .arg(T::Radius::small)
        .arg(T::Space::xxl)
        .arg(T::Type::body)
        .arg(T::Weight::medium);
}

// The padding is written in the sheet's order, top and bottom first and then the sides, which is
// why `vertical` comes before `horizontal`.
QString chipLabel(const QColor& ink, const QColor& fill, int pixelSize, int weight, int radius, int vertical,
                  int horizontal)
{
    return QStringLiteral("font-size: %3px; font-weight: %4; color: %1; background: %2; border-radius: %5px; "
                          "padding: %6px %7px;")
        .arg(rgba(ink), rgba(fill))
        .arg(pixelSize)
        .arg(weight)
        .arg(radius)
        .arg(vertical)
        .arg(horizontal);
}

// Bare declarations as in text(): as the own sheet of a widget with children, the fill and its
// corners would show on each child as well.
QString fill(const QColor& color, int radius)
{
    return QStringLiteral("background: %1; border: none; border-radius: %2px;").arg(rgba(color)).arg(radius);
}

// The calendar's parts are child widgets of Qt's own, reached through descendant selectors; the
// month bar is found by the object name Qt gives it, so that name must stay exactly as written.
QString calendar(const AppTheme& theme, int fontPixelSize)
{
    return QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }"
                          "QCalendarWidget QToolButton { color: %2; background: transparent; font-size: %5px;"
                          " font-weight: 600; min-height: 40px; }"
                          "QCalendarWidget QAbstractItemView { background: %1; color: %2; font-size: %5px;"
                          " selection-background-color: %3; selection-color: %4; outline: none; }"
                          "QCalendarWidget QAbstractItemView:disabled { color: %6; }")
        .arg(rgba(theme.card), rgba(theme.onSurface), rgba(theme.primary), rgba(theme.onBrand))
        .arg(fontPixelSize)
        .arg(rgba(theme.faint));
}

// The corner is half the height in whole numbers: a bar of 4 gets 2, one of 5 also gets 2, and one
// of 1 gets square ends.
QString progressBar(const QColor& track, const QColor& chunk, int height)
{
    return QStringLiteral("QProgressBar { background: %1; border: none; border-radius: %3px; min-height: %4px;"
                          " max-height: %4px; }"
                          "QProgressBar::chunk { background: %2; border-radius: %3px; }")
        .arg(rgba(track), rgba(chunk))
        .arg(height / 2)
        .arg(height);
}

// Gradient points run from 0 to 1 across the box, so 0,0 to 1,1 goes from the top left corner to
// the bottom right at any size. The label rule is tied to `selector` and clears only labels inside
// the box.
QString gradientBox(const QString& selector, const QColor& start, const QColor& end, int radius)
{
    return QStringLiteral("%1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2, stop:1 %3);"
                          " border: none; border-radius: %4px; } %1 QLabel { background: transparent; }")
        .arg(selector, rgba(start), rgba(end))
        .arg(radius);
}

QString slider(const AppTheme& theme)
{
    // The handle's sizes follow from these two. Its content is 24 - 6 = 18, which the three-pixel
    // border on both sides brings back to 24. The handle sits in the groove, so a margin of -(24 -
    // 6) / 2 = -9 lets it stand out above and below: 6 + 9 + 9 = 24. The template writes the minus
    // sign itself, so the knob must stay larger than the groove.
    const int knob = 24;
    const int groove = 6;
    return QStringLiteral(
               "QSlider { background: transparent; min-height: %1px; }"
               "QSlider::groove:horizontal { height: %2px; border-radius: %3px; background: %4; }"
               "QSlider::sub-page:horizontal { height: %2px; border-radius: %3px; background: %5; }"
               "QSlider::handle:horizontal { width: %6px; height: %6px; margin: -%7px 0; border-radius: %8px;"
               "  background: %5; border: 3px solid %9; }")
        .arg(T::Size::touch)
        .arg(groove)
        .arg(groove / 2)
        .arg(rgba(theme.outline), rgba(theme.accent))
        .arg(knob - 6)
        .arg((knob - groove) / 2)
        .arg(knob / 2)
        .arg(rgba(theme.card));
}

// Matches QPlainTextEdit only; a QTextEdit would take nothing from it. No height is fixed, so
// unlike lineEdit nothing is set aside for the thicker focus frame, which takes its extra pixel on
// each side from the inside.
QString textArea(const AppTheme& theme, int fontPixelSize)
{
    return QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %5px;"
                          " padding: %6px %7px; font-size: %8px; selection-background-color: %4; }"
                          "QPlainTextEdit:focus { border: 2px solid %4; }")
        .arg(rgba(theme.inputFill), rgba(theme.onSurface), rgba(theme.outline), rgba(theme.accent))
        .arg(T::Radius::control)
        .arg(T::Space::sm)
        .arg(T::Space::md)
        .arg(fontPixelSize);
}
} // namespace LookRules
