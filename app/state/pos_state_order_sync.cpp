#include "state/pos_state.h"

QCoro::Task<void> PosState::syncActiveOrder() { co_return; }
PosState::Json PosState::buildOrderDocument() const { return Json::object(); }
QString PosState::serviceTypeLabel() const { return serviceType; }
QCoro::Task<void> PosState::reloadCurrentOrder() { co_return; }
QCoro::Task<void> PosState::loadPendingOrderForServiceType(QString) { co_return; }
Product PosState::_resolveProductWithParent(int, const QString&, double) const { return {}; }
QCoro::Task<void> PosState::setServiceType(QString) { co_return; }
QCoro::Task<void> PosState::voidOrder() { co_return; }
QCoro::Task<void> PosState::deleteOrder() { co_return; }
QCoro::Task<void> PosState::clearOrderItems() { co_return; }
QList<CartItem> PosState::_readOrderLines(const Json&, QList<CartItem>*) const { return {}; }
QCoro::Task<void> PosState::_runOrderPushLoop() { co_return; }
QCoro::Task<void> PosState::_applyOrderHeader(Json) { co_return; }
void PosState::selectFloor(const FloorModel&) {}
QCoro::Task<void> PosState::cancelChangeTable() { co_return; }
void PosState::startChangeTable() {}
QCoro::Task<bool> PosState::loadOrderByPassCode(QString) { co_return false; }
QCoro::Task<void> PosState::fetchActiveOrderPassOrders() { co_return; }
