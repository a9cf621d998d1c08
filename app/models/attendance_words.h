#pragma once

#include "models/domain_word.h"

// The step of an employee's day that a scan at the attendance clock recorded.
enum class AttendanceAction { clockIn, breakIn, breakOut, clockOut };

template <>
struct DomainWord<AttendanceAction> {
    static constexpr std::array<std::pair<AttendanceAction, std::string_view>, 4> texts{{
        {AttendanceAction::clockIn, "clock_in"},
        {AttendanceAction::breakIn, "break_in"},
        {AttendanceAction::breakOut, "break_out"},
        {AttendanceAction::clockOut, "clock_out"},
    }};
};

// How the clock judged a clock-in. Any other word the back office sends is shown as it came.
enum class AttendanceStatus { present, late };

template <>
struct DomainWord<AttendanceStatus> {
    static constexpr std::array<std::pair<AttendanceStatus, std::string_view>, 2> texts{{
        {AttendanceStatus::present, "Present"},
        {AttendanceStatus::late, "Late"},
    }};
};
