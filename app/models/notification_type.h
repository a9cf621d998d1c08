#pragma once

#include "models/domain_word.h"

// The kind a back-office notification names; it picks the mark the notification list shows.
// Any other kind is shown as information.
enum class NotificationType { expired, warning, lowStock, success };

template <>
struct DomainWord<NotificationType> {
    static constexpr std::array<std::pair<NotificationType, std::string_view>, 4> texts{{
        {NotificationType::expired, "Expired"},
        {NotificationType::warning, "Warning"},
        {NotificationType::lowStock, "LowStock"},
        {NotificationType::success, "Success"},
    }};
};
