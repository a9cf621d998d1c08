#pragma once

#include "ui/kit/app_theme.h"

#include <QString>

class QLayout;
class QScrollArea;
class QWidget;

// The scrolling middle of a dialog whose head and foot stay put: thin bars, no frame, the
// dialog's own background, kinetic scrolling, and a height the dialog gives it rather than the
// one its content asks for (the dialog's sizeHint works that out with heightAt).
namespace DialogScroll {
QScrollArea* wrap(QWidget* content, const AppTheme& theme, const QString& objectName, QWidget* parent);
// A layout's height at a width, whether or not its height follows its width.
int heightAt(const QLayout* layout, int width);

// The strip at the right of the scrolled column that the thin bar takes when it shows. The dialog
// takes it out of its own right margin and gives its head and foot it as a right margin, so that
// every part ends at one edge, as far from the border as the left edge is.
inline constexpr int barRoom = AppTheme::Space::md;
// Keeps barRoom free at the right of the scrolled column while no bar shows; a bar that shows
// stands in the strip instead of narrowing the column. The column's other margins stay. A dialog
// that replaces the scrolled widget calls it again, so the new column fits at once.
void keepBarRoom(QScrollArea* scroll);
} // namespace DialogScroll
