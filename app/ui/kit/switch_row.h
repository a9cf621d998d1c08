#pragma once

#include <QString>
#include <functional>

class QWidget;
struct AppTheme;

// A settings row: its label in bold with a muted description below it, and an on/off switch
// (named `name`) at the right. A disabled row fades its texts and takes no touch.
QWidget* switchRow(const QString& name, const QString& title, const QString& description, bool on,
                   std::function<void(bool)> toggled, QWidget* parent, const AppTheme& theme, bool enabled = true);
