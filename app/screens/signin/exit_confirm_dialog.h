#pragma once

#include "ui/confirm_dialog.h"

#include <functional>

class PosState;

// Asks whether to end the program: `cancel` ends it with false, the red `exit_app` with true.
class ExitConfirmDialog : public ConfirmDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExitConfirmDialog)
public:
    explicit ExitConfirmDialog(bool dark, QWidget* parent = nullptr);

    // Asks over `anchor`'s window and ends the program on yes.
    static QCoro::Task<void> confirmAndExit(QWidget* anchor, bool dark);
    // The same where an order may be on its way to the back office: on yes a running push is
    // waited for (at most pushWaitMs), and when it has not ended the program stays with a
    // warning instead of dropping it.
    static QCoro::Task<void> confirmAndExit(QWidget* anchor, PosState& state);
    // What ending the program does: leaving the event loop, which ends the host with code 0.
    // Tests put something harmless in its place.
    static void setExitHandler(std::function<void()> handler);
    static void exitApplication();
    // Tests shorten the wait for a running push.
    static void setPushWaitForTesting(int ms);
};
