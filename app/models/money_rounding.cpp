#include "models/money_rounding.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {
// A double's exact decimal expansion has at most 1074 digits after the point.
constexpr int kExactDigits = 1100;
}

std::string moneyFixedText(double value, int decimals)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    if (decimals < 0)
        decimals = 0;
    if (decimals > kExactDigits - 1)
        decimals = kExactDigits - 1;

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

    // "-0.00" would read as a negative amount on a receipt.
    const bool allZero = digits.find_first_not_of("0.") == std::string::npos;
    if (negative && !allZero)
        digits.insert(digits.begin(), '-');
    return digits;
}

double roundMoney(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    if (decimals >= kExactDigits)
        return value;
    const std::string text = moneyFixedText(value, decimals);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result == 0 ? 0.0 : result;
}
