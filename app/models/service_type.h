#pragma once

#include "models/domain_word.h"

// How an order is served. An order on a table carries a label that begins with its type's text:
// "Dine-in (Ground - T4)", "Order Pass (Ground - T4)".
enum class ServiceType { walkIn, takeaway, dineIn, orderPass, delivery, driveThrough };

template <>
struct DomainWord<ServiceType> {
    static constexpr std::array<std::pair<ServiceType, std::string_view>, 6> texts{{
        {ServiceType::walkIn, "Walk-in"},
        {ServiceType::takeaway, "Takeaway"},
        {ServiceType::dineIn, "Dine-in"},
        {ServiceType::orderPass, "Order Pass"},
        {ServiceType::delivery, "Delivery"},
        {ServiceType::driveThrough, "Drive-through"},
    }};
};

// The type a service-type text or table label begins with (exact letter case); std::nullopt
// when it begins with none.
inline std::optional<ServiceType> serviceTypeOfLabel(QStringView label)
{
    for (const auto& [type, text] : DomainWord<ServiceType>::texts)
        if (label.startsWith(QLatin1String(text.data(), qsizetype(text.size()))))
            return type;
    return std::nullopt;
}
