#pragma once

#include "models/domain_word.h"

// What the store is; it sets the default service type and whether kitchen tickets must go
// before the bill. "RESTURANT" is spelled as the stored settings have it.
enum class BusinessType { restaurant, cafe, retail, attendanceTracker };

template <>
struct DomainWord<BusinessType> {
    static constexpr std::array<std::pair<BusinessType, std::string_view>, 4> texts{{
        {BusinessType::restaurant, "RESTURANT"},
        {BusinessType::cafe, "CAFE"},
        {BusinessType::retail, "RETAIL"},
        {BusinessType::attendanceTracker, "ATTENDANCE_TRACKER"},
    }};
};
