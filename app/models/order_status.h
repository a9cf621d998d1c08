#pragma once

#include "models/domain_word.h"

// The state of an order on the back office, as written and read in its "status".
enum class OrderStatus { pending, editing, billing, invoice, voided };

template <>
struct DomainWord<OrderStatus> {
    static constexpr std::array<std::pair<OrderStatus, std::string_view>, 5> texts{{
        {OrderStatus::pending, "Pending"},
        {OrderStatus::editing, "Editing"},
        {OrderStatus::billing, "Billing"},
        {OrderStatus::invoice, "Invoice"},
        {OrderStatus::voided, "Voided"},
    }};
};

// An order still open on its table or pass: pending, editing or billing.
inline bool isOpenOrderStatus(std::optional<OrderStatus> status)
{
    return status == OrderStatus::pending || status == OrderStatus::editing || status == OrderStatus::billing;
}
