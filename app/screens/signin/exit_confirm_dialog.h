#pragma once

#include "ui/layer_stack.h"

#include <functional>

// Asks whether to end the program: `cancel` ends it with false, the red `exit_app` with true.
class ExitConfirmDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit ExitConfirmDialog(bool dark, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {420, QFrame::sizeHint().height()}; }

    // Asks over `anchor`'s window and ends the program on yes.
    static QCoro::Task<void> confirmAndExit(QWidget* anchor, bool dark);
    // What ending the program does: leaving the event loop, which ends the host with code 0.
    // Tests put something harmless in its place.
    static void setExitHandler(std::function<void()> handler);
    static void exitApplication();
};
