#pragma once

#include "ui/layer_stack.h"

#include <qcorotask.h>

struct AppTheme;
class BusySpinner;
class Keypad;
class PosState;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SlowWaitLine;

// Asks for a supervisor's PIN. Ends with true once the PIN is approved, with nothing on Cancel.
// Failures and the lockout are the session's, so a lockout shows (and counts down) in every
// dialog opened while it lasts. The PIN is typed on the keyboard or on the dialog's own pad;
// Enter in the field authorizes as the button does.
class SupervisorPinDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupervisorPinDialog)
public:
    explicit SupervisorPinDialog(PosState& state, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    bool rejectByKey() override; // Esc cancels as Cancel does, while Cancel can be pressed

private:
    void buildHeading(QVBoxLayout* column, const AppTheme& theme);
    QLineEdit* buildPinField(const AppTheme& theme);
    Keypad* buildKeypad(const AppTheme& theme);
    void buildStatusLines(QVBoxLayout* column, const AppTheme& theme);
    QLayout* buildButtons(const AppTheme& theme);
    static QCoro::Task<void> authorize(QPointer<SupervisorPinDialog> self);
    void refresh();

    PosState& m_state;
    QLineEdit* m_pin = nullptr;
    QLabel* m_error = nullptr;
    BusySpinner* m_spinner = nullptr;
    SlowWaitLine* m_slow = nullptr;
    QPushButton* m_authorize = nullptr;
    Keypad* m_keypad = nullptr;
    QString m_errorText;
    bool m_busy = false;
    bool m_showingLockout = false;
};
