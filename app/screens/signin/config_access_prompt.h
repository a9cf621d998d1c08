#pragma once

#include "ui/layer_stack.h"

class ElidedLabel;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the configuration access code before the hidden configuration dialog. The code is
// checked as it is typed: the right four characters end the prompt with true at once, any other
// four show the error and empty the entry; Enter checks a shorter entry the same way. It is typed
// on the keyboard or on the prompt's own pad. Wrong codes are not counted. Cancel (or a tap
// outside, when opened dismissible) ends it without a result.
class ConfigAccessPrompt : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfigAccessPrompt)
public:
    ConfigAccessPrompt(const QString& accessCode, bool dark, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {400, QFrame::sizeHint().height()}; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onEdited(const QString& text);
    void check(const QString& text);

    QString m_accessCode;
    QLineEdit* m_entry;
    QLabel* m_error;
    QPushButton* m_cancel;
};
