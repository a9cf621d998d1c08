/*
 * Lets an action pass on the user's own permission, else on a supervisor's PIN, and shows an error
 * toast on refusal.
 */
#include "screens/common/supervisor_approval.h"

#include "l10n/app_localizations.h"
#include "screens/common/supervisor_pin_dialog.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "ui/layer_stack.h"

#include <QPointer>

QCoro::Task<bool> SupervisorApproval::request(QWidget* anchor, PosState& state, QString permission)
{
    if (state.session().hasPermission(permission))
        co_return true;
    // Stays false when the anchor has no layer stack, so an action nobody can be asked about is
    // refused.
    bool approved = false;
    if (LayerStack* stack = LayerStack::of(anchor)) {
        QPointer<SupervisorPinDialog> dialog = new SupervisorPinDialog(state);
        const QVariant answer = co_await stack->openModal(dialog, false);
        approved = answer.toBool();
    }
    if (!approved)
        ToastService::error(::tr(QStringLiteral("supervisor_auth_failed")));
    co_return approved;
}
