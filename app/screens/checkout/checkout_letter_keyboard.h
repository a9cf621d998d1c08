#pragma once

#include <QWidget>

class CheckoutEntry;
struct AppTheme;

// The card pane's letters for the cardholder's name: three rows of capitals with a backspace,
// and a space bar.
class CheckoutLetterKeyboard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckoutLetterKeyboard)
public:
    CheckoutLetterKeyboard(CheckoutEntry& entry, const AppTheme& theme, QWidget* parent);

signals:
    void edited();
};
