/*
 * Builds every text the simulated unit sends, as pure functions with no sockets or shared state:
 * status JSON, pages, discovery answer, padded and garbage variants, and the framed HTTP response.
 * It also parses what the unit receives: the path of a request line and the address/value pairs of
 * a knob query, both checked by a strict number reader.
 */
#include "UnitPages.h"

#include <cmath>
#include <cstdio>

namespace UnitPages
{
namespace
{
// Only addresses 0 to 21 get a row in the status text, whatever the size of Controls.
constexpr int statusRows = 22;

bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

// Reads [-]digits[.digits] from the whole of text; anything else is malformed.
std::optional<double> parseNumber (const std::string& text, bool fractionAllowed)
{
    // The whole text must be the number. "-12" gives -12, and "3.5" gives 3.5 only with
    // fractionAllowed. "", "-", "5.", and "3.5" without a fraction allowed all give nullopt.
    // strtod runs only after this check.
    size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const auto digitsStart = i;
    while (i < text.size() && isDigit (text[i]))
        ++i;
    if (i == digitsStart)
        return std::nullopt;
    if (i < text.size() && text[i] == '.' && fractionAllowed)
    {
        const auto fractionStart = ++i;
        while (i < text.size() && isDigit (text[i]))
            ++i;
        if (i == fractionStart)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    return std::strtod (text.c_str(), nullptr);
}
}   // namespace

std::string formatNumber (double value)
{
    char buffer[64];
    // Whole values below 1e15 print as integers, so 2.0 becomes "2". Fractions, infinities and NaN
    // go through %g, so 0.5 becomes "0.5". The bound keeps the cast within long long.
    if (std::isfinite (value) && value == std::floor (value) && std::fabs (value) < 1.0e15)
        std::snprintf (buffer, sizeof (buffer), "%lld", static_cast<long long> (value));
    else
        std::snprintf (buffer, sizeof (buffer), "%g", value);
    return buffer;
}

std::string statusText (const Controls& controls, float compFirst, float compSecond, int clipBits, int statusPort)
{
    std::string text = "{\"knobs\":[";
    for (int row = 0; row < statusRows; ++row)
    {
        const auto& c = controls[static_cast<size_t> (row)];
        if (row > 0)
            text += ",";
        // Fields inside a row are joined by ", " but rows by a bare comma. A row with value 3,
        // maximum 10, minimum 0, fourth 0 and moved 1 reads [3, 10, 0, 0, 1].
        text += "[" + std::to_string (c.value) + ", " + std::to_string (c.maximum) + ", " + std::to_string (c.minimum)
                + ", " + std::to_string (c.fourth) + ", " + std::to_string (c.moved) + "]";
    }
    text += "],\"comp\":[" + formatNumber (compFirst) + "," + formatNumber (compSecond) + "]";
    text += ",\"clip\":" + std::to_string (clipBits);
    // This key alone has a space after its colon.
    if (statusPort != 0)
        text += ",\"port\": " + std::to_string (statusPort);
    return text + "}";
}

std::string devicePage (const SimulatedUnit::Identity& identity)
{
    return "<!DOCTYPE html>\n<html><head><title>Unit</title></head>\n<body>\n"
           "<script>\nvar unit = {SNR: \""
           + identity.serial + "\", dname: \"" + identity.name + "\", mac: \"" + identity.mac + "\", ip: \""
           + identity.address
           + "\", fw: \"1.4.2\", hw: \"B\"};\n"
             "document.write(unit.dname);\n</script>\n"
             "<p>Device information page. Firmware and hardware revision as listed above.</p>\n"
             "</body></html>\n";
}

std::string balancePage (float balance)
{
    char value[32];
    // %g writes 0.25 as "0.25", and the value goes out quoted.
    std::snprintf (value, sizeof (value), "%g", static_cast<double> (balance));
    return std::string ("{\"balance\": \"") + value + "\"}";
}

std::string knobAnswerPage()
{
    return "{\"result\": \"ok\"}";
}

std::string notFoundPage (const std::string& path)
{
    return "<html><head><title>Error 404</title></head><body><h1>Error 404</h1>"
           "<p>The page "
           + path + " does not exist on this unit.</p></body></html>";
}

std::string discoveryAnswer (const std::string& name)
{
    return "{\"name\":\"" + name + "\"}";
}

std::string garbage (size_t length)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789 .,;-+*#!?%&()<>=_|~";
    std::string text;
    text.reserve (length);
    uint32_t state = 0x2545F491u;   // fixed seed: the same junk every run
    for (size_t i = 0; i < length; ++i)
    {
        // Each character takes bits 16 and up of a linear congruential step. Dividing by the size
        // minus one keeps the array's terminating NUL out of the choice.
        state = state * 1664525u + 1013904223u;
        text += alphabet[(state >> 16) % (sizeof (alphabet) - 1)];
    }
    return text;
}

std::string padTo (std::string text, size_t length)
{
    // Never shortens: a text at or over length comes back unchanged.
    if (text.size() < length)
        text.append (length - text.size(), ' ');
    return text;
}

std::string httpResponse (int code, const std::string& reason, const std::string& contentType, const std::string& body)
{
    // Content-Length counts body bytes, for example 16 for {"result": "ok"}.
    return "HTTP/1.1 " + std::to_string (code) + " " + reason
           + "\r\n"
             "Server: unit\r\n"
             "Content-Type: "
           + contentType
           + "\r\n"
             "Content-Length: "
           + std::to_string (body.size())
           + "\r\n"
             "Connection: close\r\n\r\n"
           + body;
}

std::vector<KnobPair> parseKnobQuery (const std::string& query)
{
    std::vector<std::string> elements;
    size_t start = 0;
    for (;;)
    {
        const auto slash = query.find ('/', start);
        // Splits on every slash and keeps empty elements, so "3/0.5/4/2" gives four elements.
        elements.push_back (query.substr (start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }

    std::vector<KnobPair> pairs;
    // A trailing odd element is ignored. "3/0.5/4/2" gives (3, 0.5) and (4, 2), while
    // "3/0.5/4/2.5" stops at its second pair and returns one.
    for (size_t i = 0; i + 1 < elements.size(); i += 2)
    {
        const auto address = parseNumber (elements[i], false);
        const auto value = parseNumber (elements[i + 1], pairs.empty());
        if (! address || ! value)
            break;
        // Addresses are not range-checked here; UnitState skips those outside the unit.
        pairs.push_back ({ static_cast<int> (*address), *value });
    }
    return pairs;
}

std::optional<std::string> requestPath (const std::string& rawRequest)
{
    // Only the first line counts, up to CR or LF. "GET /info HTTP/1.1" gives "/info", and without
    // a second space the rest of the line is the path. "GET" alone, or two adjacent spaces, gives
    // nullopt.
    const auto lineEnd = rawRequest.find_first_of ("\r\n");
    const auto line = rawRequest.substr (0, lineEnd);
    const auto firstSpace = line.find (' ');
    if (firstSpace == std::string::npos)
        return std::nullopt;
    const auto secondSpace = line.find (' ', firstSpace + 1);
    const auto path = line.substr (firstSpace + 1,
                                   secondSpace == std::string::npos ? std::string::npos : secondSpace - firstSpace - 1);
    if (path.empty())
        return std::nullopt;
    return path;
}
}   // namespace UnitPages
