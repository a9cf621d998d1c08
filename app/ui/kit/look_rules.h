#pragma once

#include "ui/kit/look.h"

#include <QColor>
#include <QString>

// The sheets the kit writes a widget of its own (Look's ownSheet), for a look the application's
// sheet (look.qss) has no rule for: a colour that is no token, a size or ink the sheet does not
// list, a surface drawn in a fixed theme, or a one-off control. Only the kit's look files use
// these; a screen dresses its widgets through Look.
namespace LookRules {
// The text of a secondary button: it stands on the page, so it is the strongest text in the dark
// theme. The application's sheet writes it as @secondaryButtonInk@.
QColor secondaryButtonInk(const AppTheme& theme);

QString button(Look::Button kind, const AppTheme& theme, int height, int fontPixelSize);
// A filled button of any face: darker under the finger.
QString solidButton(const QColor& face, const QColor& ink, int height, int fontPixelSize, int radius);
// A filled button on a left-to-right gradient, a shade of `start` while disabled; a checkable one
// shows `restFace` and `restInk` (when valid) until checked.
QString gradientButton(const QColor& start, const QColor& end, const QColor& ink, int height, int fontPixelSize,
                       int radius, const QColor& restFace, const QColor& restInk);
// A main action filled with a gradient from left to right; flat `idleFace` while disabled.
QString gradientButton(const QColor& start, const QColor& end, const QColor& idleFace, const QColor& idleInk,
                       const QColor& ink, int height, int fontPixelSize);
// A small button of one face, ink and border; its ink fades while disabled.
QString toolButton(const QColor& face, const QColor& ink, const QColor& border, int radius, int height,
                   int fontPixelSize);
QString textButton(const QColor& ink, const AppTheme& theme, int height, int fontPixelSize);
QString glyphButton(const QColor& ink, const QColor& hover, int diameter, int fontPixelSize);
QString quietGlyph(const QColor& ink, const QColor& hover, int fontPixelSize);
QString roundIconButton(const QColor& face, const QColor& border, const QColor& hover, int diameter);
QString outlinedGlyphButton(const AppTheme& theme, int radius, int fontPixelSize);
QString roundStepper(const AppTheme& theme, int diameter);
// Without a size (0) the entry keeps its own font.
QString lineEdit(const AppTheme& theme, int fontPixelSize, int height);
// A framed box selected by `selector` ("#name" or a class name); its labels stay clear.
QString box(const QString& selector, const QColor& face, const QColor& border, int borderWidth, int radius);
QString text(int pixelSize, const QColor& color, int weight);
QString chipLabel(const QColor& ink, const QColor& fill, int pixelSize, int weight, int radius, int vertical,
                  int horizontal);
// A label selected by `selector` on a coloured bar, in the theme's ink on a brand.
QString snackBar(const QString& selector, const QColor& face, const AppTheme& theme);
QString fill(const QColor& color, int radius);
QString calendar(const AppTheme& theme, int fontPixelSize);
QString progressBar(const QColor& track, const QColor& chunk, int height);
// A box selected by `selector` on a diagonal gradient; its labels stay clear.
QString gradientBox(const QString& selector, const QColor& start, const QColor& end, int radius);
QString slider(const AppTheme& theme);
QString textArea(const AppTheme& theme, int fontPixelSize);
} // namespace LookRules
