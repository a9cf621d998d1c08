#pragma once

class QWidget;

// The keyboard's focus ring. While the keyboard is in use (the last key came after the last tap or
// click) the control that has the focus wears the theme's ring, whatever its look: the kit draws
// it over the control's edge, so a finger's tap leaves none behind and no screen has to dress a
// control for it. Entries and drop-downs show the focus by their own frame and wear none.
namespace Look {
// Starts following the focus; the application's sheet being installed starts it (Look::use).
void followFocus();
// Whether the keyboard is in use: a key came after the last tap or click.
bool keyboardInUse();
// Whether `widget` has the focus and the keyboard is in use: a control that paints its ring
// itself (ownRing) paints it then.
bool ringShown(const QWidget* widget);
// Inside the handler of a key press: whether `widget` wore the ring before that key. A control
// whose ring a first key only brings back acts on a key only when it did, so that nothing is
// chosen where the cashier could not see the keyboard.
bool ringWasShown(const QWidget* widget);
// The control paints the ring itself, e.g. round the one tile of a plan the keyboard is on: the
// kit draws none over it and repaints it when the ring comes or goes.
void ownRing(QWidget* widget);
} // namespace Look
