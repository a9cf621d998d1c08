// First compiling bodies; each family moves to its own file.
#include "state/pos_state.h"

// Starts no timer and does not read m_notificationPollMs.
void PosState::startNotificationPolling() {}
// The co_return makes this a coroutine that is done at once, so a caller can co_await it without a
// real wait.
QCoro::Task<void> PosState::loadNotifications() { co_return; }
int PosState::unreadNotificationCount() const { return 0; }
QCoro::Task<void> PosState::markNotificationAsRead(int) { co_return; }
QCoro::Task<void> PosState::clearAllNotifications() { co_return; }
// Keeps the interval as given, with no range check, and restarts nothing.
void PosState::setNotificationPollIntervalForTesting(int ms) { m_notificationPollMs = ms; }
// Answers false at once and changes nothing in the store.
QCoro::Task<bool> PosState::loadInitialData() { co_return false; }
QCoro::Task<void> PosState::refreshMenuData() { co_return; }
QCoro::Task<void> PosState::loadConfigSettings() { co_return; }
void PosState::_updateActiveStoreProfile() {}
QCoro::Task<void> PosState::updateStoreLogoImage(QString) { co_return; }
// The parameters have no names because none is read. The refusal comes as an ActionResult with a
// text, not as an exception, so callers have to look at the result.
QCoro::Task<PosState::ActionResult> PosState::saveConfigSettings(QString, bool, QString, QString, QString, QString,
                                                                 int, QString, int, QString, QString)
{
    co_return ActionResult::failure(QStringLiteral("not ready"));
}
QString PosState::configAccessCode() { return QStringLiteral("5862"); }
QCoro::Task<bool> PosState::loginPinUser(QString) { co_return false; }
QCoro::Task<void> PosState::logoutUser() { co_return; }
QCoro::Task<void> PosState::fetchCurrentUserPermissions() { co_return; }
// Answers false for every permission, whatever permissions and roles hold.
bool PosState::hasPermission(const QString&) const { return false; }
// The role tests here do not look at roles; each one answers false.
bool PosState::isAdmin() const { return false; }
bool PosState::isManager() const { return false; }
bool PosState::isSupervisor() const { return false; }
bool PosState::isCashier() const { return false; }
QCoro::Task<bool> PosState::verifySupervisorPin(QString) { co_return false; }
QString PosState::supervisorOverrideCode() { return QStringLiteral("7391"); }
// A reference is returned, so the empty list is a function-local static: built on the first call
// and alive until the program ends.
const QStringList& PosState::supervisorPermissions() { static const QStringList l; return l; }
const QStringList& PosState::cashierPermissions() { static const QStringList l; return l; }
QCoro::Task<bool> PosState::verifyClientCodeOnly(QString) { co_return false; }
// Fails the same way as saveConfigSettings, without storing either argument.
QCoro::Task<PosState::ActionResult> PosState::finalizeOnboarding(QString, QString)
{
    co_return ActionResult::failure(QStringLiteral("not ready"));
}
QCoro::Task<void> PosState::resetClientCode() { co_return; }
QCoro::Task<void> PosState::refreshPaymentMethods() { co_return; }
QCoro::Task<void> PosState::refreshTables(bool) { co_return; }
QCoro::Task<void> PosState::selectTable(TableModel, std::optional<int>) { co_return; }
void PosState::_handleRemoteOrderUpdate(const Json&) {}
QString PosState::_getTodayDateStr() const { return {}; }
QCoro::Task<void> PosState::clearCart() { co_return; }
QCoro::Task<void> PosState::loadPendingOrderForServiceType(QString) { co_return; }
QCoro::Task<bool> PosState::_runInitialLoad() { co_return false; }
// The reply is taken by value and dropped unread, so no setting changes.
QCoro::Task<void> PosState::_applySystemSettings(std::optional<Json>) { co_return; }
void PosState::_initSignalRListener() {}
void PosState::_playNotificationSound() {}
QCoro::Task<bool> PosState::_loadWithPendingRerun() { co_return false; }
