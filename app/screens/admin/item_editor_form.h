#pragma once

#include "ui/kit/app_icons.h"
#include "ui/kit/look.h"

#include <QString>
#include <QStringList>
#include <functional>

class ChoiceBox;
class QColor;
class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class ToggleSwitch;
struct AppTheme;

// The pieces the item editor's sections are made of, in one look: labelled entries, drop-downs,
// switches and the framed sections with their title rows.
namespace ItemEditorForm {

// A framed section headed by an 18 px icon in the brand colour and a bold 14 px title; the
// section's content goes into the returned layout.
QVBoxLayout* section(QWidget* parent, QBoxLayout* into, const QString& name, const QString& title, AppIcons::Kind icon,
                     const AppTheme& theme);
// A framed box of `face` with the card's hairline, named for tests and its style sheet.
QFrame* box(const QString& name, Look::Ink face, const AppTheme& theme, int radius, QWidget* parent);
// The same in a colour of no token, e.g. a tinted notice.
QFrame* box(const QString& name, const QColor& face, const AppTheme& theme, int radius, QWidget* parent);
QLabel* label(const QString& text, const AppTheme& theme, QWidget* parent);
// A one-line entry that reports every keystroke; `numeric` asks for a number keyboard.
QLineEdit* entry(const QString& text, const QString& hint, const QString& name, const AppTheme& theme, QWidget* parent,
                 std::function<void(const QString&)> typed, bool numeric = false);
// A label above an entry, as one column.
QWidget* labelled(const QString& caption, QWidget* field, const AppTheme& theme, QWidget* parent);
// Two columns of equal width.
QWidget* pair(QWidget* left, QWidget* right, QWidget* parent);
ChoiceBox* choice(const QString& name, const AppTheme& theme, QWidget* parent);
// A caption with a switch at its right; `changed` gets each new position.
// An empty caption leaves the switch alone (for a column that has its label above).
QWidget* switchRow(const QString& caption, const QString& name, bool on, const AppTheme& theme, QWidget* parent,
                   std::function<void(bool)> changed, QWidget* extra = nullptr);
// A square button holding a red bin that removes a row.
QToolButton* removeButton(const QString& name, const AppTheme& theme, QWidget* parent);
// A quiet button with a plus, for "add ..." actions.
QPushButton* addButton(const QString& text, const QString& name, const AppTheme& theme, QWidget* parent);
QWidget* divider(const AppTheme& theme, QWidget* parent);
// A grey sentence for an empty list.
QLabel* emptyText(const QString& text, const AppTheme& theme, QWidget* parent);

} // namespace ItemEditorForm
