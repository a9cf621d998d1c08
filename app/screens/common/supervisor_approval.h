#pragma once

#include <QString>
#include <qcorotask.h>

class PosState;
class QWidget;

// Guards an action by a permission: the signed-in user's own right, else a supervisor's PIN typed
// into the approval dialog over `anchor`'s window.
class SupervisorApproval {
public:
    // True when the action may go ahead; false after a refusal or Cancel (with its notice).
    static QCoro::Task<bool> request(QWidget* anchor, PosState& state, QString permission);
};
