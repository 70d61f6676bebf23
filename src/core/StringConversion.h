#pragma once

#include <optional>
#include <string>

// Number and text conversions for requests, settings lines and log lines. All of them use
// the classic "C" conventions whatever locale the host has set, and none throws.

// Decimal digits, a leading "-" for negative numbers, no grouping.
std::string IntToString (int value);

// Six significant digits, fixed notation unless the exponent is below -4 or at least 6,
// trailing zeros dropped: 0.1 -> "0.1", 2 -> "2", 0.00001 -> "1e-05", 1234567 -> "1.23457e+06".
std::string FloatToString (float value);

// Leading white space skipped, optional sign, digits up to the first other character;
// 0 when the text does not start with a number; clamped to the int range.
int StringToInt (const std::string& text);

// The decimal number at the start of the text (leading white space skipped, exponent form
// included), as a finite float. nullopt when the text holds no such number, or when it is
// not finite in single precision ("nan", "inf", "1e99").
std::optional<float> StringToFloat (const std::string& text);

// The text without the spaces, tabs and line ends at either end.
std::string TrimWhiteSpace (const std::string& text);
