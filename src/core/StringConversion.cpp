#include "StringConversion.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

// Hosts may set a global locale with decimal commas or digit grouping; settings files and
// requests to the unit must look the same on every machine.

std::string IntToString (int value)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << value;
    return out.str();
}

std::string FloatToString (float value)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << value;
    return out.str();
}

int StringToInt (const std::string& text)
{
    // Streams already stop at the first non-digit, store the nearest limit when the number
    // does not fit and leave 0 when nothing could be read.
    std::istringstream in (text);
    in.imbue (std::locale::classic());
    int value = 0;
    in >> value;
    return value;
}

std::optional<float> StringToFloat (const std::string& text)
{
    std::istringstream in (text);
    in.imbue (std::locale::classic());
    double value = 0.0;
    if (! (in >> value))
        return std::nullopt;

    if (! std::isfinite (value) || std::abs (value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float> (value);
}
