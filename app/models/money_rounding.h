#pragma once

#include <string>

// Rounds to `decimals` places on the exact binary value of the double, an exact tie going away
// from zero: 0.125 gives 0.13 (a true tie), while 1.005 gives 1.00 because its double lies just
// below the tie. NaN and infinities come back unchanged; a zero result is +0.
double roundMoney(double value, int decimals);

// The same rounding written out in fixed-point notation with exactly `decimals` places
// ("-1234.50", "3"): the text that roundMoney reads back. A result of zero carries no sign;
// NaN and infinities read "NaN", "Infinity" and "-Infinity".
std::string moneyFixedText(double value, int decimals);
