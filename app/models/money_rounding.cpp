#include "models/money_rounding.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {
// A double's exact decimal expansion has at most 1074 digits after the point.
constexpr int kExactDigits = 1100;
} // namespace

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

namespace {
// Money rounds many times per cart change, so the usual case skips the decimal expansion: with
// up to 4 decimals a double times 10^d (5^4 needs 10 bits) is exact in a 64-bit significand, the
// rounding of that exact product is the rounding of the expansion, and dividing the whole result
// by 10^d gives the nearest double, as reading the text back does. Elsewhere the text decides.
constexpr bool kExactScaling = std::numeric_limits<long double>::digits >= 64;
constexpr std::array<long double, 5> kPowersOfTen{1.0L, 10.0L, 100.0L, 1000.0L, 10000.0L};

bool roundScaled(double value, int decimals, double& result)
{
    if (!kExactScaling || decimals < 0 || decimals >= int(kPowersOfTen.size()))
        return false;
    const long double scaled = static_cast<long double>(std::fabs(value)) * kPowersOfTen[std::size_t(decimals)];
    if (!(scaled < 9007199254740992.0L)) // 2^53: the whole result must be exact as a double
        return false;
    long double whole = std::floor(scaled);
    if (scaled - whole >= 0.5L)
        whole += 1;
    const double magnitude = static_cast<double>(whole) / static_cast<double>(kPowersOfTen[std::size_t(decimals)]);
    result = magnitude == 0 ? 0.0 : (std::signbit(value) ? -magnitude : magnitude);
    return true;
}
} // namespace

double roundMoney(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    if (decimals >= kExactDigits)
        return value;
    double fast = 0;
    if (roundScaled(value, decimals, fast))
        return fast;
    const std::string text = moneyFixedText(value, decimals);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result == 0 ? 0.0 : result;
}
