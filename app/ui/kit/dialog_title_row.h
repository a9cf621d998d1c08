#pragma once

#include <QString>
#include <functional>

class QHBoxLayout;
class QWidget;
struct AppTheme;

// The head of the table dialogs: a bold title cut with an ellipsis and a round close button
// (object name `closeName`, `closeDiameter` across) at the right.
class DialogTitleRow {
public:
    static QHBoxLayout* create(QWidget* dialog, const QString& title, const QString& closeName, const AppTheme& theme,
                               int titlePixelSize, std::function<void()> onClose, int closeDiameter = 36);
};
