#include "screens/cart/supervisor_approval.h"

#include "state/pos_state.h"
#include "state/session.h"

QCoro::Task<bool> SupervisorApproval::request(QWidget*, PosState& state, QString permission)
{
    // Until the approval dialog exists only the user's own right lets an action through.
    co_return state.session().hasPermission(permission);
}
