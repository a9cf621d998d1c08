#pragma once

#include "ui/kit/app_theme.h"

#include <QPalette>
#include <QString>

class QToolButton;
class QWidget;

// Looks by name. A widget says what it is (a text of this size, weight and ink; a primary button
// of this height) and the application's one style sheet, made from the theme's tokens, draws it.
// A theme switch installs the other sheet: nothing that is dressed here needs to be dressed again.
// Dressing in a theme other than the installed one installs that theme for every window, so a
// surface drawn in a fixed theme (the offline veil) keeps sheets of its own.
namespace Look {
// A colour of the theme, named by its token.
using Ink = QColor AppTheme::*;

// The kit's kinds of push button.
enum class Button { primary, secondary, danger };
// A translated text as a button label: "&" is shown, not taken as a shortcut mark.
inline QString buttonLabel(const QString& text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
// The frame's palette for `theme`: the colours of what no rule of the sheet paints.
QPalette palette(const AppTheme& theme);

// Installs the application's style sheet for `theme` unless it is already the one installed.
void use(const AppTheme& theme);
// The theme whose sheet is installed (the light one before any): a widget's first dressing, before
// its owner gives it the terminal's theme, uses it so as not to install another.
const AppTheme& current();
// The application's style sheet for `theme`: the frame's rules and every look below.
QString sheet(const AppTheme& theme);

// A text of `pixelSize`, `weight` and `ink`.
void text(QWidget* widget, const AppTheme& theme, int pixelSize, Ink ink, int weight = AppTheme::Weight::regular);
// A text's face beside its size, weight and ink (Look::text): a code or a number in a fixed-width
// face, a note in italics, or the family of every other text.
enum class Face { plain, mono, italic };
void face(QWidget* widget, const AppTheme& theme, Face face);
// A push button of one of the kit's kinds.
void button(QWidget* button, const AppTheme& theme, Button kind, int height = AppTheme::Size::touch,
            int fontPixelSize = AppTheme::Type::bodyStrong);
// A button with no frame whose text is the action, in `ink` (the accent colour, or e.g. red for
// one that throws something away); `height` is one of AppTheme::Size's heights of a control.
void textButton(QWidget* button, const AppTheme& theme, Ink ink, int height, int fontPixelSize);
// A one-line entry. A `fontPixelSize` of 0 keeps the entry's own
// font; `height` is one of the entries' heights below, or 0 for an entry that sets its own.
void lineEdit(QWidget* entry, const AppTheme& theme, int fontPixelSize, int height = 52);
// An entry (one line or several) filled without a frame, e.g. the store profile's fields.
void filledField(QWidget* entry, const AppTheme& theme, int fontPixelSize);
// A chip that can be chosen: a quiet card until checked, then filled with the brand colour.
void choiceChip(QWidget* chip, const AppTheme& theme);
// A money text set flush right that may end in the riel sign, whose glyph reaches past its advance:
// the label keeps a sliver of room on its right so the sign's last pixels are not cut.
void rielRoom(QWidget* label, const AppTheme& theme);
// A button the keyboard reaches: it takes the focus from Tab only, keeps a clear frame where the
// kit's focus ring (look_ring.h) is drawn, and Enter presses it (enterPresses).
void keyRing(QWidget* button, const AppTheme& theme);
// Enter or Return on a push or tool button that has the keyboard presses it, as Space does, once
// the kit is in use (use). A checkable button, or a control of its own kind, leaves Enter to what
// holds it unless it is marked here: then Enter presses it too.
void enterPresses(QWidget* button);
// A drop-down list in a card-coloured box, its open list in rows a finger can hit.
void dropDown(QWidget* box, const AppTheme& theme, int fontPixelSize);
// A round tool button holding an icon, on a soft face with a hairline border that lights up under
// the pointer; `diameter` is one of AppTheme::Size's heights of a control.
// Only a tool button takes the rule, so the type says it.
void roundIconButton(QToolButton* button, const AppTheme& theme, Ink face, Ink border, Ink hover, int diameter);
// A bare tool button holding one glyph in `ink`, `hover` under the pointer.
void quietGlyph(QWidget* button, const AppTheme& theme, Ink ink, Ink hover, int fontPixelSize);
// A round push button holding one glyph in `ink` on a clear face, `hover` under the pointer.
void glyphButton(QWidget* button, const AppTheme& theme, Ink ink, Ink hover, int diameter, int fontPixelSize);
// A plain fill without a border; `radius` is one of AppTheme::Radius or none.
void fill(QWidget* widget, const AppTheme& theme, Ink face, int radius = 0);
// A scroll area that shows what stands behind it.
void clearScrollArea(QWidget* area);
// The same with thin bars that keep out of the way of touch.
void thinScrollArea(QWidget* area, const AppTheme& theme);
// A framed box in `face` with a `borderWidth` frame in `border`: its labels stay clear; `radius` is
// one of AppTheme::Radius or none.
void box(QWidget* box, const AppTheme& theme, Ink face, Ink border, int borderWidth, int radius);
// A filled button of `face` and `ink`, darker under the finger; `height` is one of AppTheme::Size's
// heights of a control.
void solidButton(QWidget* button, const AppTheme& theme, Ink face, Ink ink, int height, int fontPixelSize,
                 int radius = AppTheme::Radius::control);
// A small button of one face, ink and border; its ink fades while disabled.
void toolButton(QWidget* button, const AppTheme& theme, Ink face, Ink ink, Ink border, int radius, int height,
                int fontPixelSize);
// A main action filled with a gradient from `start` to `end` from left to right, `ink` on it; flat
// `idleFace` and `idleInk` while disabled.
void gradientButton(QWidget* button, const AppTheme& theme, Ink start, Ink end, Ink idleFace, Ink idleInk, Ink ink,
                    int height, int fontPixelSize);
// A box washed in `tone` and framed in it, e.g. the cart's order pass strip; its labels stay clear.
void toneBox(QWidget* box, const AppTheme& theme, Ink tone, int radius);
// A round tool button holding an icon, washed in `tone` and framed in it, deeper under the pointer.
void toneRoundIcon(QWidget* button, const AppTheme& theme, Ink tone, int diameter);
// A bar across the foot of a panel: the card colour with a hairline above.
void topBar(QWidget* bar, const AppTheme& theme);
// The sale screen's app bar: its tool buttons are bare glyphs and words on the brand colour,
// darker under the finger; the title (`saleTitle`) larger.
void saleAppBar(QWidget* bar, const AppTheme& theme);
// A list or grid view that shows its parent's background and draws no frame.
void clearItemView(QWidget* view);
// A small button washed in `tone`, its text in `tone` and its frame in `tone` (`framed`) or in a
// fainter edge of it (toolButton in those colours).
void toneButton(QWidget* button, const AppTheme& theme, Ink tone, bool framed, int radius, int height,
                int fontPixelSize);
// A choice among a few: on a brand wash and framed in the accent colour while marked.
void markChip(QWidget* button, const AppTheme& theme, bool marked);
// A choice that shows whether it is the current one, as a designer's preset button or option tile:
// tinted ground, thick accent frame and bold accent label while marked; else a thin grey frame and a
// label of medium weight. At least a finger high.
void markTile(QWidget* button, const AppTheme& theme, bool marked);
// One tab of a strip a finger high: accent ink and an accent underline when chosen.
void tabButton(QWidget* button, const AppTheme& theme, bool chosen);
// A large choice tile: a card until checked, then tinted and framed in the brand colour.
void choiceTile(QWidget* button, const AppTheme& theme);
// A round plus or minus button of a stepper.
void roundStepper(QWidget* button, const AppTheme& theme, int diameter);
// A label on a tinted pill (a badge or a status chip).
void chipLabel(QWidget* label, const AppTheme& theme, Ink ink, Ink fill, int pixelSize, int weight, int radius,
               int vertical, int horizontal);
// The sign-in pages' scroll area: clear, with a slim handle that shows only when the card is taller
// than the window.
void pageScrollArea(QWidget* area, const AppTheme& theme);
// An error box: a danger wash framed in the danger border around its text, clear while it holds no
// message (its `empty` property).
void errorBox(QWidget* box, const AppTheme& theme);
// The same framed in a tint of `border`, e.g. a card framed in a faint red once something failed.
void box(QWidget* box, const AppTheme& theme, Ink face, Ink border, AppTheme::Tint borderTint, int borderWidth,
         int radius);
// A plain fill washed in `tone` without a border, e.g. the round back of a warning sign.
void toneFill(QWidget* widget, const AppTheme& theme, Ink tone, int radius);
// A dialog's card: its labels stay clear.
void dialogCard(QWidget* dialog, const AppTheme& theme);

// A main action on a gradient from `start` to `end`, left to right, `ink` on it, a shade of `start`
// while disabled: e.g. the keypad dialogs' Apply. With `restFace` and `restInk` it is a tab that
// shows them until checked.
void gradientButton(QWidget* button, const AppTheme& theme, Ink start, Ink end, Ink ink, int height, int fontPixelSize,
                    int radius, Ink restFace = nullptr, Ink restInk = nullptr);
// A box on a diagonal gradient from `start` to `end`, e.g. a membership card drawn as a card; its
// labels stay clear.
void gradientBox(QWidget* box, const AppTheme& theme, Ink start, Ink end, int radius);
// A button framed in the brand colour holding one glyph, such as a stepper's plus or minus.
void outlinedGlyphButton(QWidget* button, const AppTheme& theme, int radius, int fontPixelSize);
// A month calendar on the card colour: plain days, the chosen one in the brand colour.
void calendar(QWidget* calendar, const AppTheme& theme, int fontPixelSize);
// A thin bar in `chunk` on a `track` that runs while something is awaited (an indeterminate
// QProgressBar).
void progressBar(QWidget* bar, const AppTheme& theme, Ink track, Ink chunk, int height);
// A horizontal slider with a round knob a finger can hold, filled in the accent colour up to it.
void slider(QWidget* slider, const AppTheme& theme);
// A text entry of several lines, dressed as a one-line entry (lineEdit).
void textArea(QWidget* entry, const AppTheme& theme, int fontPixelSize);
// A one-line entry (lineEdit) that hides what is typed: a sheet of its own, since a password entry
// reads its mask character at a style change only.
void secretEntry(QWidget* entry, const AppTheme& theme, int fontPixelSize, int height);

// Looks in a colour that is no token of the theme: one that comes with data (a tender's or a
// group's colour), one a screen chooses or shades at run time, or one of a surface drawn in a fixed
// theme (the offline veil, the notices). The application's sheet cannot name such a colour, so the
// kit writes the widget a sheet of its own, as it does for any look the sheet has no rule for.
// These install no theme. Dressing the widget again by name takes its own sheet off.
void text(QWidget* widget, const QColor& ink, int pixelSize, int weight = AppTheme::Weight::regular);
void fill(QWidget* widget, const QColor& face, int radius = 0);
// Selected by its object name (set to "box" where it has none).
void box(QWidget* box, const QColor& face, const QColor& border, int borderWidth, int radius);
void chipLabel(QWidget* label, const QColor& ink, const QColor& fill, int pixelSize, int weight, int radius,
               int vertical, int horizontal);
void glyphButton(QWidget* button, const QColor& ink, const QColor& hover, int diameter, int fontPixelSize);
void solidButton(QWidget* button, const QColor& face, const QColor& ink, int height, int fontPixelSize,
                 int radius = AppTheme::Radius::control);
// A short message on a `face` bar at the foot of the window, in the light theme's ink on a brand.
void snackBar(QWidget* label, const QColor& face);
// A push button of one of the kit's kinds in `theme`, whichever theme the application's sheet is
// in: for a surface drawn in a fixed theme.
void fixedButton(QWidget* button, const AppTheme& theme, Button kind, int height, int fontPixelSize);
} // namespace Look
