#include "StringConversion.h"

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
