/*
 * Reads fields out of the unit's status texts and replies by finding a fixed key and then stepping
 * a fixed number of characters past it, so each reader depends on the exact spacing and quoting
 * after its key. Each reader works on its own input and gives zero, an empty string or nullopt
 * when a key is missing or the text ends too early. readStatus fills a Status in three passes over
 * one text: the rows of numbers, then the comp pair, then the clip value.
 */
#pragma once

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

// Readers that take the unit's texts apart the way the plug-in does: plain searches and fixed
// offsets, no JSON parser. The unit's own tests check its texts with them, so a layout that
// only looks right (an extra space, a missing quote) fails here as it would in the plug-in.
namespace UnitTextReaders
{
// One status text as readStatus takes it apart: 22 rows of 5 numbers, the comp pair and the clip
// value.
struct Status
{
    std::array<std::array<int, 5>, 22> rows {};
    double compFirst = 0.0, compSecond = 0.0;
    int clip = 0;
};

// atoi skips leading spaces and stops at the first non-digit, so "12]" gives 12 and a token
// without a leading number gives 0.
inline int leadingInt (const std::string& token)
{
    return std::atoi (token.c_str());
}

inline std::optional<Status> readStatus (std::string text)
{
    Status status;
    const auto brace = text.find ('{');
    if (brace == std::string::npos)
        return std::nullopt;
    text = text.substr (brace);

    const auto firstQuote = text.find ('"');
    const auto secondQuote = firstQuote == std::string::npos ? firstQuote : text.find ('"', firstQuote + 1);
    if (secondQuote == std::string::npos || secondQuote + 1 + firstQuote > text.size())
        return std::nullopt;
    // Skips past the first key's closing quote plus as many characters again as stand before its
    // opening quote; for {"key":[[3, 4 the quotes sit at 1 and 5, so rest starts at 7 on the "[[",
    // which the next step drops.
    auto rest = text.substr (secondQuote + 1 + firstQuote);
    const auto doubleBracket = rest.find ("[[");
    if (doubleBracket == 0 || doubleBracket == 1)
        rest = rest.substr (2);

    for (auto& row : status.rows)
        for (auto& number : row)
        {
            const auto comma = rest.find (',');
            if (comma == std::string::npos)
                return std::nullopt;
            auto token = rest.substr (0, comma);
            const auto bracket = token.find (']');
            if (bracket != std::string::npos && bracket > 0)
                token = token.substr (0, bracket);
            number = leadingInt (token);
            // Skipping the comma and one more character passes ", " between numbers and ",["
            // between rows written as "],[", so rest starts on the next digit; each of the 110
            // numbers, the last included, needs a comma after it or the read fails.
            rest = rest.size() > comma + 2 ? rest.substr (comma + 2) : std::string();
        }

    const auto comp = text.find ("comp");
    const auto open = comp == std::string::npos ? comp : text.find ('[', comp);
    if (open == std::string::npos)
        return std::nullopt;
    const auto afterOpen = text.substr (open + 1);
    const auto comma = afterOpen.find (',');
    if (comma == std::string::npos)
        return std::nullopt;
    status.compFirst = std::atof (afterOpen.substr (0, comma).c_str());
    status.compSecond = std::atof (afterOpen.substr (comma + 1).c_str());

    const auto clip = afterOpen.find ("clip");
    // Six characters step over clip": and the number is read from there.
    if (clip == std::string::npos || clip + 6 > afterOpen.size())
        return std::nullopt;
    status.clip = leadingInt (afterOpen.substr (clip + 6));
    return status;
}

// 0 when there is no "port" (or only one at the very first character).
inline int readPort (const std::string& reply)
{
    // Skips the seven characters of port": and reads at most five characters of digits.
    const auto port = reply.find ("port");
    if (port == std::string::npos || port == 0 || port + 7 >= reply.size())
        return 0;
    return leadingInt (reply.substr (port + 7, 5));
}

inline std::string readName (const std::string& reply)
{
    const auto key = reply.find ("dname:");
    // Eight characters step over dname: and the opening quote; the name is at most 30 characters,
    // cut at its closing quote.
    if (key == std::string::npos || key + 8 > reply.size())
        return {};
    const auto text = reply.substr (key + 8, 30);
    return text.substr (0, text.find ('"'));
}

inline std::string readSerial (const std::string& reply)
{
    const auto key = reply.find ("{SNR: ");
    if (key == std::string::npos || key + 7 > reply.size())
        return {};
    return reply.substr (key + 7, 10);
}

inline std::string readMac (const std::string& reply)
{
    const auto key = reply.find ("mac: \"");
    if (key == std::string::npos)
        return {};
    // Seventeen characters: a MAC address written as six hex pairs with colons.
    return reply.substr (key + 6, 17);
}

inline std::optional<double> readBalance (const std::string& reply)
{
    const auto key = reply.find ("e\": ");
    // A match at the very start is rejected; the value comes from at most five characters, and
    // nullopt when strtod finds no number there.
    if (key == std::string::npos || key == 0 || key + 5 > reply.size())
        return std::nullopt;
    const auto text = reply.substr (key + 5, 5);
    char* end = nullptr;
    const auto value = std::strtod (text.c_str(), &end);
    if (end == text.c_str())
        return std::nullopt;
    return value;
}

// The name of a discovery answer; nullopt when the answer would not count.
inline std::optional<std::string> readDiscoveryName (const std::string& answer)
{
    const auto colon = answer.find (':');
    if (colon == std::string::npos)
        return std::nullopt;
    const auto open = answer.find ('"', colon);
    if (open == std::string::npos)
        return std::nullopt;
    const auto fromName = answer.substr (open + 1);
    // VELMOR may stand anywhere after the opening quote, not only inside the name; the name runs
    // to the next quote or to the end.
    if (fromName.find ("VELMOR") == std::string::npos)
        return std::nullopt;
    return fromName.substr (0, fromName.find ('"'));
}
}   // namespace UnitTextReaders
