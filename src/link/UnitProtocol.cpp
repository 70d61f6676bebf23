/*
 * Builds the HTTP requests sent to the unit and reads values out of its replies by fixed positions
 * around key texts rather than by a full parser. ReadStatusText walks a status text in order:
 * firstRowStart finds where the rows begin, readRows fills statusRows by statusRowValues numbers,
 * and only when every one was read does readCompAndClip take the comp pair and the clip value,
 * whose success alone sets complete. The other readers look up one key, mostly return nullopt when
 * it is missing, and otherwise take a slice of fixed length a fixed distance after it.
 */
#include "UnitProtocol.h"

#include "core/StringConversion.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

namespace
{
// Distances from the start of a found key to its value, and the lengths of the values read there.
constexpr size_t portValueOffset = 7;
constexpr size_t portValueLength = 5;
constexpr size_t serialValueOffset = 7;
constexpr size_t serialValueLength = 10;
constexpr size_t deviceNameLookedAt = 30;
constexpr size_t macLength = 17;
constexpr size_t macGroupsOffset = 6;   // past `mac: "`
constexpr size_t balanceValueOffset = 5;
constexpr size_t balanceValueLength = 5;
constexpr size_t clipValueOffset = 6;
constexpr int highestPort = 65535;

// Reads the digits at the very start: "80ab" gives 80 and "ab" gives 0. Callers pass at most
// portValueLength characters, so the result stays at or below 99999.
int leadingDigits (const std::string& text)
{
    int value = 0;
    for (const char c : text)
    {
        if (! std::isdigit ((unsigned char) c))
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The unit writes its numbers without padding, so a space where a digit belongs means the
// layout is off and the value reads as 0 (the stream reader would skip the space). Written
// out by hand because a status text holds 110 of them and is parsed every 40 ms.
int integerAt (const std::string& text, size_t start, size_t end)
{
    // A lone sign with no digits after it gives 0, as does an empty range.
    size_t i = start;
    bool negative = false;
    if (i < end && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';

    long long value = 0;
    for (; i < end && std::isdigit ((unsigned char) text[i]); ++i)
    {
        value = value * 10 + (text[i] - '0');
        // The magnitude stops at INT_MAX + 1, so a long run of digits cannot overflow and INT_MIN
        // still comes out exact: "-2147483648" gives INT_MIN, "99999999999" gives INT_MAX.
        if (value > (long long) INT_MAX + 1)
            value = (long long) INT_MAX + 1;
    }
    value = negative ? -value : value;
    return (int) std::max ((long long) INT_MIN, std::min ((long long) INT_MAX, value));
}

int truncatedToInt (float value)
{
    // NaN becomes 0, values beyond int saturate, and the rest truncate toward zero: 2.9 gives 2,
    // -2.7 gives -2.
    if (std::isnan (value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return (int) value;
}

// Steps 1 to 3 of the status layout: the offset of the first row's first number, or npos.
size_t firstRowStart (const std::string& text)
{
    const auto brace = text.find ('{');
    if (brace == std::string::npos)
        return std::string::npos;

    const auto firstQuote = text.find ('"', brace);
    const auto secondQuote = firstQuote == std::string::npos ? std::string::npos : text.find ('"', firstQuote + 1);
    if (secondQuote == std::string::npos)
        return std::string::npos;

    // The text is read as if everything before "{" had been dropped.
    const auto start = secondQuote + 1 + (firstQuote - brace);
    if (start > text.size())
        return std::string::npos;

    // A "[[" right at start or one character later moves the start two past start; otherwise the
    // rows are taken to begin at start itself.
    const auto doubleBracket = text.find ("[[", start);
    if (doubleBracket == start || doubleBracket == start + 1)
        return start + 2;
    return start;
}

// Step 4: the 110 row values, each the token up to the next comma.
void readRows (const std::string& text, size_t cursor, UnitProtocol::DeviceStatus& status)
{
    // Stops at the first value it cannot close, leaving valuesRead short so ReadStatusText reports
    // the text as incomplete.
    for (int row = 0; row < UnitProtocol::statusRows; ++row)
    {
        for (int column = 0; column < UnitProtocol::statusRowValues; ++column)
        {
            if (cursor >= text.size())
                return;

            // A text cut right after the rows still closes its last value with "]"; a number
            // with neither comma nor bracket after it may be cut itself.
            const auto comma = std::min (text.find (',', cursor), text.size());
            auto tokenEnd = comma;
            const auto bracket = text.find (']', cursor);
            if (bracket != std::string::npos && bracket > cursor && bracket < comma)
                tokenEnd = bracket;
            // Neither a comma nor a "]" follows the value: the text ends inside it, so reading
            // stops.
            if (tokenEnd == text.size())
                return;

            status.rows[(size_t) row][(size_t) column] = integerAt (text, cursor, tokenEnd);
            ++status.valuesRead;
            // The next value starts two past the comma: one character after each comma is skipped.
            cursor = comma + 2;
        }
    }
}

// Steps 5 and 6; false at the first missing key or number.
bool readCompAndClip (const std::string& text, UnitProtocol::DeviceStatus& status)
{
    // The first "comp" anywhere in the text, then its "[": the first number runs to the next
    // comma, the second from there to the end of the text, as StringToFloat reads it.
    const auto comp = text.find ("comp");
    const auto open = comp == std::string::npos ? std::string::npos : text.find ('[', comp);
    if (open == std::string::npos)
        return false;

    const auto comma = text.find (',', open);
    if (comma == std::string::npos)
        return false;

    const auto first = StringToFloat (text.substr (open + 1, comma - open - 1));
    if (! first)
        return false;
    status.compFirst = first;

    const auto second = StringToFloat (text.substr (comma + 1));
    if (! second)
        return false;
    status.compSecond = second;

    // clip is looked for only after the comp bracket and needs at least one character past its
    // offset.
    const auto clip = text.find ("clip", open + 1);
    if (clip == std::string::npos || clip + clipValueOffset >= text.size())
        return false;

    auto start = clip + clipValueOffset;
    // Spaces before the number are skipped here, since integerAt reads a space as 0.
    while (start < text.size() && text[start] == ' ')
        ++start;
    status.clip = integerAt (text, start, text.size());
    return true;
}

// The offset just past the key, where its value begins.
std::optional<size_t> valueAfter (const std::string& reply, const std::string& key)
{
    const auto position = reply.find (key);
    if (position == std::string::npos)
        return std::nullopt;
    return position + key.size();
}
}   // namespace

std::string UnitProtocol::BuildGetRequest (const std::string& path, const std::string& host)
{
    // Connection: close makes the unit end the connection after replying, which is what GetLine
    // waits for.
    return "GET " + path + " HTTP/1.1\r\nHost:" + host + "\r\nContent-Length:0\r\nConnection: close\r\n\r\n";
}

std::string UnitProtocol::BuildKnobRequest (const std::vector<std::pair<int, float>>& addressValuePairs)
{
    // Pairs (3, 0.5) and (7, 2.9) give "/knob?3/", the text of 0.5, then "/7/2".
    std::string path = "/knob?";
    for (size_t i = 0; i < addressValuePairs.size(); ++i)
    {
        const auto& [address, value] = addressValuePairs[i];
        if (i > 0)
            path += '/';
        path += IntToString (address) + '/';
        // Only the first pair keeps its fractional value; later values are truncated to integers.
        path += i == 0 ? FloatToString (value) : IntToString (truncatedToInt (value));
    }
    return path;
}

UnitProtocol::DeviceStatus UnitProtocol::ReadStatusText (const std::string& text)
{
    DeviceStatus status;
    const auto start = firstRowStart (text);
    // No start of the rows: the default status is returned with nothing read.
    if (start == std::string::npos)
        return status;

    readRows (text, start, status);
    // complete stays as constructed unless every row value was read.
    if (status.valuesRead < statusRows * statusRowValues)
        return status;

    status.complete = readCompAndClip (text, status);
    return status;
}

std::optional<size_t> UnitProtocol::FindField (const std::string& reply, const std::string& text)
{
    // A key found at position 0 counts as absent, so a reply that begins with the key is not
    // matched.
    const auto position = reply.find (text);
    if (position == std::string::npos || position == 0)
        return std::nullopt;
    return position;
}

bool UnitProtocol::HasError404 (const std::string& reply)
{
    // Through FindField, a reply that begins with this text is not counted as a 404.
    return FindField (reply, "Error 404").has_value();
}

std::optional<int> UnitProtocol::ReadStatusPort (const std::string& infoReply)
{
    const auto field = FindField (infoReply, "port");
    if (! field)
        return std::nullopt;

    const auto start = *field + portValueOffset;
    // Key present but the reply ends before the value gives 0, unlike nullopt for no key at all;
    // values outside 1 to 65535, or that start with no digit, also read as 0.
    if (start >= infoReply.size())
        return 0;

    const int port = leadingDigits (infoReply.substr (start, portValueLength));
    return port >= 1 && port <= highestPort ? port : 0;
}

std::optional<std::string> UnitProtocol::ReadSerial (const std::string& dinfoReply)
{
    // Found with find rather than FindField, so a reply that begins with the key still matches.
    const auto field = dinfoReply.find ("{SNR: ");
    if (field == std::string::npos)
        return std::nullopt;

    const auto start = field + serialValueOffset;
    // An empty text when the reply ends before the value; otherwise up to serialValueLength
    // characters, fewer at the end.
    if (start >= dinfoReply.size())
        return std::string();
    return dinfoReply.substr (start, serialValueLength);
}

std::optional<std::string> UnitProtocol::ReadDeviceName (const std::string& dinfoReply)
{
    const auto start = valueAfter (dinfoReply, "dname: \"");
    if (! start)
        return std::nullopt;

    // At most deviceNameLookedAt characters, cut at the closing quote; a longer name comes back
    // cut to that length.
    auto name = dinfoReply.substr (*start, deviceNameLookedAt);
    if (const auto quote = name.find ('"'); quote != std::string::npos)
        name.resize (quote);
    return name;
}

std::optional<std::string> UnitProtocol::ReadMac (const std::string& dinfoReply)
{
    const auto start = valueAfter (dinfoReply, "mac: \"");
    if (! start)
        return std::nullopt;
    // macLength characters, or fewer when the reply ends first.
    return dinfoReply.substr (*start, macLength);
}

std::optional<std::array<std::string, UnitProtocol::macGroupCount>>
    UnitProtocol::ReadMacGroups (const std::string& dinfoReply)
{
    const auto field = dinfoReply.find ("mac:");
    // The size check makes sure all macLength characters after the quote are present before any
    // group is cut out.
    if (field == std::string::npos || dinfoReply.size() < field + macGroupsOffset + macLength)
        return std::nullopt;

    std::array<std::string, macGroupCount> groups;
    for (size_t k = 0; k < macGroupCount; ++k)
        groups[k] = dinfoReply.substr (field + macGroupsOffset + 3 * k, 2);
    return groups;
}

std::optional<float> UnitProtocol::ReadBalance (const std::string& balanceReply)
{
    const auto field = FindField (balanceReply, "e\": ");
    if (! field)
        return std::nullopt;

    const auto start = *field + balanceValueOffset;
    if (start >= balanceReply.size())
        return std::nullopt;
    // nullopt also when the balanceValueLength characters do not read as a float.
    return StringToFloat (balanceReply.substr (start, balanceValueLength));
}

std::optional<std::string> UnitProtocol::ReadDiscoveryAnswer (const std::string& answer, const std::string& tag)
{
    // For `x: "abc" tag` with tag "tag", the text between the first two quotes after the first
    // colon, "abc", is returned.
    const auto colon = answer.find (':');
    const auto open = colon == std::string::npos ? std::string::npos : answer.find ('"', colon);
    const auto close = open == std::string::npos ? std::string::npos : answer.find ('"', open + 1);
    if (close == std::string::npos)
        return std::nullopt;

    // The tag may stand anywhere after the opening quote, inside the quoted value or after it.
    if (answer.find (tag, open + 1) == std::string::npos)
        return std::nullopt;
    return answer.substr (open + 1, close - open - 1);
}
