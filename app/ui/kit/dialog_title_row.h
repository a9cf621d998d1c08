#pragma once

#include "ui/kit/app_icons.h"

#include <QString>
#include <functional>

class QHBoxLayout;
class QToolButton;
class QWidget;
struct AppTheme;

// The head of the table dialogs: a bold title cut with an ellipsis (or, with `wrapTitle`, on as
// many lines as it needs: a title that names a card must show the whole number) and a round
// close button (object name `closeName`, `closeDiameter` across) at the right.
class DialogTitleRow {
public:
    static QHBoxLayout* create(QWidget* dialog, const QString& title, const QString& closeName, const AppTheme& theme,
                               int titlePixelSize, std::function<void()> onClose, int closeDiameter = 36,
                               bool wrapTitle = false);

    // The head of the card dialogs, laid out in `header`: the mark in the accent colour and a
    // heading cut with an ellipsis. The caller adds its buttons to the row, then quietClose().
    static QHBoxLayout* marked(QWidget* header, AppIcons::Kind mark, const QString& title, const AppTheme& theme);
    // A close glyph a finger wide, named `name`, in the secondary text colour.
    static QToolButton* quietClose(QWidget* header, const QString& name, const AppTheme& theme);
};
