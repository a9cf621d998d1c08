#include "state/active_order/active_order.h"

#include "models/money_format.h"
#include "models/printer_kind.h"
#include "printing/print_transport.h"
#include "printing/printer_dispatch.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/signal_wait.h"
#include "state/active_order/kitchen_ticket_builder.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QPointer>
#include <cmath>
#include <exception>

namespace {

// Prints one station's ticket on the printer its location names. False when it did not print;
// a location that prints nowhere (kind "None" or unknown) is no failure.
QCoro::Task<bool> printStationTicket(PosState* state, ActiveOrder::Json ticket, PrinterLocationConfig location)
{
    const PrintTransport transport(PrintContexts::render(*state));
    co_return (co_await PrinterDispatch::printDocument(transport, std::move(ticket), location, PrintJob::kitchenTicket))
        .value_or(true);
}

// The configured printer location of that name, if any.
std::optional<PrinterLocationConfig> locationNamed(const PosState& state, const QString& name)
{
    for (const PrinterLocationConfig& config : state.settings().printerLocationConfigs) {
        if (config.locationName == name)
            return config;
    }
    return std::nullopt;
}
} // namespace

QCoro::Task<void> ActiveOrder::takeOverPrintedQuantities()
{
    if (!m_activeOrderId)
        co_return;
    const int orderId = *m_activeOrderId;
    try {
        const std::optional<ActiveOrder::Json> order = co_await m_state.api().fetchOrderById(orderId);
        // The cart may have moved to another order while the read ran.
        if (!order || m_activeOrderId != orderId || !order->is_object())
            co_return;
        const auto orderItems = order->find("orderItems");
        if (orderItems != order->end())
            KitchenTicketBuilder::takeOverPrintedQuantities(m_items, *orderItems);
    } catch (const std::exception& e) {
        qCDebug(lcState).noquote() << QStringLiteral("Error fetching latest order state before kitchen print: ")
                + QString::fromUtf8(e.what());
    }
}

QCoro::Task<bool> ActiveOrder::sendToKitchen(bool isFinalizing)
{
    if (!isFinalizing) {
        m_isSendingToKitchen = true;
        notify();
    }
    // Sends run one after the other: two collecting the same unmarked lines would print them
    // twice (the cashier's send, a swipe tile's, the bill's or the sale's).
    QPointer<ActiveOrder> self(this);
    while (m_isKitchenSendRunning) {
        co_await SignalWait(this, &ActiveOrder::kitchenSendFinished);
        if (!self)
            co_return false;
    }
    m_isKitchenSendRunning = true;
    try {
        const bool sent = co_await collectAndPrintTickets(isFinalizing);
        endKitchenSend(isFinalizing);
        co_return sent;
    } catch (...) {
        m_lastKitchenSend = {true, {}};
        endKitchenSend(isFinalizing);
        throw;
    }
}

QCoro::Task<bool> ActiveOrder::collectAndPrintTickets(bool isFinalizing)
{
    if (!isFinalizing) {
        co_await takeOverPrintedQuantities();
        co_await syncActiveOrder();
    }

    // The lines as they stand now are what this send prints and, on success, marks; the cart
    // stays editable while the tickets print.
    const KitchenTicketBuilder::Collection collection =
        KitchenTicketBuilder::collect(m_items, m_pendingCancellations, m_state.money());
    if (collection.isEmpty())
        co_return true;

    std::optional<QString> number = m_waitingNumber;
    if (m_state.settings().printOrderWaitingNumber) {
        number = co_await takeWaitingNumber();
        if (m_activeOrderId && !number->isEmpty())
            co_await place().keepWaitingNumber(*m_activeOrderId, *number);
    }
    const Json common = KitchenTicketBuilder::commonTicket(m_state, number, DateHelper::nowUtc());
    const bool success = co_await printStationTickets(common, collection.ticketLines);
    if (success) {
        KitchenTicketBuilder::markPrinted(
            m_items, m_pendingCancellations,
            KitchenTicketBuilder::without(collection, m_lastKitchenSend.stationsWithoutPrinter));
        if (!isFinalizing)
            co_await syncActiveOrder();
        notify();
    }
    co_return success&& m_lastKitchenSend.stationsWithoutPrinter.isEmpty();
}

QCoro::Task<bool> ActiveOrder::printStationTickets(const Json& common, const QList<Json>& ticketLines)
{
    bool success = true;
    m_lastKitchenSend = {};
    const auto groups = KitchenTicketBuilder::groupByLocation(ticketLines);
    for (const auto& [locationName, lines] : groups) {
        const std::optional<PrinterLocationConfig> location = locationNamed(m_state, locationName);
        // A station without a printer keeps its lines unsent: marking them would tell the
        // cashier the kitchen has what it never received.
        if (!location || location->kind() == PrinterKind::none) {
            m_lastKitchenSend.stationsWithoutPrinter.append(locationName);
            continue;
        }
        Json ticket = KitchenTicketBuilder::stationTicket(common, locationName, lines, m_state);
        bool printed = false;
        try {
            printed = co_await printStationTicket(&m_state, std::move(ticket), *location);
        } catch (const std::exception& e) {
            qCDebug(lcState).noquote() << QStringLiteral("Kitchen ticket for ") + locationName
                    + QStringLiteral(" failed: ") + QString::fromUtf8(e.what());
        }
        if (!printed)
            success = false;
    }
    m_lastKitchenSend.printFailed = !success;
    co_return success;
}

void ActiveOrder::endKitchenSend(bool isFinalizing)
{
    if (!isFinalizing) {
        m_isSendingToKitchen = false;
        notify();
    }
    m_isKitchenSendRunning = false;
    emit kitchenSendFinished();
}

bool ActiveOrder::hasKitchenChanges() const
{
    if (!m_pendingCancellations.isEmpty())
        return true;
    for (const CartItem& line : m_items) {
        if (!(line.quantity == line.printedQuantity))
            return true;
    }
    return false;
}

double ActiveOrder::totalPrintedItems() const
{
    double sum = 0;
    for (const CartItem& line : m_items)
        sum += line.printedQuantity;
    return sum;
}

QCoro::Task<QString> ActiveOrder::takeWaitingNumber()
{
    // A copy: QCoro's co_return moves from any non-const lvalue, which would empty the field.
    if (m_waitingNumber && !m_waitingNumber->isEmpty())
        co_return QString(*m_waitingNumber);
    std::optional<QString> number;
    if (m_activeOrderId)
        number = place().waitingNumberOf(*m_activeOrderId);
    if (!number)
        number = co_await place().nextWaitingNumber();
    m_waitingNumber = number;
    co_return *number;
}
