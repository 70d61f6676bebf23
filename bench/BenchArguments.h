#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The whole number after the option name on the command line, at least 1, or the fallback
// when the option is not given.
inline int positiveArgument (int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp (argv[i], name) == 0)
            return std::max (1, std::atoi (argv[i + 1]));
    return fallback;
}
