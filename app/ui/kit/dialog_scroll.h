#pragma once

#include <QString>

class QLayout;
class QScrollArea;
class QWidget;
struct AppTheme;

// The scrolling middle of a dialog whose head and foot stay put: thin bars, no frame, the
// dialog's own background, kinetic scrolling, and a height the dialog gives it rather than the
// one its content asks for (the dialog's sizeHint works that out with heightAt).
namespace DialogScroll {
QScrollArea* wrap(QWidget* content, const AppTheme& theme, const QString& objectName, QWidget* parent);
// A layout's height at a width, whether or not its height follows its width.
int heightAt(const QLayout* layout, int width);
} // namespace DialogScroll
