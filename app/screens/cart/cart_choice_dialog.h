#pragma once

#include "ui/layer_stack.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class PosState;
class QPushButton;

// A short question of the cart: a title, a message and a row of buttons, each ending the dialog
// with its answer text. Cancel answers nothing. A button may hold the dialog open while a guard
// (e.g. a supervisor's approval) decides; the guard ends it itself. From the keyboard: Enter
// presses the first answering button (the default), Esc cancels.
class CartChoiceDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartChoiceDialog)
public:
    struct Choice {
        QString answer; // what the dialog ends with; also the button's object name
        QString label;  // shown
        QColor face;    // filled in this colour; invalid for the quiet Cancel look
    };

    CartChoiceDialog(bool dark, const QString& title, const QString& message, const QList<Choice>& choices,
                     QWidget* parent = nullptr);
    QSize sizeHint() const override { return {440, QFrame::sizeHint().height()}; }

    // Called instead of ending at once when the button of `answer` is pressed.
    void setGuard(const QString& answer, std::function<void()> guard);
    QPushButton* button(const QString& answer) const;

    // Asks over `anchor`'s window; the answer, or an empty text for Cancel or a tap outside.
    static QCoro::Task<QString> ask(QWidget* anchor, bool dark, QString title, QString message, QList<Choice> choices);

protected:
    bool acceptByKey() override;
    bool rejectByKey() override;

private:
    QList<QPushButton*> m_buttons;
    QPushButton* m_default = nullptr;
    QHash<QString, std::function<void()>> m_guards;
};
