#pragma once

#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"

#include <QPalette>
#include <QString>

// Turns the style source into what Qt widgets understand: the frame's palette, and the style
// sheets of the kit's buttons, entries, cards and labels that a widget wears as its own where the
// application's sheet (look.qss) has no rule for its look.
class AppStyle {
public:
    static QPalette palette(const AppTheme& theme);
    static QString rgba(const QColor& c);

    using Button = Look::Button;
    static QString button(Button kind, const AppTheme& theme, int height = AppTheme::Size::touch,
                          int fontPixelSize = AppTheme::Type::bodyStrong);
    // A filled button of any face (e.g. the scale-label button): darker under the finger.
    static QString solidButton(const QColor& face, const QColor& ink, int height, int fontPixelSize,
                               int radius = AppTheme::Radius::control);
    // A filled button on a left-to-right gradient, e.g. the keypad dialogs' Apply and chosen tab;
    // a checkable one shows `restFace` and `restInk` until checked.
    static QString gradientButton(const QColor& start, const QColor& end, const QColor& ink, int height,
                                  int fontPixelSize, int radius, const QColor& restFace = {},
                                  const QColor& restInk = {});
    // A main action filled with a gradient from left to right; flat `idleFace` while disabled.
    static QString gradientButton(const QColor& start, const QColor& end, const QColor& idleFace, const QColor& idleInk,
                                  const QColor& ink, int height, int fontPixelSize);
    // A small button of one face, ink and border, as in tool rows (pressed-state free).
    static QString toolButton(const QColor& face, const QColor& ink, const QColor& border, int radius, int height,
                              int fontPixelSize);
    // A button with no frame whose text is the action, in the accent colour.
    static QString textButton(const AppTheme& theme, int height, int fontPixelSize);
    // The same in another ink, e.g. red for a button that throws something away.
    static QString textButton(const QColor& ink, const AppTheme& theme, int height, int fontPixelSize);
    // A round button holding one glyph, e.g. a close mark.
    static QString glyphButton(const QColor& ink, const QColor& hover, int diameter, int fontPixelSize);
    // A bare tool button holding one glyph that lights up under the pointer, e.g. a notice's close mark.
    static QString quietGlyph(const QColor& ink, const QColor& hover, int fontPixelSize);
    // A round tool button holding an icon, on a soft face with a hairline border.
    static QString roundIconButton(const QColor& face, const QColor& border, const QColor& hover, int diameter);
    // A button framed in the brand colour holding one glyph, such as a stepper's plus or minus.
    static QString outlinedGlyphButton(const AppTheme& theme, int radius, int fontPixelSize);
    // A round plus or minus button of a stepper.
    static QString roundStepper(const AppTheme& theme, int diameter);
    static QString lineEdit(const AppTheme& theme, int fontPixelSize, int height = 52);
    // A framed box selected by `selector` ("#name" or a class name); its labels stay clear.
    static QString box(const QString& selector, const QColor& face, const QColor& border, int borderWidth, int radius);
    // A label's type size, weight and colour.
    static QString text(int pixelSize, const QColor& color, int weight = AppTheme::Weight::regular);
    // A label on a tinted pill: a badge or a status chip.
    static QString chipLabel(const QColor& ink, const QColor& fill, int pixelSize, int weight, int radius, int vertical,
                             int horizontal);
    // A short message on a coloured bar at the foot of the window; `selector` names the label.
    static QString snackBar(const QString& selector, const QColor& face, const AppTheme& theme);
    // A plain fill, for dividers and round icon backs.
    static QString fill(const QColor& color, int radius = 0);
    // A month calendar on the card colour: plain days, the chosen one in the brand colour.
    static QString calendar(const AppTheme& theme, int fontPixelSize);
    // A thin bar that runs while something is awaited (an indeterminate QProgressBar).
    static QString progressBar(const QColor& track, const QColor& chunk, int height);
    // A framed box selected by `selector` on a diagonal gradient, e.g. a card drawn as a card.
    static QString gradientBox(const QString& selector, const QColor& start, const QColor& end, int radius);
    // A horizontal slider with a round knob a finger can hold, filled in the accent colour up to it.
    static QString slider(const AppTheme& theme);
    // A text entry of several lines, dressed as lineEdit.
    static QString textArea(const AppTheme& theme, int fontPixelSize);
    // A translated text as a button label: "&" is shown, not taken as a shortcut mark.
    static QString buttonLabel(const QString& text) { return Look::buttonLabel(text); }
};
