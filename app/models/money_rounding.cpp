#include "models/money_rounding.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace {
// A double's exact decimal expansion has at most 1074 digits after the point.
constexpr int kExactDigits = 1100;
}

double roundMoney(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    if (decimals < 0)
        decimals = 0;
    if (decimals >= kExactDigits)
        return value;

    const bool negative = std::signbit(value);
    std::array<char, 320 + kExactDigits> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                       std::chars_format::fixed, kExactDigits);
    std::string digits(buffer.data(), written.ptr);
    const std::size_t point = digits.find('.');
    const std::size_t keepEnd = point + 1 + std::size_t(decimals); // one past the last kept digit

    // Away from zero when the dropped part is half a unit or more: as the expansion is exact, a
    // first dropped digit of 5 or more means at least the tie.
    const bool up = digits[keepEnd] >= '5';
    digits.resize(decimals == 0 ? point : keepEnd);
    if (up) {
        int i = int(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[std::size_t(i)] == '.')
                continue;
            if (digits[std::size_t(i)] == '9') {
                digits[std::size_t(i)] = '0';
            } else {
                ++digits[std::size_t(i)];
                break;
            }
        }
        if (i < 0)
            digits.insert(digits.begin(), '1');
    }

    double result = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), result);
    if (result == 0)
        return 0.0;
    return negative ? -result : result;
}
