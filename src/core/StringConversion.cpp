#include "StringConversion.h"

#include <charconv>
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
    // from_chars ignores the locale and, like strtof, takes the longest number at the start:
    // "2e" is 2, where a stream gives up. It takes no white space and no '+' in front.
    const auto isSpace = [] (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char* first = text.data();
    const char* const last = first + text.size();
    while (first != last && isSpace (*first))
        ++first;
    if (first != last && *first == '+')
    {
        ++first;
        if (first != last && *first == '-')
            return std::nullopt;
    }

    double value = 0.0;
    if (std::from_chars (first, last, value).ec != std::errc())
        return std::nullopt;

    if (! std::isfinite (value) || std::abs (value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float> (value);
}

std::string TrimWhiteSpace (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr (first, text.find_last_not_of (" \t\r\n") - first + 1);
}
